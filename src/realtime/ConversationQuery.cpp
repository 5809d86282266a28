/*
 * Builds a conversation query on a ConversationFilter and runs it in the client's session. The
 * setters only fill the filter. An unsupported key or order is stored as a problem instead of
 * failing at once, and a later one overwrites an earlier one. findConversations reports any
 * failure asynchronously: a missing client through the application object, a stored problem
 * through Client::later, a closed client through requireOpened. Only then does it run the read on
 * the worker and turn the records into the client's conversation objects.
 */
#include "realtime/ConversationQuery.h"

#include <QCoreApplication>
#include <QTimer>

#include "realtime/ClientWorker.h"

namespace realtime {

namespace {
constexpr char kAttributePrefix[] = "attr.";
}

ConversationQuery& ConversationQuery::whereMembersContain(const QString& clientId) {
    filter_.memberId = clientId;
    return *this;
}

ConversationQuery& ConversationQuery::whereKeyEqualTo(const QString& key, const QJsonValue& value) {
    const QString prefix = QString::fromUtf8(kAttributePrefix);
    // "attr.color" gives "color"; a key without the prefix leaves the attribute empty, and
    // isValidKey judges that.
    const QString attribute = key.startsWith(prefix) ? key.mid(prefix.size()) : QString();
    if (!Store::isValidKey(attribute))
        problem_ = QStringLiteral("unsupported query key '%1'").arg(key);
    else
        filter_.attributeEquals.append({attribute, value});
    return *this;
}

ConversationQuery& ConversationQuery::orderByDescending(const QString& key) {
    if (key == QLatin1String("updatedAt"))
        filter_.orderByCreateAt = false;
    else if (key == QLatin1String("createdAt"))
        filter_.orderByCreateAt = true;
    else
        problem_ = QStringLiteral("unsupported order key '%1'").arg(key);
    return *this;
}

ConversationQuery& ConversationQuery::setLimit(int limit) {
    // Stored as given; any check or default happens in the store.
    filter_.limit = limit;
    return *this;
}

ConversationQuery& ConversationQuery::setSkip(int skip) {
    filter_.skip = skip;
    return *this;
}

void ConversationQuery::findConversations(ConversationsCallback callback) const {
    auto fail = [callback](const Error& error) {
        if (callback) callback({}, error);
    };
    if (!client_) {
        QTimer::singleShot(0, QCoreApplication::instance(), [fail] {
            fail(Error::make(kErrorClientNotOpened, QStringLiteral("the realtime client is gone")));
        });
        return;
    }
    // Copied out of the QPointer, which was checked just above, so the answer lambda can capture
    // it.
    Client* client = client_;
    if (!problem_.isEmpty()) {
        const Error error = Error::make(kErrorInvalidArgument, problem_);
        client->later([fail, error] { fail(error); });
        return;
    }
    if (!client->requireOpened(fail)) return;
    client->run(
        [filter = filter_](ClientWorker& worker) {
            Reply reply;
            // Asked before the transaction: the hook may open a connection of its own.
            const QStringList opened = worker.opened();
            reply.error = worker.asSession(false, [&](Store& store) {
                return store.queryConversations(filter, worker.clientId(), opened, &reply.conversations);
            });
            return reply;
        },
        [client, callback](const Reply& reply) {
            if (!callback) return;
            if (reply.error.isError())
                callback({}, reply.error);
            else
                callback(client->conversationsFor(reply.conversations), {});
        },
        Client::Access::Read);
}

}  // namespace realtime
