#include "ui/TextBrowserWebView.h"

#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QTimer>

namespace ui {

TextBrowserWebView::TextBrowserWebView(QWidget* parent) : WebView(parent) {
    browser_ = new QTextBrowser(this);
    browser_->setFrameShape(QFrame::NoFrame);
    browser_->setOpenLinks(false);
    connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        loadRequest(url_.resolved(link));
    });
}

void TextBrowserWebView::resizeEvent(QResizeEvent*) { browser_->setGeometry(rect()); }

void TextBrowserWebView::loadRequest(const QUrl& url) {
    url_ = url;
    loading_ = true;
    // As a real view does, report the start and the end later than the request.
    QTimer::singleShot(0, this, [this, url] {
        notifyStart();
        finishLoad(url);
    });
}

void TextBrowserWebView::finishLoad(const QUrl& url) {
    if (url != url_) return;  // a newer request replaced this one
    loading_ = false;
    if (url.isLocalFile()) {
        QFile file(url.toLocalFile());
        if (file.open(QIODevice::ReadOnly)) {
            browser_->setSearchPaths({QFileInfo(file).absolutePath()});
            browser_->setHtml(QString::fromUtf8(file.readAll()));
            title_ = browser_->documentTitle();
            notifyFinish();
            return;
        }
        browser_->setPlainText(url.toString());
        title_.clear();
        notifyFail(QStringLiteral("cannot open %1").arg(url.toLocalFile()));
        return;
    }
    browser_->setPlainText(url.toString());
    title_.clear();
    notifyFail(url.isEmpty() ? QStringLiteral("no address")
                             : QStringLiteral("this build shows local pages only: %1").arg(url.toString()));
}

}  // namespace ui
