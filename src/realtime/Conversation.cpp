/*
 * Runs a conversation's commands through its client. Each command first checks that the client
 * still exists and is open, then passes the client two things: a piece of work that gets the
 * ClientWorker and runs in the open session through asSession, and an answer callback. The work
 * captures only the conversation id and the arguments, by value, and never this object. Writes go
 * through changeOnService, which reduces the answer to success or failure. Reads pass
 * Client::Access::Read and hand back what the store returned.
 */
#include "realtime/Conversation.h"

#include <QCoreApplication>
#include <QTimer>

#include "realtime/ClientWorker.h"

namespace realtime {

namespace {

// For a conversation whose client is gone: the callback still runs once, later.
void clientGone(std::function<void(const Error&)> fail) {
    // Queued on the application object with a zero delay, so the callback never runs inside the
    // caller's own call, even with no client left.
    QTimer::singleShot(0, QCoreApplication::instance(), [fail] {
        fail(Error::make(kErrorClientNotOpened, QStringLiteral("the realtime client is gone")));
    });
}

}  // namespace

Conversation::Conversation(Client* client, const ConversationData& data)
    : client_(client), id_(data.conversationId), data_(data) {}

// Runs as a write: the store fills `out` with the joined record, and the client answers with it.
void Conversation::join(BooleanCallback callback) {
    changeOnService(
        [id = data_.conversationId](ClientWorker& worker, ConversationData* out) {
            // Asked before the transaction: the hook may open a connection of its own.
            const QStringList opened = worker.opened();
            return worker.asSession(true, [&](Store& store) {
                return store.joinConversation(id, worker.clientId(), opened, out);
            });
        },
        std::move(callback));
}

void Conversation::update(const QJsonObject& attributes, BooleanCallback callback) {
    changeOnService(
        [id = data_.conversationId, attributes](ClientWorker& worker, ConversationData* out) {
            // The merge of null and given keys happens in Store::updateAttributes; only the id and
            // a copy of the attributes reach it.
            return worker.asSession(true, [&](Store& store) {
                return store.updateAttributes(id, worker.clientId(), attributes, out);
            });
        },
        std::move(callback));
}

Client* Conversation::openClient(const std::function<void(const Error&)>& fail) {
    // client_ is a QPointer, so it reads as null once the Client object is destroyed.
    if (!client_) {
        clientGone(fail);
        return nullptr;
    }
    // When requireOpened refuses, null comes back and `fail` is left to requireOpened.
    return client_->requireOpened(fail) ? client_.data() : nullptr;
}

void Conversation::changeOnService(Client::ConversationWork work, BooleanCallback callback) {
    auto fail = [callback](const Error& error) {
        if (callback) callback(false, error);
    };
    Client* client = openClient(fail);
    if (!client) return;
    // The conversation object in the answer is dropped: success is simply the absence of an error.
    client->runConversationCommand(std::move(work), [callback](ConversationPtr, const Error& error) {
        if (callback) callback(!error.isError(), error);
    });
}

void Conversation::sendMessage(const Message& message, SendCallback callback) {
    // With no client, the callback later gets false, the error and an empty third value.
    if (!client_)
        return clientGone([callback](const Error& error) {
            if (callback) callback(false, error, {});
        });
    client_->uploadAndSend(data_.conversationId, message, std::move(callback));
}

void Conversation::queryMessagesWithLimit(int limit, MessagesCallback callback) {
    // An empty message id with timestamp 0 asks for the newest `limit` messages.
    queryMessagesBeforeId(QString(), 0, limit, std::move(callback));
}

void Conversation::queryMessagesBeforeId(const QString& messageId, qint64 timestamp, int limit,
                                         MessagesCallback callback) {
    auto fail = [callback](const Error& error) {
        if (callback) callback({}, error);
    };
    Client* client = openClient(fail);
    if (!client) return;
    client->run(
        [id = data_.conversationId, messageId, timestamp, limit](ClientWorker& worker) {
            Reply reply;
            const QStringList opened = worker.opened();
            // Runs with writes false, matching Access::Read.
            reply.error = worker.asSession(false, [&](Store& store) {
                return store.queryMessages(id, worker.clientId(), opened, messageId, timestamp, limit,
                                           &reply.messages);
            });
            return reply;
        },
        [callback](const Reply& reply) {
            if (callback) callback(reply.messages, reply.error);
        },
        Client::Access::Read);
}

void Conversation::markAsRead(BooleanCallback callback) {
    auto fail = [callback](const Error& error) {
        if (callback) callback(false, error);
    };
    Client* client = openClient(fail);
    if (!client) return;
    client->run(
        [id = data_.conversationId](ClientWorker& worker) {
            Reply reply;
            reply.error = worker.asSession(true, [&](Store& store) {
                // The refreshed record is fetched only after a successful mark, and a failed fetch
                // does not fail the command: the mark's error alone is returned.
                const Error marked = store.markAsRead(id, worker.clientId());
                ConversationData data;
                if (!marked.isError() && !store.fetchConversation(id, worker.clientId(), {}, &data).isError())
                    reply.conversations.append(data);
                return marked;
            });
            return reply;
        },
        [client, callback](const Reply& reply) {
            // The fetched record goes to conversationFor, so the kept object shows the new unread
            // count before the callback runs.
            if (!reply.conversations.isEmpty()) client->conversationFor(reply.conversations.first());
            if (callback) callback(!reply.error.isError(), reply.error);
        });
}

}  // namespace realtime
