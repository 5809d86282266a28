#pragma once

#include <QPointer>
#include <QString>

#include "shell/VARQBaseViewController.h"
#include "ui/WebView.h"

namespace mirvale {

// The page of one article: the doctor's articles set the title "文章",
// every other caller leaves it and gets "资讯中心". A spinner shows while
// the page loads and the failure's text for 1 s when it fails; unlike the
// other web screens nothing is written under the spinner, so it is a web
// view delegate of its own rather than the shared loading overlay.
//
// The address comes from an article record, so the page opens only web
// addresses (http, https) and the service's own pages, never another kind
// of link a record might carry.
class VARQNewsDetailViewController : public VARQBaseViewController, public ui::WebViewDelegate {
    Q_OBJECT
public:
    static constexpr double kFailureSeconds = 1.0;

    explicit VARQNewsDetailViewController(QObject* parent = nullptr);
    ~VARQNewsDetailViewController() override;

    QString urlStr() const { return urlStr_; }
    // Set before the screen loads: the page is asked for once, as it loads.
    void setUrlStr(const QString& urlStr) { urlStr_ = urlStr; }
    ui::WebView* webView() const { return webView_; }

    // Whether the page may open `address`: an http or https address with a
    // host, or a page of the service's web host `webHost` when that is a
    // folder on this machine (the stand-in's own pages).
    static bool canOpenAddress(const QString& address, const QString& webHost);

    void webViewDidStartLoad(ui::WebView& webView) override;
    void webViewDidFinishLoad(ui::WebView& webView) override;
    void didFailLoadWithError(ui::WebView& webView, const QString& description) override;

protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    void initNavigationBar();
    void loadWebview();

    QString urlStr_;
    // Owned by the screen's view, like every widget in it.
    QPointer<ui::WebView> webView_;
};

}  // namespace mirvale
