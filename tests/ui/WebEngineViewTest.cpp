// The real web view: runs only in builds with Qt WebEngine.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "support/Wait.h"
#include "ui/WebView.h"

namespace {

// Logs each delegate call in order, a failure with its description appended.
struct Events : ui::WebViewDelegate {
    QStringList log;
    void webViewDidStartLoad(ui::WebView&) override { log << "start"; }
    void webViewDidFinishLoad(ui::WebView&) override { log << "finish"; }
    void didFailLoadWithError(ui::WebView&, const QString& description) override { log << "fail:" + description; }
};

// Looks for the WebEngine core library among the process's memory mappings; if the maps file
// cannot be opened it reports false.
bool webEngineMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

TEST(WebEngineView, LoadsTheEngineOnlyWhenAWebViewIsMadeAndShowsLocalPages) {
    // Holds only if nothing earlier in the process has loaded the engine, since a mapped library
    // stays mapped.
    EXPECT_FALSE(webEngineMapped());
    QTemporaryDir dir;
    const QString page = QDir(dir.path()).filePath("rules.html");
    {
        QFile file(page);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<html><head><title>Rules</title></head><body><p>Read me</p></body></html>");
    }
    std::unique_ptr<ui::WebView> view = ui::WebView::create();
    EXPECT_TRUE(webEngineMapped());
    Events events;
    view->setDelegate(&events);
    view->resize(375, 603);
    view->show();
    view->loadRequest(QUrl::fromLocalFile(page));
    // The wait ends on a finish or on any two events, so a failed load also stops it and the next
    // check shows the log.
    ASSERT_TRUE(testsupport::waitUntil([&] { return events.log.contains("finish") || events.log.size() >= 2; }));
    EXPECT_EQ(events.log, (QStringList{"start", "finish"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return view->title() == QString("Rules"); }));

    events.log.clear();
    // Nothing is expected to answer on port 1 of the loopback address, so the load should start
    // and then fail.
    view->loadRequest(QUrl("http://127.0.0.1:1/apply.html"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return events.log.size() >= 2; }));
    EXPECT_EQ(events.log[0], "start");
    EXPECT_TRUE(events.log[1].startsWith("fail:")) << events.log.join(" | ").toStdString();
}

}  // namespace
