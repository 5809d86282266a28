#include "chat/MessageForwarding.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSemaphore>
#include <QThreadPool>
#include <atomic>
#include <memory>

#include "chat/ChatHUD.h"
#include "chat/ChatTexts.h"
#include "chatkit/ChatKit.h"
#include "chatkit/ChatKitStrings.h"
#include "chatkit/ConversationService.h"
#include "realtime/Conversation.h"
#include "ui/ProgressHud.h"

namespace mirvale {

void MessageForwarding::onGuiThread(std::function<void()> call) {
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
}

// Bounds how many forwarding starts run at once, for the whole process. The
// waiting for a slot happens on the serial "receiver" queue, never on the
// GUI thread; the body runs on a background pool.
class MessageForwarding::Limiter {
public:
    static Limiter& shared() {
        static Limiter limiter;
        return limiter;
    }

    void run(std::function<void()> body) {
        receiver_.start([this, body = std::move(body)]() mutable {
            slots_.acquire();
            background_.start([this, body = std::move(body)] {
                body();
                slots_.release();
            });
        });
    }

private:
    Limiter() : slots_(MessageForwarding::kLimiterSlots) {
        background_.setMaxThreadCount(MessageForwarding::kLimiterSlots);
        receiver_.setMaxThreadCount(1);
        receiver_.setObjectName(QString::fromUtf8(MessageForwarding::kLimiterQueueName));
    }
    ~Limiter() {
        receiver_.waitForDone();
        background_.waitForDone();
    }

    QSemaphore slots_;
    QThreadPool background_;
    QThreadPool receiver_;
};

// The serial background queue on which the forwardings add up their contacts.
QThreadPool& MessageForwarding::accumulatorQueue() {
    static QThreadPool queue;
    static const bool serial = (queue.setMaxThreadCount(1), true);
    Q_UNUSED(serial);
    return queue;
}

// One forwarding: the contacts that finished are added up by a handler on a
// serial background queue, the only writer of the counts; additions made
// while it runs are taken in its next run.
class MessageForwarding::Forwarding : public std::enable_shared_from_this<Forwarding> {
public:
    Forwarding(int total, MessageForwarding::Finished finished) : total_(total), finished_(std::move(finished)) {}

    // The spinner this forwarding put up, the one its finish takes down.
    void setOverlay(ui::ProgressHud* overlay) { overlay_ = overlay; }

    void contactFinished(bool failed) {
        if (failed) pendingFailed_.fetch_add(1);
        pendingFinished_.fetch_add(1);
        if (!handlerScheduled_.exchange(true)) {
            std::shared_ptr<Forwarding> self = shared_from_this();
            accumulatorQueue().start([self] { self->handle(); });
        }
    }

private:
    void handle() {
        handlerScheduled_.store(false);
        // Finished before failed: a failure is always added before its contact.
        const int added = pendingFinished_.exchange(0);
        const int failed = pendingFailed_.exchange(0);
        if (added == 0) return;
        finishedCount_ += added;
        failedCount_ += failed;
        if (finishedCount_ != total_) return;
        const int failedTotal = failedCount_;
        const int total = total_;
        MessageForwarding::Finished finished = finished_;
        std::shared_ptr<Forwarding> self = shared_from_this();
        onGuiThread([self, failedTotal, total, finished] {
            // Its own spinner only: another overlay on the window (a
            // reconnection's) belongs to whoever showed it.
            ChatHUD::chatHideOwnedHUD(self->overlay_);
            const QString text = MessageForwarding::resultText(failedTotal, total);
            if (failedTotal == 0)
                ChatHUD::chatShowSuccess(text);
            else
                ChatHUD::chatShowError(text);
            if (finished) finished(failedTotal, total);
        });
    }

    const int total_;
    MessageForwarding::Finished finished_;
    std::atomic<int> pendingFinished_{0};
    std::atomic<int> pendingFailed_{0};
    std::atomic<bool> handlerScheduled_{false};
    int finishedCount_ = 0;
    int failedCount_ = 0;
    QPointer<ui::ProgressHud> overlay_;
};

// One contact of a forwarding, on the GUI thread: it finishes once, also when
// the chat client that carries its fetch or send goes away before answering.
class MessageForwarding::ContactStep {
public:
    explicit ContactStep(std::shared_ptr<Forwarding> forwarding) : forwarding_(std::move(forwarding)) {}

    void finish(bool failed) {
        if (finished_) return;
        finished_ = true;
        QObject::disconnect(watch_);
        forwarding_->contactFinished(failed);
    }

    // Until the next step or the finish, the client's going away fails the contact.
    static void watch(const std::shared_ptr<ContactStep>& step, QObject* client) {
        QObject::disconnect(step->watch_);
        if (!client) return;
        // Held by the connection: the client drops the step's callbacks before it says it is gone.
        step->watch_ = QObject::connect(client, &QObject::destroyed, QCoreApplication::instance(),
                                        [step] { step->finish(true); });
    }

private:
    std::shared_ptr<Forwarding> forwarding_;
    QMetaObject::Connection watch_;
    bool finished_ = false;
};

QString MessageForwarding::resultText(int failedCount, int totalCount) {
    if (failedCount == 0) return QString::fromUtf8(chattexts::kForwardDone);
    return QString::fromUtf8(chattexts::kForwardFailedFormat).arg(failedCount).arg(totalCount);
}

void MessageForwarding::forwardText(const QString& text, const QStringList& clientIds, PeerConversationFetch fetch,
                                    Finished finished) {
    if (clientIds.isEmpty()) return;
    // The component's fetch runs on its chat client, which a reconnection replaces.
    const bool fetchesOnChatClient = !fetch;
    if (!fetch) {
        fetch = [](const QString& peerId, realtime::ConversationCallback callback) {
            chatkit::ChatKit::sharedInstance().conversationService().fetchConversationWithPeerId(peerId,
                                                                                                 std::move(callback));
        };
    }
    auto forwarding = std::make_shared<Forwarding>(int(clientIds.size()), std::move(finished));
    forwarding->setOverlay(
        ChatHUD::chatShowOwnedMessage(QString::fromUtf8(chattexts::kForwardingFormat)
                                     .arg(chatkit::localizedString(QString::fromUtf8(chatkit::strings::kTranspond)))));
    for (const QString& peerId : clientIds) {
        Limiter::shared().run([forwarding, fetch, peerId, text, fetchesOnChatClient] {
            // The chat client lives on the GUI thread: the fetch and the send start there.
            onGuiThread([forwarding, fetch, peerId, text, fetchesOnChatClient] {
                auto step = std::make_shared<ContactStep>(forwarding);
                if (fetchesOnChatClient) ContactStep::watch(step, chatkit::ChatKit::sharedInstance().client());
                fetch(peerId, [step, text](realtime::ConversationPtr conversation, const realtime::Error& error) {
                    if (error.isError() || !conversation) {
                        step->finish(true);
                        return;
                    }
                    ContactStep::watch(step, conversation->imClient());
                    conversation->sendMessage(
                        realtime::Message::textMessage(text),
                        [step](bool succeeded, const realtime::Error&, const realtime::Message&) {
                            step->finish(!succeeded);
                        });
                });
            });
        });
    }
}

}  // namespace mirvale
