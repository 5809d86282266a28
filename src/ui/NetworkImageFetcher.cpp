#include "ui/NetworkImageFetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>


namespace ui {

NetworkImageFetcher::NetworkImageFetcher(QObject* parent) : QObject(parent) {}

void NetworkImageFetcher::get(const QUrl& url) {
    if (!manager_) manager_ = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    QNetworkReply* reply = manager_->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            Q_EMIT fetched(url, {}, reply->errorString());
            return;
        }
        Q_EMIT fetched(url, reply->readAll(), {});
    });
}

}  // namespace ui
