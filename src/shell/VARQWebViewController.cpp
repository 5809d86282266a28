#include "shell/VARQWebViewController.h"

#include "shell/HudHelper.h"
#include "ui/NavigationBar.h"
#include "ui/Window.h"

namespace mirvale {

VARQWebViewController::VARQWebViewController(QObject* parent) : VARQBaseViewController(parent) {
    setHidesBottomBarWhenPushed(true);
}

VARQWebViewController::~VARQWebViewController() {
    if (webView_) webView_->setDelegate(nullptr);
}

void VARQWebViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    customNavigation();
    const QSize screen = ui::Screen::logicalSize();
    webView_ = ui::WebView::create(view()).release();
    webView_->setGeometry(0, 0, screen.width(), screen.height() - ui::NavigationBar::kHeight);
    webView_->setDelegate(this);
    webView_->setScalesPageToFit(true);
    webView_->loadRequest(QUrl(url_));
    webView_->show();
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
