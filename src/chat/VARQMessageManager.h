#pragma once

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <functional>
#include <memory>

#include "realtime/Client.h"
#include "realtime/Conversation.h"
#include "realtime/Error.h"
#include "realtime/Message.h"
#include "records/RecordKeys.h"

namespace mirvale {

// The consultation conversation: names, keys and values fixed by the service's
// stored conversations, used byte for byte by every consultation screen.
namespace consult {
inline constexpr char kConversationName[] = "咨询";
inline constexpr const char* kConsultantClientId = keys::serviceid::kConsultant;

inline constexpr char kStatus[] = "status";
inline constexpr char kDepartment[] = "department";
inline constexpr char kMyQuestion[] = "myQuestion";
inline constexpr char kLastMessageContent[] = "lastMessageContent";
inline constexpr char kLastMessageTime[] = "lastMessageTime";

inline constexpr char kStatusPending[] = "待处理";
inline constexpr char kStatusNewReply[] = "有新答复";
inline constexpr char kStatusRead[] = "已阅读";

inline constexpr char kImageContent[] = "[图像]";
inline constexpr char kPhotoQuestion[] = "[图片]";

// Conversation queries name an attribute by this prefix and its key.
inline constexpr char kAttributePathFormat[] = "attr.%1";
}  // namespace consult

// Told of each typed message that arrives in a consultation. Held weakly by
// the manager: destroying the delegate is enough to stop the calls.
class VARQMessageManagerDelegate {
public:
    VARQMessageManagerDelegate() = default;
    // A copy would share the original's lifetime token.
    VARQMessageManagerDelegate(const VARQMessageManagerDelegate&) = delete;
    VARQMessageManagerDelegate& operator=(const VARQMessageManagerDelegate&) = delete;
    virtual ~VARQMessageManagerDelegate() = default;
    // Optional: the default does nothing.
    virtual void didReciveMessage(const realtime::Message& message,
                                  const realtime::ConversationPtr& conversation);

private:
    friend class VARQMessageManager;
    // Lives exactly as long as the delegate; the manager keeps a weak copy.
    std::shared_ptr<const bool> alive_ = std::make_shared<const bool>(true);
};

// The one object through which the program creates, lists, reads, writes and
// receives consultation conversations, on a realtime client of its own (the
// default client, beside the chat component's session). GUI thread only;
// every callback runs later, on the GUI thread, exactly once.
//
// The client serves one user: while it is open for another client id than the
// signed-in backend user's name, an operation first reopens it for the
// signed-in user (or fails when nobody is signed in), and messages that still
// arrive for the previous user change nothing.
class VARQMessageManager : public QObject {
    Q_OBJECT
public:
    using BoolCallBack = realtime::BooleanCallback;

    // Created on the first call, which may race safely with others.
    static VARQMessageManager* sharedManager();

    ~VARQMessageManager() override;

    VARQMessageManagerDelegate* delegate() const;
    void setDelegate(VARQMessageManagerDelegate* delegate);
    realtime::Client* client() const { return client_; }
    // The manager does not own the client.
    void setClient(realtime::Client* client);

    // Becomes the client's receiver and opens it for the user name; a client
    // that is not in its initial state is closed first.
    void openClientWithUserName(const QString& userName, BoolCallBack callBack);
    // Members: the own client id and the consultant, in that order.
    void openConversationWithName(const QString& name, const QJsonObject& attributes,
                                  realtime::ConversationCallback callBack);
    void updateConversation(const realtime::ConversationPtr& conversation,
                            const QJsonObject& attributes, BoolCallBack callBack);
    // Every conversation of the own client id, latest updated first.
    void queryConversationWithCallBack(realtime::ConversationsCallback callBack);
    // Those with a new reply, latest created first.
    void queryNewReplyConversationWithCallBack(realtime::ConversationsCallback callBack);
    void queryMessageWithLimit(int limit, realtime::MessagesCallback callBack,
                               const realtime::ConversationPtr& conversation);
    void queryMessagesBeforeId(const QString& messageId, qint64 timeStamp, int limit,
                               realtime::MessagesCallback callBack,
                               const realtime::ConversationPtr& conversation);
    // Sends, then records the message in the attributes; the callback (may be
    // empty) gets the send's failure or the attribute update's answer.
    void postMessage(const realtime::Message& message, BoolCallBack callBack,
                     const realtime::ConversationPtr& conversation);
    // The end of the user's session: the client closes and the delegate is forgotten.
    void closeClient();

    // The client's deliveries. A typed message in a consultation that another
    // member sent is recorded in its attributes when it is the conversation's
    // last message in the service's order and they do not record it already;
    // the user's own, from another of its devices, is recorded by the device
    // that sent it. The delegate is told of each either way. The client hears
    // that a delivery is taken (for a client that waits to hear it) once what
    // it records here is saved. A record that failed is tried again at the
    // next delivery and when the client resumes; until it succeeds, that
    // reply alone is not taken (the next start hands it again), while every
    // other delivery is. The session's end (a sign-out, another user's open)
    // leaves such a reply to its user's next session and starts the next one
    // clean.
    void imClientPaused(const realtime::Error& error);
    void imClientResumed();
    void didReceiveCommonMessage(const realtime::ConversationPtr& conversation,
                                 const realtime::Message& message);
    void didReceiveTypedMessage(const realtime::ConversationPtr& conversation,
                                const realtime::Message& message);

    // The replies whose records hold the client's acknowledgements back:
    // under way, or failed and waiting to be tried again (for tests).
    int recordsAwaited() const { return int(records_.size()); }

    static bool isConsultation(const realtime::Conversation& conversation);
    // The user name of the signed-in backend user; empty when nobody is.
    static QString signedInUserName();

private:
    using Error = realtime::Error;

    static QString attributePath(const char* key);
    static Error noClient();
    static Error nobodySignedIn();
    static Error noConversation();
    // What stops an operation that needs the manager's client once it may proceed.
    static Error readiness(const QPointer<VARQMessageManager>& manager, const Error& error);
    // Milliseconds since 1970 with their fraction, as own messages record them.
    static double nowInMilliseconds();

    explicit VARQMessageManager(QObject* parent = nullptr);

    using Proceed = std::function<void(const realtime::Error& error)>;
    // Runs `proceed` once the client may act for the signed-in user.
    void forSignedInUser(Proceed proceed);
    QString sessionClientId() const;
    // The own client id's conversations, newest first by the given date;
    // with a status, only those in it.
    void queryOwnConversations(const QString& newestFirstBy, const QString& status,
                               realtime::ConversationsCallback callBack);
    void listen();
    // Fills in the attributes the last message of the conversation leaves.
    static QJsonObject lastMessageUpdate(const realtime::ConversationPtr& conversation,
                                         const realtime::Message& message,
                                         const QJsonValue& time);
    // Records the reply unless another message follows it in the
    // conversation or the attributes already describe it; `done` hears once
    // that is settled, false when the read or the update failed.
    void recordReply(const realtime::ConversationPtr& conversation, const realtime::Message& message,
                     std::function<void(bool saved)> done);
    // Whether the attributes record this reply already (it was handed again).
    static bool describes(const QJsonObject& attributes, const realtime::ConversationPtr& conversation,
                          const realtime::Message& message);
    // The delivery just handed (the client's latest mark) is done here.
    void nothingToSave();
    // The reply just handed is done once its record is saved.
    void awaitRecord(const realtime::ConversationPtr& conversation, const realtime::Message& message);
    struct Record;
    void attempt(Record& record);
    void settled(quint64 generation, quint64 record, bool saved);
    // Tries the records that failed once more, one try each at a time.
    void retryFailed();
    // Tells the client of the deliveries done: all handed but the replies whose records are not.
    void acknowledgeDone();
    // A new session (or client): nothing of the one before is tried or held back.
    void startClean();
    template <typename Fail>
    bool requireConversation(const realtime::ConversationPtr& conversation, Fail fail);

    QPointer<realtime::Client> client_;
    VARQMessageManagerDelegate* delegate_ = nullptr;
    std::weak_ptr<const bool> delegateAlive_;
    // The id of the open the manager asked for last: the client's own id
    // changes only once that open succeeds.
    QString requestedClientId_;
    // Operations waiting for a reopen for the signed-in user.
    QList<Proceed> waitingForReopen_;
    // The replies handed in this session whose records are not saved yet, in
    // the order handed: under way (a first try or a retry), or failed and
    // waiting for the next try. A conversation keeps at most one that failed,
    // its latest: deliveries come in the service's order, and a later reply's
    // record stands for every earlier one. Every other delivery is done at
    // once: the client is told everything handed is, but for these (held
    // back by their marks), so what it keeps meanwhile stays bounded. A crash
    // before a record is saved hands its reply again at the next start; what
    // was taken around it is not handed again.
    struct Record {
        quint64 id = 0;
        quint64 mark = 0;
        realtime::ConversationPtr conversation;
        realtime::Message message;
        bool running = false;
    };
    std::deque<Record> records_;
    quint64 lastRecord_ = 0;
    // The client's latest mark the manager heard of, and the one it acknowledged.
    quint64 handedMark_ = 0;
    quint64 acknowledgedMark_ = 0;
    // The marks of the records it held back at its last acknowledgement.
    QList<quint64> heldBack_;
    // Counts the clients and sessions: an answer for an earlier one acknowledges nothing.
    quint64 clientGeneration_ = 0;
};

}  // namespace mirvale
