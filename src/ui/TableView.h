#pragma once

#include <QPointer>
#include <QSet>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "ui/CellReuseBooks.h"
#include "ui/IndexPath.h"
#include "ui/ScrollView.h"
#include "ui/TableViewCell.h"
#include "ui/TableViewDataSource.h"
#include "ui/TableViewDelegate.h"

class QPushButton;

namespace ui {

// A vertical list of sections of rows. Only the rows in view exist as
// widgets: scrolled-out cells go to a pool by reuse identifier and come back
// through dequeueReusableCell, so a list of any length costs a screenful.
class TableView : public ScrollView {
    Q_OBJECT
public:
    enum class Style { Plain, Grouped };
    enum class ScrollPosition { None, Top, Middle, Bottom };
    enum class RowAnimation { None, Fade, Automatic };
    enum class SeparatorStyle { None, SingleLine };

    explicit TableView(Style style = Style::Plain, QWidget* parent = nullptr);
    ~TableView() override;

    Style style() const { return style_; }

    // Neither is owned; either one going away first unsets itself.
    void setDataSource(TableViewDataSource* dataSource);
    void setDelegate(TableViewDelegate* delegate);
    TableViewDataSource* dataSource() const { return dataSource_; }
    TableViewDelegate* delegate() const { return delegate_; }

    // As a row height (of the table or from the delegate): the cell decides,
    // through heightForWidth, once it is made; until then the estimate stands.
    static constexpr int kAutomaticDimension = -2;

    int rowHeight() const { return rowHeight_; }
    void setRowHeight(int height);
    int estimatedRowHeight() const { return estimatedRowHeight_; }
    void setEstimatedRowHeight(int height);
    // Below zero: automatic (a title gets room, an untitled plain header none).
    void setSectionHeaderHeight(int height);
    void setSectionFooterHeight(int height);
    int sectionHeaderHeight() const { return sectionHeaderHeight_; }
    int sectionFooterHeight() const { return sectionFooterHeight_; }

    // Views above the first and below the last section, as high as they are
    // made; one never sized is as high as its contents ask, so an empty view
    // adds nothing.
    void setTableHeaderView(std::unique_ptr<QWidget> view);
    void setTableFooterView(std::unique_ptr<QWidget> view);
    QWidget* tableHeaderView() const { return tableHeader_; }
    QWidget* tableFooterView() const { return tableFooter_; }

    SeparatorStyle separatorStyle() const { return separatorStyle_; }
    void setSeparatorStyle(SeparatorStyle style);
    int separatorInset() const { return separatorInset_; }
    void setSeparatorInset(int left);

    void setBackgroundColor(const QColor& color);
    QString deleteConfirmationTitle() const { return deleteTitle_; }
    void setDeleteConfirmationTitle(const QString& title) { deleteTitle_ = title; }

    // A cell scrolled out of view earlier with this identifier, reset by
    // prepareForReuse, or null when there is none.
    TableViewCell* dequeueReusableCell(const QString& identifier);

    int numberOfSections() const { return int(sections_.size()); }
    int numberOfRowsInSection(int section) const;

    void reloadData();
    void reloadSections(const QSet<int>& sections, RowAnimation animation = RowAnimation::None);
    void reloadRowsAtIndexPaths(const std::vector<IndexPath>& paths, RowAnimation animation = RowAnimation::None);
    // The data source has already changed; the table checks the new counts
    // and falls back to a full reload when they do not add up.
    void insertRowsAtIndexPaths(const std::vector<IndexPath>& paths, RowAnimation animation = RowAnimation::Fade);
    void deleteRowsAtIndexPaths(const std::vector<IndexPath>& paths, RowAnimation animation = RowAnimation::Fade);

    void scrollToRowAtIndexPath(IndexPath path, ScrollPosition position, bool animated);

    void selectRowAtIndexPath(std::optional<IndexPath> path, bool animated,
                              ScrollPosition position = ScrollPosition::None);
    void deselectRowAtIndexPath(IndexPath path, bool animated);
    std::optional<IndexPath> indexPathForSelectedRow() const { return selected_; }

    // In content coordinates.
    QRect rectForRowAtIndexPath(IndexPath path) const;
    QRect rectForSection(int section) const;
    QRect rectForHeaderInSection(int section) const;
    std::optional<IndexPath> indexPathForRowAtPoint(QPoint contentPoint) const;

    // The cell showing the row, or null when it is not in view.
    TableViewCell* cellForRowAtIndexPath(IndexPath path) const;
    std::optional<IndexPath> indexPathForCell(const TableViewCell* cell) const;
    std::vector<TableViewCell*> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleRows() const;
    // The header or footer view in view for a section, or null.
    QWidget* headerViewForSection(int section) const;
    QWidget* footerViewForSection(int section) const;

    // Swipe-to-delete, also for tests and keyboard users.
    void showDeleteButtonForRow(IndexPath path);
    void hideDeleteButton(bool animated = true);
    std::optional<IndexPath> swipedRow() const { return swiped_; }
    QPushButton* deleteButton() const { return deleteButton_; }

    // How many cells the table holds in all (in view, pooled or kept hidden).
    int cellCount() const;

protected:
    void layoutContent() override;
    void tapAt(QPoint viewportPos) override;
    void pressAt(QPoint viewportPos) override;
    void cancelPress() override;
    bool beginSideDrag(QPoint viewportPos) override;
    void sideDragMoved(qreal dx) override;
    void sideDragEnded(qreal velocityX) override;
    void scrollDidBegin() override;
    void didScroll() override;

private:
    // Takes `view` as the table's header or footer, its height settled.
    QWidget* adoptEdgeView(std::unique_ptr<QWidget> view);

    struct Section {
        int top = 0;
        int header = 0;
        int footer = 0;
        std::vector<int> rowTops;  // rows + 1 entries, from the end of the header
        int rows() const { return int(rowTops.size()) - 1; }
        int height() const { return header + rowTops.back() + footer; }
    };

    void rebuild();
    int headerHeightFor(int section, bool footer) const;
    void recycleAll();
    void dropSectionViews();
    void placeSectionView(int section, bool footer, int y, int h);
    TableViewCell* makeCell(IndexPath path);
    bool measure(TableViewCell* cell, IndexPath path);
    bool placeVisible();  // true when an automatic row changed the geometry
    void fadeIn(TableViewCell* cell);
    void decorate(TableViewCell* cell, IndexPath path);
    void remapRows(const std::function<std::optional<IndexPath>(IndexPath)>& map);
    bool countsAddUp(const std::vector<int>& before, const std::map<int, int>& delta) const;
    std::vector<int> rowCounts() const;
    void updateSwipePosition(qreal x, bool animated);
    std::optional<IndexPath> rowAtViewport(QPoint pos) const;

    Style style_;
    TableViewDataSource* dataSource_ = nullptr;
    TableViewDelegate* delegate_ = nullptr;
    int rowHeight_ = 44;
    int estimatedRowHeight_ = 44;
    std::map<IndexPath, int> measured_;  // automatic rows measured so far
    std::set<IndexPath> automatic_;      // automatic rows not measured yet, found by rebuild
    int sectionHeaderHeight_ = -1;
    int sectionFooterHeight_ = -1;
    SeparatorStyle separatorStyle_ = SeparatorStyle::SingleLine;
    int separatorInset_ = 15;
    QString deleteTitle_ = QStringLiteral("Delete");

    std::vector<Section> sections_;
    int tableHeaderHeight_ = 0;
    QPointer<QWidget> tableHeader_;
    QPointer<QWidget> tableFooter_;

    CellReuseBooks<TableViewCell> cells_;
    std::map<std::pair<int, bool>, QWidget*> sectionViews_;
    std::set<IndexPath> fading_;

    std::optional<IndexPath> selected_;
    std::optional<IndexPath> pressed_;
    std::optional<IndexPath> swiped_;
    qreal swipeX_ = 0;
    qreal swipeStartX_ = 0;
    QPushButton* deleteButton_ = nullptr;
    QVariantAnimation* swipeAnim_ = nullptr;
    bool inLayout_ = false;
};

}  // namespace ui
