#pragma once

#include <QFileDevice>
#include <QString>

#include "realtime/Error.h"

namespace realtime {

// An image file as the service keeps it.
struct StoredFile {
    QString url;
    double width = 0;
    double height = 0;
    Error error;
};

// The service's own file store: `<service folder>/files/` under a random name.
// Used for image messages when no other uploader is configured.
class LocalFileStore {
public:
    // Copies an image into the store; fails for a file that is not a readable
    // image or is larger than kMaximumFileBytes.
    static StoredFile storeImage(const QString& dataDir, const QString& localPath);
    // Whether `url` names a file of the store: a file:// address whose real
    // path (links resolved) is a file inside `<dataDir>/files/`.
    static bool isStoreAddress(const QString& dataDir, const QString& url);

private:
    static constexpr QFileDevice::Permissions kPrivateFolder{QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                             QFileDevice::ExeOwner};
};

}  // namespace realtime
