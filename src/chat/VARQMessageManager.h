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
    // it records here is saved; one whose record failed is handed again at
    // the next start.
    void imClientPaused(const realtime::Error& error);
    void imClientResumed();
    void didReceiveCommonMessage(const realtime::ConversationPtr& conversation,
                                 const realtime::Message& message);
    void didReceiveTypedMessage(const realtime::ConversationPtr& conversation,
                                const realtime::Message& message);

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
    // The delivery just handed (the client's latest mark) is done once the
    // call returned hears it saved, never when it hears it failed; one with
    // nothing to save here is done at once.
    std::function<void(bool saved)> awaitSaving();
    void nothingToSave();
    void saved(quint64 generation, quint64 mark);
    // Tells the client of the deliveries done, up to the first one that is not.
    void acknowledgeDone();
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
    // The deliveries handed since the client was set whose part here is not
    // done yet (a reply's record not answered, or failed), in the order
    // handed. The client counts a delivery as taken only once it and every
    // one before it are done: a crash or a failed record before then hands it
    // again at the next start.
    struct Unsaved {
        quint64 mark = 0;
        bool done = false;
    };
    std::deque<Unsaved> unsaved_;
    // Counts setClient calls: an answer for an earlier client acknowledges nothing.
    quint64 clientGeneration_ = 0;
};

}  // namespace mirvale
