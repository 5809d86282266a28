/*
 * Checks ui::Application and ui::Window together. The application takes ownership of a recording
 * delegate, becomes the shared instance and reports launch to it; a window made key is visible,
 * white and fixed at a phone size. Root widgets fill the window and the one replaced is deleted,
 * and the logical screen size sets the size of windows made afterwards.
 */
#include <QCoreApplication>
#include <QEvent>
#include <QImage>

#include <gtest/gtest.h>

#include "ui/Application.h"
#include "ui/Window.h"

namespace {

struct RecordingDelegate : ui::ApplicationDelegate {
    QStringList calls;
    bool didFinishLaunching(ui::Application&) override {
        calls << "launch";
        return true;
    }
    void willTerminate(ui::Application&) override { calls << "terminate"; }
};

}  // namespace

TEST(Window, PhoneSizedWhiteAndKey) {
    auto delegate = std::make_unique<RecordingDelegate>();
    // The raw pointer is taken before the move so the test can still read the delegate's calls
    // once the application owns it.
    auto* recorder = delegate.get();
    ui::Application app(std::move(delegate));
    EXPECT_EQ(ui::Application::shared(), &app);
    EXPECT_TRUE(app.finishLaunching());
    EXPECT_EQ(recorder->calls, QStringList{"launch"});

    ui::Window window;
    window.makeKeyAndVisible();
    EXPECT_EQ(app.keyWindow(), &window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.size(), QSize(375, 667));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    EXPECT_EQ(window.minimumSize(), window.maximumSize());
    const QImage shot = window.grab().toImage();
    EXPECT_EQ(shot.pixelColor(10, 10), QColor(Qt::white));
}

TEST(Window, RootWidgetFillsTheWindowAndIsReplaced) {
    ui::Window window;
    auto* first = new QWidget;
    window.setRootWidget(first);
    EXPECT_EQ(first->parentWidget(), &window);
    EXPECT_EQ(first->geometry(), window.rect());
    QPointer<QWidget> old(first);
    window.setRootWidget(new QWidget);
    // The replaced root is freed through a deferred delete, so posted deletions must run before
    // the QPointer reads null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(old.isNull());
}

TEST(Window, LogicalSizeIsConfigurable) {
    // The logical size is process-wide, so it is saved here and put back once the window is
    // checked.
    const QSize saved = ui::Screen::logicalSize();
    ui::Screen::setLogicalSize({320, 568});
    ui::Window window;
    EXPECT_EQ(window.size(), QSize(320, 568));
    ui::Screen::setLogicalSize(saved);
}
