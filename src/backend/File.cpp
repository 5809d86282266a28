#include "backend/File.h"

namespace backend {

File::File(const QString& name, const QByteArray& data) : name_(name), data_(data) {}

FilePtr File::fileWithData(const QByteArray& data) { return std::make_shared<File>(QString(), data); }

FilePtr File::fileWithName(const QString& name, const QByteArray& data) {
    return std::make_shared<File>(name, data);
}

FilePtr File::fileWithId(const QString& objectId, const QString& name, const QString& url,
                         const QString& mimeType) {
    auto file = std::make_shared<File>(name, QByteArray());
    file->objectId_ = objectId;
    file->url_ = url;
    file->mimeType_ = mimeType;
    return file;
}

QString File::name() const { std::lock_guard lock(mutex_); return name_; }
QString File::objectId() const { std::lock_guard lock(mutex_); return objectId_; }
QString File::url() const { std::lock_guard lock(mutex_); return url_; }
QString File::mimeType() const { std::lock_guard lock(mutex_); return mimeType_; }
QString File::localPath() const { std::lock_guard lock(mutex_); return localPath_; }
QVariantMap File::metaData() const { std::lock_guard lock(mutex_); return metaData_; }
QByteArray File::data() const { std::lock_guard lock(mutex_); return data_; }
std::optional<Acl> File::acl() const { std::lock_guard lock(mutex_); return acl_; }
bool File::isSaved() const { std::lock_guard lock(mutex_); return !objectId_.isEmpty(); }

void File::setLocalPath(const QString& path) { std::lock_guard lock(mutex_); localPath_ = path; }
void File::setMetaData(const QVariantMap& metaData) { std::lock_guard lock(mutex_); metaData_ = metaData; }
void File::setAcl(const std::optional<Acl>& acl) { std::lock_guard lock(mutex_); acl_ = acl; }

void File::markSaved(const QString& objectId, const QString& url, const QString& mimeType) {
    std::lock_guard lock(mutex_);
    objectId_ = objectId;
    url_ = url;
    mimeType_ = mimeType;
}

}  // namespace backend
