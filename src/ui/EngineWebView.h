#pragma once

#include <QPointer>

#include "ui/WebView.h"

namespace ui {

// Hosts the page widget of the separately loaded web engine module and
// speaks to it only through Qt's meta-object system, so no engine symbol is
// linked into the program.
class EngineWebView : public WebView {
    Q_OBJECT
public:
    // Null when the module cannot be loaded (then the caller falls back).
    static std::unique_ptr<EngineWebView> tryCreate(QWidget* parent);

    void loadRequest(const QUrl& url) override;
    QUrl url() const override;
    QString title() const override;
    bool isLoading() const override { return loading_ > 0; }
    void setScalesPageToFit(bool on) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private Q_SLOTS:
    void engineStarted();
    void engineFinished();
    void engineFailed(const QString& description);

private:
    EngineWebView(QWidget* engine, QWidget* parent);

    QPointer<QWidget> engine_;
    int loading_ = 0;
};

}  // namespace ui
