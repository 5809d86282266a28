#pragma once

#include <QString>
#include <QStringList>
#include <functional>

#include "realtime/Client.h"

class QThreadPool;

namespace mirvale {

// Sends one text to several contacts, each in the one-to-one conversation
// with that contact, under a window overlay. Starts go through a
// process-wide limiter (10 at once, queued on "receiver"); every contact
// finishes once, whether its conversation or its send failed, and when all
// have finished the overlay gives way to "转发完成" or, when some failed, to
// how many of them did.
class MessageForwarding {
public:
    static constexpr int kLimiterSlots = 10;
    static constexpr char kLimiterQueueName[] = "receiver";

    // Fetches or creates the one-to-one conversation with a peer; the answer
    // comes later on the GUI thread.
    using PeerConversationFetch = std::function<void(const QString& peerId, realtime::ConversationCallback callback)>;
    // Told once, on the GUI thread, after the finish step.
    using Finished = std::function<void(int failedCount, int totalCount)>;

    // Called on the GUI thread. An empty list does nothing. Without a fetch,
    // the chat component's conversation service is asked.
    static void forwardText(const QString& text, const QStringList& clientIds, PeerConversationFetch fetch = {},
                            Finished finished = {});

    // The text of the finish step's overlay.
    static QString resultText(int failedCount, int totalCount);

private:
    class Limiter;
    class Forwarding;
    class ContactStep;

    static void onGuiThread(std::function<void()> call);
    static QThreadPool& accumulatorQueue();
};

}  // namespace mirvale
