// Export to Excel (导出到Excel中): 100,000 records of six fields with the
// running number through the export window's path (one pass over the query,
// each value as its display text, the workbook written as .xlsx) against
// writing the same cells with the workbook writer alone in the same run.
// Then, on 1,000,000 records (SQLite, and PostgreSQL when TESS_PG_URL names a
// server): the COUNT(*) asked before a batch change without a condition, and
// the export's one-pass read of the records.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <memory>

#include "bench/benchdb.h"
#include "common/connection.h"
#include "common/dataset.h"
#include "runtime/exchange/deriveform.h"
#include "runtime/exchange/excelworkbook.h"

using namespace tess;

namespace {

// Records exported. BM_RawWriter writes the same number of rows.
constexpr int kExport = 100000;
constexpr int kBig = 1000000;
QTemporaryDir* dir = nullptr;
// Set by the timed loops and read by main for the summary printed after the run.
double exportSeconds = 0, rawSeconds = 0;
// Indexed by engine: 0 is SQLite, 1 is PostgreSQL.
double countSeconds[2] = {0, 0}, scanSeconds[2] = {0, 0};

std::unique_ptr<Connection> open(bool postgres, const QString& folder)
{
    return bench::openConnection(postgres, folder);
}

// Record i has 编号 'Hi', 名称 '货品i', 数量 i%1000 and 单价 (i%997)/4.0. For i=1000 these are H1000,
// 货品1000, 0 and 0.75. BM_RawWriter builds the same values in C++.
void fill(Connection& c, int rows)
{
    if (c.hasTable("货品"))
        c.exec("DROP TABLE 货品");
    c.exec("Create Table 货品(编号 Varchar(10),名称 Varchar(20),数量 Integer,单价 Float,日期 Date,备注 Varchar(40))");
    if (c.kind() == EngineKind::SQLite)
        c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                              "INSERT INTO 货品 SELECT 'H'||i, '货品'||i, i%1000, (i%997)/4.0, '2024-03-05', '说明' FROM n")
                   .arg(rows));
    else
        c.exec(QStringLiteral("INSERT INTO 货品 SELECT 'H'||i, '货品'||i, i%1000, (i%997)/4.0, DATE '2024-03-05', '说明' "
                              "FROM generate_series(1,%1) i")
                   .arg(rows));
}

DeriveSource sourceOf(DataSet& ds)
{
    DeriveSource s;
    s.names = QStringList{"编号", "名称", "数量", "单价", "日期", "备注"};
    s.captions = s.names;
    // The source holds only a pointer to ds, so ds must outlive the form built from it.
    s.rows = &ds;
    return s;
}

void BM_ExportToXlsx(benchmark::State& state)
{
    QTemporaryDir d;
    auto c = open(false, d.path());
    fill(*c, kExport);
    DataSet ds(c.get());
    ds.setSql("Select * From 货品");
    ds.open();
    // The form, its selection and its check box are all set before timing. Only building and
    // saving the workbook is measured.
    TDeriveForm f(sourceOf(ds));
    f.selectAll();
    f.CheckBox0->setChecked(true);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        ExcelWorkbook book;
        f.buildExcel(book);
        book.save(d.filePath("export.xlsx"));
        // The benchmark is registered with UseManualTime, so this clock, not the library's, is the
        // reported time.
        exportSeconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(exportSeconds);
        // Row 1 holds the title and row 2 the headings, so record kExport lands on row kExport+2.
        // Column 7 is 备注 when a running number takes column 1, as in BM_RawWriter's layout.
        if (book.cell(kExport + 2, 7) != QStringLiteral("说明"))
            state.SkipWithError("the last row is not there");
    }
}

// The same cells, made beforehand, through the writer alone.
void BM_RawWriter(benchmark::State& state)
{
    QTemporaryDir d;
    QList<QStringList> rows;
    rows << QStringList{"序号", "编号", "名称", "数量", "单价", "日期", "备注"};
    // All the strings are built before timing, so only setCell and save are measured.
    for (int i = 1; i <= kExport; ++i)
        rows << QStringList{QString::number(i), "H" + QString::number(i), "货品" + QString::number(i), QString::number(i % 1000),
                            QString::number((i % 997) / 4.0), "2024-03-05", "说明"};
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        ExcelWorkbook book;
        book.setCell(1, 1, "数据表");
        for (int r = 0; r < rows.size(); ++r)
            for (int k = 0; k < rows.at(r).size(); ++k)
                book.setCell(r + 2, k + 1, rows.at(r).at(k));
        book.save(d.filePath("raw.xlsx"));
        rawSeconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(rawSeconds);
    }
}

// COUNT(*) and the export's one pass (the six fields as display texts) over 1,000,000 records.
void BM_CountAndScan(benchmark::State& state)
{
    // The argument comes from DenseRange: 0 is SQLite, 1 is PostgreSQL.
    const bool pg = state.range(0) == 1;
    QTemporaryDir d;
    auto c = open(pg, d.path());
    // Filling a million records happens before the loop and is not timed.
    fill(*c, kBig);
    DataSet ds(c.get());
    ds.setSql("Select * From 货品");
    ds.open();
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const qlonglong n = c->scalar("SELECT COUNT(*) FROM 货品").toLongLong();
        countSeconds[pg] = clock.nsecsElapsed() / 1e9;
        clock.restart();
        qint64 chars = 0;
        int rows = 0;
        ds.scan({0, 1, 2, 3, 4, 5}, [&](int, const QVector<QVariant>& v) {
            for (int k = 0; k < v.size(); ++k)
                chars += DataSet::displayText(v.at(k), ds.fieldKind(k)).size();
            ++rows;
            // Returning true goes on to the next record, so the pass reads every record.
            return true;
        });
        scanSeconds[pg] = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(countSeconds[pg] + scanSeconds[pg]);
        if (n != kBig || rows != kBig || chars == 0)
            state.SkipWithError("not every record was read");
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is made, so the export form's widgets need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir tmp;
    dir = &tmp;
    const int engines = bench::postgresAvailable() ? 2 : 1;
    benchmark::RegisterBenchmark("BM_ExportToXlsx", BM_ExportToXlsx)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_RawWriter", BM_RawWriter)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    // DenseRange(0, engines-1) gives the argument 0, or 0 and 1 when PostgreSQL is reachable.
    benchmark::RegisterBenchmark("BM_CountAndScan", BM_CountAndScan)
        ->DenseRange(0, engines - 1)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratio falls back to 0 when the raw writer did not run, for example when it was filtered
    // out.
    std::printf("export of %d records to .xlsx %.2f s, raw writer %.2f s (%.2fx)\n", kExport, exportSeconds, rawSeconds,
                rawSeconds > 0 ? exportSeconds / rawSeconds : 0.0);
    for (int e = 0; e < engines; ++e)
        std::printf("%s, %d records: COUNT(*) %.0f ms, one-pass read as display text %.2f s\n", e ? "PostgreSQL" : "SQLite", kBig,
                    countSeconds[e] * 1000, scanSeconds[e]);
    return 0;
}
