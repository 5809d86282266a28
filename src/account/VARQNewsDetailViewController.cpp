#include "account/VARQNewsDetailViewController.h"

#include <QFileInfo>
#include <QUrl>

#include "account/AccountTexts.h"
#include "setup/AppSettings.h"
#include "shell/HudHelper.h"

namespace mirvale {

VARQNewsDetailViewController::VARQNewsDetailViewController(QObject* parent) : VARQBaseViewController(parent) {}

VARQNewsDetailViewController::~VARQNewsDetailViewController() = default;

void VARQNewsDetailViewController::viewDidLoad() {
    VARQBaseViewController::viewDidLoad();
    initNavigationBar();
    loadWebview();
}

void VARQNewsDetailViewController::viewDidLayoutSubviews() {
    VARQBaseViewController::viewDidLayoutSubviews();
    // The view gets its size only when laid out in its stack: the page follows it.
    if (webView_) webView_->setGeometry(view()->rect());
}

void VARQNewsDetailViewController::initNavigationBar() {
    addLeftBarButtonItem();
    if (title() != QString::fromUtf8(account::kArticleTitle)) setTitle(QString::fromUtf8(account::kNewsCenterTitle));
}

void VARQNewsDetailViewController::loadWebview() {
    if (webView_) return;
    webView_ = ui::WebView::create(view()).release();
    webView_->setGeometry(view()->rect());
    webView_->setDelegate(this);
    webView_->setScalesPageToFit(true);
    webView_->show();
    if (!canOpenAddress(urlStr_, AppSettings::current().webHost)) {
        // Nothing is loaded; the reader learns the page is not coming.
        HudHelper::getInstance().showHudOnView(view(), QString::fromUtf8(account::kPageLoadFailed), kFailureSeconds);
        return;
    }
    webView_->loadRequest(QUrl(urlStr_, QUrl::StrictMode));
}

bool VARQNewsDetailViewController::canOpenAddress(const QString& address, const QString& webHost) {
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative()) return false;
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) return !url.host().isEmpty();
    // The service's pages come from a folder when the stand-in serves them;
    // the page's real path must stay inside the folder's real path: neither
    // "..", however written, nor a link inside the folder may lead out.
    const QUrl host(webHost);
    if (!url.isLocalFile() || !host.isLocalFile() || !url.host().isEmpty()) return false;
    const QString folder = QFileInfo(host.toLocalFile()).canonicalFilePath();
    const QString path = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !folder.isEmpty() && !path.isEmpty() && QFileInfo(path).isFile() &&
           path.startsWith(folder + QLatin1Char('/'));
}

void VARQNewsDetailViewController::webViewDidStartLoad(ui::WebView&) {
    HudHelper::getInstance().showHudOnView(view(), QString(), QImage(), true, 0);
}

void VARQNewsDetailViewController::webViewDidFinishLoad(ui::WebView&) {
    HudHelper::getInstance().hideHudInView(view());
}

void VARQNewsDetailViewController::didFailLoadWithError(ui::WebView&, const QString& description) {
    HudHelper::getInstance().showHudOnView(view(), description, kFailureSeconds);
}

}  // namespace mirvale
