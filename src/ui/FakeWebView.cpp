#include "ui/FakeWebView.h"

#include <QPointer>
#include <QTimer>

namespace ui {

namespace {
QPointer<FakeWebView> g_last;
}

FakeWebView::FakeWebView(QWidget* parent) : WebView(parent) {}

WebView::Factory FakeWebView::factory() {
    return [](QWidget* parent) {
        auto view = std::make_unique<FakeWebView>(parent);
        g_last = view.get();
        return std::unique_ptr<WebView>(std::move(view));
    };
}

FakeWebView* FakeWebView::last() { return g_last; }

void FakeWebView::loadRequest(const QUrl& url) {
    loads_.push_back(url);
    QTimer::singleShot(0, this, [this] { startLoad(); });
}

void FakeWebView::startLoad() {
    ++loading_;
    notifyStart();
}

void FakeWebView::finishLoad() {
    loading_ = std::max(0, loading_ - 1);
    notifyFinish();
}

void FakeWebView::failLoad(const QString& description) {
    loading_ = std::max(0, loading_ - 1);
    notifyFail(description);
}

}  // namespace ui
