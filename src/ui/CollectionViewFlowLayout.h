#pragma once

#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <optional>
#include <vector>

#include "ui/CollectionViewLayoutAttributes.h"

namespace ui {

class CollectionView;

// How a CollectionView lines its items up: in rows that wrap (vertical
// scrolling) or in columns that wrap (horizontal scrolling). Per-item sizes,
// section insets and header sizes may also come from the delegate.
//
// A subclass may place the elements itself (pinned headers, say): it starts
// from the flow's attributes and moves, adds or drops elements; the grid
// shows what it answers. Such a layout is handed to the grid by pointer
// (CollectionView::setCollectionViewLayout), which keeps its behaviour.
struct CollectionViewFlowLayout {
    enum class ScrollDirection { Vertical, Horizontal };

    CollectionViewFlowLayout() = default;
    CollectionViewFlowLayout(const CollectionViewFlowLayout&) = default;
    CollectionViewFlowLayout& operator=(const CollectionViewFlowLayout&) = default;
    virtual ~CollectionViewFlowLayout() = default;

    ScrollDirection scrollDirection = ScrollDirection::Vertical;
    QSize itemSize{50, 50};
    int minimumLineSpacing = 10;       // between rows (columns when horizontal)
    int minimumInteritemSpacing = 10;  // between items in a row
    QMargins sectionInset;
    QSize headerReferenceSize;  // height used when vertical, width when horizontal
    QSize footerReferenceSize;  // likewise; the grid shows no footer views, it keeps their room

    // The grid this layout places (none until a grid takes it).
    CollectionView* collectionView() const;

    // The cells and section headers whose frames meet `rect` (content
    // coordinates), section by section.
    virtual std::vector<CollectionViewLayoutAttributes> layoutAttributesForElementsInRect(QRect rect) const;
    // Whether a scroll to `newBounds` (the visible content rectangle) must
    // place the elements in view again; when not, those already shown keep
    // their frames and only newcomers are asked for.
    virtual bool shouldInvalidateLayoutForBoundsChange(QRect newBounds) const;

    // The flow's place of one cell, or of a section's header or footer
    // (item 0 of the section); none outside the grid's sections and items.
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItemAtIndexPath(IndexPath path) const;
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForSupplementaryView(
        CollectionViewLayoutAttributes::Kind kind, IndexPath path) const;

private:
    friend class CollectionView;
    QPointer<CollectionView> collectionView_;
};

}  // namespace ui
