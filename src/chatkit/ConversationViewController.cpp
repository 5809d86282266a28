#include "chatkit/ConversationViewController.h"

#include <QDateTime>
#include <algorithm>
#include <utility>
#include <QDir>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QStandardPaths>
#include <QTimer>

#include "chatkit/ChatKit.h"
#include "chatkit/ChatKitStrings.h"
#include "chatkit/ConversationService.h"
#include "chatkit/InputBar.h"
#include "chatkit/MessageCell.h"
#include "chatkit/MorePanel.h"
#include "realtime/Conversation.h"
#include "ui/Button.h"
#include "ui/ImagePickerController.h"
#include "ui/NavigationItem.h"
#include "ui/TextView.h"

namespace chatkit {

namespace {
constexpr int kLongPressMs = 500;
constexpr int kPressSlop = 10;
constexpr char kLocalIdPrefix[] = "local-";

QString pluginTitle(ChatKit::InputPlugin plugin) {
    return localizedString(QString::fromUtf8(plugin == ChatKit::InputPlugin::TakePhoto ? strings::kCamera
                                                                                         : strings::kPhotos));
}
QString pluginImage(ChatKit::InputPlugin plugin) {
    return plugin == ChatKit::InputPlugin::TakePhoto ? QStringLiteral("chat_bar_icons_camera")
                                                     : QStringLiteral("chat_bar_icons_pic");
}
}  // namespace

ConversationViewController::ConversationViewController(OpenBy openBy, const QString& id, QObject* parent)
    : ui::ViewController(parent), openBy_(openBy), id_(id) {
    setHidesBottomBarWhenPushed(true);
}

ConversationViewController::~ConversationViewController() {
    if (kit().activeConversationController() == this) {
        kit().setActiveConversationController(nullptr);
        kit().setActiveConversationId({});
    }
}

ChatKit& ConversationViewController::kit() const { return ChatKit::sharedInstance(); }

QString ConversationViewController::conversationId() const {
    if (conversation_) return conversation_->conversationId();
    return openBy_ == OpenBy::ConversationId ? id_ : QString();
}

void ConversationViewController::viewDidLoad() {
    QWidget* root = view();
    root->setStyleSheet(QString());
    table_ = new ui::TableView(ui::TableView::Style::Plain, root);
    table_->setSeparatorStyle(ui::TableView::SeparatorStyle::None);
    table_->setBackgroundColor(QColor(235, 235, 235));
    table_->setDataSource(this);
    table_->setDelegate(this);
    viewport_ = table_->viewport();
    viewport_->installEventFilter(this);
    table_->addPullToRefresh([this] { loadOlderMessages(); });
    inputBar_ = new InputBar(root);
    QStringList titles, images;
    for (ChatKit::InputPlugin plugin : kit().inputPlugins()) {
        titles.append(pluginTitle(plugin));
        images.append(pluginImage(plugin));
    }
    inputBar_->morePanel()->setItems(titles, images);
    connect(inputBar_, &InputBar::sendText, this, &ConversationViewController::sendTextMessage);
    connect(inputBar_, &InputBar::heightChanged, this, [this] { viewWillLayoutSubviews(); });
    connect(inputBar_->morePanel(), &MorePanel::itemChosen, this, &ConversationViewController::runInputPlugin);
    pressTimer_ = new QTimer(this);
    pressTimer_->setSingleShot(true);
    pressTimer_->setInterval(kLongPressMs);
    connect(pressTimer_, &QTimer::timeout, this, [this] {
        const QPoint content = pressPos_ + table_->contentOffset().toPoint();
        if (auto path = table_->indexPathForRowAtPoint(content)) {
            longPressFired_ = true;
            longPressMessageAtIndex(path->row);
        }
    });
    connect(&kit(), &ChatKit::messageReceived, this,
            [this](realtime::ConversationPtr conversation, realtime::Message message) {
                if (conversation_ && conversation->conversationId() == conversation_->conversationId())
                    receive(message);
            });
    connect(&kit(), &ChatKit::sessionChanged, this, &ConversationViewController::followSession);
    connect(&kit(), &ChatKit::profilesUpdated, this, [this] {
        if (table_) table_->reloadData();
    });
    viewWillLayoutSubviews();
    start();
    if (didLoad_) didLoad_(this);
}

void ConversationViewController::viewWillLayoutSubviews() {
    if (!table_) return;
    const QSize size = view()->size();
    const int barHeight = inputBar_->sizeHint().height();
    table_->setGeometry(0, 0, size.width(), std::max(0, size.height() - barHeight));
    inputBar_->setGeometry(0, size.height() - barHeight, size.width(), barHeight);
}

void ConversationViewController::viewWillAppear(bool animated) {
    becomeActive();
    if (willAppear_) willAppear_(this, animated);
}

void ConversationViewController::viewWillDisappear(bool animated) {
    hideMenu();
    if (kit().activeConversationController() == this) {
        kit().setActiveConversationController(nullptr);
        kit().setActiveConversationId({});
    }
    if (willDisappear_) willDisappear_(this, animated);
}

void ConversationViewController::becomeActive() {
    kit().setActiveConversationController(this);
    if (conversation_) {
        kit().setActiveConversationId(conversation_->conversationId());
        kit().markConversationAsRead(conversation_);
    }
}

void ConversationViewController::setupNavigationItemTitleWithConversation(realtime::ConversationPtr conversation) {
    if (!conversation) return;
    if (!conversation->name().isEmpty()) {
        setTitle(conversation->name());
        return;
    }
    const QString peer = kit().conversationService().peerIdOfConversation(conversation);
    setTitle(displayName(kit().cachedProfileForClientId(peer), peer));
}

// --- loading ---------------------------------------------------------------

void ConversationViewController::start() {
    starting_ = true;
    kit().overlayAction(this, view(), localizedString(QString::fromUtf8(strings::kLoading)), kOverlayShow);
    QPointer<ConversationViewController> self = this;
    ConversationService& service = kit().conversationService();
    if (openBy_ == OpenBy::PeerId) {
        service.fetchConversationWithPeerId(id_, [self](realtime::ConversationPtr conversation,
                                                        const realtime::Error& error) {
            if (!self) return;
            if (error.isError() || !conversation)
                self->fail(error);
            else
                self->conversationReady(conversation);
        });
        return;
    }
    service.fetchConversationWithConversationId(id_, [self](realtime::ConversationPtr conversation,
                                                            const realtime::Error& error) {
        if (!self) return;
        if (error.isError() || !conversation) {
            if (error.code == realtime::kErrorConversationInvalid)
                self->kit().conversationInvalid(self->id_, self, QString(), error);
            self->fail(error);
            return;
        }
        if (conversation->members().contains(self->kit().clientId())) {
            self->conversationReady(conversation);
            return;
        }
        conversation->join([self, conversation](bool succeeded, const realtime::Error& joinError) {
            if (!self) return;
            if (!succeeded) {
                if (joinError.code == realtime::kErrorConversationInvalid ||
                    joinError.code == realtime::kErrorConversationFull)
                    self->kit().conversationInvalid(self->id_, self, conversation->creator(), joinError);
                self->fail(joinError);
                return;
            }
            self->conversationReady(conversation);
        });
    });
}

void ConversationViewController::fail(const realtime::Error& error) {
    starting_ = false;
    // A load that the session's loss stopped is tried again in the next session.
    waitsForSession_ = error.code == realtime::kErrorClientNotOpened || error.code == realtime::kErrorTimedOut ||
                       error.code == realtime::kErrorServiceUnavailable;
    // The service's own wording is for the log, not for the person.
    if (error.code != realtime::kErrorConversationInvalid && error.code != realtime::kErrorConversationFull &&
        !kit().sessionEndIsToldByHook(error))
        kit().showNotification(this, localizedString(QString::fromUtf8(strings::kLoadFailed)), QString(),
                               kNotificationError);
    kit().latestMessagesLoaded(this, false, error);
}

void ConversationViewController::conversationReady(const realtime::ConversationPtr& conversation) {
    starting_ = false;
    conversation_ = conversation;
    setupNavigationItemTitleWithConversation(conversation);
    kit().insertRecentConversation(conversation);
    if (isAppeared() || appearanceState() == AppearanceState::Appearing) becomeActive();
    loadLatest();
}

// `wanted` counts all the messages of the page, `found` those fetched so far.
void ConversationViewController::fetchHistory(const QString& beforeId, qint64 beforeTimestamp, int wanted,
                                              QList<realtime::Message> found,
                                              std::function<void(QList<realtime::Message>, realtime::Error)> done) {
    // The service answers at most kHistoryChunk messages per query: a larger page takes several.
    const int chunk = std::min(wanted - int(found.size()), kHistoryChunk);
    QPointer<ConversationViewController> self = this;
    conversation_->queryMessagesBeforeId(
        beforeId, beforeTimestamp, chunk,
        [self, wanted, chunk, found, done](QList<realtime::Message> older, const realtime::Error& error) {
            if (!self) return;
            if (error.isError()) {
                done(found, error);
                return;
            }
            const QList<realtime::Message> all = older + found;
            if (older.size() < chunk || all.size() >= wanted || older.isEmpty()) {
                done(all, realtime::Error::none());
                return;
            }
            self->fetchHistory(older.first().messageId(), older.first().sendTimestamp(), wanted, all, done);
        });
}

void ConversationViewController::loadLatest() {
    loadingLatest_ = true;
    QPointer<ConversationViewController> self = this;
    fetchHistory(QString(), 0, pageSize_, {}, [self](QList<realtime::Message> messages, const realtime::Error& error) {
        if (!self) return;
        self->loadingLatest_ = false;
        if (error.isError()) {
            self->fail(error);
            return;
        }
        // Deliveries that came while the history loaded are kept after it,
        // in order; one older than the page's newest is in the page already
        // or belongs to the pages above it.
        QList<realtime::Message> later;
        for (const realtime::Message& message : self->messages_) {
            const bool known = std::any_of(messages.begin(), messages.end(), [&](const realtime::Message& m) {
                return !message.messageId().isEmpty() && m.messageId() == message.messageId();
            });
            if (known || (!messages.isEmpty() && isEarlier(message, messages.last()))) continue;
            later.append(message);
        }
        std::stable_sort(later.begin(), later.end(), &ConversationViewController::isEarlier);
        self->messages_ = messages + later;
        self->loaded_ = true;
        self->messagesReset();
        self->scrollToBottom();
        self->askProfiles(self->messages_);
        self->kit().latestMessagesLoaded(self, true, realtime::Error::none());
    });
}

void ConversationViewController::loadOlderMessages() {
    if (!conversation_ || loadingOlder_ || messages_.isEmpty()) {
        if (table_) table_->setShowsPullToRefresh(false);
        return;
    }
    loadingOlder_ = true;
    const realtime::Message first = messages_.first();
    QPointer<ConversationViewController> self = this;
    fetchHistory(
        first.messageId(), first.sendTimestamp(), pageSize_, {},
        [self](QList<realtime::Message> older, const realtime::Error& error) {
            if (!self) return;
            self->loadingOlder_ = false;
            self->table_->setShowsPullToRefresh(false);
            if (error.isError() || older.isEmpty()) return;
            const int above = self->table_->contentSize().height() - int(self->table_->contentOffset().y());
            self->messages_ = older + self->messages_;
            self->messagesReset();
            // Keep the message that was on top where it was.
            self->table_->setContentOffset(QPointF(0, self->table_->contentSize().height() - above));
            self->askProfiles(older);
        });
}

void ConversationViewController::askProfiles(const QList<realtime::Message>& messages) {
    QStringList ids;
    for (const realtime::Message& message : messages)
        if (!ids.contains(message.clientId())) ids.append(message.clientId());
    kit().fetchProfilesForClientIds(ids);
}

void ConversationViewController::messagesReset() {
    heights_.assign(size_t(messages_.size()), -1);
    if (table_) table_->reloadData();
    emit messagesChanged();
}

bool ConversationViewController::isEarlier(const realtime::Message& a, const realtime::Message& b) {
    const bool aStored = a.sequence() > 0;
    const bool bStored = b.sequence() > 0;
    if (aStored && bStored) return a.sequence() < b.sequence();
    if (aStored != bStored) return aStored;
    return a.sendTimestamp() < b.sendTimestamp();
}

std::optional<realtime::Message> ConversationViewController::newestStored() const {
    for (auto it = messages_.crbegin(); it != messages_.crend(); ++it)
        if (it->sequence() > 0) return *it;
    return std::nullopt;
}

void ConversationViewController::receive(const realtime::Message& message) {
    const std::optional<realtime::Message> newest = newestStored();
    if (!loaded_ || !newest || message.sequence() <= 0 || !isEarlier(message, *newest)) {
        append(message);
        return;
    }
    // A late delivery of an older message: in its place when the screen
    // shows that stretch, else it comes with the older pages.
    for (const realtime::Message& known : messages_)
        if (!message.messageId().isEmpty() && known.messageId() == message.messageId()) return;
    if (isEarlier(message, messages_.first())) return;
    int row = 0;
    while (row < messages_.size() && isEarlier(messages_[row], message)) ++row;
    messages_.insert(row, message);
    heights_.insert(heights_.begin() + row, -1);
    if (size_t(row + 1) < heights_.size()) heights_[size_t(row + 1)] = -1;  // its time stamp may go
    if (table_) {
        table_->insertRowsAtIndexPaths({ui::IndexPath::forRow(row, 0)}, ui::TableView::RowAnimation::None);
        if (row + 1 < messages_.size()) table_->reloadRowsAtIndexPaths({ui::IndexPath::forRow(row + 1, 0)});
    }
    kit().fetchProfilesForClientIds({message.clientId()});
    emit messagesChanged();
}

void ConversationViewController::followSession() {
    if (!kit().isOpened() || !isViewLoaded()) return;
    if (!conversation_) {
        if (!starting_ && waitsForSession_) start();
        return;
    }
    if (rebinding_ || conversation_->imClient() == kit().client()) return;
    rebinding_ = true;
    QPointer<ConversationViewController> self = this;
    kit().conversationService().fetchConversationWithConversationId(
        conversation_->conversationId(), [self](realtime::ConversationPtr fresh, const realtime::Error& error) {
            if (!self) return;
            self->rebinding_ = false;
            const QList<std::function<void()>> waiting = std::exchange(self->afterRebind_, {});
            // Not this time: the next session change tries again, and waiting sends fail now.
            if (!error.isError() && fresh) {
                self->conversation_ = fresh;
                if (self->kit().activeConversationController() == self) self->becomeActive();
                self->catchUp();
            }
            for (const auto& run : waiting) run();
            if (error.isError() || !fresh) return;
            // The session may have changed again while this one answered.
            self->followSession();
        });
}

void ConversationViewController::catchUp() {
    if (!loaded_) {
        if (!loadingLatest_) loadLatest();
        return;
    }
    QPointer<ConversationViewController> self = this;
    const realtime::ConversationPtr asked = conversation_;
    asked->queryMessagesWithLimit(kHistoryChunk, [self, asked](QList<realtime::Message> latest,
                                                               const realtime::Error& error) {
        if (!self || error.isError() || self->conversation_ != asked || latest.isEmpty()) return;
        const std::optional<realtime::Message> newest = self->newestStored();
        if (newest && latest.size() >= kHistoryChunk && isEarlier(*newest, latest.first())) {
            // More came than one query holds: the screen starts again from
            // the latest, the rest is in the pages above.
            QList<realtime::Message> unsent;
            for (const realtime::Message& message : self->messages_)
                if (message.sequence() <= 0) unsent.append(message);
            self->messages_ = latest + unsent;
            self->messagesReset();
            self->scrollToBottom();
            self->askProfiles(latest);
            return;
        }
        for (const realtime::Message& message : latest)
            if (!newest || isEarlier(*newest, message)) self->append(message);
    });
}

void ConversationViewController::append(const realtime::Message& message) {
    if (!message.messageId().isEmpty()) {
        for (const realtime::Message& known : messages_)
            if (known.messageId() == message.messageId()) return;
    }
    const bool atBottom = !table_ || table_->contentOffset().y() >= table_->maximumOffset().y() - 20;
    messages_.append(message);
    heights_.push_back(-1);
    if (table_) {
        // The row before may lose or gain nothing; only the new row is added.
        table_->insertRowsAtIndexPaths({ui::IndexPath::forRow(int(messages_.size()) - 1, 0)},
                                       ui::TableView::RowAnimation::None);
        if (atBottom || isOwn(message)) scrollToBottom();
    }
    kit().fetchProfilesForClientIds({message.clientId()});
    emit messagesChanged();
}

void ConversationViewController::scrollToBottom() {
    if (!table_ || messages_.isEmpty()) return;
    table_->scrollToRowAtIndexPath(ui::IndexPath::forRow(int(messages_.size()) - 1, 0),
                                   ui::TableView::ScrollPosition::Bottom, false);
}

bool ConversationViewController::isOwn(const realtime::Message& message) const {
    return !message.clientId().isEmpty() && message.clientId() == kit().clientId();
}

bool ConversationViewController::showsTime(int index) const {
    if (index <= 0) return true;
    return messages_[index].sendTimestamp() - messages_[index - 1].sendTimestamp() >= kTimeStampGapMs;
}

// --- sending -------------------------------------------------------------------

void ConversationViewController::sendTextMessage(const QString& text) {
    if (text.trimmed().isEmpty()) return;
    const realtime::Message message = realtime::Message::textMessage(text);
    send(message, message, text);
}

void ConversationViewController::sendImage(const QImage& image) {
    if (image.isNull()) return;
    QString folder = kit().deviceFolder();
    if (folder.isEmpty()) folder = QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    QDir dir(ChatKit::outboxFolder(folder));
    dir.mkpath(QStringLiteral("."));
    const QString path = dir.filePath(QStringLiteral("%1-%2.png").arg(QDateTime::currentMSecsSinceEpoch()).arg(nextLocal_));
    if (!image.save(path, "PNG")) {
        kit().showNotification(this, localizedString(QString::fromUtf8(strings::kSendFailed)), QString(),
                               kNotificationError);
        return;
    }
    const realtime::Message message = realtime::Message::imageMessage(QString(), path);
    // Shown from the local file until the stored one comes back.
    realtime::Message shown = message;
    shown.setFile(QUrl::fromLocalFile(path).toString(), image.width(), image.height());
    send(message, shown);
}

void ConversationViewController::send(const realtime::Message& message, const realtime::Message& shown,
                                      const QString& typed) {
    if (!conversation_) {
        kit().showNotification(this, localizedString(QString::fromUtf8(strings::kSendFailed)), QString(),
                               kNotificationError);
        return;
    }
    const QString localId = QString::fromUtf8(kLocalIdPrefix) + QString::number(++nextLocal_);
    realtime::Message pending = shown;
    pending.setStored(localId, conversation_->conversationId(), kit().clientId(),
                      QDateTime::currentMSecsSinceEpoch(), 0);
    append(pending);
    kit().insertRecentConversation(conversation_);
    sendPending(localId, message, typed, true);
}

void ConversationViewController::sendPending(const QString& localId, const realtime::Message& message,
                                             const QString& typed, bool mayWait) {
    // The conversation of a replaced session cannot send: the message waits
    // until the screen has the new session's.
    if (mayWait && kit().isOpened() && conversation_->imClient() != kit().client()) {
        QPointer<ConversationViewController> self = this;
        afterRebind_.append([self, localId, message, typed] {
            if (self) self->sendPending(localId, message, typed, false);
        });
        followSession();
        return;
    }
    QPointer<ConversationViewController> self = this;
    conversation_->sendMessage(message, [self, localId, typed](bool succeeded, const realtime::Error& error,
                                                               const realtime::Message& stored) {
        if (!self) return;
        int row = -1;
        for (int i = 0; i < self->messages_.size(); ++i)
            if (self->messages_[i].messageId() == localId) row = i;
        if (row < 0) return;
        if (succeeded) {
            self->messages_[row] = stored;
            self->heights_[size_t(row)] = -1;
            self->table_->reloadRowsAtIndexPaths({ui::IndexPath::forRow(row, 0)});
        } else {
            // A message that did not go out must not look sent.
            self->messages_.removeAt(row);
            self->heights_.erase(self->heights_.begin() + row);
            self->table_->deleteRowsAtIndexPaths({ui::IndexPath::forRow(row, 0)}, ui::TableView::RowAnimation::None);
            // What was typed is not lost: it goes back into the bar, before anything typed since.
            if (!typed.isEmpty() && self->inputBar_) {
                const QString since = self->inputBar_->textView()->text();
                self->inputBar_->textView()->setText(since.isEmpty() ? typed : typed + QLatin1Char('\n') + since);
            }
            if (!self->kit().sessionEndIsToldByHook(error))
                self->kit().showNotification(self, localizedString(QString::fromUtf8(strings::kSendFailed)),
                                             QString(), kNotificationError);
        }
        emit self->messagesChanged();
    });
}

void ConversationViewController::runInputPlugin(int index) {
    const QList<ChatKit::InputPlugin> plugins = kit().inputPlugins();
    if (index < 0 || index >= plugins.size()) return;
    inputBar_->setMorePanelShown(false);
    const auto source = plugins[index] == ChatKit::InputPlugin::TakePhoto
                            ? ui::ImagePickerController::SourceType::Camera
                            : ui::ImagePickerController::SourceType::PhotoLibrary;
    auto* picker = new ui::ImagePickerController(source);
    QPointer<ConversationViewController> self = this;
    picker->setDidFinishPickingHandler([self](const ui::PickedImage& picked) {
        if (self) self->sendImage(picked.image);
    });
    picker->presentOver(view());
}

// --- long press --------------------------------------------------------------------

bool ConversationViewController::eventFilter(QObject* watched, QEvent* event) {
    // Compared by address only: the viewport also reports while the table is being destroyed.
    if (watched == viewport_ && viewport_) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            hideMenu();
            longPressFired_ = false;
            pressPos_ = static_cast<QMouseEvent*>(event)->position().toPoint();
            pressTimer_->start();
            break;
        case QEvent::MouseMove:
            if ((static_cast<QMouseEvent*>(event)->position().toPoint() - pressPos_).manhattanLength() > kPressSlop)
                pressTimer_->stop();
            break;
        case QEvent::MouseButtonRelease:
            pressTimer_->stop();
            break;
        default:
            break;
        }
    }
    return ui::ViewController::eventFilter(watched, event);
}

void ConversationViewController::longPressMessageAtIndex(int index) {
    hideMenu();
    if (index < 0 || index >= messages_.size()) return;
    const QList<MenuItem> items = kit().menuItemsForMessage(messages_[index], this);
    if (items.isEmpty()) return;
    menuItems_ = items;
    menu_ = new QWidget(view());
    menu_->setObjectName(QStringLiteral("chatkit.menu"));
    menu_->setStyleSheet(QStringLiteral("QWidget#chatkit\\.menu { background: #333; border-radius: 6px; }"));
    menu_->setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QHBoxLayout(menu_);
    layout->setContentsMargins(4, 2, 4, 2);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new ui::Button(ui::Button::Type::Custom, menu_);
        button->setTitle(items[i].title);
        button->setTitleColor(Qt::white);
        button->setFontSize(14);
        button->setContentEdgeInsets(QMargins(8, 6, 8, 6));
        connect(button, &QAbstractButton::clicked, this, [this, i] { chooseMenuItem(i); });
        layout->addWidget(button);
    }
    menu_->adjustSize();
    // Above the pressed row, or below its top when that would leave the list.
    QRect row = table_->rectForRowAtIndexPath(ui::IndexPath::forRow(index, 0));
    row.translate(-table_->contentOffset().toPoint());
    int y = table_->geometry().top() + row.top() - menu_->height();
    if (y < 0) y = table_->geometry().top() + row.top() + 4;
    const int x = std::clamp((view()->width() - menu_->width()) / 2, 0, std::max(0, view()->width() - menu_->width()));
    menu_->move(x, std::max(0, y));
    menu_->show();
    menu_->raise();
}

void ConversationViewController::chooseMenuItem(int index) {
    if (index < 0 || index >= menuItems_.size()) return;
    const std::function<void()> action = menuItems_[index].action;
    hideMenu();
    if (action) action();
}

void ConversationViewController::hideMenu() {
    if (menu_) menu_->deleteLater();
    menu_ = nullptr;
    menuItems_.clear();
}

// --- table -----------------------------------------------------------------------------

int ConversationViewController::numberOfRowsInSection(ui::TableView&, int) { return int(messages_.size()); }

ui::TableViewCell* ConversationViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    auto* cell = static_cast<MessageCell*>(table.dequeueReusableCell(QString::fromUtf8(MessageCell::kReuseIdentifier)));
    if (!cell) cell = new MessageCell();
    const realtime::Message& message = messages_[indexPath.row];
    cell->configure(message, kit().cachedProfileForClientId(message.clientId()), isOwn(message),
                    showsTime(indexPath.row));
    return cell;
}

int ConversationViewController::heightForRowAtIndexPath(ui::TableView& table, ui::IndexPath indexPath) {
    const int width = table.viewport()->width();
    if (width != heightsWidth_) {
        heightsWidth_ = width;
        std::fill(heights_.begin(), heights_.end(), -1);
    }
    if (heights_.size() != size_t(messages_.size())) heights_.assign(size_t(messages_.size()), -1);
    int& height = heights_[size_t(indexPath.row)];
    if (height < 0) height = MessageCell::heightFor(messages_[indexPath.row], showsTime(indexPath.row), width);
    return height;
}

void ConversationViewController::didSelectRowAtIndexPath(ui::TableView&, ui::IndexPath indexPath) {
    // The release that ends a long press leaves its menu alone.
    if (longPressFired_) {
        longPressFired_ = false;
        return;
    }
    hideMenu();
    if (indexPath.row < 0 || indexPath.row >= messages_.size()) return;
    const realtime::Message& message = messages_[indexPath.row];
    if (message.mediaType() == kMediaTypeLocation) {
        const QJsonObject payload = message.payload();
        kit().previewLocationMessage(Location{payload.value(QStringLiteral("latitude")).toDouble(),
                                              payload.value(QStringLiteral("longitude")).toDouble()},
                                     message.text());
    }
}

}  // namespace chatkit
