#include "shell/VARQWebViewController.h"


namespace mirvale {

VARQWebViewController::VARQWebViewController(QObject* parent)
    : VARQBaseViewController(parent), WebLoadingOverlay(this) {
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

}  // namespace mirvale
