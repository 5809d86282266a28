// The conversation screen over a conversation of 5,000 messages: opening it
// (fetch, layout, first paint) with the latest page and with every message
// loaded, and one scroll step through all of them. The cell counters show the
// list builds only the rows on show.
//
//   chatkit_conversation_bench [--messages=N] [benchmark flags]
#include <QApplication>
#include <QElapsedTimer>
#include <QPixmap>
#include <QTemporaryDir>
#include <memory>

#include <benchmark/benchmark.h>

#include "BenchFlags.h"
#include "BenchSupport.h"

#include "chatkit/ChatKit.h"
#include "chatkit/ConversationViewController.h"
#include "realtime/Client.h"
#include "realtime/Conversation.h"
#include "ui/ProgressHud.h"

namespace {

int kMessages = 5000;

bool spinUntil(const std::function<bool()>& done, int ms = 60000) {
    return benchsupport::spinUntil(done, ms, QEventLoop::WaitForMoreEvents);
}

// One service folder with a one-to-one conversation of kMessages messages, and
// the component signed in as its second member.
struct World {
    QTemporaryDir root;
    std::unique_ptr<realtime::Client> peer;
    QString conversationId;

    World() {
        realtime::ClientConfiguration configuration;
        configuration.dataDir = root.filePath("service");
        configuration.identityCheck = realtime::ClientConfiguration::acceptAnyClientId();
        peer = std::make_unique<realtime::Client>(configuration);
        // Filling the conversation queues thousands of sends at once: none may time out.
        peer->setCommandTimeout(std::chrono::minutes(30));
        bool opened = false;
        peer->open("peer", false, [&](bool, const realtime::Error&) { opened = true; });
        spinUntil([&] { return opened; });
        realtime::ConversationPtr conversation;
        peer->createConversation("", {"peer", "me"}, {}, realtime::ConversationOptions{true},
                                 [&](realtime::ConversationPtr c, const realtime::Error&) { conversation = c; });
        spinUntil([&] { return conversation != nullptr; });
        conversationId = conversation->conversationId();
        int sent = 0;
        int stored = 0;
        for (int i = 0; i < kMessages; ++i) {
            const QString text = i % 7 == 0 ? QStringLiteral("A longer message number %1 that wraps over more than one "
                                                             "line of the bubble, as people write them.").arg(i)
                                            : QStringLiteral("message %1").arg(i);
            conversation->sendMessage(realtime::Message::textMessage(text),
                                      [&](bool ok, const realtime::Error&, const realtime::Message&) {
                                          ++sent;
                                          if (ok) ++stored;
                                      });
        }
        spinUntil([&] { return sent == kMessages; }, 600000);
        if (stored != kMessages) qFatal("only %d of %d messages were stored", stored, kMessages);

        chatkit::ChatKit& kit = chatkit::ChatKit::sharedInstance();
        kit.setAppId("bench", "bench");
        kit.setRealtimeConfiguration(configuration);
        kit.setDeviceFolder(root.filePath("device"));
        bool kitOpened = false;
        kit.openWithClientId("me", true, [&](bool, const realtime::Error&) { kitOpened = true; });
        spinUntil([&] { return kitOpened; });
        // The offline messages reach the session first; the screen opens on history.
        spinUntil([&] { return kit.unreadCountForConversationId(conversationId) == kMessages; }, 600000);
    }
};

// Made on first use, and let go before the application: its client's thread
// needs the application to shut down cleanly.
std::unique_ptr<World>& worldSlot() {
    static std::unique_ptr<World> w;
    return w;
}

World& world() {
    if (!worldSlot()) worldSlot() = std::make_unique<World>();
    return *worldSlot();
}

struct Shown {
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    chatkit::ConversationViewController* screen = nullptr;
};

Shown open(int pageSize) {
    Shown shown;
    shown.host->resize(375, 667);
    shown.screen = new chatkit::ConversationViewController(
        chatkit::ConversationViewController::OpenBy::ConversationId, world().conversationId, shown.host.get());
    shown.screen->setMessagesPageSize(pageSize);
    shown.screen->view()->setParent(shown.host.get());
    shown.screen->view()->setGeometry(0, 0, 375, 667);
    shown.screen->beginAppearanceTransition(true, false);
    shown.host->show();
    shown.screen->endAppearanceTransition();
    spinUntil([&] { return shown.screen->isLoaded(); });
    return shown;
}

void BM_ConversationOpen(benchmark::State& state) {
    world();
    // 0: a page as large as the whole conversation.
    const int pageSize = state.range(0) > 0 ? int(state.range(0)) : kMessages;
    int cells = 0;
    int messages = 0;
    for (auto _ : state) {
        Shown shown = open(pageSize);
        QPixmap frame = shown.host->grab();
        benchmark::DoNotOptimize(frame);
        cells = shown.screen->messageTable()->cellCount();
        messages = int(shown.screen->messages().size());
    }
    state.counters["messages"] = messages;
    state.counters["cells"] = cells;
}
BENCHMARK(BM_ConversationOpen)->Arg(chatkit::ConversationViewController::kDefaultPageSize)->Arg(0)
    ->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConversationScrollStep(benchmark::State& state) {
    world();
    Shown shown = open(kMessages);
    // The loading overlay fades out after the load: steps taken before it is
    // gone would paint the fade too.
    if (!spinUntil([&] { return shown.screen->view()->findChildren<ui::ProgressHud*>().isEmpty(); }, 10000))
        state.SkipWithError("the loading overlay stayed");
    ui::TableView* table = shown.screen->messageTable();
    const qreal bottom = table->maximumOffset().y();
    qreal y = 0;
    for (auto _ : state) {
        y += 300;
        if (y > bottom) y = 0;
        table->setContentOffset(QPointF(0, y));
        QPixmap frame = shown.host->grab();
        benchmark::DoNotOptimize(frame);
    }
    state.counters["cells"] = table->cellCount();
}
BENCHMARK(BM_ConversationScrollStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    kMessages = benchflags::takeSize(argc, argv, "messages", kMessages);
    return benchsupport::runBenchmarks(argc, argv, [] {
        chatkit::ChatKit::destroySharedInstance();
        worldSlot().reset();
    });
}
