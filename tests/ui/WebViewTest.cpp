/*
 * Checks the web view pieces that do not need the real engine: that other toolkit widgets never
 * load it, that the fake view made through the factory records loads and lets the test end them,
 * and that the text-browser fallback shows local files and fails anything else. A shared Events
 * delegate logs each start, finish and failure in order so a test can compare whole sequences.
 * webEngineMapped reads the process's memory map to tell whether the engine library was ever
 * loaded.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "support/Wait.h"
#include "ui/Button.h"
#include "ui/FakeWebView.h"
#include "ui/PickerView.h"
#include "ui/TableView.h"
#include "ui/TextBrowserWebView.h"
#include "ui/TextView.h"

namespace {

// Records what a web screen would hear.
struct Events : ui::WebViewDelegate {
    QStringList log;
    void webViewDidStartLoad(ui::WebView&) override { log << "start"; }
    void webViewDidFinishLoad(ui::WebView&) override { log << "finish"; }
    void didFailLoadWithError(ui::WebView&, const QString& description) override { log << "fail:" + description; }
};

// Any mapped path containing "WebEngine" counts; an unreadable maps file counts as not loaded.
bool webEngineMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) return false;
    return maps.readAll().contains("WebEngine");
}

TEST(WebView, EngineIsNotLoadedByTheRestOfTheToolkit) {
    ui::TableView table;
    ui::Button button;
    ui::TextView text;
    ui::PickerView picker;
    table.show();
    // Waiting briefly lets posted events run, so anything loaded lazily after showing would be
    // mapped by the check.
    QTest::qWait(10);
    EXPECT_FALSE(webEngineMapped());
}

TEST(WebView, FakeRecordsLoadsAndLetsTheTestEndThem) {
    ui::WebView::setFactory(ui::FakeWebView::factory());
    std::unique_ptr<ui::WebView> view = ui::WebView::create();
    // The factory is cleared straight after the one create call, so later creates in the process
    // do not get fakes.
    ui::WebView::setFactory({});
    auto* fake = ui::FakeWebView::last();
    ASSERT_EQ(fake, view.get());
    Events events;
    view->setDelegate(&events);
    view->setScalesPageToFit(true);
    view->loadRequest(QUrl("http://127.0.0.1/apply.html"));
    EXPECT_TRUE(events.log.isEmpty());  // the start comes later, as a real view's does
    ASSERT_TRUE(testsupport::waitUntil([&] { return events.log == QStringList{"start"}; }));
    // Two starts against one finish leave a load outstanding, so isLoading stays true until
    // failLoad ends it.
    fake->startLoad();  // a sub-frame
    fake->finishLoad();
    EXPECT_TRUE(fake->isLoading());
    fake->failLoad("offline");
    EXPECT_FALSE(fake->isLoading());
    EXPECT_EQ(events.log, (QStringList{"start", "start", "finish", "fail:offline"}));
    // Only the loadRequest URL is recorded; loads begun with startLoad add nothing.
    EXPECT_EQ(fake->loads(), QList<QUrl>{QUrl("http://127.0.0.1/apply.html")});
    EXPECT_EQ(view->url(), QUrl("http://127.0.0.1/apply.html"));
    EXPECT_TRUE(view->scalesPageToFit());
    EXPECT_FALSE(webEngineMapped());
}

TEST(WebView, FallbackShowsLocalPagesAndFailsOthers) {
    QTemporaryDir dir;
    const QString page = QDir(dir.path()).filePath("rules.html");
    {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html><head><title>Rules</title></head><body><p>Read me</p></body></html>");
    }
    ui::TextBrowserWebView view;
    Events events;
    view.setDelegate(&events);
    view.loadRequest(QUrl::fromLocalFile(page));
    // Waiting for exactly two events ties the check to one start and one finish, with no extra
    // event in the log.
    ASSERT_TRUE(testsupport::waitUntil([&] { return events.log.size() == 2; }));
    EXPECT_EQ(events.log, (QStringList{"start", "finish"}));
    EXPECT_EQ(view.title(), "Rules");

    events.log.clear();
    view.loadRequest(QUrl::fromLocalFile(QDir(dir.path()).filePath("missing.html")));
    ASSERT_TRUE(testsupport::waitUntil([&] { return events.log.size() == 2; }));
    EXPECT_TRUE(events.log[1].startsWith("fail:"));

    events.log.clear();
    view.loadRequest(QUrl("http://127.0.0.1:1/apply.html"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return events.log.size() == 2; }));
    EXPECT_TRUE(events.log[1].startsWith("fail:"));
    // "fail:" alone is five characters, so a length above 6 means a description of at least two
    // characters follows it.
    EXPECT_GT(events.log[1].size(), 6);  // with a description
}

}  // namespace
