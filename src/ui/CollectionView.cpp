/*
 * Turns the data source's counts and the delegate's sizes into per-section rectangles in content
 * coordinates (rebuild), then shows as widgets only what the layout reports for the visible
 * rectangle (layoutContent). Cells go through the reuse books in cells_. Header widgets are
 * created on demand and deleted when they leave view. reloadData drops shown cells, headers,
 * selection and press before rebuilding. The flow layout reads sections_ directly, so rebuild must
 * run before layoutContent for the layout's answers to match the data. Touches go through pressAt,
 * which highlights the item under the finger, and tapAt, which selects only if the release lands
 * on that same item.
 */
#include "ui/CollectionView.h"

#include <algorithm>

#include "ui/Accessibility.h"

namespace ui {

// Copies the values into a fresh plain flow layout and passes it to the pointer constructor.
CollectionView::CollectionView(const CollectionViewFlowLayout& layout, QWidget* parent)
    : CollectionView(std::make_unique<CollectionViewFlowLayout>(layout), parent) {}

// A null layout is replaced by a default flow, so layout_ is never null; vertical() and rebuild
// dereference it without checking.
CollectionView::CollectionView(std::unique_ptr<CollectionViewFlowLayout> layout, QWidget* parent)
    : ScrollView(parent),
      layout_(layout ? std::move(layout) : std::make_unique<CollectionViewFlowLayout>()),
      cells_(this, viewport()) {
    // The layout reads this grid's sections through this back-pointer; without it
    // layoutAttributesForElementsInRect answers nothing and no cells appear.
    layout_->collectionView_ = this;
    Accessibility::install();
    setBackgroundColor(Qt::white);
}

CollectionView::~CollectionView() {
    // Hands null to attachTo for both, the same path the setters use, before the view goes away.
    attachTo(this, dataSource_, static_cast<CollectionViewDataSource*>(nullptr));
    attachTo(this, delegate_, static_cast<CollectionViewDelegate*>(nullptr));
}

void CollectionView::setBackgroundColor(const QColor& color) {
    // Both Window and Base are set so the viewport shows the colour whichever of the two roles its
    // background is drawn from.
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, color);
    pal.setColor(QPalette::Base, color);
    viewport()->setPalette(pal);
}

void CollectionView::setDataSource(CollectionViewDataSource* dataSource) {
    attachTo(this, dataSource_, dataSource);
    // Any new data source reloads from scratch, which also drops the selection and shown headers.
    reloadData();
}

void CollectionView::setDelegate(CollectionViewDelegate* delegate) {
    attachTo(this, delegate_, delegate);
    // The delegate supplies item sizes, insets and header sizes that rebuild reads, so the
    // geometry is recomputed.
    reloadData();
}

void CollectionView::setLayout(const CollectionViewFlowLayout& layout) {
    // The values only: a subclass in use keeps its own placement.
    static_cast<CollectionViewFlowLayout&>(*layout_) = layout;
    // The defaulted copy assignment also copies the argument's back-pointer, so it has to be set
    // to this grid again afterwards.
    layout_->collectionView_ = this;
    reloadData();
}

void CollectionView::setCollectionViewLayout(std::unique_ptr<CollectionViewFlowLayout> layout) {
    // A null layout is ignored and the current one kept, so layout_ stays non-null.
    if (!layout) return;
    layout_ = std::move(layout);
    layout_->collectionView_ = this;
    reloadData();
}

CollectionViewCell* CollectionView::dequeueReusableCell(const QString& identifier) {
    return cells_.dequeue(identifier);
}

int CollectionView::numberOfItemsInSection(int section) const {
    // Out-of-range sections answer 0, so callers can check a row against this without a separate
    // section check.
    return section >= 0 && section < numberOfSections() ? int(sections_[size_t(section)].items.size()) : 0;
}

int CollectionView::cellCount() const { return cells_.count(); }

// Lays every item out along lines: rows across the width when scrolling
// vertically, columns down the height when scrolling horizontally.
void CollectionView::rebuild() {
    sections_.clear();
    const bool vert = vertical();
    const int crossExtent = vert ? viewport()->width() : viewport()->height();
    // Recorded so that resizeEvent can skip a rebuild when only the scroll-axis length changed.
    builtForWidth_ = crossExtent;
    // Maps axis-neutral values to a QRect: vertically, main 120, cross 60, main size 40 and cross
    // size 50 give QRect(60, 120, 50, 40).
    auto rect = [vert](int main, int cross, int mainSize, int crossSize) {
        return vert ? QRect(cross, main, crossSize, mainSize) : QRect(main, cross, mainSize, crossSize);
    };
    int main = 0;
    // Negative section counts become 0, and so does a missing data source.
    const int count = dataSource_ ? std::max(0, dataSource_->numberOfSectionsInCollectionView(*this)) : 0;
    for (int s = 0; s < count; ++s) {
        Section section;
        QSize headerSize = delegate_ ? delegate_->referenceSizeForHeaderInSection(*this, s) : QSize();
        if (!headerSize.isValid()) headerSize = layout_->headerReferenceSize;
        // The delegate's size comes first, then the layout's; if both are invalid the header takes
        // no room but still gets an empty rect.
        const int headerMain = headerSize.isValid() ? (vert ? headerSize.height() : headerSize.width()) : 0;
        section.header = rect(main, 0, headerMain, crossExtent);
        main += headerMain;
        std::optional<QMargins> insetOpt = delegate_ ? delegate_->insetForSectionAtIndex(*this, s) : std::nullopt;
        const QMargins in = insetOpt.value_or(layout_->sectionInset);
        const int mainStart = vert ? in.top() : in.left();
        const int mainEnd = vert ? in.bottom() : in.right();
        const int crossStart = vert ? in.left() : in.top();
        // Example: vertical, width 320 and left and right insets of 10 leave 300 for the row.
        const int crossAvail = crossExtent - crossStart - (vert ? in.right() : in.bottom());
        main += mainStart;

        // The count is 0 without a data source, so this loop body only runs with one.
        const int items = std::max(0, dataSource_->numberOfItemsInSection(*this, s));
        section.items.reserve(size_t(items));
        section.lineEnd.reserve(size_t(items));
        int cross = 0, lineThickness = 0;
        size_t lineFirst = 0;
        // Gives every item of the current line the same end, the line's far edge, so lineEnd never
        // decreases; the binary searches over it rely on that.
        auto closeLine = [&] {
            for (size_t i = lineFirst; i < section.items.size(); ++i) section.lineEnd.push_back(main + lineThickness);
        };
        for (int i = 0; i < items; ++i) {
            QSize size = delegate_ ? delegate_->sizeForItemAtIndexPath(*this, {s, i}) : QSize();
            if (!size.isValid()) size = layout_->itemSize;
            const int itemMain = vert ? size.height() : size.width();
            const int itemCross = vert ? size.width() : size.height();
            // Wraps only when the line already holds an item, so an item wider than the room still
            // gets a line of its own. Example: room 300, items 50 wide, spacing 10: after five
            // items cross is 290, and 290 + 10 + 50 > 300 moves the sixth down.
            if (cross > 0 && cross + layout_->minimumInteritemSpacing + itemCross > crossAvail) {
                closeLine();
                // The next line starts past the line's thickest item plus the line spacing.
                main += lineThickness + layout_->minimumLineSpacing;
                cross = 0;
                lineThickness = 0;
                lineFirst = section.items.size();
            }
            if (cross > 0) cross += layout_->minimumInteritemSpacing;
            // Each item starts at the line's leading edge, so items thinner than the line align
            // there.
            section.items.push_back(rect(main, crossStart + cross, itemMain, itemCross));
            cross += itemCross;
            lineThickness = std::max(lineThickness, itemMain);
        }
        closeLine();
        // An empty section still adds its insets, since lineThickness is 0.
        main += lineThickness + mainEnd;
        // The footer size comes only from the layout; the delegate is not asked.
        const QSize footerSize = layout_->footerReferenceSize;
        const int footerMain = footerSize.isValid() ? (vert ? footerSize.height() : footerSize.width()) : 0;
        section.footer = rect(main, 0, footerMain, crossExtent);
        main += footerMain;
        sections_.push_back(std::move(section));
    }
    // Frames kept for shown cells are now stale, so the next layoutContent takes the layout's
    // frames for all of them.
    framesValid_ = false;
    const bool wasInLayout = inLayout_;
    // Guarded so that if setContentSize leads into layoutContent, that pass stops after the base
    // step. Callers run layoutContent themselves once the offset is settled.
    inLayout_ = true;
    setContentSize(vert ? QSize(0, main) : QSize(main, 0));
    inLayout_ = wasInLayout;
}

void CollectionView::reloadData() {
    cells_.recycleAll();
    cellFrames_.clear();
    for (auto& [s, shown] : headers_) delete shown.view;
    headers_.clear();
    // Selection and press are cleared because their paths may no longer exist in the new data.
    selected_.clear();
    pressed_.reset();
    rebuild();
    // Clamps the offset into the new content range, so a grid that shrank is not left scrolled
    // past its end.
    setContentOffset(QPointF(std::clamp(contentOffset().x(), minimumOffset().x(), maximumOffset().x()),
                             std::clamp(contentOffset().y(), minimumOffset().y(), maximumOffset().y())));
    layoutContent();
}

void CollectionView::reloadItemsAtIndexPaths(const std::vector<IndexPath>& paths) {
    // Recomputes all geometry but drops only the named paths' cells and frames, so layoutContent
    // asks the data source again just for those. The selection is kept.
    rebuild();
    for (const IndexPath& path : paths) {
        cells_.recycle(path);
        cellFrames_.erase(path);
    }
    layoutContent();
}

void CollectionView::resizeEvent(QResizeEvent* event) {
    ScrollView::resizeEvent(event);
    const int crossExtent = vertical() ? viewport()->width() : viewport()->height();
    // Lines depend only on the cross extent, so a change along the scroll axis alone keeps the
    // geometry.
    if (crossExtent != builtForWidth_ && dataSource_) {
        rebuild();
        layoutContent();
    }
}

QRect CollectionView::rectForItemAtIndexPath(IndexPath path) const {
    // Out-of-range paths give a null QRect, which callers test with isNull.
    if (path.row < 0 || path.row >= numberOfItemsInSection(path.section)) return {};
    return sections_[size_t(path.section)].items[size_t(path.row)];
}

std::optional<IndexPath> CollectionView::indexPathForItemAtPoint(QPoint p) const {
    const int along = vertical() ? p.y() : p.x();
    for (size_t s = 0; s < sections_.size(); ++s) {
        const Section& sec = sections_[s];
        // Skips the lines that end at or before the point. Example: lineEnd {60,60,60,130,130} and
        // y 70 start the scan at item 3. The scan stops at the first item starting past the point.
        // Headers are not hit-tested here.
        auto first = std::upper_bound(sec.lineEnd.begin(), sec.lineEnd.end(), along);
        for (auto i = size_t(first - sec.lineEnd.begin()); i < sec.items.size(); ++i) {
            const QRect& r = sec.items[i];
            if ((vertical() ? r.top() : r.left()) > along) break;
            if (r.contains(p)) return IndexPath{int(s), int(i)};
        }
    }
    return std::nullopt;
}

// Shows what the layout answers for the visible rectangle. On a scroll the
// elements already shown keep their frames unless the layout asks to place
// them again.
void CollectionView::layoutContent() {
    ScrollView::layoutContent();
    // A reentrant call, for example through a geometry change below, stops after the base step.
    if (inLayout_) return;
    inLayout_ = true;
    const QPoint offset = contentOffset().toPoint();
    const QRect bounds(offset, viewport()->size());
    // After a rebuild every shown cell takes the layout's frame; otherwise the layout decides
    // whether a scroll re-places them.
    const bool refresh = !framesValid_ || layout_->shouldInvalidateLayoutForBoundsChange(bounds);

    using Kind = CollectionViewLayoutAttributes::Kind;
    std::vector<CollectionViewLayoutAttributes> wanted;
    std::map<int, CollectionViewLayoutAttributes> wantedHeaders;
    // Cells with out-of-range paths are dropped. Headers need a non-empty frame and a valid
    // section, and a later header for the same section overwrites an earlier one. Footers are
    // ignored.
    for (CollectionViewLayoutAttributes& a : layout_->layoutAttributesForElementsInRect(bounds)) {
        if (a.kind == Kind::Cell) {
            if (a.indexPath.row >= 0 && a.indexPath.row < numberOfItemsInSection(a.indexPath.section))
                wanted.push_back(a);
        } else if (a.kind == Kind::SectionHeader && !a.frame.isEmpty() && a.indexPath.section >= 0 &&
                   a.indexPath.section < numberOfSections()) {
            wantedHeaders[a.indexPath.section] = a;
        }
    }
    // Sorted and deduplicated so isWanted can binary-search; only one attribute per path survives.
    std::sort(wanted.begin(), wanted.end(), [](const auto& a, const auto& b) { return a.indexPath < b.indexPath; });
    wanted.erase(std::unique(wanted.begin(), wanted.end(),
                             [](const auto& a, const auto& b) { return a.indexPath == b.indexPath; }),
                 wanted.end());
    auto isWanted = [&](IndexPath path) {
        auto it = std::lower_bound(wanted.begin(), wanted.end(), path,
                                   [](const auto& a, IndexPath p) { return a.indexPath < p; });
        return it != wanted.end() && it->indexPath == path;
    };
    // Cells leaving view are recycled before any new cell is asked for, and their kept frames are
    // forgotten.
    cells_.recycleIf([&](IndexPath path) { return !isWanted(path); });
    std::erase_if(cellFrames_, [&](const auto& entry) { return !isWanted(entry.first); });

    std::vector<std::pair<int, QWidget*>> stacked;  // elements placed in front of or behind the rest
    for (const CollectionViewLayoutAttributes& a : wanted) {
        const IndexPath path = a.indexPath;
        CollectionViewCell* cell = cells_.visibleAt(path);
        if (!cell) {
            // Stops filling the rest of the visible cells.
            if (!dataSource_) break;  // it went away while the grid filled
            cell = dataSource_->cellForItemAtIndexPath(*this, path);
            // A null answer becomes a blank cell, so the path still has a widget.
            if (!cell) cell = new CollectionViewCell(QStringLiteral("ui.blank"));
            cells_.adopt(cell);
            // The selection state comes from selected_, since a dequeued cell may carry another
            // item's state.
            cell->setSelected(std::find(selected_.begin(), selected_.end(), path) != selected_.end());
            cells_.show(path, cell);
            cellFrames_[path] = a.frame;
            // Widgets sit in viewport coordinates: a frame at y 400 with offset y 350 lands at y
            // 50.
            cell->setGeometry(a.frame.translated(-offset));
            cell->show();
        } else {
            QRect& frame = cellFrames_[path];
            // Keeps the stored frame unless refreshing; a missing entry is created null by
            // operator[] and takes the layout's frame.
            if (refresh || frame.isNull()) frame = a.frame;
            const QRect target = frame.translated(-offset);
            if (cell->geometry() != target) cell->setGeometry(target);
        }
        if (a.zIndex != 0) stacked.emplace_back(a.zIndex, cell);
    }
    // Headers are not pooled: those leaving view are deleted.
    for (auto it = headers_.begin(); it != headers_.end();) {
        if (!wantedHeaders.contains(it->first)) {
            delete it->second.view;
            it = headers_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [s, a] : wantedHeaders) {
        // operator[] inserts an empty entry; if the data source gives no view, the entry is erased
        // again, so headers_ holds only shown views and the section is asked again next pass.
        ShownHeader& shown = headers_[s];
        if (!shown.view) {
            std::unique_ptr<QWidget> made = dataSource_ ? dataSource_->viewForSectionHeader(*this, s) : nullptr;
            if (!made) {
                headers_.erase(s);
                continue;
            }
            shown.view = made.release();
            shown.view->setParent(viewport());
            shown.frame = a.frame;
            shown.zIndex = a.zIndex;
            shown.view->show();
        } else if (refresh) {
            shown.frame = a.frame;
            shown.zIndex = a.zIndex;
        }
        // Geometry is reset on every pass because the offset moves even when the content frame
        // does not.
        shown.view->setGeometry(shown.frame.translated(-offset));
        if (shown.zIndex != 0) stacked.emplace_back(shown.zIndex, shown.view);
    }
    // Widgets stack in the order they were shown; a layout's order goes over that.
    std::stable_sort(stacked.begin(), stacked.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto it = stacked.rbegin(); it != stacked.rend() && it->first < 0; ++it) it->second->lower();
    // Raised in ascending order, so the highest zIndex ends in front.
    for (const auto& [z, widget] : stacked)
        if (z > 0) widget->raise();
    // Frames stay valid until the next rebuild.
    framesValid_ = true;
    inLayout_ = false;
}

CollectionViewCell* CollectionView::cellForItemAtIndexPath(IndexPath path) const { return cells_.visibleAt(path); }

std::vector<CollectionViewCell*> CollectionView::visibleCells() const { return cells_.visibleCells(); }

std::vector<IndexPath> CollectionView::indexPathsForVisibleItems() const { return cells_.visiblePaths(); }

QWidget* CollectionView::headerViewForSection(int section) const {
    auto it = headers_.find(section);
    return it == headers_.end() ? nullptr : it->second.view;
}

// A header laid over cells (a pinned one) takes the touches on it.
bool CollectionView::headerCovers(QPoint viewportPos) const {
    for (const auto& [s, shown] : headers_)
        if (shown.view && shown.view->isVisible() && shown.view->geometry().contains(viewportPos)) return true;
    return false;
}

void CollectionView::selectItemAtIndexPath(IndexPath path, bool) {
    // Paths outside the grid are ignored. Unlike tapAt, this never calls the delegate.
    if (rectForItemAtIndexPath(path).isNull()) return;
    if (!multiple_) {
        for (const IndexPath& old : selected_)
            if (CollectionViewCell* cell = cellForItemAtIndexPath(old)) cell->setSelected(false);
        selected_.clear();
    }
    // A path already selected is not added twice.
    if (std::find(selected_.begin(), selected_.end(), path) == selected_.end()) selected_.push_back(path);
    if (CollectionViewCell* cell = cellForItemAtIndexPath(path)) cell->setSelected(true);
}

void CollectionView::deselectItemAtIndexPath(IndexPath path, bool) {
    // Removes every occurrence, and updates the cell only if it is shown.
    selected_.erase(std::remove(selected_.begin(), selected_.end(), path), selected_.end());
    if (CollectionViewCell* cell = cellForItemAtIndexPath(path)) cell->setSelected(false);
}

std::vector<IndexPath> CollectionView::indexPathsForSelectedItems() const { return selected_; }

void CollectionView::scrollToItemAtIndexPath(IndexPath path, bool animated) {
    const QRect r = rectForItemAtIndexPath(path);
    if (r.isNull()) return;
    QPointF target = contentOffset();
    const QSize view = viewport()->size();
    if (vertical()) {
        // Scrolls as little as possible: an item above the view aligns to the top, one below
        // aligns to the bottom, and one already inside leaves the offset unchanged. QRect's bottom
        // is inclusive, hence +1: top 500, height 50 and a view 400 high from offset 0 give 150.
        if (r.top() < target.y()) target.setY(r.top());
        else if (r.bottom() + 1 > target.y() + view.height()) target.setY(r.bottom() + 1 - view.height());
    } else {
        if (r.left() < target.x()) target.setX(r.left());
        else if (r.right() + 1 > target.x() + view.width()) target.setX(r.right() + 1 - view.width());
    }
    // Clamped so the target stays within the scrollable range.
    target.setX(std::clamp(target.x(), minimumOffset().x(), maximumOffset().x()));
    target.setY(std::clamp(target.y(), minimumOffset().y(), maximumOffset().y()));
    setContentOffset(target, animated);
}

void CollectionView::pressAt(QPoint pos) {
    pressed_.reset();
    if (headerCovers(pos)) return;
    // Viewport positions are turned into content positions by adding the offset.
    pressed_ = indexPathForItemAtPoint(pos + contentOffset().toPoint());
    if (pressed_)
        if (CollectionViewCell* cell = cellForItemAtIndexPath(*pressed_)) cell->setHighlighted(true);
}

void CollectionView::cancelPress() {
    if (pressed_)
        if (CollectionViewCell* cell = cellForItemAtIndexPath(*pressed_)) cell->setHighlighted(false);
    pressed_.reset();
}

void CollectionView::tapAt(QPoint pos) {
    const std::optional<IndexPath> path =
        headerCovers(pos) ? std::nullopt : indexPathForItemAtPoint(pos + contentOffset().toPoint());
    // A tap selects only if the release lands on the item that was pressed. cancelPress clears the
    // highlight either way.
    const bool same = path && path == pressed_;
    cancelPress();
    if (!same) return;
    if (delegate_ && !delegate_->shouldSelectItemAtIndexPath(*this, *path)) return;
    const bool wasSelected = std::find(selected_.begin(), selected_.end(), *path) != selected_.end();
    // With multiple selection, a tap on a selected item deselects it and tells the delegate.
    if (multiple_ && wasSelected) {
        // In multiple selection a second tap takes the item out again.
        deselectItemAtIndexPath(*path, false);
        if (delegate_) delegate_->didDeselectItemAtIndexPath(*this, *path);
        return;
    }
    if (!multiple_) {
        // Iterates over a copy because deselectItemAtIndexPath removes entries from selected_.
        for (const IndexPath& old : std::vector<IndexPath>(selected_)) {
            if (old == *path) continue;
            deselectItemAtIndexPath(old, false);
            if (delegate_) delegate_->didDeselectItemAtIndexPath(*this, old);
        }
    }
    // The delegate hears of the selection only after selected_ and the cell reflect it.
    selectItemAtIndexPath(*path, false);
    if (delegate_) delegate_->didSelectItemAtIndexPath(*this, *path);
}

void CollectionView::didScroll() {
    if (delegate_) delegate_->scrollViewDidScroll(*this);
}

}  // namespace ui
