#pragma once

#include <QString>

#include "ui/WebView.h"

namespace ui {
class ViewController;
}

namespace mirvale {

// What every web screen shows while its page loads: "正在加载" over the
// screen from the start of a load (each start replaces the last overlay)
// until the load finishes or fails. A web screen derives from this as its
// web view's delegate.
class WebLoadingOverlay : public ui::WebViewDelegate {
public:
    static constexpr char kLoadingText[] = "正在加载";

    explicit WebLoadingOverlay(ui::ViewController* screen) : screen_(screen) {}

    void webViewDidStartLoad(ui::WebView& webView) override;
    void webViewDidFinishLoad(ui::WebView& webView) override;
    void didFailLoadWithError(ui::WebView& webView, const QString& description) override;

private:
    ui::ViewController* screen_;  // the screen deriving from this
};

}  // namespace mirvale
