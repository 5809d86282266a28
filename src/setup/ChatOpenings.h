#pragma once

#include <QString>
#include <QStringList>

#include "realtime/ClientConfiguration.h"

namespace backend {
class ServiceEngine;
}

namespace mirvale {

// The realtime conversations the service opens to a chat client beside those
// it is a member of: an approved doctor's department conversation (the `gid`
// of its `inDepartment`) and its chat group's conversation. A doctor's chat
// client id is its user name. Read from the records as the service, so a
// change of department counts at once.
class ChatOpenings {
public:
    static QStringList conversationsOpenedTo(backend::ServiceEngine& engine, const QString& clientId);
    // The realtime clients' hook for the service in this folder.
    static realtime::OpenedConversations forService(const QString& dataDir);
};

}  // namespace mirvale
