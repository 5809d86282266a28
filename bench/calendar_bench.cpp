// The calendar's months for a bookable period of 365 days (--days=N for
// another length): building every month's grid and styling its days, as the
// date picker does each time it is filled.
#include <QDateTime>

#include <benchmark/benchmark.h>

#include "BenchFlags.h"
#include "BenchSupport.h"
#include "patientside/CalendarLogic.h"

namespace {

int kDays = 365;

void BM_CalendarMonthsAndStyles(benchmark::State& state) {
    const QDateTime today = QDateTime::currentDateTime();
    qint64 cells = 0;
    for (auto _ : state) {
        mirvale::CalendarLogic logic;
        const auto months = logic.reloadCalendarView(today, std::nullopt, kDays);
        for (const auto& month : months) cells += month.size();
        benchmark::DoNotOptimize(months);
    }
    state.counters["cells"] = benchmark::Counter(double(cells), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CalendarMonthsAndStyles)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    kDays = benchflags::takeSize(argc, argv, "days", kDays);
    return benchsupport::runBenchmarks(argc, argv);
}
