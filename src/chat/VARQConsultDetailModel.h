#pragma once

#include <QString>

#include <memory>

namespace mirvale {

// One message of a consultation as its detail shows it: a text (1002) or an
// image (1001), the patient's own or an answer.
struct VARQConsultDetailModel {
    static constexpr qint64 kTypeImage = 1001;
    static constexpr qint64 kTypeText = 1002;

    bool isMe = false;
    qint64 type = 0;
    QString userName;
    QString avatarUrl;
    QString imageUrl;
    QString localImagePath;
    double imageWidth = 0;
    double imageHeight = 0;
    QString content;
    qint64 createTime = 0;
    // An own message whose send failed: shown, and marked as not sent.
    bool sendFailed = false;

    // Own messages are sent by the consultation client's own id.
    static std::shared_ptr<VARQConsultDetailModel> localImageModelWithImagePath(const QString& path);
    static std::shared_ptr<VARQConsultDetailModel> networkImageModelWithImageUrl(const QString& url, double width,
                                                                                 double height,
                                                                                 const QString& userName,
                                                                                 qint64 createTime);
    static std::shared_ptr<VARQConsultDetailModel> localTextModelWithContent(const QString& text);
    static std::shared_ptr<VARQConsultDetailModel> networkTextModelWithContent(const QString& text,
                                                                               const QString& userName,
                                                                               qint64 createTime);
    // The client id of the consultation client; empty while it is not open.
    static QString ownClientId();
};

}  // namespace mirvale
