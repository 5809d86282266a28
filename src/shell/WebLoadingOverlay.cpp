#include "shell/WebLoadingOverlay.h"

#include "shell/HudHelper.h"
#include "ui/ViewController.h"

namespace mirvale {

void WebLoadingOverlay::webViewDidStartLoad(ui::WebView&) {
    HudHelper::getInstance().showHudOnView(screen_->view(), QString::fromUtf8(kLoadingText), QImage(), true, 0);
}

void WebLoadingOverlay::webViewDidFinishLoad(ui::WebView&) { HudHelper::getInstance().hideHudInView(screen_->view()); }

void WebLoadingOverlay::didFailLoadWithError(ui::WebView&, const QString&) {
    HudHelper::getInstance().hideHudInView(screen_->view());
}

}  // namespace mirvale
