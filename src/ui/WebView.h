#pragma once

#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>

#include "ui/ViewAttachments.h"

namespace ui {

class WebView;

// What a web screen hears from its web view. Every start of a load (also of
// a frame, or of a link the user follows) is reported, and every finish or
// failure; a failure carries a description. Going away, it unsets itself
// from the web views it is set on.
class WebViewDelegate : public Attachable {
public:
    virtual ~WebViewDelegate() = default;
    virtual void webViewDidStartLoad(WebView&) {}
    virtual void webViewDidFinishLoad(WebView&) {}
    virtual void didFailLoadWithError(WebView&, const QString& /*description*/) {}
};

// One web page in a widget. Made through create(), which gives the Qt
// WebEngine view (loading the engine on first use), a plain fallback in
// builds without it, or whatever a test installed with setFactory().
class WebView : public QWidget {
    Q_OBJECT
public:
    using Factory = std::function<std::unique_ptr<WebView>(QWidget* parent)>;

    static std::unique_ptr<WebView> create(QWidget* parent = nullptr);
    // Tests put a fake here; an empty factory restores the real one.
    static void setFactory(Factory factory);
    // Whether this build can show pages with a real web engine.
    static bool engineAvailable();
    // To be called before the QApplication is made: the engine, loaded later,
    // needs shared OpenGL contexts. Loads nothing of the engine itself.
    static void prepareApplication();

    explicit WebView(QWidget* parent = nullptr) : QWidget(parent) {}
    ~WebView() override { attachTo(this, delegate_, static_cast<WebViewDelegate*>(nullptr)); }

    void setDelegate(WebViewDelegate* delegate) { attachTo(this, delegate_, delegate); }
    WebViewDelegate* delegate() const { return delegate_; }

    virtual void loadRequest(const QUrl& url) = 0;
    virtual QUrl url() const = 0;
    virtual QString title() const = 0;
    virtual bool isLoading() const = 0;

    // Pages wider than the view are zoomed out to its width.
    bool scalesPageToFit() const { return scalesPageToFit_; }
    virtual void setScalesPageToFit(bool on) { scalesPageToFit_ = on; }

protected:
    void notifyStart() {
        if (delegate_) delegate_->webViewDidStartLoad(*this);
    }
    void notifyFinish() {
        if (delegate_) delegate_->webViewDidFinishLoad(*this);
    }
    void notifyFail(const QString& description) {
        if (delegate_) delegate_->didFailLoadWithError(*this, description);
    }

private:
    WebViewDelegate* delegate_ = nullptr;
    bool scalesPageToFit_ = false;
};

}  // namespace ui
