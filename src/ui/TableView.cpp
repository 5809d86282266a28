#include "ui/TableView.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QVariantAnimation>

#include <spdlog/spdlog.h>

#include <algorithm>

#include "ui/Accessibility.h"

namespace ui {

namespace {
constexpr int kDeleteButtonWidth = 80;
const QColor kGroupedBackground(238, 238, 238);

// The default look of a titled section header or footer.
std::unique_ptr<QWidget> titleView(const QString& title, bool grouped, bool footer) {
    auto label = std::make_unique<QLabel>(title);
    label->setContentsMargins(15, 0, 15, 0);
    label->setAlignment(Qt::AlignLeft | (grouped && !footer ? Qt::AlignBottom : Qt::AlignVCenter));
    QFont font = label->font();
    font.setPixelSize(grouped ? 13 : 14);
    font.setBold(!grouped);
    label->setFont(font);
    label->setAutoFillBackground(!grouped);
    QPalette pal = label->palette();
    pal.setColor(QPalette::Window, QColor(247, 247, 247));
    pal.setColor(QPalette::WindowText, grouped ? QColor(109, 109, 114) : Qt::black);
    label->setPalette(pal);
    if (grouped && !footer) label->setContentsMargins(15, 0, 15, 6);
    return label;
}
}  // namespace

TableView::TableView(Style style, QWidget* parent)
    : ScrollView(parent),
      style_(style),
      // A fade still running on a cell would carry over to its next row.
      cells_(this, viewport(), [](TableViewCell* cell) { cell->setGraphicsEffect(nullptr); }) {
    Accessibility::install();
    setBackgroundColor(style == Style::Grouped ? kGroupedBackground : QColor(Qt::white));
    swipeAnim_ = new QVariantAnimation(this);
    swipeAnim_->setDuration(200);
    swipeAnim_->setEasingCurve(QEasingCurve::OutCubic);
    connect(swipeAnim_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        swipeX_ = v.toReal();
        layoutContent();
    });
    connect(swipeAnim_, &QVariantAnimation::finished, this, [this] {
        if (swipeX_ == 0) hideDeleteButton(false);
    });
}

TableView::~TableView() {
    attachTo(this, dataSource_, static_cast<TableViewDataSource*>(nullptr));
    attachTo(this, delegate_, static_cast<TableViewDelegate*>(nullptr));
}

void TableView::setBackgroundColor(const QColor& color) {
    QPalette pal = viewport()->palette();
    pal.setColor(QPalette::Window, color);
    pal.setColor(QPalette::Base, color);
    viewport()->setPalette(pal);
}

void TableView::setDataSource(TableViewDataSource* dataSource) {
    attachTo(this, dataSource_, dataSource);
    reloadData();
}

void TableView::setDelegate(TableViewDelegate* delegate) {
    attachTo(this, delegate_, delegate);
    reloadData();
}

void TableView::setRowHeight(int height) {
    rowHeight_ = height;
    reloadData();
}

void TableView::setEstimatedRowHeight(int height) {
    estimatedRowHeight_ = std::max(1, height);
    reloadData();
}

void TableView::setSectionHeaderHeight(int height) {
    sectionHeaderHeight_ = height;
    reloadData();
}

void TableView::setSectionFooterHeight(int height) {
    sectionFooterHeight_ = height;
    reloadData();
}

void TableView::setSeparatorStyle(SeparatorStyle style) {
    separatorStyle_ = style;
    for (auto& [path, cell] : cells_.visible()) decorate(cell, path);
}

void TableView::setSeparatorInset(int left) {
    separatorInset_ = left;
    for (auto& [path, cell] : cells_.visible()) decorate(cell, path);
}

QWidget* TableView::adoptEdgeView(std::unique_ptr<QWidget> view) {
    if (!view) return nullptr;
    // A widget made without a parent and never sized stands at 640 x 480; it
    // was made to say "nothing here", not to add a screen of blank rows.
    if (!view->testAttribute(Qt::WA_Resized)) view->resize(view->width(), std::max(0, view->sizeHint().height()));
    view->setParent(viewport());
    view->show();
    return view.release();
}

void TableView::setTableHeaderView(std::unique_ptr<QWidget> view) {
    delete tableHeader_.data();
    tableHeader_ = adoptEdgeView(std::move(view));
    rebuild();
    layoutContent();
}

void TableView::setTableFooterView(std::unique_ptr<QWidget> view) {
    delete tableFooter_.data();
    tableFooter_ = adoptEdgeView(std::move(view));
    rebuild();
    layoutContent();
}

TableViewCell* TableView::dequeueReusableCell(const QString& identifier) { return cells_.dequeue(identifier); }

int TableView::numberOfRowsInSection(int section) const {
    return section >= 0 && section < numberOfSections() ? sections_[size_t(section)].rows() : 0;
}

int TableView::cellCount() const { return cells_.count(); }

// ---- layout ---------------------------------------------------------------

int TableView::headerHeightFor(int section, bool footer) const {
    if (delegate_) {
        const int h = footer ? delegate_->heightForFooterInSection(const_cast<TableView&>(*this), section)
                             : delegate_->heightForHeaderInSection(const_cast<TableView&>(*this), section);
        if (h >= 0) return h;
    }
    const int fixed = footer ? sectionFooterHeight_ : sectionHeaderHeight_;
    if (fixed >= 0) return fixed;
    QString title;
    if (dataSource_)
        title = footer ? dataSource_->titleForFooterInSection(const_cast<TableView&>(*this), section)
                       : dataSource_->titleForHeaderInSection(const_cast<TableView&>(*this), section);
    if (style_ == Style::Plain) return title.isEmpty() ? 0 : 22;
    if (!title.isEmpty()) return 38;
    return footer ? 10 : 18;
}

void TableView::rebuild() {
    sections_.clear();
    automatic_.clear();
    tableHeaderHeight_ = tableHeader_ ? tableHeader_->height() : 0;
    int y = tableHeaderHeight_;
    const int count = dataSource_ ? std::max(0, dataSource_->numberOfSectionsInTableView(*this)) : 0;
    sections_.reserve(size_t(count));
    for (int s = 0; s < count; ++s) {
        Section section;
        section.top = y;
        section.header = headerHeightFor(s, false);
        section.footer = headerHeightFor(s, true);
        const int rows = std::max(0, dataSource_->numberOfRowsInSection(*this, s));
        section.rowTops.resize(size_t(rows) + 1);
        int rowY = 0;
        for (int r = 0; r < rows; ++r) {
            section.rowTops[size_t(r)] = rowY;
            int h = delegate_ ? delegate_->heightForRowAtIndexPath(*this, {s, r}) : -1;
            if (h < 0 && h != kAutomaticDimension) h = rowHeight_;
            if (h == kAutomaticDimension) {
                auto m = measured_.find({s, r});
                h = m != measured_.end() ? m->second : estimatedRowHeight_;
                if (m == measured_.end()) automatic_.insert({s, r});
            }
            rowY += h;
        }
        section.rowTops[size_t(rows)] = rowY;
        y += section.height();
        sections_.push_back(std::move(section));
    }
    const int footer = tableFooter_ ? tableFooter_->height() : 0;
    // The callers place the cells once the rows are remapped.
    const bool wasInLayout = inLayout_;
    inLayout_ = true;
    setContentSize(QSize(0, y + footer));
    inLayout_ = wasInLayout;
}

QRect TableView::rectForRowAtIndexPath(IndexPath path) const {
    if (path.section < 0 || path.section >= numberOfSections()) return {};
    const Section& s = sections_[size_t(path.section)];
    if (path.row < 0 || path.row >= s.rows()) return {};
    const int top = s.top + s.header + s.rowTops[size_t(path.row)];
    return QRect(0, top, viewport()->width(), s.rowTops[size_t(path.row) + 1] - s.rowTops[size_t(path.row)]);
}

QRect TableView::rectForSection(int section) const {
    if (section < 0 || section >= numberOfSections()) return {};
    const Section& s = sections_[size_t(section)];
    return QRect(0, s.top, viewport()->width(), s.height());
}

QRect TableView::rectForHeaderInSection(int section) const {
    if (section < 0 || section >= numberOfSections()) return {};
    const Section& s = sections_[size_t(section)];
    return QRect(0, s.top, viewport()->width(), s.header);
}

std::optional<IndexPath> TableView::indexPathForRowAtPoint(QPoint p) const {
    auto it = std::upper_bound(sections_.begin(), sections_.end(), p.y(),
                               [](int y, const Section& s) { return y < s.top; });
    if (it == sections_.begin()) return std::nullopt;
    --it;
    const int local = p.y() - it->top - it->header;
    if (local < 0 || local >= it->rowTops.back()) return std::nullopt;
    auto row = std::upper_bound(it->rowTops.begin(), it->rowTops.end(), local);
    return IndexPath{int(it - sections_.begin()), int(row - it->rowTops.begin()) - 1};
}

std::optional<IndexPath> TableView::rowAtViewport(QPoint pos) const {
    return indexPathForRowAtPoint(pos + contentOffset().toPoint());
}

void TableView::recycleAll() {
    cells_.recycleAll();
    fading_.clear();
}

void TableView::dropSectionViews() {
    for (auto& [key, view] : sectionViews_) delete view;
    sectionViews_.clear();
}

void TableView::decorate(TableViewCell* cell, IndexPath path) {
    const bool last = path.row == numberOfRowsInSection(path.section) - 1;
    const bool shown = separatorStyle_ == SeparatorStyle::SingleLine;
    // The last row of a grouped section closes it with a full-width line.
    cell->setSeparator(shown, last && style_ == Style::Grouped ? 0 : separatorInset_);
    cell->setSelected(selected_ == path, false);
}

TableViewCell* TableView::makeCell(IndexPath path) {
    TableViewCell* cell = dataSource_->cellForRowAtIndexPath(*this, path);
    if (!cell) {
        spdlog::warn("table: no cell for row {} in section {}", path.row, path.section);
        cell = new TableViewCell(TableViewCell::Style::Default, QStringLiteral("ui.blank"));
    }
    cells_.adopt(cell);
    const QRect r = rectForRowAtIndexPath(path);
    cell->setGeometry(0, r.y() - int(contentOffset().y()), viewport()->width(), r.height());
    decorate(cell, path);
    if (delegate_) delegate_->willDisplayCell(*this, *cell, path);
    cell->show();
    return cell;
}

void TableView::fadeIn(TableViewCell* cell) {
    if (!animationsEnabled()) return;
    auto* effect = new QGraphicsOpacityEffect(cell);
    effect->setOpacity(0);
    cell->setGraphicsEffect(effect);
    auto* anim = new QVariantAnimation(effect);
    anim->setDuration(300);
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    connect(anim, &QVariantAnimation::valueChanged, effect, [effect](const QVariant& v) { effect->setOpacity(v.toReal()); });
    QPointer<TableViewCell> guard(cell);
    connect(anim, &QVariantAnimation::finished, cell, [guard] {
        if (guard) guard->setGraphicsEffect(nullptr);
    });
    anim->start();
}

void TableView::placeSectionView(int section, bool footer, int y, int h) {
    const auto key = std::make_pair(section, footer);
    auto it = sectionViews_.find(key);
    QWidget* view = it == sectionViews_.end() ? nullptr : it->second;
    if (!view) {
        std::unique_ptr<QWidget> made;
        if (delegate_)
            made = footer ? delegate_->viewForFooterInSection(*this, section)
                          : delegate_->viewForHeaderInSection(*this, section);
        if (!made && dataSource_) {
            const QString title = footer ? dataSource_->titleForFooterInSection(*this, section)
                                         : dataSource_->titleForHeaderInSection(*this, section);
            if (!title.isEmpty()) made = titleView(title, style_ == Style::Grouped, footer);
        }
        if (!made) return;
        view = made.release();
        view->setParent(viewport());
        view->show();
        sectionViews_[key] = view;
    }
    view->setGeometry(0, y, viewport()->width(), h);
    view->raise();
}

void TableView::layoutContent() {
    ScrollView::layoutContent();
    if (inLayout_) return;
    inLayout_ = true;
    // Measuring automatic rows may move the rows below; a second pass places them.
    for (int pass = 0; pass < 10 && placeVisible(); ++pass) {
    }
    inLayout_ = false;
}

bool TableView::measure(TableViewCell* cell, IndexPath path) {
    if (!automatic_.count(path)) return false;
    automatic_.erase(path);
    const int h = std::max(1, cell->heightForWidth(viewport()->width()));
    measured_[path] = h;
    const QRect r = rectForRowAtIndexPath(path);
    if (h == r.height()) return false;
    // A row above the top of the screen grows or shrinks without moving what is in view.
    const bool above = r.top() < contentOffset().y();
    const int delta = h - r.height();
    rebuild();
    if (above) {
        const bool was = inLayout_;
        inLayout_ = true;
        setContentOffset(contentOffset() + QPointF(0, delta));
        inLayout_ = was;
    }
    return true;
}

bool TableView::placeVisible() {
    bool remeasured = false;
    const int width = viewport()->width();
    const int oy = int(contentOffset().y());
    const int top = oy, bottom = oy + viewport()->height();

    if (tableHeader_) tableHeader_->setGeometry(0, -oy, width, tableHeader_->height());
    if (tableFooter_) {
        const int y = contentSize().height() - tableFooter_->height();
        tableFooter_->setGeometry(0, y - oy, width, tableFooter_->height());
    }

    // Which rows and section views are in view.
    std::vector<IndexPath> wanted;
    std::set<std::pair<int, bool>> wantedViews;
    auto first = std::upper_bound(sections_.begin(), sections_.end(), top,
                                  [](int y, const Section& s) { return y < s.top; });
    if (first != sections_.begin()) --first;
    for (auto it = first; it != sections_.end() && it->top < bottom; ++it) {
        const int s = int(it - sections_.begin());
        if (it->top + it->height() <= top) continue;
        const int rowsTop = it->top + it->header;
        if (it->header > 0) wantedViews.insert({s, false});
        if (it->footer > 0 && rowsTop + it->rowTops.back() < bottom &&
            rowsTop + it->rowTops.back() + it->footer > top)
            wantedViews.insert({s, true});
        auto r = std::upper_bound(it->rowTops.begin(), it->rowTops.end() - 1, top - rowsTop);
        int row = std::max(0, int(r - it->rowTops.begin()) - 1);
        for (; row < it->rows() && rowsTop + it->rowTops[size_t(row)] < bottom; ++row)
            if (rowsTop + it->rowTops[size_t(row) + 1] > top) wanted.push_back({s, row});
    }

    // Recycle what left the screen before asking for new cells, so they can be reused at once.
    cells_.recycleIf([&](IndexPath path) {
        if (std::binary_search(wanted.begin(), wanted.end(), path) || path == swiped_) return false;
        fading_.erase(path);
        return true;
    });
    for (const IndexPath& path : wanted) {
        const QRect r = rectForRowAtIndexPath(path);
        TableViewCell* cell = cells_.visibleAt(path);
        if (!cell) {
            if (!dataSource_) break;
            cell = makeCell(path);
            cells_.show(path, cell);
            if (measure(cell, path)) remeasured = true;  // geometry changed: the caller places again
            if (fading_.count(path)) fadeIn(cell);
        }
        const int x = path == swiped_ ? int(swipeX_) : 0;
        const QRect target(x, r.y() - oy, width, r.height());
        if (cell->geometry() != target) cell->setGeometry(target);
    }
    fading_.clear();
    if (swiped_ && deleteButton_) {
        const QRect r = rectForRowAtIndexPath(*swiped_);
        deleteButton_->setGeometry(width - kDeleteButtonWidth, r.y() - oy, kDeleteButtonWidth, r.height());
        if (TableViewCell* cell = cellForRowAtIndexPath(*swiped_)) deleteButton_->stackUnder(cell);
    }

    for (auto it = sectionViews_.begin(); it != sectionViews_.end();) {
        if (!wantedViews.count(it->first)) {
            delete it->second;
            it = sectionViews_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& [s, footer] : wantedViews) {
        const Section& sec = sections_[size_t(s)];
        int y = footer ? sec.top + sec.header + sec.rowTops.back() : sec.top;
        const int h = footer ? sec.footer : sec.header;
        // Plain lists keep the current section's header pinned to the top.
        if (!footer && style_ == Style::Plain) {
            const int pinned = top + effectiveInset().top();
            y = std::clamp(pinned, sec.top, std::max(sec.top, sec.top + sec.height() - sec.header - sec.footer));
        }
        placeSectionView(s, footer, y - oy, h);
    }
    return remeasured;
}

// ---- reloading ------------------------------------------------------------

void TableView::reloadData() {
    hideDeleteButton(false);
    measured_.clear();
    recycleAll();
    dropSectionViews();
    selected_.reset();
    pressed_.reset();
    rebuild();
    setContentOffset(QPointF(contentOffset().x(), std::clamp(contentOffset().y(), minimumOffset().y(), maximumOffset().y())));
    layoutContent();
}

void TableView::reloadSections(const QSet<int>& sections, RowAnimation animation) {
    hideDeleteButton(false);
    std::erase_if(measured_, [&](const auto& entry) { return sections.contains(entry.first.section); });
    rebuild();
    cells_.recycleIf([&](IndexPath path) {
        if (!sections.contains(path.section)) return false;
        if (animation != RowAnimation::None) fading_.insert(path);
        return true;
    });
    for (auto it = sectionViews_.begin(); it != sectionViews_.end();) {
        if (sections.contains(it->first.first)) {
            delete it->second;
            it = sectionViews_.erase(it);
        } else {
            ++it;
        }
    }
    if (selected_ && (sections.contains(selected_->section) ||
                      selected_->row >= numberOfRowsInSection(selected_->section)))
        selected_.reset();
    layoutContent();
}

void TableView::reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, RowAnimation animation) {
    for (const IndexPath& path : paths) measured_.erase(path);
    rebuild();
    for (const IndexPath& path : paths)
        if (cells_.recycle(path) && animation != RowAnimation::None) fading_.insert(path);
    layoutContent();
}

std::vector<int> TableView::rowCounts() const {
    std::vector<int> counts;
    for (const Section& s : sections_) counts.push_back(s.rows());
    return counts;
}

bool TableView::countsAddUp(const std::vector<int>& before, const std::map<int, int>& delta) const {
    if (before.size() != sections_.size()) return false;
    for (size_t s = 0; s < before.size(); ++s) {
        auto d = delta.find(int(s));
        if (sections_[s].rows() != before[s] + (d == delta.end() ? 0 : d->second)) return false;
    }
    return true;
}

void TableView::remapRows(const std::function<std::optional<IndexPath>(IndexPath)>& map) {
    cells_.remap(map);
    if (selected_) selected_ = map(*selected_);
    pressed_.reset();
}

void TableView::insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, RowAnimation animation) {
    hideDeleteButton(false);
    const std::vector<int> before = rowCounts();
    std::map<int, std::vector<int>> inserted;
    std::map<int, int> delta;
    for (const IndexPath& p : paths) {
        inserted[p.section].push_back(p.row);
        ++delta[p.section];
    }
    std::erase_if(measured_, [&](const auto& entry) { return delta.count(entry.first.section) > 0; });
    rebuild();
    bool valid = countsAddUp(before, delta);
    for (const IndexPath& p : paths)
        if (p.row < 0 || p.row >= numberOfRowsInSection(p.section)) valid = false;
    if (!valid) {
        spdlog::warn("table: inserted rows do not match the data source's counts; reloading");
        reloadData();
        return;
    }
    for (auto& [section, rows] : inserted) std::sort(rows.begin(), rows.end());
    remapRows([&](IndexPath p) -> std::optional<IndexPath> {
        auto it = inserted.find(p.section);
        if (it == inserted.end()) return p;
        int row = p.row;
        for (int at : it->second) {
            if (at <= row) ++row;
            else break;
        }
        return IndexPath{p.section, row};
    });
    // Cells that kept their index path but whose neighbours changed need new separators.
    for (auto& [path, cell] : cells_.visible()) decorate(cell, path);
    if (animation != RowAnimation::None)
        for (const IndexPath& p : paths) fading_.insert(p);
    layoutContent();
}

void TableView::deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, RowAnimation) {
    hideDeleteButton(false);
    const std::vector<int> before = rowCounts();
    std::map<int, std::vector<int>> removed;
    std::map<int, int> delta;
    for (const IndexPath& p : paths) {
        removed[p.section].push_back(p.row);
        --delta[p.section];
    }
    bool valid = true;
    for (const IndexPath& p : paths)
        if (p.row < 0 || p.row >= numberOfRowsInSection(p.section)) valid = false;
    std::erase_if(measured_, [&](const auto& entry) { return delta.count(entry.first.section) > 0; });
    rebuild();
    if (!valid || !countsAddUp(before, delta)) {
        spdlog::warn("table: deleted rows do not match the data source's counts; reloading");
        reloadData();
        return;
    }
    for (auto& [section, rows] : removed) std::sort(rows.begin(), rows.end());
    remapRows([&](IndexPath p) -> std::optional<IndexPath> {
        auto it = removed.find(p.section);
        if (it == removed.end()) return p;
        if (std::binary_search(it->second.begin(), it->second.end(), p.row)) return std::nullopt;
        const int shift = int(std::lower_bound(it->second.begin(), it->second.end(), p.row) - it->second.begin());
        return IndexPath{p.section, p.row - shift};
    });
    for (auto& [path, cell] : cells_.visible()) decorate(cell, path);
    setContentOffset(QPointF(0, std::clamp(contentOffset().y(), minimumOffset().y(), maximumOffset().y())));
    layoutContent();
}

// ---- queries --------------------------------------------------------------

TableViewCell* TableView::cellForRowAtIndexPath(IndexPath path) const { return cells_.visibleAt(path); }

std::optional<IndexPath> TableView::indexPathForCell(const TableViewCell* cell) const {
    for (const auto& [path, c] : cells_.visible())
        if (c == cell) return path;
    return std::nullopt;
}

std::vector<TableViewCell*> TableView::visibleCells() const { return cells_.visibleCells(); }

std::vector<IndexPath> TableView::indexPathsForVisibleRows() const { return cells_.visiblePaths(); }

QWidget* TableView::headerViewForSection(int section) const {
    auto it = sectionViews_.find({section, false});
    return it == sectionViews_.end() ? nullptr : it->second;
}

QWidget* TableView::footerViewForSection(int section) const {
    auto it = sectionViews_.find({section, true});
    return it == sectionViews_.end() ? nullptr : it->second;
}

// ---- scrolling and selection ---------------------------------------------

void TableView::scrollToRowAtIndexPath(IndexPath path, ScrollPosition position, bool animated) {
    const QRect r = rectForRowAtIndexPath(path);
    if (r.isNull()) return;
    const int view = viewport()->height();
    const QMargins in = effectiveInset();
    qreal y = contentOffset().y();
    switch (position) {
        case ScrollPosition::Top: y = r.top() - in.top(); break;
        case ScrollPosition::Middle: y = r.center().y() - view / 2.0; break;
        case ScrollPosition::Bottom: y = r.bottom() + 1 - view + in.bottom(); break;
        case ScrollPosition::None:
            // Only as far as needed to bring the row fully into view.
            if (r.top() < y + in.top()) y = r.top() - in.top();
            else if (r.bottom() + 1 > y + view - in.bottom()) y = r.bottom() + 1 - view + in.bottom();
            break;
    }
    y = std::clamp(y, minimumOffset().y(), maximumOffset().y());
    setContentOffset(QPointF(contentOffset().x(), y), animated);
}

void TableView::selectRowAtIndexPath(std::optional<IndexPath> path, bool animated, ScrollPosition position) {
    if (selected_) {
        if (TableViewCell* cell = cellForRowAtIndexPath(*selected_)) cell->setSelected(false, animated);
    }
    selected_.reset();
    if (!path || rectForRowAtIndexPath(*path).isNull()) return;
    selected_ = path;
    if (TableViewCell* cell = cellForRowAtIndexPath(*path)) cell->setSelected(true, animated);
    if (position != ScrollPosition::None) scrollToRowAtIndexPath(*path, position, animated);
}

void TableView::deselectRowAtIndexPath(IndexPath path, bool animated) {
    if (TableViewCell* cell = cellForRowAtIndexPath(path)) cell->setSelected(false, animated);
    if (selected_ == path) selected_.reset();
}

void TableView::pressAt(QPoint pos) {
    if (swiped_) return;
    pressed_ = rowAtViewport(pos);
    if (!pressed_) return;
    if (delegate_ && !delegate_->shouldHighlightRowAtIndexPath(*this, *pressed_)) {
        pressed_.reset();
        return;
    }
    if (TableViewCell* cell = cellForRowAtIndexPath(*pressed_)) cell->setHighlighted(true);
}

void TableView::cancelPress() {
    if (pressed_)
        if (TableViewCell* cell = cellForRowAtIndexPath(*pressed_)) cell->setHighlighted(false);
    pressed_.reset();
}

void TableView::tapAt(QPoint pos) {
    if (swiped_) {
        // A tap anywhere closes an open delete button and does nothing else.
        hideDeleteButton(true);
        return;
    }
    const std::optional<IndexPath> path = rowAtViewport(pos);
    const bool same = path && pressed_ == path;
    cancelPress();
    if (!same) return;
    if (selected_ && selected_ != path) {
        const IndexPath old = *selected_;
        deselectRowAtIndexPath(old, false);
        if (delegate_) delegate_->didDeselectRowAtIndexPath(*this, old);
    }
    selectRowAtIndexPath(path, false);
    if (delegate_) delegate_->didSelectRowAtIndexPath(*this, *path);
}

void TableView::scrollDidBegin() {
    cancelPress();
    hideDeleteButton(true);
}

void TableView::didScroll() {
    if (delegate_) delegate_->scrollViewDidScroll(*this);
}

// ---- swipe to delete ------------------------------------------------------

void TableView::showDeleteButtonForRow(IndexPath path) {
    if (!dataSource_ || !dataSource_->canEditRowAtIndexPath(*this, path)) return;
    if (delegate_ && delegate_->editingStyleForRowAtIndexPath(*this, path) == TableViewCellEditingStyle::None)
        return;
    if (swiped_ && swiped_ != path) hideDeleteButton(false);
    swiped_ = path;
    if (!deleteButton_) {
        deleteButton_ = new QPushButton(viewport());
        deleteButton_->setFlat(true);
        deleteButton_->setStyleSheet(
            QStringLiteral("QPushButton { background: rgb(255,59,48); color: white; border: none; font-size: 15px; }"));
        connect(deleteButton_, &QPushButton::clicked, this, [this] {
            if (!swiped_) return;
            const IndexPath path = *swiped_;
            hideDeleteButton(true);
            if (dataSource_) dataSource_->commitEditingStyle(*this, TableViewCellEditingStyle::Delete, path);
        });
    }
    QString title = delegate_ ? delegate_->titleForDeleteConfirmationButtonForRowAtIndexPath(*this, path) : QString();
    deleteButton_->setText(title.isEmpty() ? deleteTitle_ : title);
    deleteButton_->show();
    updateSwipePosition(-kDeleteButtonWidth, true);
}

void TableView::hideDeleteButton(bool animated) {
    if (!swiped_) return;
    if (animated && animationsEnabled() && swipeX_ != 0) {
        updateSwipePosition(0, true);
        return;
    }
    swipeAnim_->stop();
    swipeX_ = 0;
    const IndexPath path = *swiped_;
    swiped_.reset();
    if (deleteButton_) deleteButton_->hide();
    if (TableViewCell* cell = cellForRowAtIndexPath(path)) cell->move(0, cell->y());
    layoutContent();
}

void TableView::updateSwipePosition(qreal x, bool animated) {
    swipeAnim_->stop();
    if (!animated || !animationsEnabled()) {
        swipeX_ = x;
        if (x == 0) hideDeleteButton(false);
        else layoutContent();
        return;
    }
    swipeAnim_->setStartValue(swipeX_);
    swipeAnim_->setEndValue(x);
    swipeAnim_->start();
}

bool TableView::beginSideDrag(QPoint pos) {
    const std::optional<IndexPath> path = rowAtViewport(pos);
    if (swiped_) {
        if (path == swiped_) {
            swipeStartX_ = swipeX_;
            return true;
        }
        hideDeleteButton(true);
        return true;
    }
    if (!path || !dataSource_ || !dataSource_->canEditRowAtIndexPath(*this, *path)) return false;
    if (delegate_ && delegate_->editingStyleForRowAtIndexPath(*this, *path) == TableViewCellEditingStyle::None)
        return false;
    showDeleteButtonForRow(*path);
    swipeAnim_->stop();
    swipeX_ = 0;
    swipeStartX_ = 0;
    layoutContent();
    return true;
}

void TableView::sideDragMoved(qreal dx) {
    if (!swiped_) return;
    swipeAnim_->stop();
    swipeX_ = std::clamp(swipeStartX_ + dx, -1.5 * kDeleteButtonWidth, 0.0);
    layoutContent();
}

void TableView::sideDragEnded(qreal velocityX) {
    if (!swiped_) return;
    const bool open = swipeX_ < -kDeleteButtonWidth / 2.0 || velocityX < -300;
    updateSwipePosition(open ? -kDeleteButtonWidth : 0, true);
}

}  // namespace ui
