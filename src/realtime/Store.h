#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "realtime/ConversationData.h"
#include "realtime/Error.h"
#include "realtime/Message.h"
#include "servicewatch/ServiceLogLimit.h"
#include "servicewatch/ServiceNesting.h"

namespace SQLite {
class Database;
class Statement;
}

namespace realtime {

inline constexpr int kDefaultMemberLimit = 500;
// The service's own groups (a department's, a doctor's patients) are larger
// than a client's conversation: room for a busy doctor's 20,000 patients and more.
inline constexpr int kGroupMemberLimit = 50000;
// Conversations a query returns when it sets no limit, and the most it may ask for.
inline constexpr int kDefaultQueryLimit = 10;
inline constexpr int kMaxQueryLimit = 1000;
// What the service stores at most (kErrorTooLong beyond): a text message's
// text, any message as stored, a conversation's attributes as stored, a
// conversation's name (one line besides: no control or direction
// characters), an image file, the levels of a conversation's or a message's
// attribute (servicewatch::ServiceNesting counts them). Lengths count UTF-16
// code units.
inline constexpr int kMaximumTextLength = 10000;
inline constexpr int kMaximumMessageBytes = 64 * 1024;
inline constexpr int kMaximumAttributesBytes = 64 * 1024;
inline constexpr int kMaximumNameLength = 100;
inline constexpr qint64 kMaximumFileBytes = 20 * 1024 * 1024;
inline constexpr int kMaximumNesting = servicewatch::ServiceNesting::kMaximumLevels;

// A conversation query as the store runs it.
struct ConversationFilter {
    QString memberId;                                  // members contain this id (empty: any)
    QList<QPair<QString, QJsonValue>> attributeEquals; // attribute key (without "attr.") and value
    bool orderByCreateAt = false;                      // else newest updateAt first
    int limit = kDefaultQueryLimit;
    int skip = 0;  // conversations passed over first, for reading page after page
};

// The realtime tables of the service database, used synchronously from one
// thread. Every method reports failures as an Error; nothing throws out.
// Several processes open the same file; writes run in immediate transactions
// and wait for each other through the busy timeout.
class Store {
public:
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    // `logCeilingBytes`: see servicewatch::ServiceLogLimit (tests lower it).
    static std::unique_ptr<Store> open(const QString& dataDir, Error* error,
                                       qint64 logCeilingBytes = servicewatch::ServiceLogLimit::kCeilingBytes);
    // A store on the caller's own connection to the folder's service.db,
    // inside a transaction the caller holds: what the store writes commits or
    // rolls back with the caller's work. The connection outlives the store;
    // on a read-only connection the store only reads.
    static std::unique_ptr<Store> within(SQLite::Database& transaction, const QString& dataDir,
                                         Error* error);
    static QString databasePath(const QString& dataDir);
    const QString& dataDir() const { return dataDir_; }

    // How long a write waits for another connection's write: the stores
    // opened from now on in this process (kBusyTimeoutMs unless set), and
    // the device's delivery logs. A test program raises it.
    static constexpr int kBusyTimeoutMs = 5000;
    static void setBusyTimeoutMs(int milliseconds);
    static int busyTimeoutMs();

    // Changes whenever another connection commits.
    qint64 dataVersion(Error* error);
    // Made once per service database: message sequences count from it, so a
    // device's delivery position is only meaningful for this id.
    Error serviceId(QString* out);

    // Sessions. A forced open marks every other open session of the same
    // client id and tag as kicked. Where each device stands in the messages
    // is the device's own business (see DeliveryLog). A session may carry
    // its owner's opaque credential: once that is revoked the session is
    // over, and an open with it is refused (kErrorSessionRevoked) before it
    // kicks anyone.
    Error openSession(const QString& clientId, const QString& tag, bool force, qint64* sessionId,
                      const QString& credential = QString());
    Error closeSession(qint64 sessionId);
    enum class SessionState { Missing, Open, Closed, Kicked, Revoked };
    Error sessionState(qint64 sessionId, SessionState* state);
    // Runs `work` (this store's calls for the session) in one transaction
    // with the check that the session has not been revoked: refused with
    // kErrorSessionRevoked when it has, so nothing the session reads or
    // writes comes after the revocation. `writes`: the transaction takes the
    // write lock at once, as a write's must (a read's snapshot could not
    // become a write's once another connection has written).
    Error asSession(qint64 sessionId, bool writes, const std::function<Error()>& work);
    // Revokes the credentials, inside the caller's transaction on its own
    // connection to the service's database (so the revocation commits with
    // whatever ended them): every session opened with one is over at once,
    // and none opens with one again. Every session open (or kicked) under
    // one of `clientIds` is over too, whatever credential it carries, while
    // those ids open again with a credential not revoked.
    static Error revokeCredentials(SQLite::Database& transaction, const QStringList& credentials,
                                   const QStringList& clientIds = {});
    // Messages after `cursor` in the client's conversations, oldest first, not
    // counting those sent from `sessionId`; `cursor` moves past everything
    // looked at. At most `batch` of them, from a bounded stretch of the
    // service's messages: fewer (even none) does not mean none is left, only
    // a cursor that no longer moves does.
    Error pendingDeliveries(const QString& clientId, qint64 sessionId, qint64* cursor,
                            QList<Delivery>* out, int batch = 500);

    // Conversations. `viewer` is the client id whose unread count is filled in.
    Error createConversation(const QString& creator, const QString& name, QStringList members,
                             const QJsonObject& attributes, bool unique,
                             ConversationData* out);
    // Creates the conversation with this id when missing (the service's own
    // groups); an existing one keeps its members and limit and gets the name
    // (one still at kDefaultMemberLimit gets a larger `memberLimit`).
    Error ensureConversation(const QString& conversationId, const QString& name,
                             const QStringList& members, const QJsonObject& attributes,
                             int memberLimit, bool* created);
    // A client reaches a conversation as a member, or where the service has
    // opened it to the client (`opened`: conversation ids); any other one is
    // answered as missing, so its existence stays hidden.
    Error fetchConversation(const QString& conversationId, const QString& viewer,
                            const QStringList& opened, ConversationData* out);
    // Joining needs the conversation opened to the client (a member is left as it is).
    Error joinConversation(const QString& conversationId, const QString& clientId,
                           const QStringList& opened, ConversationData* out);
    // The service's own way in: adds a member to any group conversation.
    Error addMember(const QString& conversationId, const QString& clientId);
    // Adds every client id that is not yet a member, all or none: a group the
    // newcomers would take past its limit is refused (kErrorConversationFull)
    // before anything is written. One pass over the members, however many.
    Error addMembers(const QString& conversationId, const QStringList& clientIds);
    // Only the conversations the viewer reaches are found.
    Error queryConversations(const ConversationFilter& filter, const QString& viewer,
                             const QStringList& opened, QList<ConversationData>* out);
    // Merges `update` into the stored attributes: each key replaces the
    // stored value, a null value removes the key. Only members may update.
    Error updateAttributes(const QString& conversationId, const QString& clientId,
                           const QJsonObject& update, ConversationData* out);
    Error markAsRead(const QString& conversationId, const QString& clientId);

    // Messages. Only members send. A message that carries an id keeps it: a
    // second send with that id (a retry after a time-out) stores nothing and
    // answers the stored message; without one the store makes it. Fills the
    // message's id, time and sequence.
    Error sendMessage(const QString& conversationId, const QString& sender, qint64 sessionId,
                      Message* message);
    // The latest `limit` messages, oldest first; with a message id or a
    // timestamp, only those older than it. Readable as `fetchConversation`.
    Error queryMessages(const QString& conversationId, const QString& viewer,
                        const QStringList& opened, const QString& beforeMessageId,
                        qint64 beforeTimestamp, int limit, QList<Message>* out);

    // The form of an id a client makes for its message.
    static bool isValidMessageId(const QString& id);

    static bool isValidKey(const QString& key);
    // Whether a conversation's name may be `name`: not too long, and without
    // controls, line breaks, direction controls or half a surrogate pair.
    static bool isValidName(const QString& name);

    // While `stop` answers true, a statement of this store's own connection
    // gives up with an error instead of running on; asked every thousand
    // steps of a statement, on the thread running it. Without it, nothing stops.
    void setInterruptCheck(std::function<bool()> stop);

private:
    static std::atomic_int busyTimeoutMs_;
    static constexpr int kInterruptCheckSteps = 1000;
    // How many messages one read of pending deliveries walks at most, per message of its batch.
    static constexpr int kPendingWalkPerBatch = 20;
    static int checkInterrupt(void* store);

    // BEGIN ... COMMIT on an own connection, a savepoint within the caller's transaction.
    class Transaction;

    Store() = default;
    // The store when it opened, else null; the outcome goes to error when asked for.
    static std::unique_ptr<Store> openedOrNull(std::unique_ptr<Store> store, const Error& opened, Error* error);
    // Makes or upgrades the tables, in a transaction of its own.
    void createSchema();
    Error loadConversation(const QString& conversationId, const QString& viewer,
                           ConversationData* out);
    // Whether the viewer is a member of, or has been opened, an existing conversation.
    bool reaches(const QString& conversationId, const QString& viewer, const QStringList& opened);
    Error insertMember(const QString& conversationId, const QString& clientId);
    qint64 maxSequence();

    Error revoke(const QStringList& credentials, const QStringList& clientIds);

    QString dataDir_;
    // Outlives the connection that calls it.
    std::function<bool()> interruptCheck_;
    std::unique_ptr<SQLite::Database> ownDb_;
    SQLite::Database* db_ = nullptr;
    bool withinCaller_ = false;
    // Inside asSession: the store's own transactions become savepoints of its.
    bool inSession_ = false;
    // The statements run for every message sent or delivered and every
    // conversation a read touches, prepared once (see storesql::Reused):
    // compiling one (with the triggers it fires) costs more than running it.
    // They go before the connection does.
    SQLite::Statement& prepared(const std::string& sql);
    std::unordered_map<std::string, std::unique_ptr<SQLite::Statement>> statements_;
    // Whether the tables keep unread counts (see createSchema); a reader's
    // connection to a folder from before counts them instead.
    bool countsKept_ = true;
    // The conversations the reads of pending deliveries have loaded, kept
    // while the database stays as it was when they were loaded (no commit of
    // another connection, no change on this one): a catch-up reads each of a
    // doctor's conversations once, not once per batch it has messages in.
    struct LoadedConversations {
        qint64 dataVersion = -1;
        int ownChanges = -1;
        QString viewer;
        QHash<QString, ConversationData> byId;
    };
    LoadedConversations loaded_;
    static constexpr int kLoadedConversationsKept = 20000;
};

}  // namespace realtime
