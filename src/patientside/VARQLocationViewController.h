#pragma once

#include <QList>
#include <QPointer>

#include <functional>
#include <memory>

#include "records/PatientSideModels.h"
#include "shell/VARQBaseViewController.h"
#include "ui/CollectionView.h"

namespace mirvale {

// "选择地区": every membership agency's area in a grid of two columns; a tap
// hands the agency back through `location` and closes the picker.
class VARQLocationViewController : public VARQBaseViewController,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegate {
    Q_OBJECT
public:
    using LocationBlock = std::function<void(const std::shared_ptr<VARQLocationModel>& model)>;

    static constexpr int kLineSpacing = 10;
    static constexpr int kItemSpacing = 10;
    static constexpr double kHeightRatio = 0.35;

    explicit VARQLocationViewController(QObject* parent = nullptr);
    ~VARQLocationViewController() override;

    void setLocation(LocationBlock block) { location_ = std::move(block); }
    const QList<std::shared_ptr<VARQLocationModel>>& locations() const { return locations_; }
    ui::CollectionView* collectioView() const { return collectioView_; }

    // ui::CollectionViewDataSource / ui::CollectionViewDelegate
    int numberOfItemsInSection(ui::CollectionView& view, int section) override;
    ui::CollectionViewCell* cellForItemAtIndexPath(ui::CollectionView& view, ui::IndexPath path) override;
    QSize sizeForItemAtIndexPath(ui::CollectionView& view, ui::IndexPath path) override;
    std::optional<QMargins> insetForSectionAtIndex(ui::CollectionView& view, int section) override;
    bool shouldSelectItemAtIndexPath(ui::CollectionView& view, ui::IndexPath path) override;
    void didSelectItemAtIndexPath(ui::CollectionView& view, ui::IndexPath path) override;

signals:
    // The agencies' query ended (false: it failed).
    void locationsLoaded(bool succeeded);

protected:
    void viewDidLoad() override;

private:
    void getLocationData();
    void initNavigationBar();
    void initCollectionView();

    LocationBlock location_;
    QList<std::shared_ptr<VARQLocationModel>> locations_;
    QPointer<ui::CollectionView> collectioView_;
};

}  // namespace mirvale
