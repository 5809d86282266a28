// A table of 10,000 rows (--rows=N for another size): time to first paint,
// one scroll step, and the heap it takes above an empty table.
#include <QApplication>
#include <QLabel>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include "BenchFlags.h"
#include "BenchSupport.h"
#include <malloc.h>

#include "ui/TableView.h"

namespace {

// This is read when each Rows is built, so main sets it from --rows before any benchmark runs.
int kRows = 10000;

struct Rows : ui::TableViewDataSource {
    int count = kRows;
    int numberOfRowsInSection(ui::TableView&, int) override { return count; }
    ui::TableViewCell* cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath p) override {
        // A free cell with the "row" identifier is reused when there is one; a new Subtitle cell
        // is made only when none is available.
        auto cell = table.dequeueReusableCell("row");
        if (!cell) cell = new ui::TableViewCell(ui::TableViewCell::Style::Subtitle, "row");
        cell->textLabel()->setText(QStringLiteral("Row %1").arg(p.row));
        cell->detailTextLabel()->setText(QStringLiteral("Detail of row %1").arg(p.row));
        cell->setAccessoryType(ui::TableViewCell::Accessory::DisclosureIndicator);
        return cell;
    }
};

// The bytes glibc's malloc reports as handed out, read through mallinfo2.
size_t heapInUse() { return mallinfo2().uordblks; }

void BM_TableFirstPaint(benchmark::State& state) {
    Rows rows;
    for (auto _ : state) {
        // A new table in each iteration, so the time covers building it, loading rows and the
        // first paint that grab forces.
        ui::TableView table;
        table.resize(375, 667);
        table.setDataSource(&rows);
        QPixmap frame = table.grab();
        benchmark::DoNotOptimize(frame);
    }
}
BENCHMARK(BM_TableFirstPaint)->Unit(benchmark::kMillisecond);

// One step of a drag: move the content by 20 pixels, place the rows, paint.
void BM_TableScrollStep(benchmark::State& state) {
    Rows rows;
    ui::TableView table;
    table.resize(375, 667);
    table.setDataSource(&rows);
    QPixmap frame(table.size());
    qreal y = 0;
    const qreal end = table.maximumOffset().y();
    for (auto _ : state) {
        y += 20;
        // The offset climbs by 20 and wraps to 0 once it passes the last offset: with end 1000,
        // 1000 is still used and 1020 becomes 0.
        if (y > end) y = 0;
        table.setContentOffset(QPointF(0, y));
        // The pixmap is made once before the loop, so only placing the rows and painting are
        // timed.
        table.render(&frame);
    }
}
BENCHMARK(BM_TableScrollStep)->Unit(benchmark::kMicrosecond);

void BM_TableMemoryAboveEmpty(benchmark::State& state) {
    Rows empty;
    empty.count = 0;
    Rows full;
    for (auto _ : state) {
        malloc_trim(0);
        const size_t base = heapInUse();
        auto blank = std::make_unique<ui::TableView>();
        blank->resize(375, 667);
        blank->setDataSource(&empty);
        blank->grab();
        // The blank table stays alive, so the full table's reading below includes it and must
        // subtract it.
        const size_t emptyCost = heapInUse() - base;
        auto table = std::make_unique<ui::TableView>();
        table->resize(375, 667);
        table->setDataSource(&full);
        table->grab();
        // Steps of 500 px down the whole content, so cells are made or reused along the full
        // height before the heap is read.
        for (qreal y = 0; y < table->maximumOffset().y(); y += 500) table->setContentOffset(QPointF(0, y));
        const size_t fullCost = heapInUse() - base - emptyCost;
        // The full table's own cost less an empty table's, clamped at zero so the unsigned
        // subtraction cannot wrap: with 5 MB and 2 MB the result is 3.
        state.counters["MB_above_empty"] = double(fullCost - std::min(fullCost, emptyCost)) / (1024.0 * 1024.0);
    }
}
BENCHMARK(BM_TableMemoryAboveEmpty)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    kRows = benchflags::takeSize(argc, argv, "rows", kRows);
    return benchsupport::runBenchmarks(argc, argv);
}
