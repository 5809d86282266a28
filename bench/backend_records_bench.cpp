// The embedded service against plain SQLite doing the same work in the same
// run: get by id, an equality query among 100,000 rows, a group with 1,000
// included pointers, and a save of one changed key. The plain side keeps its
// prepared statements and reads typed columns (the fastest it can be). Prints
// each pair's ratio and the number of statements an include takes.
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "backend/ServiceEngine.h"

using namespace backend;

namespace {

constexpr int kRows = 100000;
constexpr int kGroupSize = 1000;

QJsonObject pointer(const QString& cls, const QString& id) {
    return {{"__type", "Pointer"}, {"className", cls}, {"objectId", id}};
}

// Both stores, filled once per process with the same data.
struct Stores {
    QTemporaryDir dir;
    std::unique_ptr<ServiceEngine> engine;
    std::unique_ptr<SQLite::Database> plain;
    QStringList ids;
    QStringList memberIds;
    QString groupId;
    int statements = 0;

    Stores() {
        Error error;
        engine = ServiceEngine::open(dir.filePath("service"), &error);
        plain = std::make_unique<SQLite::Database>(dir.filePath("plain.db").toStdString(),
                                                   SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        plain->exec("PRAGMA journal_mode=WAL");
        plain->exec("PRAGMA synchronous=NORMAL");
        plain->exec("CREATE TABLE patient (id TEXT PRIMARY KEY, name TEXT, n INTEGER)");
        plain->exec("CREATE INDEX patient_name ON patient (name)");
        plain->exec("CREATE TABLE chat_group (id TEXT PRIMARY KEY)");
        plain->exec("CREATE TABLE group_user (group_id TEXT, user_id TEXT, position INTEGER)");
        plain->exec("CREATE INDEX group_user_group ON group_user (group_id, position)");
        plain->exec("CREATE TABLE user_information (id TEXT PRIMARY KEY, name TEXT, phone TEXT)");

        for (int batch = 0; batch < kRows / 1000; ++batch) {
            QList<SaveOp> ops;
            SQLite::Transaction tx(*plain);
            SQLite::Statement ins(*plain, "INSERT INTO patient (id, name, n) VALUES (?, ?, ?)");
            for (int i = batch * 1000; i < (batch + 1) * 1000; ++i) {
                const QString id = ServiceEngine::newObjectId();
                ids << id;
                ops << SaveOp{"Patient", id, true, {{"name", QStringLiteral("name-%1").arg(i)}, {"n", i}}, {}};
                ins.bind(1, id.toStdString());
                ins.bind(2, QStringLiteral("name-%1").arg(i).toStdString());
                ins.bind(3, i);
                ins.exec();
                ins.reset();
            }
            tx.commit();
            QList<SaveResult> results;
            if (Error e = engine->save(Actor::service(), ops, &results))
                qFatal("cannot fill the service: %s", qPrintable(e.localizedDescription));
        }
        QList<SaveOp> members;
        QJsonArray pointers;
        SQLite::Transaction tx(*plain);
        groupId = ServiceEngine::newObjectId();
        plain->exec("INSERT INTO chat_group (id) VALUES ('" + groupId.toStdString() + "')");
        for (int i = 0; i < kGroupSize; ++i) {
            const QString id = ServiceEngine::newObjectId();
            memberIds << id;
            const QString name = QStringLiteral("patient-%1").arg(i);
            const QString phone = QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0'));
            members << SaveOp{"UserInformation", id, true, {{"name", name}, {"patientPhoneNumber", phone}}, {}};
            pointers.append(pointer("UserInformation", id));
            SQLite::Statement u(*plain, "INSERT INTO user_information (id, name, phone) VALUES (?, ?, ?)");
            u.bind(1, id.toStdString());
            u.bind(2, name.toStdString());
            u.bind(3, phone.toStdString());
            u.exec();
            SQLite::Statement g(*plain, "INSERT INTO group_user (group_id, user_id, position) VALUES (?, ?, ?)");
            g.bind(1, groupId.toStdString());
            g.bind(2, id.toStdString());
            g.bind(3, i);
            g.exec();
        }
        tx.commit();
        members << SaveOp{"ChatGroup", groupId, true, {{"hasUsers", pointers}}, {}};
        QList<SaveResult> results;
        if (Error e = engine->save(Actor::service(), members, &results))
            qFatal("cannot fill the service: %s", qPrintable(e.localizedDescription));
    }

    static Stores& get() {
        static Stores stores;
        return stores;
    }
};

void BM_GetById_Service(benchmark::State& state) {
    auto& s = Stores::get();
    int i = 0;
    for (auto _ : state) {
        StoredRecord r;
        if (s.engine->get(Actor::service(), "Patient", s.ids[(i += 7919) % kRows], &r)) state.SkipWithError("get failed");
        benchmark::DoNotOptimize(r);
    }
}

void BM_GetById_PlainSqlite(benchmark::State& state) {
    auto& s = Stores::get();
    int i = 0;
    SQLite::Statement q(*s.plain, "SELECT id, name, n FROM patient WHERE id = ?");
    for (auto _ : state) {
        q.reset();
        q.bind(1, s.ids[(i += 7919) % kRows].toStdString());
        q.executeStep();
        QString name = QString::fromStdString(q.getColumn(1).getString());
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(q.getColumn(2).getInt());
    }
}

void BM_EqualityQuery_Service(benchmark::State& state) {
    auto& s = Stores::get();
    int i = 0;
    for (auto _ : state) {
        StoredQuery q;
        q.className = "Patient";
        q.conditions << StoredQuery::Condition{"name", StoredQuery::Condition::Op::Equal,
                                             QStringLiteral("name-%1").arg((i += 7919) % kRows), nullptr};
        QueryResult result;
        if (s.engine->find(Actor::service(), q, &result) || result.rows.size() != 1) state.SkipWithError("expected one row");
    }
}

void BM_EqualityQuery_PlainSqlite(benchmark::State& state) {
    auto& s = Stores::get();
    int i = 0;
    SQLite::Statement q(*s.plain, "SELECT id, name, n FROM patient WHERE name = ? LIMIT 100");
    for (auto _ : state) {
        q.reset();
        q.bind(1, QStringLiteral("name-%1").arg((i += 7919) % kRows).toStdString());
        int rows = 0;
        while (q.executeStep()) ++rows;
        if (rows != 1) state.SkipWithError("expected one row");
    }
}

int traceStatement(unsigned, void* context, void*, void*) {
    ++*static_cast<int*>(context);
    return 0;
}

void BM_IncludeGroupOf1000_Service(benchmark::State& state) {
    auto& s = Stores::get();
    sqlite3_trace_v2(s.engine->database().getHandle(), SQLITE_TRACE_STMT, traceStatement, &s.statements);
    s.statements = 0;
    for (auto _ : state) {
        StoredQuery q;
        q.className = "ChatGroup";
        q.conditions << StoredQuery::Condition{"objectId", StoredQuery::Condition::Op::Equal, s.groupId, nullptr};
        q.includes << "hasUsers";
        QueryResult result;
        if (s.engine->find(Actor::service(), q, &result) || result.included.size() != kGroupSize)
            state.SkipWithError("include incomplete");
    }
    state.counters["statements"] = benchmark::Counter(double(s.statements), benchmark::Counter::kAvgIterations);
    sqlite3_trace_v2(s.engine->database().getHandle(), 0, nullptr, nullptr);
}

void BM_IncludeGroupOf1000_PlainSqlite(benchmark::State& state) {
    auto& s = Stores::get();
    SQLite::Statement g(*s.plain, "SELECT id FROM chat_group WHERE id = ?");
    SQLite::Statement q(*s.plain,
                        "SELECT u.id, u.name, u.phone FROM group_user gu JOIN user_information u ON u.id = gu.user_id "
                        "WHERE gu.group_id = ? ORDER BY gu.position");
    for (auto _ : state) {
        g.reset();
        g.bind(1, s.groupId.toStdString());
        g.executeStep();
        q.reset();
        q.bind(1, s.groupId.toStdString());
        int rows = 0;
        while (q.executeStep()) {
            QString name = QString::fromStdString(q.getColumn(1).getString());
            benchmark::DoNotOptimize(name);
            ++rows;
        }
        if (rows != kGroupSize) state.SkipWithError("join incomplete");
    }
}

void BM_SaveOneKey_Service(benchmark::State& state) {
    auto& s = Stores::get();
    int i = 0;
    for (auto _ : state) {
        QList<SaveResult> results;
        ++i;
        if (s.engine->save(Actor::service(), {SaveOp{"Patient", s.ids[(i * 7919) % kRows], false, {{"n", i}}, {}}},
                           &results))
            state.SkipWithError("save failed");
    }
}

void BM_SaveOneKey_PlainSqlite(benchmark::State& state) {
    auto& s = Stores::get();
    int i = 0;
    SQLite::Statement u(*s.plain, "UPDATE patient SET n = ? WHERE id = ?");
    for (auto _ : state) {
        ++i;
        SQLite::Transaction tx(*s.plain);
        u.reset();
        u.bind(1, i);
        u.bind(2, s.ids[(i * 7919) % kRows].toStdString());
        u.exec();
        tx.commit();
    }
}

BENCHMARK(BM_GetById_Service);
BENCHMARK(BM_GetById_PlainSqlite);
BENCHMARK(BM_EqualityQuery_Service);
BENCHMARK(BM_EqualityQuery_PlainSqlite);
BENCHMARK(BM_IncludeGroupOf1000_Service)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncludeGroupOf1000_PlainSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOneKey_Service);
BENCHMARK(BM_SaveOneKey_PlainSqlite);

// Keeps each result so the pairs can be compared at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) times_[r.benchmark_name()] = r.GetAdjustedRealTime() / 1e9 *
                                                              (r.time_unit == benchmark::kMillisecond ? 1e6 : 1.0);
    }
    void printRatios() const {
        std::printf("\nservice / plain SQLite (same run):\n");
        for (const auto& [name, t] : times_) {
            const auto cut = name.find("_Service");
            if (cut == std::string::npos) continue;
            const std::string plainName = name.substr(0, cut) + "_PlainSqlite";
            const auto plain = times_.find(plainName);
            if (plain == times_.end() || plain->second <= 0) continue;
            std::printf("  %-28s %10.3f ms vs %10.3f ms  ratio %.2f\n", name.substr(3, cut - 3).c_str(), t * 1e3,
                        plain->second * 1e3, t / plain->second);
        }
    }

private:
    std::map<std::string, double> times_;  // seconds per iteration
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
