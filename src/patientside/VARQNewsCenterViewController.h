#pragma once

#include <QList>
#include <QPointer>

#include "backend/Value.h"
#include "shell/AutoSlideScrollView.h"
#include "shell/VARQBaseViewController.h"
#include "ui/ImageView.h"
#include "ui/TableView.h"

namespace mirvale {

// "资讯中心": a banner of three recommended articles turning every 5 s over
// the list of every article; pulling the list reloads both, and a banner
// page or a row opens its article's page.
class VARQNewsCenterViewController : public VARQBaseViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate {
    Q_OBJECT
public:
    static constexpr int kBannerHeight = 150;
    static constexpr double kBannerSeconds = 5;
    static constexpr int kBannerPages = 3;
    static constexpr int kRowHeight = 85;

    explicit VARQNewsCenterViewController(QObject* parent = nullptr);
    ~VARQNewsCenterViewController() override;

    ui::TableView* tableView();
    ui::ImageView* imageview1();
    ui::ImageView* imageview2();
    ui::ImageView* imageview3();
    const QList<backend::ObjectPtr>& dataArray() const { return dataArray_; }
    AutoSlideScrollView* mainScorllView() const { return mainScorllView_; }
    // The addresses the banner's pages open (empty before the banner's query answers).
    const QStringList& bannerUrls() const { return bannerUrls_; }

    void gotoPersonalCenter() override;
    void requestData();
    // The article page for `url`, pushed on this screen's stack.
    void openArticle(const QString& url);

    // ui::TableViewDataSource / ui::TableViewDelegate
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    bool shouldHighlightRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

signals:
    void newsLoaded(bool succeeded);
    void bannerLoaded(bool succeeded);

protected:
    void viewDidLoad() override;

private:
    void addPullToRefresh();
    ui::ImageView* bannerPage(QPointer<ui::ImageView>& slot, int index);

    QPointer<ui::TableView> tableView_;
    QPointer<ui::ImageView> imageview1_, imageview2_, imageview3_;
    QList<backend::ObjectPtr> dataArray_;
    QPointer<AutoSlideScrollView> mainScorllView_;
    QStringList bannerUrls_;
};

}  // namespace mirvale
