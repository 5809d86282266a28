// The news centre against the embedded service: the list of every article,
// the banner's three entries by place, the covers' cut and the pages opened.
#include <QTest>

#include <gtest/gtest.h>

#include "PatientSideServicesFixture.h"
#include "account/VARQNewsDetailViewController.h"
#include "patientside/VARQNewsCenterViewController.h"
#include "patientside/VARQNewsItemNewTableViewCell.h"
#include "support/Screenshot.h"
#include "ui/PullToRefreshView.h"

using mirvale::VARQNewsCenterViewController;
using mirvale::VARQNewsItemNewTableViewCell;
using namespace patientsidetest;

namespace {

// Adds helpers to store articles and banner entries and to open the news centre once both its list
// and its banner have loaded.
class NewsCentreTest : public ServicesFixture {
protected:
    QString addNews(const QString& title, const QString& url, const QString& doctorId = {}) {
        // The summary is the title followed by 的摘要; the doctor field is set only when an id is
        // given.
        QJsonObject data{{keys::news::kTitle, title}, {keys::news::kDesc, title + "的摘要"}, {keys::news::kUrl, url}};
        if (!doctorId.isEmpty()) data.insert(keys::news::kDoctorId, doctorId);
        return create(keys::news::kClass, data);
    }
    // Each banner entry points at one article and carries its place number.
    void addBanner(const QString& newsId, int pos) {
        create(keys::recommendnews::kClass,
               {{keys::recommendnews::kNews, pointer(keys::news::kClass, newsId)}, {keys::recommendnews::kPos, pos}});
    }
    VARQNewsCenterViewController* open() {
        auto* centre = new VARQNewsCenterViewController;
        bool news = false, banner = false;
        QObject::connect(centre, &VARQNewsCenterViewController::newsLoaded, [&](bool) { news = true; });
        QObject::connect(centre, &VARQNewsCenterViewController::bannerLoaded, [&](bool) { banner = true; });
        push(centre);
        // The list and the banner load separately; the test waits for both signals, whatever their
        // flags.
        EXPECT_TRUE(waitUntil([&] { return news && banner; }));
        return centre;
    }
};

}  // namespace

TEST_F(NewsCentreTest, ListsEveryArticleUnderABannerOfTheFirstThreePlaces) {
    const QString a = addNews("第一篇", "http://news.invalid/a");
    const QString b = addNews("第二篇", "http://news.invalid/b", doctor.recordId);  // a doctor's own article too
    const QString c = addNews("第三篇", "http://news.invalid/c");
    const QString d = addNews("第四篇", "http://news.invalid/d");
    // Entries are stored out of order: the banner shows the articles of places 1, 2 and 3 in place
    // order, and place 7 is left out.
    addBanner(c, 3);
    addBanner(a, 1);
    addBanner(b, 2);
    addBanner(d, 7);
    auto* centre = open();
    EXPECT_EQ(centre->title(), QStringLiteral("资讯中心"));
    // The list holds all four articles, including the doctor's and the one whose banner place is
    // 7.
    ASSERT_EQ(centre->dataArray().size(), 4);
    EXPECT_EQ(centre->bannerUrls(),
              QStringList({"http://news.invalid/a", "http://news.invalid/b", "http://news.invalid/c"}));
    // Row 1 is the second article stored.
    auto* row = static_cast<VARQNewsItemNewTableViewCell*>(centre->tableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->titleLabel()->text(), QStringLiteral("第二篇"));
    EXPECT_EQ(row->url(), QStringLiteral("http://news.invalid/b"));
    EXPECT_EQ(centre->tableView()->rectForRowAtIndexPath({0, 0}).height(), 85);
    // The banner scroll view sits as the table's header.
    EXPECT_EQ(centre->tableView()->tableHeaderView(), centre->mainScorllView());
    testsupport::saveScreenshot(window.get(), "VARQNewsCenterViewController");

    // A banner page and a row open their articles.
    centre->mainScorllView()->TapActionBlock()(2);
    settle();
    auto* page = qobject_cast<mirvale::VARQNewsDetailViewController*>(stack->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->urlStr(), QStringLiteral("http://news.invalid/c"));
    // Pops without animation back to the centre before a row is selected.
    stack->popViewController(false);
    settle();
    // Row 3 is the fourth article, d.
    centre->didSelectRowAtIndexPath(*centre->tableView(), {0, 3});
    settle();
    page = qobject_cast<mirvale::VARQNewsDetailViewController*>(stack->topViewController());
    ASSERT_TRUE(page);
    EXPECT_EQ(page->urlStr(), QStringLiteral("http://news.invalid/d"));
}

TEST_F(NewsCentreTest, FewerBannerEntriesLeaveTheOtherPagesInert) {
    addBanner(addNews("唯一", "http://news.invalid/only"), 5);
    auto* centre = open();
    // The single entry fills the first page despite its place number of 5, and the other two URLs
    // stay empty.
    EXPECT_EQ(centre->bannerUrls(), QStringList({"http://news.invalid/only", QString(), QString()}));
    centre->mainScorllView()->TapActionBlock()(1);
    settle();
    // Tapping a page with an empty URL pushes nothing, so the centre stays on top.
    EXPECT_EQ(stack->topViewController(), centre);
}

TEST_F(NewsCentreTest, APullReplacesTheListAndTheBannerGoesWithTheScreen) {
    auto* centre = open();
    // No article is stored when the centre first opens.
    EXPECT_TRUE(centre->dataArray().isEmpty());
    addNews("新文章", "http://news.invalid/new");
    bool loaded = false;
    QObject::connect(centre, &VARQNewsCenterViewController::newsLoaded, [&](bool) { loaded = true; });
    auto* pull = centre->tableView()->pullToRefreshView();  // the user pulls the list down and lets go
    // Pulling 10 beyond the refresh view's height and then releasing reloads the list.
    pull->pulled(ui::PullToRefreshView::kHeight + 10, true);
    pull->released();
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    // The reload replaces the empty list with the one new article.
    EXPECT_EQ(centre->dataArray().size(), 1);
    // QPointer turns null once the banner widget is destroyed.
    QPointer<QWidget> banner = centre->mainScorllView();
    stack->popViewController(false);
    QCoreApplication::processEvents();
    // Runs pending deleteLater deletions now, so a banner deleted that way is gone before the
    // check.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(banner);
}

TEST(NewsCover, IsCutToTheRowsProportions) {
    struct Case {
        QSize image;
        QRect piece;
    };
    // Cases traced: 300x260 and 75x65 already have the row's 75:65 shape and stay whole, as does
    // the smaller 50x40; 400x130 is cut to 150x130, centred at (400 - 150) / 2 = 125; 1000x100
    // gives a 75x65 piece centred at (1000 - 75) / 2 = 462 and (100 - 65) / 2 = 17, halves rounded
    // down.
    const Case cases[] = {{{300, 260}, {0, 0, 300, 260}}, {{400, 130}, {125, 0, 150, 130}}, {{50, 40}, {0, 0, 50, 40}},
                          {{75, 65}, {0, 0, 75, 65}},    {{1000, 100}, {462, 17, 75, 65}}};
    for (const Case& c : cases)
        EXPECT_EQ(VARQNewsItemNewTableViewCell::coverPiece(c.image), c.piece) << c.image.width() << "x" << c.image.height();
}
