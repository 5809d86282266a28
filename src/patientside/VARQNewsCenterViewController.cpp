#include "patientside/VARQNewsCenterViewController.h"

#include "backend/File.h"
#include "backend/Object.h"
#include "backend/Query.h"
#include "patientside/PatientSideTexts.h"
#include "patientside/VARQNewsItemNewTableViewCell.h"
#include "records/AllRowsQuery.h"
#include "records/RecordKeys.h"
#include "shell/Palette.h"
#include "shell/ScreenFactories.h"
#include "shell/TableScreen.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/PullToRefreshView.h"
#include "ui/TabBar.h"
#include "ui/Window.h"

namespace mirvale {

VARQNewsCenterViewController::VARQNewsCenterViewController(QObject* parent) : VARQBaseViewController(parent) {}

VARQNewsCenterViewController::~VARQNewsCenterViewController() = default;

void VARQNewsCenterViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    setTitle(QString::fromUtf8(patientside::kNewsTitle));
    addLeftBarButtonItemWithPersonalCenter();
    dataArray_.clear();
    const QSize screen = ui::Screen::logicalSize();
    tableView();
    for (ui::ImageView* page : {imageview1(), imageview2(), imageview3()})
        page->setGeometry(0, 0, screen.width(), kBannerHeight);

    // The banner belongs to the table as its header, and goes with the screen.
    auto banner = std::make_unique<AutoSlideScrollView>(QRect(0, 0, screen.width(), kBannerHeight), kBannerSeconds);
    banner->setAutoFillBackground(true);
    QPalette pal = banner->palette();
    pal.setColor(QPalette::Window, QColor(238, 238, 238));
    banner->setPalette(pal);
    QPointer<VARQNewsCenterViewController> self(this);
    banner->setTotalPagesCount([] { return kBannerPages; });
    banner->setFetchContentViewAtIndex([self](int index) -> QWidget* {
        if (!self) return nullptr;
        switch (index) {
        case 0: return self->imageview1();
        case 1: return self->imageview2();
        case 2: return self->imageview3();
        default: return nullptr;
        }
    });
    mainScorllView_ = banner.get();
    tableView()->setTableHeaderView(std::move(banner));
    addPullToRefresh();
    requestData();
}

ui::TableView* VARQNewsCenterViewController::tableView() {
    if (tableView_) return tableView_;
    auto* table = TableScreen::make(this, ui::TableView::Style::Plain, view(), ui::TabBar::kHeight);
    table->setBackgroundColor(palette::kFormGrey);
    table->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    table->setShowsVerticalScrollIndicator(false);
    table->show();
    tableView_ = table;
    return table;
}

ui::ImageView* VARQNewsCenterViewController::bannerPage(QPointer<ui::ImageView>& slot, int index) {
    if (slot) return slot;
    auto* page = new ui::ImageView;
    page->setContentMode(ui::ImageView::ContentMode::ScaleAspectFill);
    page->setAccessibleName(QString::fromUtf8(patientside::kBannerPageName).arg(index + 1));
    slot = page;
    return page;
}

ui::ImageView* VARQNewsCenterViewController::imageview1() { return bannerPage(imageview1_, 0); }
ui::ImageView* VARQNewsCenterViewController::imageview2() { return bannerPage(imageview2_, 1); }
ui::ImageView* VARQNewsCenterViewController::imageview3() { return bannerPage(imageview3_, 2); }

void VARQNewsCenterViewController::gotoPersonalCenter() { openPatientPersonalCenter(navigationController()); }

void VARQNewsCenterViewController::addPullToRefresh() {
    QPointer<VARQNewsCenterViewController> self(this);
    tableView()->addPullToRefresh([self] {
        if (self) self->requestData();
    });
}

void VARQNewsCenterViewController::requestData() {
    QPointer<VARQNewsCenterViewController> self(this);
    if (auto* pull = tableView()->pullToRefreshView()) pull->startAnimating();
    AllRowsQuery::findAll(
        backend::Query(QString::fromUtf8(keys::news::kClass)),
        [self](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
            if (!self) return;
            if (auto* pull = self->tableView()->pullToRefreshView()) pull->stopAnimating();
            // After a failure the list keeps what it showed.
            if (!error.isError()) self->dataArray_ = rows;
            self->tableView()->reloadData();
            emit self->newsLoaded(!error.isError());
        });
    backend::Query(QString::fromUtf8(keys::recommendnews::kClass))
        .includeKey(QString::fromUtf8(keys::recommendnews::kNews))
        .orderByAscending(QString::fromUtf8(keys::recommendnews::kPos))
        .findObjectsInBackground([self](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
            if (!self) return;
            if (error.isError()) {
                emit self->bannerLoaded(false);
                return;
            }
            ui::ImageView* pages[] = {self->imageview1(), self->imageview2(), self->imageview3()};
            QStringList urls;
            // Three pages at most; a page without an entry shows nothing and opens nothing.
            for (int i = 0; i < kBannerPages; ++i) {
                if (i >= rows.size()) {
                    pages[i]->setImage({});
                    urls << QString();
                    continue;
                }
                const backend::FilePtr slider =
                    rows[i]->objectForKey(QString::fromUtf8(keys::recommendnews::kSliderImage)).toFile();
                if (slider) pages[i]->setImageWithURL(QUrl(slider->url()));
                const backend::ObjectPtr news = rows[i]->objectForKey(QString::fromUtf8(keys::recommendnews::kNews)).toObject();
                urls << (news ? news->objectForKey(QString::fromUtf8(keys::news::kUrl)).toString() : QString());
            }
            self->bannerUrls_ = urls;
            if (self->mainScorllView_)
                self->mainScorllView_->setTapActionBlock([self](int index) {
                    if (self && index >= 0 && index < self->bannerUrls_.size() && !self->bannerUrls_[index].isEmpty())
                        self->openArticle(self->bannerUrls_[index]);
                });
            emit self->bannerLoaded(true);
        });
}

void VARQNewsCenterViewController::openArticle(const QString& url) {
    openNewsDetail(navigationController(), url);
}

int VARQNewsCenterViewController::numberOfRowsInSection(ui::TableView&, int) { return int(dataArray_.size()); }

ui::TableViewCell* VARQNewsCenterViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    auto* cell = static_cast<VARQNewsItemNewTableViewCell*>(
        table.dequeueReusableCell(QString::fromUtf8(patientside::kNewsCellId)));
    if (!cell) cell = new VARQNewsItemNewTableViewCell;
    if (indexPath.row < dataArray_.size()) {
        const backend::ObjectPtr& news = dataArray_[indexPath.row];
        const backend::FilePtr cover = news->objectForKey(QString::fromUtf8(keys::news::kCoverImage)).toFile();
        QPointer<ui::ImageView> imageView(cell->leftImageView());
        cell->leftImageView()->setImageWithURL(
            cover ? QUrl(cover->url()) : QUrl(), ui::Image::named(QString::fromUtf8(patientside::kCoverPlaceholder)),
            [imageView](const QImage& image, const QString& error, const QUrl&) {
                // A loaded cover is cut to the row's proportions.
                if (!imageView || !error.isEmpty() || image.isNull()) return;
                imageView->setImage(image.copy(VARQNewsItemNewTableViewCell::coverPiece(image.size())));
            });
        cell->setArticle(news->objectForKey(QString::fromUtf8(keys::news::kTitle)).toString(),
                         news->objectForKey(QString::fromUtf8(keys::news::kDesc)).toString());
        cell->setUrl(news->objectForKey(QString::fromUtf8(keys::news::kUrl)).toString());
    }
    return cell;
}

int VARQNewsCenterViewController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) { return kRowHeight; }

bool VARQNewsCenterViewController::shouldHighlightRowAtIndexPath(ui::TableView&, ui::IndexPath) { return true; }

void VARQNewsCenterViewController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row >= dataArray_.size()) return;
    openArticle(dataArray_[indexPath.row]->objectForKey(QString::fromUtf8(keys::news::kUrl)).toString());
}

}  // namespace mirvale
