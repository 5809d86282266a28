#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <memory>

#include "shell/VARQBaseViewController.h"
#include "shell/WebLoadingOverlay.h"
#include "ui/WebView.h"

namespace mirvale {

// The membership page: one web page titled "申请会员" whatever title it was
// given, with a back button and "正在加载" while it loads. The tab bar stays.
class VARQApplyForMemberViewController : public VARQBaseViewController,
                                         public WebLoadingOverlay {
    Q_OBJECT
public:
    // No address: the web view is asked to load an empty request.
    explicit VARQApplyForMemberViewController(QObject* parent = nullptr);
    // An address that is not a valid URL gives no address.
    explicit VARQApplyForMemberViewController(const QString& url, QObject* parent = nullptr);
    ~VARQApplyForMemberViewController() override;

    QUrl requestUrl() const { return requestUrl_; }
    void setRequestUrl(const QUrl& url) { requestUrl_ = url; }
    ui::WebView* webView() const { return webView_; }

    void initNavigationBar();
    void loadWebview();


protected:
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;

private:
    QUrl requestUrl_;
    // Owned by the screen's view, like every widget in it.
    QPointer<ui::WebView> webView_;
};

}  // namespace mirvale
