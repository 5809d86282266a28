#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "backend/Error.h"
#include "backend/Value.h"

namespace backend {

// A file kept by the service: made from data (with or without a name), saved
// into the service's file store, then reachable by a URL that the image loader
// and the web view can open.
class File : public std::enable_shared_from_this<File> {
public:
    static FilePtr fileWithData(const QByteArray& data);
    static FilePtr fileWithName(const QString& name, const QByteArray& data);
    // A saved file as a record refers to it.
    static FilePtr fileWithId(const QString& objectId, const QString& name, const QString& url,
                              const QString& mimeType = {});

    QString name() const;
    QString objectId() const;
    QString url() const;
    QString mimeType() const;
    QString localPath() const;
    QVariantMap metaData() const;
    QByteArray data() const;
    std::optional<Acl> acl() const;
    bool isSaved() const;

    void setLocalPath(const QString& path);
    void setMetaData(const QVariantMap& metaData);
    void setAcl(const std::optional<Acl>& acl);

    // Saves through the default client; the completion runs on the GUI thread.
    void saveInBackground(std::function<void(bool, const Error&)> callback = {});
    // Blocks until the file is stored; for the one caller that must wait.
    Error save();

    // Set by the client once the service has stored the data.
    void markSaved(const QString& objectId, const QString& url, const QString& mimeType);

    File(const QString& name, const QByteArray& data);

private:
    mutable std::mutex mutex_;
    QString name_;
    QByteArray data_;
    QString objectId_;
    QString url_;
    QString mimeType_;
    QString localPath_;
    QVariantMap metaData_;
    std::optional<Acl> acl_;
};

}  // namespace backend
