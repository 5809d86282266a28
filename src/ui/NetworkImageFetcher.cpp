#include "ui/NetworkImageFetcher.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <memory>

namespace ui {

NetworkImageFetcher::NetworkImageFetcher(QObject* parent) : QObject(parent) {}

void NetworkImageFetcher::get(const QUrl& url, qint64 maxBytes, int timeoutMs) {
    if (!manager_) manager_ = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(timeoutMs);
    QNetworkReply* reply = manager_->get(request);
    auto tooLarge = std::make_shared<bool>(false);
    // The declared length, then what has arrived: either past the bound ends the transfer.
    auto check = [reply, maxBytes, tooLarge] {
        if (*tooLarge) return;
        bool declared = false;
        const qint64 length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&declared);
        if ((declared && length > maxBytes) || reply->bytesAvailable() > maxBytes) {
            *tooLarge = true;
            reply->abort();
        }
    };
    connect(reply, &QNetworkReply::metaDataChanged, this, check);
    connect(reply, &QNetworkReply::readyRead, this, check);
    connect(reply, &QNetworkReply::finished, this, [this, reply, url, maxBytes, tooLarge] {
        reply->deleteLater();
        if (*tooLarge) {
            Q_EMIT fetched(url, {}, QStringLiteral("%1 is larger than %2 bytes").arg(url.toString()).arg(maxBytes));
            return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            Q_EMIT fetched(url, {}, reply->errorString());
            return;
        }
        Q_EMIT fetched(url, reply->readAll(), {});
    });
}

}  // namespace ui
