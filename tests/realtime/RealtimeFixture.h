/*
 * Test fixtures and helpers for the realtime tests. StoreFolder opens a Store on a temporary
 * service folder for each test. RealtimeFixture builds Clients on one folder. Each client gets its
 * own device folder unless one is given, and an Inbox that records what the client signals. All of
 * a fixture's clients consult one shared Openings table for conversations opened to non-members.
 * Each sync helper starts an async call, waits with waitUntil until its callback fills a local
 * std::optional, and returns a fallback (code -1, "no answer") when the wait ends without one.
 */
#pragma once

#include <QJsonObject>
#include <QCoreApplication>
#include <QList>
#include <QThread>
#include <QTest>

#include <QHash>
#include <QMutex>
#include <QSet>

#include <memory>
#include <optional>
#include <vector>

#include "support/TempDataFolder.h"
#include "support/Wait.h"
#include "realtime/Client.h"
#include "realtime/Conversation.h"
#include "realtime/ConversationQuery.h"
#include "realtime/Store.h"

// Readable failures for Qt strings.
inline void PrintTo(const QString& value, std::ostream* os) { *os << '"' << value.toStdString() << '"'; }
// googletest uses these to print values in failed expectations: strings quoted, lists as [a, b].
inline void PrintTo(const QStringList& value, std::ostream* os) {
    *os << '[' << value.join(", ").toStdString() << ']';
}

namespace realtimetest {

using namespace realtime;

using testsupport::waitUntil;

// Completions and deliveries belong on the GUI thread.
inline void expectGuiThread() {
    // Compares against the QCoreApplication's thread, so an application instance must exist.
    EXPECT_EQ(QThread::currentThread(), QCoreApplication::instance()->thread());
}

// A service folder with the realtime store open on it.
class StoreFolder : public testsupport::TempDataFolder {
protected:
    void SetUp() override {
        TempDataFolder::SetUp();
        // The base SetUp runs first so that dataDir() exists. A failed ASSERT here stops the test
        // before its body runs.
        Error error;
        store = Store::open(dataDir(), &error);
        ASSERT_TRUE(store) << error.localizedDescription.toStdString();
    }
    void TearDown() override {
        // The store is released before the base teardown runs on the folder it uses.
        store.reset();
        TempDataFolder::TearDown();
    }
    std::unique_ptr<Store> store;
};

// Records what a client delivers.
struct Inbox {
    QList<Message> typed;
    QList<Message> common;
    // Gets one entry per delivered message of either kind, in arrival order.
    QList<ConversationPtr> conversations;
    QList<Error> offline;
    QList<Error> paused;
    int resumed = 0;

    void attach(Client* client) {
        // Each connection's context object is the client, so it ends when the client is destroyed.
        // The lambdas capture the Inbox, so it must outlive its client.
        QObject::connect(client, &Client::didReceiveTypedMessage, client,
                         [this](ConversationPtr c, Message m) {
                             // Only typed deliveries check the thread; common ones do not.
                             expectGuiThread();
                             conversations.append(c);
                             typed.append(m);
                         });
        QObject::connect(client, &Client::didReceiveCommonMessage, client,
                         [this](ConversationPtr c, Message m) {
                             conversations.append(c);
                             common.append(m);
                         });
        QObject::connect(client, &Client::didOffline, client, [this](Error e) { offline.append(e); });
        QObject::connect(client, &Client::imClientPaused, client, [this](Error e) { paused.append(e); });
        QObject::connect(client, &Client::imClientResumed, client, [this] { ++resumed; });
    }
    // Covers typed messages only.
    QStringList texts() const {
        QStringList result;
        for (const Message& m : typed) result << m.text();
        return result;
    }
};

// What the service has opened to each client id, as the records would say;
// read on the clients' threads.
class Openings {
public:
    // Appends without checking, so opening twice lists the id twice.
    void open(const QString& clientId, const QString& conversationId) {
        QMutexLocker lock(&mutex_);
        opened_[clientId].append(conversationId);
    }
    // Returns a copy taken under the lock; an unknown client id gives an empty list.
    QStringList of(const QString& clientId) {
        QMutexLocker lock(&mutex_);
        return opened_.value(clientId);
    }

private:
    // Guards opened_ because clients read it on their own threads while the test writes it.
    QMutex mutex_;
    QHash<QString, QStringList> opened_;
};

// A fresh service folder with clients on it, opened synchronously. Each
// client is a device of its own unless it is given a device folder.
class RealtimeFixture : public testsupport::TempDataFolder {
protected:
    ClientConfiguration configuration(const QString& tag = QString::fromUtf8(kDefaultClientTag),
                                      const QString& device = QString()) {
        ClientConfiguration c;
        c.dataDir = dataDir();
        c.tag = tag;
        c.identityCheck = ClientConfiguration::acceptAnyClientId();
        c.deviceDir = device.isEmpty() ? newDeviceDir() : device;
        // Captures the shared_ptr by value, so every configuration reads the same Openings and
        // keeps it alive.
        c.openedConversations = [openings = openings_](const QString& clientId) {
            return openings->of(clientId);
        };
        return c;
    }

    // A device folder no client has used yet.
    QString newDeviceDir() {
        // Pre-increment makes the first folder devices/1, under rootDir() rather than dataDir().
        return QDir(rootDir()).filePath(QStringLiteral("devices/%1").arg(++devices_));
    }

    // The service opens a conversation to a client id that is not its member.
    void openTo(const QString& clientId, const QString& conversationId) {
        openings_->open(clientId, conversationId);
    }

    Client* newClient(const QString& tag = QString::fromUtf8(kDefaultClientTag),
                      const QString& device = QString()) {
        return newClient(configuration(tag, device));
    }

    Client* newClient(const ClientConfiguration& configuration) {
        // clients_ and inboxes_ grow together, so index i of one belongs to index i of the other.
        clients_.push_back(std::make_unique<Client>(configuration));
        inboxes_.push_back(std::make_unique<Inbox>());
        // The inbox is attached before the client is returned, so no signal emitted after the test
        // first uses it is missed.
        inboxes_.back()->attach(clients_.back().get());
        return clients_.back().get();
    }

    Inbox& inbox(Client* client) {
        for (size_t i = 0; i < clients_.size(); ++i)
            if (clients_[i].get() == client) return *inboxes_[i];
        // Only clients made by this fixture have an inbox.
        throw std::logic_error("unknown client");
    }

    Client* openClient(const QString& clientId,
                       const QString& tag = QString::fromUtf8(kDefaultClientTag),
                       bool force = false, const QString& device = QString()) {
        Client* client = newClient(tag, device);
        // A failed open is recorded, but the client is still returned.
        EXPECT_TRUE(openSync(client, clientId, force).code == kErrorNone);
        return client;
    }

    static Error openSync(Client* client, const QString& clientId, bool force = false) {
        std::optional<Error> result;
        client->open(clientId, force, [&](bool, const Error& e) {
            expectGuiThread();
            result = e;
        });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        // Falls back to code -1 "no answer" when no callback arrived before waitUntil gave up.
        return result.value_or(Error::make(-1, "no answer"));
    }

    static Error closeSync(Client* client) {
        std::optional<Error> result;
        client->close([&](bool, const Error& e) { result = e; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(Error::make(-1, "no answer"));
    }

    // Whether the device's log recorded what `client` handed up to `mark`.
    static bool acknowledgeSync(Client* client, quint64 mark) {
        std::optional<bool> recorded;
        client->acknowledgeHanded(mark, [&](bool ok) {
            expectGuiThread();
            recorded = ok;
        });
        EXPECT_TRUE(waitUntil([&] { return recorded.has_value(); }));
        return recorded.value_or(false);
    }

    // Whether the device's log has the message as taken for `client`'s id
    // (false also when it cannot tell).
    static bool isTaken(Client* client, const QString& messageId) {
        // The outer optional tells whether the callback ran, the inner one whether the log could
        // tell. Either being empty, or the id being absent, gives false.
        std::optional<std::optional<QSet<QString>>> taken;
        client->findTaken({messageId}, [&](std::optional<QSet<QString>> ids) { taken = std::move(ids); });
        EXPECT_TRUE(waitUntil([&] { return taken.has_value(); }));
        return taken && *taken && (*taken)->contains(messageId);
    }

    static ConversationPtr create(Client* client, const QString& name, const QStringList& members,
                                  const QJsonObject& attributes = {}, bool unique = false,
                                  Error* error = nullptr) {
        std::optional<std::pair<ConversationPtr, Error>> result;
        client->createConversation(name, members, attributes, ConversationOptions{unique},
                                   [&](ConversationPtr c, const Error& e) { result.emplace(c, e); });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        // Returns null when no answer came; `error` is written only when it is given and an answer
        // came.
        if (!result) return nullptr;
        if (error) *error = result->second;
        return result->first;
    }

    static std::pair<ConversationPtr, Error> fetch(Client* client, const QString& id) {
        std::optional<std::pair<ConversationPtr, Error>> result;
        client->fetchConversation(id, [&](ConversationPtr c, const Error& e) { result.emplace(c, e); });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        // With no answer, this is a null conversation and a default Error.
        return result.value_or(std::pair<ConversationPtr, Error>{});
    }

    static Error join(const ConversationPtr& conversation) {
        std::optional<Error> result;
        conversation->join([&](bool, const Error& e) { result = e; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(Error::make(-1, "no answer"));
    }

    static Error update(const ConversationPtr& conversation, const QJsonObject& attributes) {
        std::optional<Error> result;
        conversation->update(attributes, [&](bool, const Error& e) { result = e; });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(Error::make(-1, "no answer"));
    }

    static std::pair<Message, Error> send(const ConversationPtr& conversation, const Message& message) {
        std::optional<std::pair<Message, Error>> result;
        conversation->sendMessage(message, [&](bool, const Error& e, const Message& m) {
            expectGuiThread();
            result.emplace(m, e);
        });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(std::pair<Message, Error>{});
    }

    static std::pair<QList<ConversationPtr>, Error> find(const ConversationQuery& query) {
        std::optional<std::pair<QList<ConversationPtr>, Error>> result;
        query.findConversations([&](QList<ConversationPtr> c, const Error& e) {
            expectGuiThread();
            result.emplace(c, e);
        });
        EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
        return result.value_or(std::pair<QList<ConversationPtr>, Error>{});
    }

    void TearDown() override {
        // What the process holds may use these clients' folder: reset first.
        testsupport::resetProcessState();
        // Clients go before inboxes, because the clients' signal lambdas capture the inboxes.
        clients_.clear();
        inboxes_.clear();
        TempDataFolder::TearDown();
    }

private:
    // Shared with each configuration's openedConversations lambda.
    std::shared_ptr<Openings> openings_ = std::make_shared<Openings>();
    int devices_ = 0;
    std::vector<std::unique_ptr<Client>> clients_;
    std::vector<std::unique_ptr<Inbox>> inboxes_;
};

}  // namespace realtimetest
