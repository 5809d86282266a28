// The embedded service against plain SQLite doing the same work in the same
// run: get by id, an equality query among 100,000 rows, a group with 1,000
// included pointers, and a save of one changed key. The plain side keeps its
// prepared statements and reads typed columns (the fastest it can be). Prints
// each pair's ratio (of medians when repeated) and the number of statements
// an include takes.
//
//   backend_records_bench [--rows=N] [--group=N] [benchmark flags]
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>

#include "BenchFlags.h"
#include "backend/ServiceEngine.h"
#include "setup/ServiceFolderSetup.h"

using namespace backend;

namespace {

// Replaced by --rows in main before any benchmark builds Stores, so the fill, Scatter and the
// printed summary all use the same count.
int kRows = 100000;
// Replaced by --group in main; the include benchmarks expect exactly this many members back.
int kGroupSize = 1000;

// Walks the rows in a scattered order; wraps instead of overflowing however
// many iterations the library runs.
struct Scatter {
    // Kept as qint64 so at + 7919 cannot overflow. The modulo keeps it in [0, kRows).
    qint64 at = 0;
    int next() {
        // When kRows shares no factor with 7919 (as 100,000 does not), every row is visited before
        // any repeats. For example, from 0 the steps give 7919, 15838, … and the thirteenth is
        // 102947 % 100000 = 2947.
        at = (at + 7919) % kRows;
        return int(at);
    }
};

QJsonObject pointer(const QString& cls, const QString& id) {
    return {{"__type", "Pointer"}, {"className", cls}, {"objectId", id}};
}

// Both stores, filled once per process with the same data.
struct Stores {
    // Owns both files; the service folder and plain.db are made inside it and go with it.
    QTemporaryDir dir;
    std::unique_ptr<ServiceEngine> engine;
    std::unique_ptr<SQLite::Database> plain;
    // Patient ids in insertion order, identical in both stores: index i holds the row named name-i
    // with n = i.
    QStringList ids;
    QStringList memberIds;
    QString groupId;
    // Bumped by traceStatement while BM_IncludeGroup_Service has the trace installed.
    int statements = 0;

    Stores() {
        Error error;
        // Opened as the app and the operator tool open it: a group's members kept apart.
        engine = ServiceEngine::open(dir.filePath("service"), mirvale::ServiceFolderSetup::engineOptions(), &error);
        plain = std::make_unique<SQLite::Database>(dir.filePath("plain.db").toStdString(),
                                                   SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // The plain store writes in WAL mode with NORMAL syncing.
        plain->exec("PRAGMA journal_mode=WAL");
        plain->exec("PRAGMA synchronous=NORMAL");
        plain->exec("CREATE TABLE patient (id TEXT PRIMARY KEY, name TEXT, n INTEGER)");
        plain->exec("CREATE INDEX patient_name ON patient (name)");
        plain->exec("CREATE TABLE chat_group (id TEXT PRIMARY KEY)");
        plain->exec("CREATE TABLE group_user (group_id TEXT, user_id TEXT, position INTEGER)");
        // Covers the include join's WHERE group_id and its ORDER BY position, so members come back
        // in saved order without a sort.
        plain->exec("CREATE INDEX group_user_group ON group_user (group_id, position)");
        plain->exec("CREATE TABLE user_information (id TEXT PRIMARY KEY, name TEXT, phone TEXT)");

        // Fills in batches of 1000: each batch is one plain transaction and one engine save of the
        // same rows. With kRows = 2500 the batches are 0–999, 1000–1999 and 2000–2499, the last
        // cut short by std::min.
        for (int first = 0; first < kRows; first += 1000) {
            QList<SaveOp> ops;
            SQLite::Transaction tx(*plain);
            SQLite::Statement ins(*plain, "INSERT INTO patient (id, name, n) VALUES (?, ?, ?)");
            for (int i = first; i < std::min(kRows, first + 1000); ++i) {
                const QString id = ServiceEngine::newObjectId();
                ids << id;
                // The service gets the same id, name and n as the plain row bound just below.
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
            // The pointers keep member order, matching the position column on the plain side, so
            // both includes return members in the same order.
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
        // The group goes last in the same save as its members, its hasUsers array pointing at all
        // kGroupSize of them.
        members << SaveOp{"ChatGroup", groupId, true, {{"hasUsers", pointers}}, {}};
        QList<SaveResult> results;
        if (Error e = engine->save(Actor::service(), members, &results))
            qFatal("cannot fill the service: %s", qPrintable(e.localizedDescription));
    }

    // A function-local static: it is built and filled on the first call, which every benchmark
    // makes before its timed loop, so the fill is never timed. It is shared by all benchmarks, so
    // the n values written by the save benchmarks persist into later ones.
    static Stores& get() {
        static Stores stores;
        return stores;
    }
};

void BM_GetById_Service(benchmark::State& state) {
    auto& s = Stores::get();
    Scatter row;
    for (auto _ : state) {
        StoredRecord r;
        // A non-empty Error converts to true and marks the run as failed.
        if (s.engine->get(Actor::service(), "Patient", s.ids[row.next()], &r)) state.SkipWithError("get failed");
        benchmark::DoNotOptimize(r);
    }
}

void BM_GetById_PlainSqlite(benchmark::State& state) {
    auto& s = Stores::get();
    Scatter row;
    // Prepared once outside the loop; each iteration only resets and rebinds it.
    SQLite::Statement q(*s.plain, "SELECT id, name, n FROM patient WHERE id = ?");
    for (auto _ : state) {
        q.reset();
        q.bind(1, s.ids[row.next()].toStdString());
        q.executeStep();
        // The name is read into a QString and n as a typed int, so the read does real work that
        // cannot be optimised away.
        QString name = QString::fromStdString(q.getColumn(1).getString());
        benchmark::DoNotOptimize(name);
        benchmark::DoNotOptimize(q.getColumn(2).getInt());
    }
}

void BM_EqualityQuery_Service(benchmark::State& state) {
    auto& s = Stores::get();
    Scatter row;
    for (auto _ : state) {
        StoredQuery q;
        q.className = "Patient";
        // A new query is built every iteration. Names are unique, so exactly one row must come
        // back.
        q.conditions << StoredQuery::Condition{"name", StoredQuery::Condition::Op::Equal,
                                             QStringLiteral("name-%1").arg(row.next()), nullptr};
        QueryResult result;
        if (s.engine->find(Actor::service(), q, &result) || result.rows.size() != 1) state.SkipWithError("expected one row");
    }
}

void BM_EqualityQuery_PlainSqlite(benchmark::State& state) {
    auto& s = Stores::get();
    Scatter row;
    // Every row is stepped through and counted; anything other than one row marks the run as
    // failed.
    SQLite::Statement q(*s.plain, "SELECT id, name, n FROM patient WHERE name = ? LIMIT 100");
    for (auto _ : state) {
        q.reset();
        q.bind(1, QStringLiteral("name-%1").arg(row.next()).toStdString());
        int rows = 0;
        while (q.executeStep()) ++rows;
        if (rows != 1) state.SkipWithError("expected one row");
    }
}

// SQLite's trace callback: each statement started on the engine's connection adds one to the int
// passed as context.
int traceStatement(unsigned, void* context, void*, void*) {
    ++*static_cast<int*>(context);
    return 0;
}

void BM_IncludeGroup_Service(benchmark::State& state) {
    auto& s = Stores::get();
    // The trace is installed only for this benchmark, on the engine's own connection, so the plain
    // store is never counted.
    sqlite3_trace_v2(s.engine->database().getHandle(), SQLITE_TRACE_STMT, traceStatement, &s.statements);
    // Reset on every call of this function, so the count covers only this call's iterations.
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
    // kAvgIterations divides the total by the iteration count, giving statements per include; 30
    // statements over 10 iterations shows as 3.
    state.counters["statements"] = benchmark::Counter(double(s.statements), benchmark::Counter::kAvgIterations);
    // Removes the trace so later benchmarks are neither counted nor slowed.
    sqlite3_trace_v2(s.engine->database().getHandle(), 0, nullptr, nullptr);
}

void BM_IncludeGroup_PlainSqlite(benchmark::State& state) {
    auto& s = Stores::get();
    // The plain include takes two prepared statements per iteration: a lookup of the group, then
    // one join for its members in position order.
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
    Scatter row;
    qint64 n = 0;
    for (auto _ : state) {
        QList<SaveResult> results;
        // Each save changes only n on an existing patient, to a counter value that differs every
        // time.
        if (s.engine->save(Actor::service(), {SaveOp{"Patient", s.ids[row.next()], false, {{"n", ++n}}, {}}},
                           &results))
            state.SkipWithError("save failed");
    }
}

void BM_SaveOneKey_PlainSqlite(benchmark::State& state) {
    auto& s = Stores::get();
    Scatter row;
    qint64 n = 0;
    SQLite::Statement u(*s.plain, "UPDATE patient SET n = ? WHERE id = ?");
    for (auto _ : state) {
        // Each update gets its own transaction and commit, so every iteration pays for one commit.
        SQLite::Transaction tx(*s.plain);
        u.reset();
        u.bind(1, static_cast<int64_t>(++n));
        u.bind(2, s.ids[row.next()].toStdString());
        u.exec();
        tx.commit();
    }
}

BENCHMARK(BM_GetById_Service);
BENCHMARK(BM_GetById_PlainSqlite);
BENCHMARK(BM_EqualityQuery_Service);
BENCHMARK(BM_EqualityQuery_PlainSqlite);
// The include benchmarks report in milliseconds; the rest use the library's default unit.
BENCHMARK(BM_IncludeGroup_Service)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IncludeGroup_PlainSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveOneKey_Service);
BENCHMARK(BM_SaveOneKey_PlainSqlite);

// Keeps each result so the pairs can be compared at the end. Repeated runs
// are compared by their medians; the library's own aggregates (mean, median,
// deviation) are not times of one run and are left out.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Prints as the console reporter does, then keeps one per-iteration time for each plain run
    // that did not fail.
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration || r.error_occurred) continue;
            // Dividing by the unit's multiplier turns the time into seconds; 2.5 in milliseconds
            // becomes 2.5 / 1e3 = 0.0025 s.
            times_[r.run_name.function_name].push_back(r.GetAdjustedRealTime() /
                                                       benchmark::GetTimeUnitMultiplier(r.time_unit));
        }
    }
    // Pairs each _Service name with the same prefix plus _PlainSqlite. BM_GetById_Service is
    // paired with BM_GetById_PlainSqlite and printed as GetById once substr drops the "BM_".
    void printRatios() const {
        std::printf("\nservice / plain SQLite (same run; %d rows, a group of %d):\n", kRows, kGroupSize);
        for (const auto& [name, runs] : times_) {
            const auto cut = name.find("_Service");
            if (cut == std::string::npos) continue;
            const auto plain = times_.find(name.substr(0, cut) + "_PlainSqlite");
            if (plain == times_.end()) continue;
            const double t = median(runs), p = median(plain->second);
            // Skips a pair whose plain median is not positive, so the ratio never divides by zero.
            if (p <= 0) continue;
            std::printf("  %-28s %10.3f ms vs %10.3f ms  ratio %.2f  (%zu runs)\n", name.substr(3, cut - 3).c_str(),
                        t * 1e3, p * 1e3, t / p, runs.size());
        }
    }

private:
    // Takes a copy so sorting leaves times_ untouched. With an even count the two middle values
    // are averaged: {1, 3, 4, 8} gives 3.5. Entries are created only by push_back, so values is
    // never empty here.
    static double median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        const size_t n = values.size();
        return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    }
    std::map<std::string, std::vector<double>> times_;  // seconds per iteration, one entry per run
};

}  // namespace

int main(int argc, char** argv) {
    // Sizes are taken out of argv first, so neither QCoreApplication nor the benchmark library
    // ever sees them.
    kRows = benchflags::takeSize(argc, argv, "rows", kRows);
    kGroupSize = benchflags::takeSize(argc, argv, "group", kGroupSize);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // Any argument still left that the library does not know ends the run with status 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Ratios are printed once every benchmark has reported, from the times the reporter kept.
    reporter.printRatios();
    benchmark::Shutdown();
    return 0;
}
