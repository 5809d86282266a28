#pragma once

#include "ui/WebView.h"

class QTextBrowser;

namespace ui {

// The web view of builds without a web engine: local HTML files show in a
// text browser; any other address is shown as text and reported as failed.
class TextBrowserWebView : public WebView {
    Q_OBJECT
public:
    explicit TextBrowserWebView(QWidget* parent = nullptr);

    void loadRequest(const QUrl& url) override;
    QUrl url() const override { return url_; }
    QString title() const override { return title_; }
    bool isLoading() const override { return loading_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void finishLoad(const QUrl& url);

    QTextBrowser* browser_ = nullptr;
    QUrl url_;
    QString title_;
    bool loading_ = false;
};

}  // namespace ui
