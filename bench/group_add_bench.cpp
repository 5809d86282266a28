// `mirvale-admin group add` on a doctor whose chat group already holds
// --members=N patients (5,000 unless told; run it at 2 and at 20,000 to see
// whether the cost grows with the group). Each iteration adds one new patient:
//   BM_GroupAddCommand  the command as the operator runs it: a process that
//                       opens the folder, finds the doctor and the patient and
//                       adds the patient to the group and its conversation
//   BM_GroupAddWrite    that command's write alone, in this process: the
//                       tool's own code for it (the group's new member and
//                       the conversation's, as one transaction), given the
//                       doctor and the patient the command has found
// Both report their median over repetitions.
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

#include "AdminTool.h"
#include "BenchFlags.h"
#include "BenchSupport.h"

#include "backend/ServiceEngine.h"
#include "realtime/OperatorConversations.h"
#include "records/RecordKeys.h"
#include "setup/ServiceFolderSetup.h"
#include "setup/ServiceRecordWriter.h"

namespace {

int kMembers = 5000;
constexpr char kAppId[] = "group-add-bench";
constexpr char kClientKey[] = "group-add-bench-key";
const QString kDoctorPhone = QStringLiteral("13800000001");
const QString kGroupName = QStringLiteral("张明的患者");

namespace keys = mirvale::keys;
using mirvale::ServiceRecordWriter;

void check(const backend::Error& e, const char* what) {
    if (e) qFatal("%s: %s", what, qPrintable(e.cause.isEmpty() ? e.localizedDescription : e.cause));
}

struct World {
    QTemporaryDir root;
    QString dataDir = root.filePath("service");
    std::unique_ptr<backend::ServiceEngine> engine;
    std::unique_ptr<ServiceRecordWriter> records;
    QString groupId;
    QString doctorId;
    QString conversationId;
    int patients = 0;

    World() {
        backend::Error error;
        engine = backend::ServiceEngine::open(dataDir, mirvale::ServiceFolderSetup::engineOptions(), &error);
        if (!engine) qFatal("the service did not open");
        check(engine->initialise(kAppId, kClientKey), "initialise");
        records = std::make_unique<ServiceRecordWriter>(*engine);
        conversationId = backend::ServiceEngine::newObjectId();
        check(engine->runInTransaction([&]() -> backend::Error {
                  if (auto e = records->create(keys::chatgroup::kClass,
                                               {{keys::chatgroup::kHasUsers, QJsonArray{}},
                                                {keys::chatgroup::kConversation,
                                                 ServiceRecordWriter::pointer("_Conversation", conversationId)}},
                                               &groupId))
                      return e;
                  return records->create(keys::doctor::kClass,
                                         {{keys::doctor::kName, QStringLiteral("张明")},
                                          {keys::doctor::kPhoneNumber, kDoctorPhone},
                                          {keys::doctor::kInChatGroup,
                                           ServiceRecordWriter::pointer(keys::chatgroup::kClass, groupId)}},
                                         &doctorId);
              }),
              "the doctor");
        // The group, filled as seed-scale fills it: a thousand a transaction.
        while (patients < kMembers) {
            check(engine->runInTransaction([&]() -> backend::Error {
                      QStringList phones{kDoctorPhone};
                      for (int i = 0; i < 1000 && patients < kMembers; ++i) {
                          QString info;
                          phones << newPatient(&info);
                          if (auto e = records->append(keys::chatgroup::kClass, groupId, keys::chatgroup::kHasUsers,
                                                       ServiceRecordWriter::pointer(keys::patient::kClass, info)))
                              return e;
                      }
                      const realtime::Error e = realtime::OperatorConversations::ensureGroupWithin(
                          engine->database(), dataDir, conversationId, kGroupName, phones);
                      return e.isError() ? backend::Error(backend::Error::ServiceError, e.localizedDescription)
                                         : backend::Error();
                  }),
                  "the group");
        }
    }

    // A patient record (no account) not yet in the group; its phone number.
    QString newPatient(QString* info) {
        const QString phone = QStringLiteral("17%1").arg(patients++, 9, 10, QChar('0'));
        check(records->create(keys::patient::kClass,
                              {{keys::patient::kName, QStringLiteral("患者%1").arg(patients)},
                               {keys::patient::kPatientPhoneNumber, phone},
                               {keys::patient::kNewDocument, 0}},
                              info),
              "a patient");
        return phone;
    }
};

World& world() {
    static World w;
    return w;
}

void BM_GroupAddCommand(benchmark::State& state) {
    World& w = world();
    for (auto _ : state) {
        QString info;
        const QString phone = w.newPatient(&info);
        QProcess admin;
        QElapsedTimer timer;
        timer.start();
        admin.start(QStringLiteral(MIRVALE_ADMIN_PATH), {"--data", w.dataDir, "group", "add", kDoctorPhone, phone});
        if (!admin.waitForFinished(120000) || admin.exitCode() != 0)
            qFatal("group add failed: %s", admin.readAllStandardError().constData());
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
    }
    state.counters["members"] = w.patients;
}
BENCHMARK(BM_GroupAddCommand)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10)->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_GroupAddWrite(benchmark::State& state) {
    World& w = world();
    // The doctor as the command finds it: its record, naming the group.
    backend::StoredRecord doctor;
    check(w.records->get(keys::doctor::kClass, w.doctorId, &doctor), "the doctor's record");
    for (auto _ : state) {
        QString info, conversation;
        const QString phone = w.newPatient(&info);
        QElapsedTimer timer;
        timer.start();
        check(mirvale::admin::AdminTool::addToGroupAndConversation(*w.engine, *w.records, w.dataDir, doctor,
                                                                   kDoctorPhone, info, phone, &conversation),
              "group add");
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        if (conversation != w.conversationId) qFatal("group add went to another conversation");
    }
    state.counters["members"] = w.patients;
}
BENCHMARK(BM_GroupAddWrite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    kMembers = benchflags::takeSize(argc, argv, "members", kMembers);
    return benchsupport::runBenchmarks(argc, argv, [] {});
}
