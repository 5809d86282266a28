#pragma once

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

#include "chatkit/ChatKitTypes.h"
#include "chatkit/Participant.h"
#include "realtime/Client.h"

class QThreadPool;
class QTimer;

namespace chatkit {

class ConversationService;

// The chat component: one per process. It owns the chat session (a realtime
// client tagged "chat"), the profile cache, the recent-conversation list with
// its unread counts, and the hooks the program installs. Everything but the
// profile hook runs on the GUI thread.
class ChatKit : public QObject {
    Q_OBJECT
public:
    // The recent list is read in pages of this many conversations (the most one query answers).
    static constexpr int kRecentPageSize = 1000;
    // A sign-in's list asks for its people this many rows a turn of the event loop.
    static constexpr qsizetype kProfileAskRows = 1000;

    static constexpr char kClientTag[] = "chat";

    static ChatKit& sharedInstance();
    // Tests start each case from a fresh component.
    static void destroySharedInstance();

    ~ChatKit() override;

    // The service's application identifier and client key; open fails until set.
    void setAppId(const QString& appId, const QString& clientKey);
    QString appId() const { return appId_; }
    QString clientKey() const { return clientKey_; }
    // Where the service lives and who may open sessions; the tag is always "chat".
    void setRealtimeConfiguration(const realtime::ClientConfiguration& configuration);
    // The app's device folder: the recent-conversation lists are kept there.
    void setDeviceFolder(const QString& folder);
    QString deviceFolder() const { return deviceFolder_; }
    // Where a picture being sent is kept, and shown from, until the service
    // has stored it: the image loader has to be let read there.
    static QString outboxFolder(const QString& deviceFolder);

    // Opens the chat session; with force, the other chat sessions of the id are closed (4111).
    void openWithClientId(const QString& clientId, bool force, realtime::BooleanCallback callback);
    void closeWithCallback(realtime::BooleanCallback callback);
    // The id of the open (or opening) session; empty when closed.
    QString clientId() const { return clientId_; }
    bool isOpened() const;
    realtime::Client* client() const { return client_; }

    ConversationService& conversationService();

    // Participant profiles, cached by client id.
    ParticipantPtr cachedProfileForClientId(const QString& clientId) const;
    // All of them, or nothing when one is not cached.
    std::optional<QList<ParticipantPtr>> cachedProfilesForClientIds(const QStringList& clientIds) const;
    void cacheProfiles(const QList<ParticipantPtr>& participants);
    void removeAllCachedProfiles();
    // Asks the profile hook, on worker threads, for the ids not asked for
    // since the cache was last dropped, in batches of at most
    // kProfileBatchSize, started in order, up to kProfileBatchesAtOnce at a
    // time (the hook must take calls from several threads). The GUI thread
    // does nothing per id: a sign-in's ten thousand peers cost it no more
    // than one.
    void fetchProfilesForClientIds(const QStringList& clientIds);
    static constexpr int kProfileBatchSize = 1000;
    static constexpr int kProfileBatchesAtOnce = 3;
    // As the app quits: no lookup starts any more, the queued ones are
    // dropped, and the running ones are waited for (the hook must give up).
    void stopProfileLookups();

    // Input plug-ins of the more panel, in registration order.
    enum class InputPlugin { TakePhoto, PickImage };
    void registerInputPlugin(InputPlugin plugin);
    QList<InputPlugin> inputPlugins() const { return plugins_; }

    // The recent conversations, newest first.
    QList<realtime::ConversationPtr> recentConversations() const;
    void insertRecentConversation(const realtime::ConversationPtr& conversation);
    void removeRecentConversation(const QString& conversationId);
    int unreadCountForConversationId(const QString& conversationId) const;
    int totalUnreadCount() const;
    // The conversation now on screen counts nothing unread.
    void setActiveConversationId(const QString& conversationId);
    void markConversationAsRead(const realtime::ConversationPtr& conversation);
    // Marks the conversation unread here: its count goes up by one until it is
    // read or the service's count is read again.
    void increaseUnreadCount(const realtime::ConversationPtr& conversation);
    // A remote notification for the chat: something happened while the app
    // was not looking, so the recent list and its counts are read again from
    // the service (when a session is open). The payload is not looked into.
    void handleRemoteNotification(const QVariantMap& payload);
    // Hands the total to the badge hook.
    void syncBadge(ui::ViewController* controller = nullptr);

    // Hooks of the program. Each replaces the previous one; an empty function
    // restores the component's own behaviour.
    void setFetchProfilesHook(FetchProfilesHook hook);
    void setConversationSelectedHook(ConversationSelectedHook hook) { selected_ = std::move(hook); }
    void setConversationDeletedHook(ConversationDeletedHook hook) { deleted_ = std::move(hook); }
    void setConversationInvalidHook(ConversationInvalidHook hook) { invalid_ = std::move(hook); }
    void setLatestMessagesLoadedHook(LatestMessagesLoadedHook hook) { loaded_ = std::move(hook); }
    void setLongPressMessageHook(LongPressMessageHook hook) { longPress_ = std::move(hook); }
    void setOverlayActionHook(OverlayActionHook hook) { overlay_ = std::move(hook); }
    void setShowNotificationHook(ShowNotificationHook hook) { notification_ = std::move(hook); }
    void setConversationEditActionsHook(ConversationEditActionsHook hook) { editActions_ = std::move(hook); }
    void setPreviewLocationMessageHook(PreviewLocationMessageHook hook) { location_ = std::move(hook); }
    void setForceReconnectHook(ForceReconnectHook hook) { reconnect_ = std::move(hook); }
    void setSessionEndedHook(SessionEndedHook hook) { sessionEnded_ = std::move(hook); }
    // Whether a command failed because the service ended the session for
    // good, which the program hears once, through the hook, and tells: the
    // command's own failure words would only say it again, and wrongly.
    bool sessionEndIsToldByHook(const realtime::Error& error) const {
        return error.code == realtime::kErrorSessionRevoked && sessionEnded_ != nullptr;
    }
    void setMarkBadgeHook(MarkBadgeHook hook) { badge_ = std::move(hook); }

    // What the screens call: the hook when installed, else the component's own behaviour.
    void conversationSelected(ui::IndexPath indexPath, const realtime::ConversationPtr& conversation,
                              ConversationListController* controller);
    void conversationDeleted(ui::IndexPath indexPath, const realtime::ConversationPtr& conversation,
                             ConversationListController* controller);
    void conversationInvalid(const QString& conversationId, ConversationViewController* controller,
                             const QString& administratorId, const realtime::Error& error);
    void latestMessagesLoaded(ConversationViewController* controller, bool succeeded, const realtime::Error& error);
    QList<MenuItem> menuItemsForMessage(const realtime::Message& message, ConversationViewController* controller);
    void overlayAction(ui::ViewController* controller, QWidget* view, const QString& title, int type);
    void showNotification(ui::ViewController* controller, const QString& title, const QString& subtitle, int type);
    QList<RowAction> editActionsForConversation(ui::IndexPath indexPath, const realtime::ConversationPtr& conversation,
                                                ConversationListController* controller);
    void previewLocationMessage(const Location& location, const QString& text);
    // The session was closed from elsewhere: asks the person, then the hook.
    // A session the service ended for good (4114) is not asked about: the
    // session-ended hook hears it, as it does an open refused so.
    void handleOffline(const realtime::Error& error);
    // The answer to the offline question (also for tests and automation).
    void answerReconnection(const realtime::Error& error, bool granted);

    ConversationViewController* activeConversationController() const;
    void setActiveConversationController(ConversationViewController* controller);

signals:
    void profilesUpdated(const QStringList& clientIds);
    void recentConversationsChanged();
    void totalUnreadCountChanged(int count);
    void messageReceived(realtime::ConversationPtr conversation, realtime::Message message);
    // The chat session opened, closed or was kicked.
    void sessionChanged();

private:
    // How long a replaced client outlives its last command's time-out.
    static constexpr int kRetiredClientGraceMs = 1000;
    // The keys of a list's file.
    static constexpr char kKeptConversationsKey[] = "conversations";
    static constexpr char kKeptUnreadKey[] = "unread";
    static constexpr char kKeptTakenKey[] = "taken";

    ChatKit();
    friend struct std::default_delete<ChatKit>;
    void attachClient();
    // A replaced client goes once its commands have answered.
    void retireClient(realtime::Client* client);
    void loadRecentList();
    // `found`: the conversations of the pages before, newest updated first;
    // `movesBefore`: the move count when the first page was asked for.
    void loadRecentPage(realtime::Client* client, const QStringList& saved, quint64 movesBefore,
                        QList<realtime::ConversationPtr> found);
    // The recent list goes to its file on a thread of its own, off the GUI
    // thread: the GUI thread only shares the list, its counts and the taken
    // ids, and the writer reads them. One write is under way at a time and
    // the newest list is written last. The file is also where the session's
    // deliveries count as taken: each write, once done, acknowledges what the
    // session had handed when the list was taken.
    struct RecentListSnapshot {
        QString path;
        QList<realtime::ConversationPtr> conversations;
        QHash<QString, int> unread;
        QHash<QString, quint64> taken;
    };
    RecentListSnapshot recentListSnapshot() const;
    static QStringList idsOf(const QList<realtime::ConversationPtr>& conversations);
    // False when the file could not be written.
    static bool writeRecentList(const RecentListSnapshot& snapshot);
    // What a list's file (or the list queued last for it) holds.
    struct KeptList {
        QStringList conversations;
        QHash<QString, int> unread;
        QStringList taken;
    };
    KeptList keptList();
    static KeptList readKeptList(const QString& path);
    // A sign-in's first step, before its session hands anything: the counts
    // and the taken ids the id's list kept.
    void restoreKeptList();
    // The list changed: written once the write under way has ended.
    void saveRecentList();
    void writeRecentListSoon();
    // Takes the list as it is now and queues its write behind the others.
    void queueRecentListWrite();
    void recentListWritten();
    // Queues what is not written yet and waits for every write (at quit).
    void finishRecentListWrites();
    // A write of the list, and what it acknowledges once it is done.
    struct PendingAcknowledgement {
        enum State { Writing, Written, Failed };
        std::shared_ptr<std::atomic_int> state;
        QPointer<realtime::Client> client;
        quint64 session = 0;
        quint64 handedMark = 0;
        QHash<QString, quint64> taken;
    };
    // Acknowledges the deliveries of the writes done, in the order queued;
    // the ids the device's log has recorded need no keeping any more.
    void acknowledgeWritten();
    // Drops the kept ids of earlier launches that the device's log has.
    void forgetTakenIdsTheLogHas();
    // Saves and tells the screens of the changes since the last time.
    void flushRecentChange();
    QString recentListPath() const;
    // Asks for the profiles of the list's peers and last senders, from the
    // row `from` on, kProfileAskRows rows a turn of the event loop (the top
    // rows first), while `client` is the session's.
    void askProfilesOfList(realtime::Client* client, const QList<realtime::ConversationPtr>& list, qsizetype from);
    void receive(const realtime::ConversationPtr& conversation, const realtime::Message& message);
    // One participant per asked id: the program's answer for it, else a bare one.
    static QList<ParticipantPtr> answerForBatch(const QStringList& asked, const QList<ParticipantPtr>& participants);
    // A batch's answer, on the GUI thread.
    void takeProfiles(const QList<ParticipantPtr>& participants);
    void waitForProfileWorker();
    void askSenderProfile(const QString& clientId);
    void moveToTop(const realtime::ConversationPtr& conversation);
    // Replaces the recent list (newest first), with each conversation's
    // count as the conversation has it (none for the one on screen) / empties it.
    void setRecentList(const QList<realtime::ConversationPtr>& list);
    void clearRecentList();
    // How new a conversation's news is, the greater the newer: the later of
    // the record's last change and its last message (the service's own time
    // of a conversation does not move on messages), then, as the service's
    // time stamps tie within a millisecond, its last message's sequence.
    using Recency = std::pair<qint64, qint64>;
    static Recency recencyOf(const realtime::ConversationPtr& conversation);
    // The list a sign-in shows, from the pages of the service's conversations
    // (`found`), the list kept on the device (`saved`) and the list as it is
    // now: what moved since the first page was asked for on top, then what
    // the list held that the pages do not place, then the pages'
    // conversations with news that the kept list lacks (newest first), then
    // the kept list's order. Each conversation once.
    QList<realtime::ConversationPtr> mergeRecentList(const QList<realtime::ConversationPtr>& found,
                                                     const QStringList& saved, quint64 movesBefore) const;
    void unreadChanged();
    // Every change of a count goes through here, so the total stays the sum
    // of the listed conversations' counts without adding them up each time.
    void setUnread(const QString& conversationId, int count);
    void clearUnread();
    // With the realtime unread option on (opening a session turns it on), the
    // service keeps each conversation's count, read marks included, and the
    // component shows it; should someone turn it off, the component counts
    // this session's deliveries.
    static bool serviceCountsUnread();
    void recentChanged();

    QString appId_;
    QString clientKey_;
    std::optional<realtime::ClientConfiguration> configuration_;
    QString deviceFolder_;
    QPointer<realtime::Client> client_;
    QString clientId_;
    std::unique_ptr<ConversationService> service_;

    QHash<QString, ParticipantPtr> profiles_;
    // What the worker has been asked for since the cache was last dropped
    // (answered, under way or failed: none is asked again), shared with it.
    struct ProfileRequests {
        std::mutex mutex;
        QSet<QString> requested;
        // Moves on when the cache is dropped: answers to earlier asks are not taken.
        quint64 generation = 0;
        // The app is quitting: no further batch starts.
        bool stopped = false;
    };
    std::shared_ptr<ProfileRequests> requests_;
    // Senders of the deliveries since the last ask.
    QSet<QString> sendersToAsk_;
    // Sorts each ask into batches, one ask at a time.
    std::unique_ptr<QThreadPool> profileWorker_;
    // Runs the batches.
    std::unique_ptr<QThreadPool> profileBatchWorkers_;
    bool profileLookupsStopped_ = false;
    std::shared_ptr<FetchProfilesHook> fetchProfiles_;
    std::shared_ptr<bool> alive_;

    QList<InputPlugin> plugins_;
    // The recent list without searching it: each conversation's place is the
    // stamp of its last move to the top, so a delivery far down the list moves
    // its conversation with two look-ups, whatever the list's length. The
    // list in order is made when asked for after a change (once per burst).
    std::map<quint64, realtime::ConversationPtr> recentByStamp_;
    QHash<QString, quint64> recentStamps_;
    quint64 lastStamp_ = 0;
    mutable std::optional<QList<realtime::ConversationPtr>> recentInOrder_;
    QHash<QString, int> unread_;
    int unreadTotal_ = 0;
    // When each conversation last moved to the top (a count of moves): the
    // ones that moved while the list was being read keep their place above it.
    QHash<QString, quint64> movedAt_;
    quint64 moves_ = 0;
    QString activeConversationId_;
    QPointer<QObject> activeController_;
    // Callers of a second open for the id whose session is still opening.
    QList<realtime::BooleanCallback> openWaiters_;
    bool askingToReconnect_ = false;
    bool recentChangePending_ = false;
    // A burst of deliveries saves and redraws once a frame.
    static constexpr int kRecentChangeDelayMs = 16;
    QTimer* recentChangeTimer_ = nullptr;
    static constexpr int kRecentListWriteIntervalMs = 250;
    QTimer* recentListSaveTimer_ = nullptr;
    QElapsedTimer lastRecentListWrite_;
    std::unique_ptr<QThreadPool> recentListWriter_;
    bool recentListDirty_ = false;
    int recentListWrites_ = 0;
    // The last list queued for writing: what its file holds once the writes end.
    RecentListSnapshot lastQueuedRecentList_;
    std::deque<PendingAcknowledgement> acknowledgements_;
    // The messages taken whose taking the device's delivery log has not
    // recorded yet, with the session (a count of clients made) that handed
    // them; 0: an earlier launch. Kept with the list, so that a message handed
    // again after a crash between the list's write and the log's record is
    // taken once.
    QHash<QString, quint64> taken_;
    quint64 session_ = 0;

    ConversationSelectedHook selected_;
    ConversationDeletedHook deleted_;
    ConversationInvalidHook invalid_;
    LatestMessagesLoadedHook loaded_;
    LongPressMessageHook longPress_;
    OverlayActionHook overlay_;
    ShowNotificationHook notification_;
    ConversationEditActionsHook editActions_;
    PreviewLocationMessageHook location_;
    ForceReconnectHook reconnect_;
    SessionEndedHook sessionEnded_;
    MarkBadgeHook badge_;
};

}  // namespace chatkit
