// Coming back to a long absence: the demo doctor (mirvale-admin seed-demo)
// was signed in to chat on this device and signed out; meanwhile
// `mirvale-admin seed-scale` brought 50,000 messages in 5,000 one-to-one
// conversations with patients of the doctor's group (--messages=N,
// --conversations=N). Each iteration makes that service afresh, opens it as
// the app's start does, then signs the chat back in as the app does, with the
// conversation list on show, and measures:
//   catchup_ms    from the sign-in until the list on show last changed, once
//                 every message is handed over and every conversation is in it
//                 (the list then stays unchanged for a while)
//   gui_stall_ms  the longest the GUI thread went without turning its event
//                 loop meanwhile (worst iteration)
// Then every conversation's badge is checked against the service's unread
// count for the doctor, the total against their sum, and the rows on show
// against the badges they draw.
// A badge that differs fails the benchmark (named on stderr, exit status 1).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

#include "BenchFlags.h"
#include "BenchSupport.h"

#include "chat/ChatServiceSetup.h"
#include "chatkit/ChatKit.h"
#include "chatkit/ConversationListCell.h"
#include "chatkit/ConversationListController.h"
#include "realtime/Client.h"
#include "realtime/Conversation.h"
#include "realtime/Store.h"
#include "setup/AppSettings.h"

namespace {

int kConversations = 5000;
int kMessages = 50000;
bool badgesWrong = false;

const QString kDoctor = QStringLiteral("13800000001");
const QString kDoctorPassword = QStringLiteral("demo1234");

// Deadlines grow with the size asked for.
bool spinUntil(const std::function<bool()>& done, int ms = 120000) {
    return benchsupport::spinUntil(done, std::max(ms, kMessages * 10));
}

void admin(const QString& dataDir, const QStringList& args) {
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral(MIRVALE_ADMIN_PATH), QStringList{"--data", dataDir} + args);
    if (!process.waitForFinished(std::max(600000, kMessages * 20)) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0)
        qFatal("mirvale-admin %s failed", qPrintable(args.join(' ')));
}

// What the service counts unread for the doctor, by conversation id;
// `withMessages`: how many of them have any message (the ones a list shows).
QHash<QString, int> serviceUnread(const QString& dataDir, int* withMessages = nullptr) {
    realtime::Error error;
    auto store = realtime::Store::open(dataDir, &error);
    if (!store) qFatal("the realtime store did not open: %s", qPrintable(error.localizedDescription));
    QHash<QString, int> counts;
    if (withMessages) *withMessages = 0;
    realtime::ConversationFilter filter;
    filter.memberId = kDoctor;
    filter.limit = realtime::kMaxQueryLimit;
    for (;;) {
        QList<realtime::ConversationData> page;
        if (store->queryConversations(filter, kDoctor, {}, &page).isError()) qFatal("the service's counts failed");
        for (const auto& c : page) {
            counts.insert(c.conversationId, c.unreadMessagesCount);
            if (withMessages && c.lastMessage) ++*withMessages;
        }
        if (page.size() < filter.limit) return counts;
        filter.skip += int(page.size());
    }
}

// A demo service whose doctor's device has been signed in to chat once (and
// out again) before the messages came.
struct World {
    QTemporaryDir root;
    QString dataDir = root.filePath("service");
    QString deviceDir = root.filePath("device");

    World() {
        QDir().mkpath(dataDir);
        QDir().mkpath(deviceDir);
        admin(dataDir, {"init"});
        admin(dataDir, {"seed-demo"});

        benchsupport::setUpServicesAsTheApp(mirvale::AppSettings::forFolders(dataDir, deviceDir));
        // The patients' names come from records the service shows only to
        // their doctor, and the chat opens only for the signed-in user.
        benchsupport::signInDoctor(std::max(120000, kMessages * 10), kDoctor, kDoctorPassword);

        // Signed in once: what the demo holds is handed over and remembered.
        chatkit::ChatKit& kit = chatkit::ChatKit::sharedInstance();
        if (!open()) qFatal("the first chat sign-in failed");
        int before = 0;
        serviceUnread(dataDir, &before);
        if (!spinUntil([&] { return kit.recentConversations().size() >= before; }))
            qFatal("the first sign-in's list did not come");
        bool closed = false;
        mirvale::ChatServiceSetup::sharedInstance().invokeThisMethodBeforeLogoutSuccess(
            [&] { closed = true; }, [](const QString&) { qFatal("the chat sign-out failed"); });
        if (!spinUntil([&] { return closed; })) qFatal("the chat sign-out did not answer");

        // The absence.
        admin(dataDir, {"seed-scale", kDoctor, "--patients", QString::number(kConversations), "--conversations",
                        QString::number(kConversations), "--messages", QString::number(kMessages)});
    }

    // The app's chat sign-in.
    static bool open() { return benchsupport::openChatAsTheApp(kDoctor, std::max(120000, kMessages * 10)); }
};

// Every conversation's badge against the service's count; the rows on show
// against what they draw. Mismatches are named on stderr.
int wrongBadges(chatkit::ConversationListController& list, const QHash<QString, int>& expected) {
    chatkit::ChatKit& kit = chatkit::ChatKit::sharedInstance();
    int wrong = 0;
    const auto report = [&wrong](const QString& id, const QString& what, const QString& shown, const QString& counted) {
        if (++wrong <= 10)
            std::fprintf(stderr, "conversation %s: %s %s, the service counts %s\n", qPrintable(id), qPrintable(what),
                         qPrintable(shown), qPrintable(counted));
    };
    int total = 0;
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        total += it.value();
        if (kit.unreadCountForConversationId(it.key()) != it.value())
            report(it.key(), "badge", QString::number(kit.unreadCountForConversationId(it.key())),
                   QString::number(it.value()));
    }
    if (kit.totalUnreadCount() != total)
        report(QStringLiteral("(all)"), "total", QString::number(kit.totalUnreadCount()), QString::number(total));
    const QList<realtime::ConversationPtr> rows = list.conversations();
    for (const ui::IndexPath& path : list.tableView()->indexPathsForVisibleRows()) {
        auto* cell = static_cast<chatkit::ConversationListCell*>(list.tableView()->cellForRowAtIndexPath(path));
        if (!cell || path.row >= rows.size()) continue;
        const QString id = rows[path.row]->conversationId();
        const QString counted = chatkit::ConversationListCell::badgeText(expected.value(id));
        if (cell->badgeLabel()->text() != counted) report(id, "row draws", cell->badgeLabel()->text(), counted);
    }
    return wrong;
}

void BM_ChatCatchUp(benchmark::State& state) {
    double worstStall = 0;
    int delivered = 0;
    int rows = 0;
    for (auto _ : state) {
        auto world = std::make_unique<World>();
        int expectedRows = 0;
        const QHash<QString, int> expected = serviceUnread(world->dataDir, &expectedRows);
        chatkit::ChatKit& kit = chatkit::ChatKit::sharedInstance();
        QWidget host;
        host.resize(375, 667);
        auto* list = new chatkit::ConversationListController(&host);
        list->view()->setParent(&host);
        list->view()->setGeometry(0, 0, 375, 667);
        list->beginAppearanceTransition(true, false);
        host.show();
        list->endAppearanceTransition();
        QCoreApplication::processEvents();

        QElapsedTimer timer;
        delivered = 0;
        qint64 lastChangeNs = 0;
        const auto received = QObject::connect(&kit, &chatkit::ChatKit::messageReceived, [&] { ++delivered; });
        const auto changed = QObject::connect(&kit, &chatkit::ChatKit::recentConversationsChanged,
                                              [&] { lastChangeNs = timer.nsecsElapsed(); });
        benchsupport::StallProbe probe;
        timer.start();
        probe.start();
        const bool opened = World::open();
        // Caught up: every message handed over, every conversation in the
        // list on show, and nothing has changed the list for a while (the
        // sign-in's own read of the list comes after the deliveries).
        constexpr qint64 kQuietNs = 500'000'000;
        const bool caughtUp = opened && spinUntil([&] {
            return delivered >= kMessages && list->conversations().size() >= expectedRows &&
                   timer.nsecsElapsed() - lastChangeNs > kQuietNs;
        });
        const double elapsed = double(lastChangeNs) / 1e9;
        probe.stop();
        QObject::disconnect(received);
        QObject::disconnect(changed);
        if (!caughtUp) {
            std::fprintf(stderr, "caught up with %d of %d messages, %d of %d rows\n", delivered, kMessages,
                         int(list->conversations().size()), expectedRows);
            badgesWrong = true;
            state.SkipWithError("the catch-up never ended");
            break;
        }
        const int wrong = wrongBadges(*list, serviceUnread(world->dataDir));
        if (wrong > 0) {
            std::fprintf(stderr, "%d badge(s) differ from the service's unread counts\n", wrong);
            badgesWrong = true;
            state.SkipWithError("badges differ from the service's unread counts");
            break;
        }
        state.SetIterationTime(elapsed);
        worstStall = std::max(worstStall, probe.worstMs());
        rows = int(list->conversations().size());
        // The next iteration starts from a fresh service and a fresh component.
        delete list;
        benchsupport::closeAppServices();
        world.reset();
    }
    state.counters["gui_stall_ms"] = worstStall;
    state.counters["deliveries"] = delivered;
    state.counters["rows"] = rows;
    state.counters["messages"] = kMessages;
    state.counters["conversations"] = kConversations;
}
BENCHMARK(BM_ChatCatchUp)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
    kConversations = benchflags::takeSize(argc, argv, "conversations", kConversations);
    kMessages = benchflags::takeSize(argc, argv, "messages", kMessages);
    const int status = benchsupport::runBenchmarks(argc, argv, [] { benchsupport::closeAppServices(); });
    return badgesWrong ? 1 : status;
}
