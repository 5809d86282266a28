#pragma once

#include <QMargins>
#include <QSize>

namespace ui {

// How a CollectionView lines its items up: in rows that wrap (vertical
// scrolling) or in columns that wrap (horizontal scrolling). Per-item sizes,
// section insets and header sizes may also come from the delegate.
struct CollectionViewFlowLayout {
    enum class ScrollDirection { Vertical, Horizontal };

    ScrollDirection scrollDirection = ScrollDirection::Vertical;
    QSize itemSize{50, 50};
    int minimumLineSpacing = 10;       // between rows (columns when horizontal)
    int minimumInteritemSpacing = 10;  // between items in a row
    QMargins sectionInset;
    QSize headerReferenceSize;  // height used when vertical, width when horizontal
    QSize footerReferenceSize;
};

}  // namespace ui
