#pragma once

#include <QPointer>
#include <QStringList>

#include "shell/VARQBaseViewController.h"
#include "ui/CollectionView.h"

namespace mirvale {

// The patient's first step towards a doctor: fifteen departments in a grid
// of three columns; a choice lists the doctors of that department.
class RDepartmentSelectController : public VARQBaseViewController,
                                    public ui::CollectionViewDataSource,
                                    public ui::CollectionViewDelegate {
    Q_OBJECT
public:
    static constexpr int kItemWidth = 80;
    static constexpr int kItemHeight = 120;
    static constexpr int kHeaderHeight = 45;
    static constexpr int kLineSpacing = 10;
    static constexpr int kBottomInset = 20;

    explicit RDepartmentSelectController(QObject* parent = nullptr);
    ~RDepartmentSelectController() override;

    void loadData();
    ui::CollectionView* collectionView();
    const QStringList& pictureAry() const { return pictureAry_; }
    const QStringList& titleAry() const { return titleAry_; }
    // Centres three columns of 80 with gaps of 20: ceil((W − 240 − 40) / 2).
    static int sideInset(int screenWidth);

    // ui::CollectionViewDataSource / ui::CollectionViewDelegate
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    ui::CollectionViewCell* cellForItemAtIndexPath(ui::CollectionView& view, ui::IndexPath path) override;
    std::unique_ptr<QWidget> viewForSectionHeader(ui::CollectionView& view, int section) override;
    QSize sizeForItemAtIndexPath(ui::CollectionView&, ui::IndexPath) override;
    std::optional<QMargins> insetForSectionAtIndex(ui::CollectionView&, int) override;
    QSize referenceSizeForHeaderInSection(ui::CollectionView&, int) override;
    bool shouldSelectItemAtIndexPath(ui::CollectionView&, ui::IndexPath) override { return true; }
    void didSelectItemAtIndexPath(ui::CollectionView& view, ui::IndexPath path) override;

protected:
    void viewDidLoad() override;

private:
    QPointer<ui::CollectionView> collectionView_;
    QStringList pictureAry_;
    QStringList titleAry_;
};

}  // namespace mirvale
