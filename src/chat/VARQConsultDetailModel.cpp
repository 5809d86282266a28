#include "chat/VARQConsultDetailModel.h"

#include <QDateTime>
#include <QImageReader>

#include "chat/VARQMessageManager.h"

namespace mirvale {

QString VARQConsultDetailModel::ownClientId() {
    realtime::Client* client = VARQMessageManager::sharedManager()->client();
    return client ? client->clientId() : QString();
}

std::shared_ptr<VARQConsultDetailModel> VARQConsultDetailModel::localImageModelWithImagePath(const QString& path) {
    auto model = std::make_shared<VARQConsultDetailModel>();
    model->userName = ownClientId();
    model->isMe = true;
    model->createTime = QDateTime::currentMSecsSinceEpoch();
    model->type = kTypeImage;
    model->localImagePath = path;
    // The size only: a file that cannot be read gives 0 × 0.
    const QSize size = QImageReader(path).size();
    model->imageWidth = size.isValid() ? size.width() : 0;
    model->imageHeight = size.isValid() ? size.height() : 0;
    return model;
}

std::shared_ptr<VARQConsultDetailModel> VARQConsultDetailModel::networkImageModelWithImageUrl(
    const QString& url, double width, double height, const QString& userName, qint64 createTime) {
    auto model = std::make_shared<VARQConsultDetailModel>();
    model->userName = userName;
    model->isMe = !userName.isEmpty() && userName == ownClientId();
    model->createTime = createTime;
    model->type = kTypeImage;
    model->imageUrl = url;
    model->imageWidth = width;
    model->imageHeight = height;
    return model;
}

std::shared_ptr<VARQConsultDetailModel> VARQConsultDetailModel::localTextModelWithContent(const QString& text) {
    auto model = std::make_shared<VARQConsultDetailModel>();
    model->userName = ownClientId();
    model->isMe = true;
    model->createTime = QDateTime::currentMSecsSinceEpoch();
    model->type = kTypeText;
    model->content = text;
    return model;
}

std::shared_ptr<VARQConsultDetailModel> VARQConsultDetailModel::networkTextModelWithContent(
    const QString& text, const QString& userName, qint64 createTime) {
    auto model = std::make_shared<VARQConsultDetailModel>();
    model->userName = userName;
    model->isMe = !userName.isEmpty() && userName == ownClientId();
    model->createTime = createTime;
    model->type = kTypeText;
    model->content = text;
    return model;
}

}  // namespace mirvale
