// The conversation list with 500 one-to-one conversations (--people=N for
// another size) whose peers are half doctors and half patients of the
// embedded service, opened as the app's start opens it, with the doctor
// signed in to chat as the app signs in. Each iteration opens the list screen
// with empty profile caches (the chat component's and the program's) and asks
// the program's profile provider for every peer, as a chat sign-in does:
//   first_paint_ms      opening the screen until its first frame (rows by client id)
//   names_ms            from the same moment until every row has its peer's name
//                       (mean of the iterations)
//   names_worst_ms      the same, the slowest iteration
//   names_cpu_ms        the CPU time of all the process's threads over the same
//                       span (mean): the work, apart from the machine's load
//   names_gui_stall_ms  the longest the GUI thread went without turning its
//                       event loop while the names came (worst iteration;
//                       each iteration's is printed on standard error)
//   cores               the cores the process could run on (its CPU affinity)
//   cold_paint_ms       the first frame of the process's first window, an
//                       open before the iterations: it pays once for what any
//                       first frame pays (fonts, text shaping, style), which in
//                       the app the window's bars have paid before the list opens
#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonArray>
#include <QPixmap>
#include <QLabel>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>

#include <benchmark/benchmark.h>

#include "BenchFlags.h"
#include "BenchSupport.h"

#include "backend/Client.h"
#include "backend/ServiceEngine.h"
#include "chat/ParticipantProfiles.h"
#include "chatkit/ChatKit.h"
#include "chatkit/ConversationService.h"
#include "chatkit/ConversationListCell.h"
#include "chatkit/ConversationListController.h"
#include "realtime/Conversation.h"
#include "realtime/Store.h"
#include "records/RecordKeys.h"
#include "setup/AppSettings.h"

namespace {

int kPeople = 500;
const QString kMe = benchsupport::kDoctorPhone;
const QString kMyPassword = benchsupport::kDoctorPassword;

namespace keys = mirvale::keys;

// Deadlines grow with the size asked for.
bool spinUntil(const std::function<bool()>& done, int ms = 120000) {
    return benchsupport::spinUntil(done, std::max(ms, kPeople * 240));
}

QString peerId(int i) { return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')); }
QString peerName(int i) { return (i % 2 ? QStringLiteral("患者%1") : QStringLiteral("医生%1")).arg(i); }

QByteArray avatarPng(int i) {
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((i * 37) % 360, 140, 220));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

struct World {
    QTemporaryDir root;
    QStringList peers;
    QStringList peersNewestFirst;

    World() {
        const mirvale::AppSettings settings = benchsupport::appSettingsIn(root);
        seedProfiles(*benchsupport::openServiceToSeed(settings));
        seedConversations(settings.dataDir);
        benchsupport::setUpServicesAsTheApp(settings);
        // The service shows patients to the doctor whose group holds them only.
        benchsupport::signInDoctor(std::max(120000, kPeople * 240), kMe, kMyPassword);
        if (!benchsupport::openChatAsTheApp(kMe, std::max(120000, kPeople * 240)))
            qFatal("the chat sign-in failed");
        chatkit::ChatKit& kit = chatkit::ChatKit::sharedInstance();
        // The messages reach the chat session as news from another device.
        if (!spinUntil([&] { return kit.recentConversations().size() == kPeople; }, 30000))
            qFatal("the recent list has %d conversations", int(kit.recentConversations().size()));
        // The lookups the sign-in started end before the measuring begins.
        if (!spinUntil([&] { return kit.cachedProfilesForClientIds(peers).has_value(); }))
            qFatal("the sign-in's profile lookups did not finish");
        for (const auto& conversation : kit.recentConversations())
            peersNewestFirst << kit.conversationService().peerIdOfConversation(conversation);
    }

    // A one-to-one conversation with each peer and a message in it from the
    // doctor's other device, written as the service in one transaction.
    void seedConversations(const QString& dataDir) {
        SQLite::Database db(realtime::Store::databasePath(dataDir).toStdString(),
                            SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        db.setBusyTimeout(60000);
        SQLite::Transaction tx(db);
        realtime::Error error;
        auto store = realtime::Store::within(db, dataDir, &error);
        if (!store) qFatal("the realtime store did not open: %s", qPrintable(error.localizedDescription));
        for (int i = 0; i < kPeople; ++i) {
            peers << peerId(i);
            realtime::ConversationData made;
            realtime::Message message = realtime::Message::textMessage(QStringLiteral("第 %1 位的复诊安排").arg(i));
            if (store->createConversation(kMe, QString(), {kMe, peerId(i)}, {}, true, &made).isError() ||
                store->sendMessage(made.conversationId, kMe, 0, &message).isError())
                qFatal("seeding the conversations failed");
        }
        tx.commit();
    }

    // Half doctors, half patients, each with a head image and an account whose
    // user name is the peer's id, written as the service;
    // the patients are in the chat group of the approved doctor who looks them up.
    static void seedProfiles(backend::ServiceEngine& engine) {
        QJsonArray patients;
        const auto pointer = [](const char* cls, const QString& id) {
            return QJsonObject{{"__type", "Pointer"}, {"className", cls}, {"objectId", id}};
        };
        const backend::Error e = engine.runInTransaction([&]() -> backend::Error {
            for (int i = 0; i < kPeople; ++i) {
                backend::StoredFile file;
                if (auto e = engine.saveFile(avatarPng(i), "userheadimage.png", &file)) return e;
                const QJsonObject head{{"__type", "File"}, {"id", file.objectId}, {"name", file.name},
                                       {"url", file.url}, {"mime_type", file.mimeType}};
                // The service shows a profile by its number only when the number is its owner's user name.
                backend::StoredRecord account;
                if (auto e = engine.createUserAsService(peerId(i), kMyPassword, peerId(i), &account)) return e;
                const QJsonObject user{{"__type", "Pointer"}, {"className", keys::kUserClass},
                                       {"objectId", account.objectId}};
                const bool doctor = i % 2 == 0;
                QJsonObject fields{{doctor ? keys::doctor::kUserObject : keys::patient::kUserObject, user},
                                   {doctor ? keys::doctor::kName : keys::patient::kName, peerName(i)},
                                   {doctor ? keys::doctor::kHeadImage : keys::patient::kHeadImage, head},
                                   {doctor ? keys::doctor::kPhoneNumber : keys::patient::kPatientPhoneNumber,
                                    peerId(i)}};
                QList<backend::SaveResult> results;
                const QString id = backend::ServiceEngine::newObjectId();
                if (auto e = engine.save(backend::Actor::service(),
                                         {backend::SaveOp{doctor ? keys::doctor::kClass : keys::patient::kClass, id,
                                                          true, fields, {}}},
                                         &results))
                    return e;
                if (!doctor) patients.append(pointer(keys::patient::kClass, id));
            }
            backend::StoredRecord me;
            if (auto e = engine.createUserAsService(kMe, kMyPassword, kMe, &me)) return e;
            const QString group = backend::ServiceEngine::newObjectId();
            QList<backend::SaveResult> results;
            return engine.save(
                backend::Actor::service(),
                {backend::SaveOp{keys::chatgroup::kClass, group, true, {{keys::chatgroup::kHasUsers, patients}}, {}},
                 backend::SaveOp{keys::doctor::kClass, backend::ServiceEngine::newObjectId(), true,
                                 {{keys::doctor::kUserObject, pointer(keys::kUserClass, me.objectId)},
                                  {keys::doctor::kApprovalStatus, keys::doctor::kApproved},
                                  {keys::doctor::kInChatGroup, pointer(keys::chatgroup::kClass, group)}},
                                 {}}},
                &results);
        });
        if (e) qFatal("seeding the profiles failed: %s", qPrintable(e.localizedDescription));
    }
};

std::unique_ptr<World>& worldSlot() {
    static std::unique_ptr<World> w;
    return w;
}

World& world() {
    if (!worldSlot()) worldSlot() = std::make_unique<World>();
    return *worldSlot();
}

// The list screen in a phone-sized window, on show as a tab shows it.
chatkit::ConversationListController* openList(QWidget& host) {
    host.resize(375, 667);
    auto* list = new chatkit::ConversationListController(&host);
    list->view()->setParent(&host);
    list->view()->setGeometry(0, 0, 375, 667);
    list->beginAppearanceTransition(true, false);
    host.show();
    list->endAppearanceTransition();
    return list;
}

bool allNamesShown(chatkit::ConversationListController& list) {
    const QList<realtime::ConversationPtr> rows = list.conversations();
    if (rows.size() != kPeople) return false;
    for (const auto& conversation : rows)
        if (list.titleForConversation(conversation).startsWith(QLatin1String("139"))) return false;
    // And the rows on show draw them.
    for (const ui::IndexPath& path : list.tableView()->indexPathsForVisibleRows()) {
        auto* cell = static_cast<chatkit::ConversationListCell*>(list.tableView()->cellForRowAtIndexPath(path));
        if (!cell || cell->nameLabel()->text().startsWith(QLatin1String("139"))) return false;
    }
    return true;
}

void BM_ChatListOpenWithProfileLookups(benchmark::State& state) {
    World& w = world();
    chatkit::ChatKit& kit = chatkit::ChatKit::sharedInstance();
    double namesTotal = 0;
    double namesWorst = 0;
    double cpuTotal = 0;
    int iteration = 0;
    double paintTotal = 0;
    double worstStall = 0;
    int rowsOnShow = 0;
    // Not one of the iterations: their mean would depend on their number.
    double coldPaint = 0;
    {
        QElapsedTimer timer;
        timer.start();
        QWidget host;
        openList(host);
        QPixmap first = host.grab();
        coldPaint = timer.nsecsElapsed() / 1e6;
        benchmark::DoNotOptimize(first);
    }
    for (auto _ : state) {
        kit.removeAllCachedProfiles();
        mirvale::forgetParticipantProfiles();
        QCoreApplication::processEvents();
        // Which peers still want a name: kept up to date from the answers, so
        // waiting for the last one costs the GUI thread next to nothing.
        QSet<QString> unnamed(w.peers.begin(), w.peers.end());
        const auto connection =
            QObject::connect(&kit, &chatkit::ChatKit::profilesUpdated, [&](const QStringList& ids) {
                for (const QString& id : ids) unnamed.remove(id);
            });

        const double cpuBefore = benchcores::processCpuMs();
        QElapsedTimer timer;
        timer.start();
        QWidget host;
        chatkit::ConversationListController* list = openList(host);
        // What a chat sign-in asks for: every peer of the recent list, newest first.
        kit.fetchProfilesForClientIds(w.peersNewestFirst);
        QPixmap first = host.grab();
        const double paint = timer.nsecsElapsed() / 1e9;
        benchmark::DoNotOptimize(first);

        benchsupport::StallProbe probe;
        probe.start();
        // Asleep between events, as the app is: the stall is the list's, not a busy wait's.
        const bool came = benchsupport::sleepUntil([&] { return unnamed.isEmpty(); }, std::max(120000, kPeople * 240));
        // The rows on show redraw once the last answer is in.
        QCoreApplication::processEvents();
        const double names = timer.nsecsElapsed() / 1e9;
        const double cpu = benchcores::processCpuMs() - cpuBefore;
        probe.stop();
        QObject::disconnect(connection);
        if (!came || !allNamesShown(*list)) {
            int unnamedRows = 0;
            for (const auto& conversation : list->conversations())
                if (list->titleForConversation(conversation).startsWith(QLatin1String("139"))) ++unnamedRows;
            std::fprintf(stderr, "names never came: %s; %d rows listed, %d of them without a name\n",
                         came ? "every answer came" : "answers missing", int(list->conversations().size()),
                         unnamedRows);
            state.SkipWithError("the names never came");
            break;
        }
        QPixmap named = host.grab();
        benchmark::DoNotOptimize(named);

        state.SetIterationTime(paint);
        paintTotal += paint;
        namesTotal += names;
        namesWorst = std::max(namesWorst, names);
        cpuTotal += cpu;
        worstStall = std::max(worstStall, probe.worstMs());
        std::fprintf(stderr, "iteration %d: names %.1f ms, CPU %.1f ms, worst GUI stall %.1f ms (%d cores)\n",
                     ++iteration, names * 1000, cpu, probe.worstMs(), benchcores::allowed());
        rowsOnShow = list->tableView()->cellCount();
    }
    state.counters["first_paint_ms"] = paintTotal * 1000 / double(state.iterations());
    state.counters["names_ms"] = namesTotal * 1000 / double(state.iterations());
    state.counters["names_worst_ms"] = namesWorst * 1000;
    state.counters["names_cpu_ms"] = cpuTotal / double(state.iterations());
    state.counters["names_gui_stall_ms"] = worstStall;
    state.counters["cores"] = benchcores::allowed();
    state.counters["cold_paint_ms"] = coldPaint;
    state.counters["rows"] = kPeople;
    state.counters["cells"] = rowsOnShow;
}
BENCHMARK(BM_ChatListOpenWithProfileLookups)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    kPeople = benchflags::takeSize(argc, argv, "people", kPeople);
    // Every client goes while the application still exists.
    return benchsupport::runBenchmarks(argc, argv, [] {
        benchsupport::closeAppServices();
        worldSlot().reset();
    });
}
