#include "account/RArticleController.h"

#include <QPointer>
#include <QUrl>

#include "account/AccountTexts.h"
#include "account/RArticleCell.h"
#include "account/SignOutWatch.h"
#include "account/VARQNewsDetailViewController.h"
#include "backend/Client.h"
#include "backend/File.h"
#include "backend/Object.h"
#include "records/AllRowsQuery.h"
#include "records/RecordKeys.h"
#include "records/RecordQueries.h"
#include "shell/HudHelper.h"
#include "shell/Palette.h"
#include "shell/TableScreen.h"
#include "shell/VARQAPPContext.h"
#include "ui/Image.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "widgets/VARQEmptyView.h"

namespace mirvale {

RArticleController::RArticleController(QObject* parent) : VARQBaseViewController(parent) {
    setHidesBottomBarWhenPushed(true);
}

RArticleController::~RArticleController() = default;

void RArticleController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    setTitle(QString::fromUtf8(account::kArticleTitle));
    addLeftBarButtonItem();
    dataArray_.clear();
    tableView();
    requestData();
}

ui::TableView* RArticleController::tableView() {
    if (tableView_) return tableView_;
    auto* table = TableScreen::make(this, ui::TableView::Style::Plain, view());
    table->setBackgroundColor(palette::kFormGrey);
    table->setTableFooterView(std::make_unique<QWidget>());
    table->setAccessibleName(QString::fromUtf8(account::kArticleTitle));
    table->show();
    tableView_ = table;
    return table;
}

void RArticleController::initOtherView() {
    if (emptyView_) return;
    auto* empty = new VARQEmptyView(view());
    empty->setLabel1Text(QString::fromUtf8(account::kNoArticles), std::nullopt, QString(),
                         QString::fromUtf8(account::kNoArticlesImage), [] {});
    empty->hide();
    emptyView_ = empty;
}

void RArticleController::requestData() {
    if (isRequestRunning()) return;
    const auto query =
        RecordQueries::articlesOfDoctor(VARQAPPContext::sharedAppContext().currentUserInformation());
    auto* client = backend::Client::defaultClient();
    if (!query || !client) {
        emit articlesLoaded(false);
        return;
    }
    beginRequest();
    showHUD();
    QPointer<RArticleController> self(this);
    const SignOutWatch signOut;
    AllRowsQuery::findAll(*query, [self, signOut](const QList<backend::ObjectPtr>& rows, const backend::Error& error) {
        if (!self) return;
        self->endRequest();
        self->hideHUD();
        if (error.isError()) {
            // A failure the service's sign-out caused goes unsaid: the sign-in screen says why.
            if (!signOut.cutShort())
                HudHelper::getInstance().showHudOnWindow(QString::fromUtf8(account::kArticlesFailed),
                                                         account::kMessageSeconds);
            emit self->articlesLoaded(false);
            return;
        }
        self->dataArray_.append(rows);
        self->tableView()->reloadData();
        emit self->articlesLoaded(true);
    });
}

int RArticleController::numberOfRowsInSection(ui::TableView&, int) { return int(dataArray_.size()); }

int RArticleController::heightForRowAtIndexPath(ui::TableView&, ui::IndexPath) { return RArticleCell::kHeight; }

ui::TableViewCell* RArticleController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    auto* cell =
        qobject_cast<RArticleCell*>(table.dequeueReusableCell(QString::fromUtf8(RArticleCell::kReuseIdentifier)));
    if (!cell) cell = new RArticleCell;
    const backend::ObjectPtr& article = dataArray_.at(indexPath.row);
    const backend::FilePtr cover = article->objectForKey(QString::fromUtf8(keys::news::kCoverImage)).toFile();
    cell->portraitImageView()->setImageWithURL(cover ? QUrl(cover->url()) : QUrl(),
                                               ui::Image::named(QString::fromUtf8(account::kPlaceholderPortrait)));
    cell->setTexts(article->objectForKey(QString::fromUtf8(keys::news::kTitle)).toString(),
                   article->objectForKey(QString::fromUtf8(keys::news::kDesc)).toString());
    return cell;
}

void RArticleController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    table.deselectRowAtIndexPath(indexPath, true);
    if (indexPath.row < 0 || indexPath.row >= dataArray_.size()) return;
    auto* page = new VARQNewsDetailViewController;
    page->setTitle(QString::fromUtf8(account::kArticleTitle));
    page->setUrlStr(dataArray_.at(indexPath.row)->objectForKey(QString::fromUtf8(keys::news::kUrl)).toString());
    page->setHidesBottomBarWhenPushed(true);
    if (ui::NavigationController* stack = navigationController()) stack->pushViewController(page, true);
    else delete page;
}

}  // namespace mirvale
