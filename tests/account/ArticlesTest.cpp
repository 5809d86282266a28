// The doctor's articles and the article page: the list against the embedded
// service (the demo doctor's articles, none, failure), and which addresses
// the page opens.
#include <QDir>
#include <QFile>
#include <QUrl>

#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

#include "AccountFixture.h"
#include "account/RArticleCell.h"
#include "account/RArticleController.h"
#include "account/RPersonalCenterController.h"
#include "account/VARQNewsDetailViewController.h"
#include "backend/ServiceEngine.h"
#include "records/RecordKeys.h"
#include "setup/ServiceRecordWriter.h"
#include "support/Screenshot.h"
#include "ui/FakeWebView.h"
#include "ui/Image.h"
#include "ui/TabBarController.h"

using namespace accounttest;
using mirvale::RArticleCell;
using mirvale::RArticleController;
using mirvale::VARQNewsDetailViewController;

namespace {

class Articles : public AccountFixture {
protected:
    void SetUp() override {
        AccountFixture::SetUp();
        // The pages seed-demo writes live under the service's web host.
        mirvale::AppSettings settings = mirvale::AppSettings::current();
        settings.webHost = webHost();
        mirvale::AppSettings::setCurrent(settings);
        ui::WebView::setFactory(ui::FakeWebView::factory());
    }

    static QString webHost() {
        return QUrl::fromLocalFile(QDir(SharedService::instance().dataDir).filePath(QStringLiteral("web"))).toString();
    }

    // Signs `phone` in and loads its doctor record into the context, as a
    // sign-in does; false when either fails.
    bool signInDoctor(const char* phone) {
        bool done = false;
        backend::ObjectPtr user;
        client()->logInWithUsername(QString::fromUtf8(phone), QString::fromUtf8(kDemoPassword),
                                    [&](const backend::ObjectPtr& u, const backend::Error&) {
                                        user = u;
                                        done = true;
                                    });
        if (!waitUntil([&] { return done; }) || !user) return false;
        auto& context = mirvale::VARQAPPContext::sharedAppContext();
        context.setCurrentUser(user);
        bool synced = false, ok = false;
        context.syncUserInformationFromNetwork([&](bool succeeded) {
            ok = succeeded;
            synced = true;
        });
        return waitUntil([&] { return synced; }) && ok && context.currentUserInformation();
    }

    // The list pushed over the personal centre in the first tab, as
    // "我的文章" opens it; null when the row opened nothing. `asked` tells
    // whether the list sent its request as it loaded.
    RArticleController* openFromCentre(bool* asked) {
        auto* tab = qobject_cast<ui::NavigationController*>(navigator().tabBarController()->viewControllers().value(0));
        EXPECT_NE(tab, nullptr);
        if (!tab) return nullptr;
        auto* centre = new mirvale::RPersonalCenterController;
        tab->pushViewController(centre, false);
        centre->view();
        QCoreApplication::processEvents();
        centre->didSelectRowAtIndexPath(*centre->tableView(), {1, 0});
        auto* list = qobject_cast<RArticleController*>(tab->topViewController());
        if (!list) return nullptr;
        list->view();
        // Answers come later than the call that asked, never inside it.
        *asked = list->isRequestRunning();
        return list;
    }
    // Waits for the list's request to end.
    static bool answered(RArticleController* list) {
        return waitUntil([&] { return !list->isRequestRunning(); });
    }

    static RArticleCell* cellAt(RArticleController* list, int row) {
        return qobject_cast<RArticleCell*>(list->tableView()->cellForRowAtIndexPath({0, row}));
    }
};

}  // namespace

TEST_F(Articles, TheDemoDoctorsArticlesListAndOpenTheirPages) {
    ASSERT_TRUE(signInDoctor(kApprovedPhone));
    bool asked = false;
    auto* list = openFromCentre(&asked);
    ASSERT_NE(list, nullptr) << "我的文章 opens the articles";
    EXPECT_EQ(list->title(), QStringLiteral("文章"));
    EXPECT_TRUE(navigator().tabBarController()->isTabBarHidden());
    EXPECT_TRUE(asked);
    ASSERT_TRUE(answered(list));
    EXPECT_EQ(hudOn(list->view()), nullptr) << "the spinner is gone";

    const QStringList titles{"高血压患者的日常饮食", "冬季如何预防感冒", "糖尿病的早期信号"};
    ASSERT_EQ(list->dataArray().size(), titles.size());
    ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), titles.size());
    EXPECT_EQ(list->tableView()->rectForRowAtIndexPath({0, 1}).height(), 85);
    const QString doctorId = mirvale::VARQAPPContext::sharedAppContext().currentUserInformation()->objectId();
    QStringList shown;
    for (int row = 0; row < titles.size(); ++row) {
        SCOPED_TRACE(row);
        const auto& article = list->dataArray().at(row);
        EXPECT_EQ(article->objectForKey(QStringLiteral("doctorId")).toString(), doctorId);
        auto* cell = cellAt(list, row);
        ASSERT_NE(cell, nullptr);
        shown << cell->titleLabel()->text();
        EXPECT_EQ(cell->descriptionLabel()->text(), QStringLiteral("医生为您解读常见健康问题"));
        EXPECT_EQ(cell->accessibleName(), cell->titleLabel()->text());
        EXPECT_EQ(cell->descriptionLabel()->accessibleName(), cell->descriptionLabel()->text());
        const auto cover = article->objectForKey(QStringLiteral("coverImage")).toFile();
        ASSERT_NE(cover, nullptr);
        EXPECT_EQ(cell->portraitImageView()->imageURL(), QUrl(cover->url()));
    }
    shown.sort();
    QStringList expected = titles;
    expected.sort();
    EXPECT_EQ(shown, expected);
    // The covers replace the placeholder once loaded.
    const QImage placeholder = ui::Image::named(QStringLiteral("ren"));
    ASSERT_TRUE(waitUntil([&] {
        for (int row = 0; row < titles.size(); ++row)
            if (cellAt(list, row)->portraitImageView()->image() == placeholder) return false;
        return true;
    }));
    ASSERT_FALSE(testsupport::saveScreenshot(window.get(), "account_articles").isEmpty());

    // A row opens its page, titled "文章", over the list.
    list->didSelectRowAtIndexPath(*list->tableView(), {0, 1});
    QCoreApplication::processEvents();
    auto* page = qobject_cast<VARQNewsDetailViewController*>(list->navigationController()->topViewController());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("文章"));
    const QString url = list->dataArray().at(1)->objectForKey(QStringLiteral("url")).toString();
    EXPECT_EQ(page->urlStr(), url);
    EXPECT_TRUE(navigator().tabBarController()->isTabBarHidden());
    auto* web = ui::FakeWebView::last();
    ASSERT_NE(web, nullptr);
    EXPECT_EQ(web->loads(), QList<QUrl>{QUrl(url)});
    EXPECT_EQ(web->geometry(), page->view()->rect());
}

TEST_F(Articles, WithoutArticlesOrRecordTheListIsEmptyAndSilent) {
    struct Case {
        const char* name;
        const char* phone;  // null: signed in without a doctor record
        bool asked;
    } cases[] = {
        {"a doctor without articles", kPendingPhone, true},
        {"an account without a doctor record", kPatientPhone, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        if (c.asked) {
            ASSERT_TRUE(signInDoctor(c.phone));
        } else {
            EXPECT_FALSE(signInDoctor(c.phone));
            ASSERT_EQ(mirvale::VARQAPPContext::sharedAppContext().currentUserInformation(), nullptr);
        }
        bool asked = false;
        auto* list = openFromCentre(&asked);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(asked, c.asked);
        ASSERT_TRUE(answered(list));
        EXPECT_TRUE(list->dataArray().isEmpty());
        EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 0);
        EXPECT_EQ(list->title(), QStringLiteral("文章"));
        EXPECT_EQ(hudOn(list->view()), nullptr);
        EXPECT_EQ(hudOn(window.get()), nullptr) << "no message";
        TearDown();
    }
}

TEST_F(Articles, AnArticleWithoutCoverTitleOrSummaryShowsThePlaceholderAndEmptyLabels) {
    ASSERT_TRUE(signInDoctor(kRefusedPhone));
    const QString doctorId = mirvale::VARQAPPContext::sharedAppContext().currentUserInformation()->objectId();
    {
        backend::Error error;
        auto engine = backend::ServiceEngine::open(SharedService::instance().dataDir, &error);
        ASSERT_TRUE(engine) << qPrintable(error.localizedDescription);
        mirvale::ServiceRecordWriter writer(*engine);
        ASSERT_FALSE(writer.create(QStringLiteral("News"),
                                   {{"doctorId", doctorId}, {"url", "https://example.org/bare.html"}}));
    }
    bool asked = false;
    auto* list = openFromCentre(&asked);
    ASSERT_NE(list, nullptr);
    ASSERT_TRUE(answered(list));
    ASSERT_EQ(list->dataArray().size(), 1);
    auto* cell = cellAt(list, 0);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->portraitImageView()->image(), ui::Image::named(QStringLiteral("ren")));
    EXPECT_TRUE(cell->titleLabel()->text().isEmpty());
    EXPECT_TRUE(cell->descriptionLabel()->text().isEmpty());
}

TEST_F(Articles, AFailedRequestShowsItsTextOverTheWindowForOneSecond) {
    ASSERT_TRUE(signInDoctor(kApprovedPhone));
    // The service forgets this sign-in: the next request is refused.
    {
        backend::Error error;
        auto engine = backend::ServiceEngine::open(SharedService::instance().dataDir, &error);
        ASSERT_TRUE(engine) << qPrintable(error.localizedDescription);
        SQLite::Statement revoke(engine->database(), "DELETE FROM sessions WHERE user_id = ?");
        revoke.bind(1, client()->currentUser()->objectId().toStdString());
        ASSERT_GT(revoke.exec(), 0);
    }
    bool asked = false;
    auto* list = openFromCentre(&asked);
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(asked);
    ASSERT_TRUE(answered(list));
    EXPECT_EQ(hudOn(list->view()), nullptr) << "the spinner is gone";
    EXPECT_EQ(hudText(window.get()), QStringLiteral("获取文章失败"));
    EXPECT_TRUE(list->dataArray().isEmpty());
    time.advanceSeconds(0.9);
    EXPECT_EQ(hudText(window.get()), QStringLiteral("获取文章失败"));
    time.advanceSeconds(0.3);
    EXPECT_TRUE(hudOn(window.get()) == nullptr || hudOn(window.get())->isHiding());
}

TEST_F(Articles, ThePageIsTitledByItsCallerAndTellsAFailedLoad) {
    struct Case {
        const char* name;
        const char* title;  // null: none set
        const char* shown;
    } cases[] = {
        {"from the articles", "文章", "文章"},
        {"without a title", nullptr, "资讯中心"},
        {"with another title", "通知", "资讯中心"},
    };
    auto* root = new mirvale::VARQBaseViewController;
    auto* stack = new mirvale::VARQNavigationController(root);
    window->setRootViewController(stack);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* page = new VARQNewsDetailViewController;
        if (c.title) page->setTitle(QString::fromUtf8(c.title));
        page->setUrlStr(QStringLiteral("https://example.org/a.html"));
        stack->pushViewController(page, false);
        EXPECT_EQ(page->title(), QString::fromUtf8(c.shown));
        stack->popViewController(false);
    }

    auto* page = new VARQNewsDetailViewController;
    page->setUrlStr(QStringLiteral("https://example.org/a.html"));
    stack->pushViewController(page, false);
    auto* web = ui::FakeWebView::last();
    ASSERT_NE(web, nullptr);
    web->startLoad();
    auto* spinner = hudOn(page->view());
    ASSERT_NE(spinner, nullptr);
    EXPECT_EQ(spinner->mode(), ui::ProgressHud::Mode::Indeterminate);
    EXPECT_TRUE(spinner->detailsLabelText().isEmpty());
    web->finishLoad();
    EXPECT_EQ(hudOn(page->view()), nullptr);

    web->startLoad();
    web->failLoad(QStringLiteral("无法连接到服务器"));
    EXPECT_EQ(ui::ProgressHud::allHudsForView(page->view()).size(), 1) << "the text replaces the spinner";
    EXPECT_EQ(hudText(page->view()), QStringLiteral("无法连接到服务器"));
    EXPECT_EQ(hudOn(page->view())->mode(), ui::ProgressHud::Mode::Text);
    time.advanceSeconds(0.9);
    EXPECT_EQ(hudText(page->view()), QStringLiteral("无法连接到服务器"));
    time.advanceSeconds(0.3);
    EXPECT_TRUE(hudOn(page->view()) == nullptr || hudOn(page->view())->isHiding());
    // The page stays open, and its back button still leads back.
    EXPECT_EQ(stack->topViewController(), page);
    page->barLeftButtonClick();
    QCoreApplication::processEvents();
    EXPECT_EQ(stack->topViewController(), root);
}

TEST_F(Articles, ThePageOpensOnlyWebAddressesAndTheServicesOwnPages) {
    const QString host = webHost();
    const QString folder = QUrl(host).toLocalFile();
    struct Case {
        QString address;
        bool opens;
    } cases[] = {
        {"http://example.org/a.html", true},
        {"HTTPS://example.org/a.html?id=1", true},
        {host + "/news/article1.html", true},
        {"http:///nohost.html", false},
        {"", false},
        {"/news/article1.html", false},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"ftp://example.org/a.html", false},
        {"mirvale://webView", false},
        {host + "/../service.db", false},
        {host + "/news/%2E%2E/%2E%2E/service.db", false},
        {host + "x/page.html", false},
        {QUrl::fromLocalFile(folder).toString(), false},
        {"file://otherhost" + folder + "/news/article1.html", false},
        // Links left in the folder: only one that stays inside opens.
        {host + "/news/inside.html", true},
        {host + "/news/passwd.html", false},
        {host + "/news/db.html", false},
        {host + "/news/service/service.db", false},
        {host + "/news/missing.html", false},
    };
    const QDir news(folder + "/news");
    const QString dataDir = SharedService::instance().dataDir;
    const struct {
        const char* name;
        QString target;
    } links[] = {{"inside.html", news.filePath("article1.html")},
                 {"passwd.html", "/etc/passwd"},
                 {"db.html", QDir(dataDir).filePath("service.db")},
                 {"service", dataDir}};
    for (const auto& link : links) {
        QFile::remove(news.filePath(link.name));
        ASSERT_TRUE(QFile::link(link.target, news.filePath(link.name))) << link.name;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        EXPECT_EQ(VARQNewsDetailViewController::canOpenAddress(c.address, host), c.opens);
    }
    for (const auto& link : links) QFile::remove(news.filePath(link.name));
    // A service whose pages come from a web server serves no local files.
    EXPECT_FALSE(VARQNewsDetailViewController::canOpenAddress(host + "/news/article1.html", "https://example.org"));

    // A refused address loads nothing and says so.
    auto* stack = new mirvale::VARQNavigationController(new mirvale::VARQBaseViewController);
    window->setRootViewController(stack);
    auto* page = new VARQNewsDetailViewController;
    page->setUrlStr(QStringLiteral("javascript:alert(1)"));
    stack->pushViewController(page, false);
    auto* web = ui::FakeWebView::last();
    ASSERT_NE(web, nullptr);
    EXPECT_TRUE(web->loads().isEmpty());
    EXPECT_EQ(hudText(page->view()), QStringLiteral("加载失败"));
}
