#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

class QNetworkAccessManager;

namespace ui {

// Downloads for ImageLoader, in the network module: loaded with the first
// remote image, so Qt Network is not mapped before one is asked for.
class NetworkImageFetcher : public QObject {
    Q_OBJECT
public:
    explicit NetworkImageFetcher(QObject* parent = nullptr);

    // Fails a body past maxBytes (as soon as it shows, without reading on) and
    // a transfer that receives nothing for timeoutMs.
    Q_INVOKABLE void get(const QUrl& url, qint64 maxBytes, int timeoutMs);

Q_SIGNALS:
    // error empty: data is the body.
    void fetched(const QUrl& url, const QByteArray& data, const QString& error);

private:
    QNetworkAccessManager* manager_ = nullptr;
};

}  // namespace ui
