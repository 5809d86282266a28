/*
 * Shows one web page in a screen with a bar. The constructor keeps the address only when it parses
 * strictly as a non-empty URL. Loading the view first styles the bar through the base, then adds
 * the back button and title, then loads the page. The web view is made once and fills the view,
 * following it at each layout.
 */
#include "shell/VARQApplyForMemberViewController.h"


namespace mirvale {

VARQApplyForMemberViewController::VARQApplyForMemberViewController(QObject* parent)
    : VARQBaseViewController(parent), WebLoadingOverlay(this) {}

VARQApplyForMemberViewController::VARQApplyForMemberViewController(const QString& url,
                                                                   QObject* parent)
    : VARQBaseViewController(parent), WebLoadingOverlay(this) {
    // Strict parsing rejects an address with stray characters, and an empty string gives an empty
    // URL; either way requestUrl_ keeps its earlier value.
    const QUrl parsed(url, QUrl::StrictMode);
    if (parsed.isValid() && !parsed.isEmpty()) requestUrl_ = parsed;
}

VARQApplyForMemberViewController::~VARQApplyForMemberViewController() = default;

void VARQApplyForMemberViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    initNavigationBar();
    loadWebview();
}

void VARQApplyForMemberViewController::initNavigationBar() {
    addLeftBarButtonItem();
    setTitle(QStringLiteral("申请会员"));
}

void VARQApplyForMemberViewController::loadWebview() {
    if (!webView_) {
        // Made on the first call only. Later calls reuse it, so setRequestUrl followed by
        // loadWebview loads the new address in the same view.
        webView_ = ui::WebView::create(view()).release();
        webView_->setGeometry(view()->rect());
        webView_->setDelegate(this);
        webView_->setScalesPageToFit(true);
        webView_->show();
    }
    webView_->loadRequest(requestUrl_);
}

void VARQApplyForMemberViewController::viewDidLayoutSubviews() {
    VARQBaseViewController::viewDidLayoutSubviews();
    // The view gets its size only when laid out in its stack: the page follows it.
    if (webView_) webView_->setGeometry(view()->rect());
}

}  // namespace mirvale
