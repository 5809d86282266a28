#pragma once

#include <QRect>

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "ui/CellReuseBooks.h"
#include "ui/CollectionViewCell.h"
#include "ui/CollectionViewFlowLayout.h"
#include "ui/IndexPath.h"
#include "ui/ScrollView.h"
#include "ui/ViewAttachments.h"

namespace ui {

class CollectionView;

// Going away, it unsets itself from the views it is set on (as the delegate does).
class CollectionViewDataSource : public Attachable {
public:
    virtual ~CollectionViewDataSource() = default;
    virtual int numberOfSectionsInCollectionView(CollectionView&) { return 1; }
    virtual int numberOfItemsInSection(CollectionView&, int section) = 0;
    // As for table cells: from dequeueReusableCell, else `new`; the view
    // becomes its Qt parent; cells without a reuse identifier are kept, not pooled.
    virtual CollectionViewCell* cellForItemAtIndexPath(CollectionView&, IndexPath) = 0;
    // The header of a section (as high as the layout's or the delegate's
    // reference size); null: none.
    virtual std::unique_ptr<QWidget> viewForSectionHeader(CollectionView&, int /*section*/) { return nullptr; }
};

class CollectionViewDelegate : public Attachable {
public:
    virtual ~CollectionViewDelegate() = default;
    // Invalid sizes and absent insets mean "the layout's".
    virtual QSize sizeForItemAtIndexPath(CollectionView&, IndexPath) { return {}; }
    virtual std::optional<QMargins> insetForSectionAtIndex(CollectionView&, int) { return std::nullopt; }
    virtual QSize referenceSizeForHeaderInSection(CollectionView&, int) { return {}; }
    virtual bool shouldSelectItemAtIndexPath(CollectionView&, IndexPath) { return true; }
    virtual void didSelectItemAtIndexPath(CollectionView&, IndexPath) {}
    virtual void didDeselectItemAtIndexPath(CollectionView&, IndexPath) {}
    virtual void scrollViewDidScroll(CollectionView&) {}
};

// A grid of items in sections, laid out by a flow layout. Like TableView it
// keeps only the items in view as widgets.
class CollectionView : public ScrollView {
    Q_OBJECT
public:
    // Takes the layout's values (a plain flow).
    explicit CollectionView(const CollectionViewFlowLayout& layout = {}, QWidget* parent = nullptr);
    // Takes the layout itself, so a subclass keeps its own placement.
    explicit CollectionView(std::unique_ptr<CollectionViewFlowLayout> layout, QWidget* parent = nullptr);
    ~CollectionView() override;

    void setDataSource(CollectionViewDataSource* dataSource);
    void setDelegate(CollectionViewDelegate* delegate);
    const CollectionViewFlowLayout& layout() const { return *layout_; }
    // New values for the layout in use (a subclass keeps its placement).
    void setLayout(const CollectionViewFlowLayout& layout);
    void setCollectionViewLayout(std::unique_ptr<CollectionViewFlowLayout> layout);
    void setBackgroundColor(const QColor& color);
    bool allowsMultipleSelection() const { return multiple_; }
    void setAllowsMultipleSelection(bool on) { multiple_ = on; }

    CollectionViewCell* dequeueReusableCell(const QString& identifier);

    void reloadData();
    void reloadItemsAtIndexPaths(const std::vector<IndexPath>& paths);

    int numberOfSections() const { return int(sections_.size()); }
    int numberOfItemsInSection(int section) const;
    QRect rectForItemAtIndexPath(IndexPath path) const;  // content coordinates
    std::optional<IndexPath> indexPathForItemAtPoint(QPoint contentPoint) const;
    CollectionViewCell* cellForItemAtIndexPath(IndexPath path) const;
    std::vector<CollectionViewCell*> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    QWidget* headerViewForSection(int section) const;  // while shown

    void selectItemAtIndexPath(IndexPath path, bool animated);
    void deselectItemAtIndexPath(IndexPath path, bool animated);
    std::vector<IndexPath> indexPathsForSelectedItems() const;
    void scrollToItemAtIndexPath(IndexPath path, bool animated);

    int cellCount() const;

protected:
    void layoutContent() override;
    void tapAt(QPoint viewportPos) override;
    void pressAt(QPoint viewportPos) override;
    void cancelPress() override;
    void didScroll() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend struct CollectionViewFlowLayout;  // reads the flow's geometry
    struct Section {
        QRect header;
        std::vector<QRect> items;
        std::vector<int> lineEnd;  // end of each item's line along the scroll axis (monotonic)
        QRect footer;
    };
    struct ShownHeader {
        QWidget* view = nullptr;
        QRect frame;  // content coordinates, as the layout last placed it
        int zIndex = 0;
    };
    void rebuild();
    bool vertical() const { return layout_->scrollDirection == CollectionViewFlowLayout::ScrollDirection::Vertical; }
    bool headerCovers(QPoint viewportPos) const;

    std::unique_ptr<CollectionViewFlowLayout> layout_;
    CollectionViewDataSource* dataSource_ = nullptr;
    CollectionViewDelegate* delegate_ = nullptr;
    std::vector<Section> sections_;
    CellReuseBooks<CollectionViewCell> cells_;
    std::map<int, ShownHeader> headers_;
    std::map<IndexPath, QRect> cellFrames_;  // content frames of the cells shown
    // False until the layout has placed everything in view since the last rebuild.
    bool framesValid_ = false;
    std::vector<IndexPath> selected_;
    std::optional<IndexPath> pressed_;
    bool multiple_ = false;
    bool inLayout_ = false;
    int builtForWidth_ = -1;
};

}  // namespace ui
