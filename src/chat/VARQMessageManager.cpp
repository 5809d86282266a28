#include "chat/VARQMessageManager.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <utility>

#include "backend/Client.h"
#include "backend/Object.h"
#include "chat/ChatTexts.h"
#include "realtime/ConversationQuery.h"
#include "records/RecordKeys.h"

namespace mirvale {

QString VARQMessageManager::attributePath(const char* key) {
    return QString::fromUtf8(consult::kAttributePathFormat).arg(QString::fromUtf8(key));
}

realtime::Error VARQMessageManager::noClient() {
    return Error::make(realtime::kErrorClientNotOpened, QStringLiteral("no realtime client is set"));
}

realtime::Error VARQMessageManager::nobodySignedIn() {
    return Error::make(realtime::kErrorIdentityRefused,
                       QStringLiteral("nobody is signed in: the consultation client acts for no one"));
}

realtime::Error VARQMessageManager::noConversation() {
    return Error::make(realtime::kErrorInvalidArgument, QStringLiteral("no conversation given"));
}

// What stops an operation that needs the manager's client once it may proceed.
realtime::Error VARQMessageManager::readiness(const QPointer<VARQMessageManager>& manager, const Error& error) {
    if (error.isError()) return error;
    if (!manager || !manager->client()) return noClient();
    return Error::none();
}

// Milliseconds since 1970 with their fraction, as own messages record them.
double VARQMessageManager::nowInMilliseconds() {
    using namespace std::chrono;
    return duration<double, std::milli>(system_clock::now().time_since_epoch()).count();
}

void VARQMessageManagerDelegate::didReciveMessage(const realtime::Message&,
                                                  const realtime::ConversationPtr&) {}

VARQMessageManager* VARQMessageManager::sharedManager() {
    // A function-local static: concurrent first calls create it once.
    static VARQMessageManager instance;
    return &instance;
}

VARQMessageManager::VARQMessageManager(QObject* parent)
    : QObject(parent), client_(realtime::Client::defaultClient()) {}

VARQMessageManager::~VARQMessageManager() = default;

VARQMessageManagerDelegate* VARQMessageManager::delegate() const {
    return delegateAlive_.expired() ? nullptr : delegate_;
}

void VARQMessageManager::setDelegate(VARQMessageManagerDelegate* delegate) {
    delegate_ = delegate;
    delegateAlive_ = delegate ? delegate->alive_ : nullptr;
}

void VARQMessageManager::setClient(realtime::Client* client) {
    startClean();
    if (client_) disconnect(client_, nullptr, this, nullptr);
    client_ = client;
    requestedClientId_.clear();
}

QString VARQMessageManager::signedInUserName() {
    const auto* backendClient = backend::Client::defaultClient();
    const auto user = backendClient ? backendClient->currentUser() : nullptr;
    return user ? user->objectForKey(QString::fromUtf8(keys::user::kUsername)).toString() : QString();
}

bool VARQMessageManager::isConsultation(const realtime::Conversation& conversation) {
    return conversation.name() == QString::fromUtf8(consult::kConversationName) &&
           conversation.members().contains(QString::fromUtf8(consult::kConsultantClientId));
}

QString VARQMessageManager::sessionClientId() const {
    if (!client_) return {};
    switch (client_->status()) {
    case realtime::ClientStatus::Opening:
        return requestedClientId_;
    case realtime::ClientStatus::Opened:
    case realtime::ClientStatus::Paused:
        return client_->clientId();
    default:
        return {};
    }
}

void VARQMessageManager::listen() {
    connect(client_, &realtime::Client::didReceiveTypedMessage, this,
            &VARQMessageManager::didReceiveTypedMessage, Qt::UniqueConnection);
    connect(client_, &realtime::Client::didReceiveCommonMessage, this,
            &VARQMessageManager::didReceiveCommonMessage, Qt::UniqueConnection);
    connect(client_, &realtime::Client::imClientPaused, this, &VARQMessageManager::imClientPaused,
            Qt::UniqueConnection);
    connect(client_, &realtime::Client::imClientResumed, this, &VARQMessageManager::imClientResumed,
            Qt::UniqueConnection);
}

void VARQMessageManager::forSignedInUser(Proceed proceed) {
    if (!client_) {
        QTimer::singleShot(0, this, [proceed] { proceed(noClient()); });
        return;
    }
    // A reopen under way: everything asked meanwhile waits for it.
    if (!waitingForReopen_.isEmpty()) {
        waitingForReopen_.append(std::move(proceed));
        return;
    }
    const QString session = sessionClientId();
    const QString user = signedInUserName();
    // A client that is not open acts for no one: it answers for itself.
    if (session.isEmpty() || session == user) {
        proceed(Error::none());
        return;
    }
    if (user.isEmpty()) {
        QTimer::singleShot(0, this, [proceed] { proceed(nobodySignedIn()); });
        return;
    }
    waitingForReopen_.append(std::move(proceed));
    QPointer<VARQMessageManager> self(this);
    openClientWithUserName(user, [self](bool, const Error& error) {
        if (!self) return;
        const QList<Proceed> waiting = std::exchange(self->waitingForReopen_, {});
        for (const Proceed& next : waiting) next(error);
    });
}

template <typename Fail>
bool VARQMessageManager::requireConversation(const realtime::ConversationPtr& conversation, Fail fail) {
    if (conversation) return true;
    QTimer::singleShot(0, this, [fail] { fail(noConversation()); });
    return false;
}

void VARQMessageManager::openClientWithUserName(const QString& userName, BoolCallBack callBack) {
    if (!client_) {
        QTimer::singleShot(0, this, [callBack] {
            if (callBack) callBack(false, noClient());
        });
        return;
    }
    // A session for whoever signed in, whatever the one before left.
    startClean();
    listen();
    requestedClientId_ = userName;
    if (client_->status() == realtime::ClientStatus::Initial) {
        client_->open(userName, false, std::move(callBack));
        return;
    }
    // Whatever the close answers, the open follows it.
    QPointer<VARQMessageManager> self(this);
    client_->close([self, userName, callBack](bool, const Error&) {
        if (!self) return;
        if (!self->client_) {
            if (callBack) callBack(false, noClient());
            return;
        }
        self->requestedClientId_ = userName;
        self->client_->open(userName, false, callBack);
    });
}

void VARQMessageManager::openConversationWithName(const QString& name, const QJsonObject& attributes,
                                                  realtime::ConversationCallback callBack) {
    QPointer<VARQMessageManager> self(this);
    forSignedInUser([self, name, attributes, callBack](const Error& error) {
        if (const Error failed = readiness(self, error); failed.isError()) {
            if (callBack) callBack(nullptr, failed);
            return;
        }
        const QStringList members{self->client_->clientId(),
                                  QString::fromUtf8(consult::kConsultantClientId)};
        self->client_->createConversation(name, members, attributes, realtime::ConversationOptions{},
                                          callBack);
    });
}

void VARQMessageManager::updateConversation(const realtime::ConversationPtr& conversation,
                                            const QJsonObject& attributes, BoolCallBack callBack) {
    auto fail = [callBack](const Error& error) {
        if (callBack) callBack(false, error);
    };
    if (!requireConversation(conversation, fail)) return;
    forSignedInUser([conversation, attributes, callBack, fail](const Error& error) {
        if (error.isError()) return fail(error);
        conversation->update(attributes, callBack);
    });
}

void VARQMessageManager::queryConversationWithCallBack(realtime::ConversationsCallback callBack) {
    queryOwnConversations(QStringLiteral("updatedAt"), QString(), std::move(callBack));
}

void VARQMessageManager::queryNewReplyConversationWithCallBack(realtime::ConversationsCallback callBack) {
    queryOwnConversations(QStringLiteral("createdAt"), QString::fromUtf8(consult::kStatusNewReply), std::move(callBack));
}

void VARQMessageManager::queryOwnConversations(const QString& newestFirstBy, const QString& status,
                                               realtime::ConversationsCallback callBack) {
    QPointer<VARQMessageManager> self(this);
    forSignedInUser([self, newestFirstBy, status, callBack](const Error& error) {
        if (const Error failed = readiness(self, error); failed.isError()) {
            if (callBack) callBack({}, failed);
            return;
        }
        realtime::ConversationQuery query = self->client_->conversationQuery();
        query.whereMembersContain(self->client_->clientId());
        query.orderByDescending(newestFirstBy);
        if (!status.isEmpty()) query.whereKeyEqualTo(attributePath(consult::kStatus), status);
        query.findConversations(callBack);
    });
}

void VARQMessageManager::queryMessageWithLimit(int limit, realtime::MessagesCallback callBack,
                                               const realtime::ConversationPtr& conversation) {
    auto fail = [callBack](const Error& error) {
        if (callBack) callBack({}, error);
    };
    if (!requireConversation(conversation, fail)) return;
    forSignedInUser([conversation, limit, callBack, fail](const Error& error) {
        if (error.isError()) return fail(error);
        conversation->queryMessagesWithLimit(limit, callBack);
    });
}

void VARQMessageManager::queryMessagesBeforeId(const QString& messageId, qint64 timeStamp, int limit,
                                               realtime::MessagesCallback callBack,
                                               const realtime::ConversationPtr& conversation) {
    auto fail = [callBack](const Error& error) {
        if (callBack) callBack({}, error);
    };
    if (!requireConversation(conversation, fail)) return;
    forSignedInUser([conversation, messageId, timeStamp, limit, callBack, fail](const Error& error) {
        if (error.isError()) return fail(error);
        conversation->queryMessagesBeforeId(messageId, timeStamp, limit, callBack);
    });
}

QJsonObject VARQMessageManager::lastMessageUpdate(const realtime::ConversationPtr& conversation,
                                                  const realtime::Message& message,
                                                  const QJsonValue& time) {
    QJsonObject update;
    const QString contentKey = QString::fromUtf8(consult::kLastMessageContent);
    switch (message.mediaType()) {
    case realtime::kMediaTypeText:
        update.insert(contentKey, message.text());
        break;
    case realtime::kMediaTypeImage:
        update.insert(contentKey, QString::fromUtf8(consult::kImageContent));
        break;
    default:
        // A null in an update removes the key: other kinds leave no content.
        update.insert(contentKey, QJsonValue::Null);
        break;
    }
    update.insert(QString::fromUtf8(consult::kLastMessageTime), time);
    const QJsonObject current = conversation->attributes();
    for (const char* key : {consult::kDepartment, consult::kMyQuestion}) {
        const QString name = QString::fromUtf8(key);
        if (current.contains(name)) update.insert(name, current.value(name));
    }
    return update;
}

void VARQMessageManager::postMessage(const realtime::Message& message, BoolCallBack callBack,
                                     const realtime::ConversationPtr& conversation) {
    auto fail = [callBack](const Error& error) {
        if (callBack) callBack(false, error);
    };
    if (!requireConversation(conversation, fail)) return;
    forSignedInUser([message, conversation, callBack, fail](const Error& error) {
        if (error.isError()) return fail(error);
        conversation->sendMessage(message, [conversation, callBack, fail](
                                               bool succeeded, const Error& sendError,
                                               const realtime::Message& sent) {
            if (!succeeded) return fail(sendError);
            QJsonObject update = lastMessageUpdate(conversation, sent, nowInMilliseconds());
            update.insert(QString::fromUtf8(consult::kStatus), QString::fromUtf8(consult::kStatusPending));
            conversation->update(update, [callBack](bool updated, const Error& updateError) {
                if (callBack) callBack(updated, updateError);
            });
        });
    });
}

void VARQMessageManager::closeClient() {
    // The delegate is a screen of this user's session, which ends here.
    setDelegate(nullptr);
    requestedClientId_.clear();
    startClean();
    if (client_) client_->close({});
}

void VARQMessageManager::imClientPaused(const realtime::Error&) {}

void VARQMessageManager::imClientResumed() {
    // The service is back: a record it failed may go through now.
    retryFailed();
}

void VARQMessageManager::didReceiveCommonMessage(const realtime::ConversationPtr&,
                                                 const realtime::Message&) {
    retryFailed();
    nothingToSave();
}

void VARQMessageManager::didReceiveTypedMessage(const realtime::ConversationPtr& conversation,
                                                const realtime::Message& message) {
    // Whatever made a record fail may have passed since the last delivery.
    retryFailed();
    // The doctor's group and one-to-one conversations keep their attributes,
    // and a session left over from a previous user acts for nobody.
    if (!conversation || !isConsultation(*conversation) || !client_ ||
        client_->clientId() != signedInUserName()) {
        nothingToSave();
        return;
    }
    // The user's own message, sent from another of its devices, is no reply:
    // the device that sent it records it.
    if (message.clientId() == client_->clientId())
        nothingToSave();
    else
        awaitRecord(conversation, message);
    // The detail tells the bubbles it shows apart by their ids.
    if (VARQMessageManagerDelegate* told = delegate()) told->didReciveMessage(message, conversation);
}

void VARQMessageManager::recordReply(const realtime::ConversationPtr& conversation,
                                     const realtime::Message& message, std::function<void(bool saved)> done) {
    // Whether a reply is the latest is the service's to say: it orders a
    // conversation's messages as it stored them, ties of one millisecond
    // included, whatever time a device's clock wrote into the attributes
    // after an own message. One read gives that last message and the
    // attributes as stored together. The client runs its commands in turn,
    // so an update any later message asks for is stored after this one's.
    const QString clientId = client_->clientId();
    QPointer<VARQMessageManager> self(this);
    client_->fetchConversation(
        conversation->conversationId(),
        [self, clientId, message, done](const realtime::ConversationPtr& current, const Error& error) {
            // Unread, nothing is settled: it is tried again later, and until
            // it succeeds the next start hands the reply again.
            if (error.isError() || !current) {
                if (done) done(false);
                return;
            }
            const bool latest = self && self->client_ && self->client_->clientId() == clientId &&
                                current->lastMessage() && current->lastMessage()->messageId() == message.messageId();
            // Another message follows it (it records itself), or the reply
            // was handed again after a crash: a consultation read since
            // stays read.
            if (!latest || describes(current->attributes(), current, message)) {
                if (done) done(true);
                return;
            }
            QJsonObject update = lastMessageUpdate(current, message, QJsonValue(message.sendTimestamp()));
            update.insert(QString::fromUtf8(consult::kStatus), QString::fromUtf8(consult::kStatusNewReply));
            current->update(update, [done](bool updated, const Error&) {
                if (done) done(updated);
            });
        });
}

bool VARQMessageManager::describes(const QJsonObject& attributes, const realtime::ConversationPtr& conversation,
                                   const realtime::Message& message) {
    // An own message leaves the pending status (and the device's time).
    if (attributes.value(QString::fromUtf8(consult::kStatus)).toString() == QString::fromUtf8(consult::kStatusPending))
        return false;
    const QJsonValue time = attributes.value(QString::fromUtf8(consult::kLastMessageTime));
    if (!time.isDouble() || time.toDouble() != double(message.sendTimestamp())) return false;
    // Two replies of one millisecond are told apart by what they record.
    const QString contentKey = QString::fromUtf8(consult::kLastMessageContent);
    const QJsonValue wanted = lastMessageUpdate(conversation, message, QJsonValue()).value(contentKey);
    const QJsonValue recorded = attributes.value(contentKey);
    // A null in the update leaves no content.
    if (wanted.isNull()) return recorded.isUndefined() || recorded.isNull();
    return recorded == wanted;
}

void VARQMessageManager::nothingToSave() {
    if (!client_) return;
    handedMark_ = std::max(handedMark_, client_->handedMark());
    acknowledgeDone();
}

void VARQMessageManager::awaitRecord(const realtime::ConversationPtr& conversation,
                                     const realtime::Message& message) {
    const quint64 mark = client_->handedMark();
    handedMark_ = std::max(handedMark_, mark);
    records_.push_back({++lastRecord_, mark, conversation, message, false});
    attempt(records_.back());
}

void VARQMessageManager::attempt(Record& record) {
    record.running = true;
    QPointer<VARQMessageManager> self(this);
    // Answered later, never from within this call.
    recordReply(record.conversation, record.message,
                [self, generation = clientGeneration_, id = record.id](bool saved) {
                    if (self) self->settled(generation, id, saved);
                });
}

void VARQMessageManager::settled(quint64 generation, quint64 record, bool saved) {
    if (generation != clientGeneration_) return;
    const auto it = std::find_if(records_.begin(), records_.end(),
                                 [record](const Record& one) { return one.id == record; });
    // Gone: a later reply of its conversation was settled first.
    if (it == records_.end()) return;
    it->running = false;
    const QString conversationId = it->conversation->conversationId();
    // Saved or failed, this record stands for the earlier ones of its
    // conversation: the next start hands it again if it failed, and the
    // earlier ones are no latest reply then.
    std::erase_if(records_, [&](const Record& one) {
        return (one.id < record && one.conversation->conversationId() == conversationId) ||
               (saved && one.id == record);
    });
    acknowledgeDone();
}

void VARQMessageManager::retryFailed() {
    // A session left over from a previous user tries nothing for anyone.
    if (!client_ || client_->clientId() != signedInUserName()) return;
    // Only those not under way: each has at most one try running, and tries
    // come at the client's events, never in a loop of their own.
    for (Record& record : records_)
        if (!record.running) attempt(record);
}

void VARQMessageManager::acknowledgeDone() {
    if (!client_) return;
    QList<quint64> held;
    for (const Record& record : records_) held.append(record.mark);
    if (handedMark_ <= acknowledgedMark_ && held == heldBack_) return;
    acknowledgedMark_ = std::max(acknowledgedMark_, handedMark_);
    heldBack_ = held;
    client_->acknowledgeHandedExcept(acknowledgedMark_, held);
}

void VARQMessageManager::startClean() {
    // What a record still holds back is left to its user's next session,
    // which hands it again: the acknowledgements of the session that follows
    // (another user's, perhaps) do not take it.
    if (!records_.empty() && client_) client_->leaveUnacknowledged();
    records_.clear();
    handedMark_ = 0;
    acknowledgedMark_ = 0;
    heldBack_.clear();
    ++clientGeneration_;
}

}  // namespace mirvale
