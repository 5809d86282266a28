#include "shell/VARQWebViewController.h"

#include "shell/HudHelper.h"

namespace mirvale {

VARQWebViewController::VARQWebViewController(QObject* parent) : VARQBaseViewController(parent) {
    setHidesBottomBarWhenPushed(true);
}

VARQWebViewController::~VARQWebViewController() = default;

void VARQWebViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    customNavigation();
    webView_ = ui::WebView::create(view()).release();
    webView_->setGeometry(view()->rect());
    webView_->setDelegate(this);
    webView_->setScalesPageToFit(true);
    webView_->loadRequest(QUrl(url_));
    webView_->show();
}

void VARQWebViewController::viewDidLayoutSubviews() {
    VARQBaseViewController::viewDidLayoutSubviews();
    // The view gets its size only when laid out in its stack: the page follows it.
    if (webView_) webView_->setGeometry(view()->rect());
}

void VARQWebViewController::customNavigation() {
    setTitle(navigationTitle_);
    addLeftBarButtonItem();
}

void VARQWebViewController::webViewDidStartLoad(ui::WebView&) {
    HudHelper::getInstance().showHudOnView(view(), QStringLiteral("正在加载"), QImage(), true, 0);
}

void VARQWebViewController::webViewDidFinishLoad(ui::WebView&) {
    HudHelper::getInstance().hideHudInView(view());
}

void VARQWebViewController::didFailLoadWithError(ui::WebView&, const QString&) {
    HudHelper::getInstance().hideHudInView(view());
}

}  // namespace mirvale
