#pragma once

#include <QList>

#include "ui/WebView.h"

namespace ui {

// A web view for tests: it records what it is asked to load and reports a
// start on the next turn of the event loop; the test decides how each load
// ends. WebView::setFactory(FakeWebView::factory()) makes screens use it.
class FakeWebView : public WebView {
    Q_OBJECT
public:
    explicit FakeWebView(QWidget* parent = nullptr);

    static Factory factory();
    // The fake the factory made last (null when none is alive).
    static FakeWebView* last();

    void loadRequest(const QUrl& url) override;
    QUrl url() const override { return loads_.isEmpty() ? QUrl() : loads_.back(); }
    QString title() const override { return title_; }
    bool isLoading() const override { return loading_ > 0; }

    const QList<QUrl>& loads() const { return loads_; }
    void setTitle(const QString& title) { title_ = title; }
    // A load of a sub-frame or a followed link.
    void startLoad();
    void finishLoad();
    void failLoad(const QString& description);

private:
    QList<QUrl> loads_;
    QString title_;
    int loading_ = 0;
};

}  // namespace ui
