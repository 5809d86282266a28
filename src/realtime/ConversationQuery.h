#pragma once

#include <QJsonValue>
#include <QPointer>
#include <QString>

#include "realtime/Client.h"
#include "realtime/Store.h"

namespace realtime {

// A query for conversations. Keys: "attr.<key>" names an attribute; order by
// "updatedAt" (the default) or "createdAt", newest first. Without a limit a
// query answers at most kDefaultQueryLimit (10) conversations.
class ConversationQuery {
public:
    explicit ConversationQuery(Client* client) : client_(client) {}

    ConversationQuery& whereMembersContain(const QString& clientId);
    ConversationQuery& whereKeyEqualTo(const QString& key, const QJsonValue& value);
    ConversationQuery& orderByDescending(const QString& key);
    ConversationQuery& setLimit(int limit);
    // Passes over this many first: the next page after `skip` conversations.
    ConversationQuery& setSkip(int skip);
    void findConversations(ConversationsCallback callback) const;

    const ConversationFilter& filter() const { return filter_; }

private:
    QPointer<Client> client_;
    ConversationFilter filter_;
    QString problem_;
};

}  // namespace realtime
