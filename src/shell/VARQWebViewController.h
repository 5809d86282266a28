#pragma once

#include <QPointer>
#include <QString>
#include <memory>

#include "shell/VARQBaseViewController.h"
#include "shell/WebLoadingOverlay.h"
#include "ui/WebView.h"

namespace mirvale {

// One web page under the brand bar with a title of the caller's, a back
// button, and "正在加载" while the page loads. The tab bar hides while it
// is pushed. The caller sets title and address before pushing.
class VARQWebViewController : public VARQBaseViewController, public WebLoadingOverlay {
    Q_OBJECT
public:
    explicit VARQWebViewController(QObject* parent = nullptr);
    ~VARQWebViewController() override;

    QString navigationTitle() const { return navigationTitle_; }
    void setNavigationTitle(const QString& title) { navigationTitle_ = title; }
    QString url() const { return url_; }
    void setUrl(const QString& url) { url_ = url; }
    ui::WebView* webView() const { return webView_; }

    void customNavigation();


protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    QString navigationTitle_;
    QString url_;
    // Owned by the screen's view, like every widget in it.
    QPointer<ui::WebView> webView_;
};

}  // namespace mirvale
