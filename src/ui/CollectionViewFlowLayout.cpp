/*
 * Answers the grid's layout queries from the geometry the grid computed in rebuild, reading its
 * private sections_ as a friend, so no placement math happens here. Every query answers nothing
 * while no grid holds the layout; the QPointer also becomes null once that grid is destroyed. The
 * default never asks for re-placing on scroll, so shown elements keep their frames.
 */
#include "ui/CollectionViewFlowLayout.h"

#include <algorithm>

#include "ui/CollectionView.h"

namespace ui {

CollectionView* CollectionViewFlowLayout::collectionView() const { return collectionView_.data(); }

// Flow frames do not depend on the scroll position, so there is nothing to re-place.
bool CollectionViewFlowLayout::shouldInvalidateLayoutForBoundsChange(QRect) const { return false; }

std::vector<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForElementsInRect(
    QRect rect) const {
    std::vector<CollectionViewLayoutAttributes> out;
    const CollectionView* view = collectionView();
    if (!view) return out;
    const bool vert = scrollDirection == ScrollDirection::Vertical;
    const int start = vert ? rect.top() : rect.left();
    // The end is exclusive: a rect with top 100 and height 300 gives start 100 and end 400.
    const int end = vert ? rect.bottom() + 1 : rect.right() + 1;
    for (size_t s = 0; s < view->sections_.size(); ++s) {
        const CollectionView::Section& sec = view->sections_[s];
        // Headers are reported with row 0. Empty ones, with no reference size, are skipped.
        if (!sec.header.isEmpty() && sec.header.intersects(rect))
            out.push_back({CollectionViewLayoutAttributes::Kind::SectionHeader, {int(s), 0}, sec.header});
        // Items are in line order: skip the lines that end before the rectangle.
        auto first = std::upper_bound(sec.lineEnd.begin(), sec.lineEnd.end(), start);
        for (auto i = size_t(first - sec.lineEnd.begin()); i < sec.items.size(); ++i) {
            const QRect& r = sec.items[i];
            // Later lines lie further along, so the scan stops at the first item starting at or
            // past the end; within a line only the items that meet the rect are reported.
            if ((vert ? r.top() : r.left()) >= end) break;
            if (r.intersects(rect)) out.push_back({CollectionViewLayoutAttributes::Kind::Cell, {int(s), int(i)}, r});
        }
    }
    return out;
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForItemAtIndexPath(
    IndexPath path) const {
    const CollectionView* view = collectionView();
    // Rows are checked against the grid's count, which also answers 0 for a bad section.
    if (!view || path.row < 0 || path.row >= view->numberOfItemsInSection(path.section)) return std::nullopt;
    return CollectionViewLayoutAttributes{CollectionViewLayoutAttributes::Kind::Cell, path,
                                          view->sections_[size_t(path.section)].items[size_t(path.row)]};
}

std::optional<CollectionViewLayoutAttributes> CollectionViewFlowLayout::layoutAttributesForSupplementaryView(
    CollectionViewLayoutAttributes::Kind kind, IndexPath path) const {
    const CollectionView* view = collectionView();
    if (!view || kind == CollectionViewLayoutAttributes::Kind::Cell || path.section < 0 ||
        path.section >= view->numberOfSections())
        return std::nullopt;
    const CollectionView::Section& sec = view->sections_[size_t(path.section)];
    const bool header = kind == CollectionViewLayoutAttributes::Kind::SectionHeader;
    // The footer's frame is answered even though the grid shows no footer views.
    return CollectionViewLayoutAttributes{kind, path, header ? sec.header : sec.footer};
}

}  // namespace ui
