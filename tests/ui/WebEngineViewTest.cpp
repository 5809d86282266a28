// The real web view: runs only in builds with Qt WebEngine.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "ui/WebView.h"

namespace {

struct Events : ui::WebViewDelegate {
    QStringList log;
    void webViewDidStartLoad(ui::WebView&) override { log << "start"; }
    void webViewDidFinishLoad(ui::WebView&) override { log << "finish"; }
    void didFailLoadWithError(ui::WebView&, const QString& description) override { log << "fail:" + description; }
};

bool webEngineMapped() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

TEST(WebEngineView, LoadsTheEngineOnlyWhenAWebViewIsMadeAndShowsLocalPages) {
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
    QTRY_VERIFY_WITH_TIMEOUT(events.log.contains("finish") || events.log.size() >= 2, 30000);
    EXPECT_EQ(events.log, (QStringList{"start", "finish"}));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QString("Rules"), 10000);

    events.log.clear();
    view->loadRequest(QUrl("http://127.0.0.1:1/apply.html"));
    QTRY_VERIFY_WITH_TIMEOUT(events.log.size() >= 2, 30000);
    EXPECT_EQ(events.log[0], "start");
    EXPECT_TRUE(events.log[1].startsWith("fail:")) << events.log.join(" | ").toStdString();
}

}  // namespace
