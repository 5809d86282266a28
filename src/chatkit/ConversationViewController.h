#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

#include "chatkit/ChatKitTypes.h"
#include "realtime/Client.h"
#include "realtime/Message.h"
#include "ui/TableView.h"
#include "ui/ViewController.h"

class QTimer;

namespace chatkit {

class ChatKit;
class InputBar;

// A conversation: its messages (a virtualised list, newest at the bottom)
// and the input bar. Opened by a peer's client id (the one-to-one
// conversation is fetched or made) or by a conversation id (joined when the
// client is not a member). Subclasses change the title step and hang their
// own steps on the loaded / will-appear / will-disappear callbacks; a
// subclass that overrides viewDidLoad calls this class's first.
class ConversationViewController : public ui::ViewController,
                                   public ui::TableViewDataSource,
                                   public ui::TableViewDelegate {
    Q_OBJECT
public:
    enum class OpenBy { ConversationId, PeerId };
    static constexpr int kDefaultPageSize = 20;
    // The most messages one history query of the service answers.
    static constexpr int kHistoryChunk = 1000;
    // A message this long after the one before it gets a time stamp of its own.
    static constexpr qint64 kTimeStampGapMs = 5 * 60 * 1000;

    ConversationViewController(OpenBy openBy, const QString& id, QObject* parent = nullptr);
    ~ConversationViewController() override;

    OpenBy openBy() const { return openBy_; }
    QString peerId() const { return openBy_ == OpenBy::PeerId ? id_ : QString(); }
    // Known from the start when opened by id, once fetched when opened by peer.
    QString conversationId() const;
    realtime::ConversationPtr conversation() const { return conversation_; }
    bool isLoaded() const { return loaded_; }

    // How many messages the first load and each load of older ones fetch.
    void setMessagesPageSize(int size) { pageSize_ = std::max(1, size); }
    int messagesPageSize() const { return pageSize_; }

    const QList<realtime::Message>& messages() const { return messages_; }
    ui::TableView* messageTable() const { return table_; }
    InputBar* inputBar() const { return inputBar_; }

    using LoadedBlock = std::function<void(ConversationViewController* controller)>;
    using AppearanceBlock = std::function<void(ConversationViewController* controller, bool animated)>;
    // Run at the end of the component's viewDidLoad, and before each appearance / disappearance.
    void setViewDidLoadBlock(LoadedBlock block) { didLoad_ = std::move(block); }
    void setViewWillAppearBlock(AppearanceBlock block) { willAppear_ = std::move(block); }
    void setViewWillDisappearBlock(AppearanceBlock block) { willDisappear_ = std::move(block); }

    void sendTextMessage(const QString& text);
    // Keeps the picture as a PNG in the component's outbox and sends it.
    void sendImage(const QImage& image);
    void loadOlderMessages();
    // The more panel's item at the index: its input plug-in runs.
    void runInputPlugin(int index);

    // Long press on a message: the menu from the hook (none when it is empty).
    void longPressMessageAtIndex(int index);
    QWidget* menuView() const { return menu_; }
    QList<MenuItem> shownMenuItems() const { return menuItems_; }
    void chooseMenuItem(int index);
    void hideMenu();

signals:
    void messagesChanged();

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewWillLayoutSubviews() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Sets the bar title from the conversation once it is known.
    virtual void setupNavigationItemTitleWithConversation(realtime::ConversationPtr conversation);

    // Table.
    int numberOfRowsInSection(ui::TableView& table, int section) override;
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    int heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) override;

private:
    void start();
    void fail(const realtime::Error& error);
    void conversationReady(const realtime::ConversationPtr& conversation);
    void loadLatest();
    void fetchHistory(const QString& beforeId, qint64 beforeTimestamp, int wanted, QList<realtime::Message> found,
                      std::function<void(QList<realtime::Message>, realtime::Error)> done);
    void append(const realtime::Message& message);
    // Delivered messages: in order among those shown, older ones left to the pages above.
    void receive(const realtime::Message& message);
    // `typed` goes back into the input bar when the send fails.
    void send(const realtime::Message& message, const realtime::Message& shown, const QString& typed = {});
    void sendPending(const QString& localId, const realtime::Message& message, const QString& typed, bool mayWait);
    // A new chat session: the screen takes its conversation from it and
    // shows what came while the old one was gone.
    void followSession();
    void catchUp();
    // Stored messages order by their sequence; messages not yet stored come last.
    static bool isEarlier(const realtime::Message& a, const realtime::Message& b);
    std::optional<realtime::Message> newestStored() const;
    void messagesReset();
    bool showsTime(int index) const;
    bool isOwn(const realtime::Message& message) const;
    void scrollToBottom();
    void askProfiles(const QList<realtime::Message>& messages);
    void becomeActive();
    ChatKit& kit() const;

    OpenBy openBy_;
    QString id_;
    realtime::ConversationPtr conversation_;
    bool loaded_ = false;
    bool starting_ = false;
    bool loadingLatest_ = false;
    bool waitsForSession_ = false;
    // Sends that wait for the screen to take the new session's conversation.
    QList<std::function<void()>> afterRebind_;
    bool rebinding_ = false;
    bool loadingOlder_ = false;
    int pageSize_ = kDefaultPageSize;
    QList<realtime::Message> messages_;
    mutable std::vector<int> heights_;  // per row, -1 until measured
    int heightsWidth_ = 0;
    QPointer<ui::TableView> table_;
    InputBar* inputBar_ = nullptr;
    QWidget* menu_ = nullptr;
    QList<MenuItem> menuItems_;
    QTimer* pressTimer_ = nullptr;
    QObject* viewport_ = nullptr;
    QPoint pressPos_;
    bool longPressFired_ = false;
    LoadedBlock didLoad_;
    AppearanceBlock willAppear_;
    AppearanceBlock willDisappear_;
    quint64 nextLocal_ = 0;
};

}  // namespace chatkit
