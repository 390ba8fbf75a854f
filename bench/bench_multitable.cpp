// Importing 1,000,000 records from another table (从它表中导入数据) on
// SQLite and, when TESS_PG_URL names a server, PostgreSQL: the import as the
// window runs it (a 自动型 first field numbered on, a text column checked as
// numbers on its way into an integer field) against the plain
// INSERT … SELECT of the same columns in the same run. Then moving one record
// (转移记录到它表) out of a table of 1,000,000 records into another of as many.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUrl>
#include <cstdio>
#include <memory>

#include "bench/benchdb.h"
#include "common/connection.h"
#include "common/dataset.h"
#include "runtime/exchange/multitable.h"

using namespace tess;

namespace {

constexpr int kRows = 1000000;
// Set by main before any benchmark runs. open() reads it, so connections can only be opened after
// that point.
QTemporaryDir* dir = nullptr;

std::unique_ptr<Connection> open(bool postgres)
{
    return bench::openConnection(postgres, dir->path());
}

void fresh(Connection& c)
{
    // Removes these tables, whichever of them exist, so each run starts from empty tables.
    for (const char* t : {"源表", "目标", "目标b", "源表b"})
        if (c.hasTable(QString::fromUtf8(t)))
            c.exec(QStringLiteral("DROP TABLE ") + QString::fromUtf8(t));
    // 数量 is text in the source but an integer in the target, so every value must become a number
    // on the way in.
    c.exec("Create Table 源表(名称 Varchar(20),数量 Varchar(10),日期 Date)");
    c.exec("Create Table 目标(序号 Integer,名称 Varchar(20),数量 Integer,日期 Date)");
    if (c.kind() == EngineKind::SQLite)
        c.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<%1) "
                              "INSERT INTO 源表 SELECT '货品'||i, CAST(i%1000 AS TEXT), '2024-01-01' FROM n")
                   .arg(kRows));
    else
        c.exec(QStringLiteral("INSERT INTO 源表 SELECT '货品'||i, (i%1000)::text, DATE '2024-01-01' FROM generate_series(1,%1) i")
                   .arg(kRows));
}

struct Figures {
    double import = 0, plain = 0, transfer = 0;
};
// Indexed by engine: 0 is SQLite, 1 is PostgreSQL. main reads these for its summary.
Figures figures[2];

void BM_Import(benchmark::State& state)
{
    const bool pg = state.range(0) == 1;
    for (auto _ : state) {
        auto c = open(pg);
        // Rebuilt inside the loop so each import starts from an empty target. The rebuild itself
        // is not timed, since the clock starts afterwards.
        fresh(*c);
        QElapsedTimer clock;
        clock.start();
        const TableImport job{"目标", "源表", {"名称", "数量", "日期"}, {"名称", "数量", "日期"}, "", ""};
        const qint64 n = importFromTable(*c, job, "序号");
        figures[pg].import = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(figures[pg].import);
        // The check expects 序号 to reach exactly kRows.
        if (n != kRows || c->scalar("SELECT MAX(序号) FROM 目标").toLongLong() != kRows)
            state.SkipWithError("not every record was imported and numbered");
    }
}

void BM_PlainInsertSelect(benchmark::State& state)
{
    const bool pg = state.range(0) == 1;
    for (auto _ : state) {
        auto c = open(pg);
        fresh(*c);
        QElapsedTimer clock;
        clock.start();
        // PostgreSQL will not store a text expression in an integer column without a cast. In
        // SQLite the column's INTEGER affinity turns '5' into 5.
        const QString cast = pg ? "CAST(数量 AS integer)" : "数量";
        const int n = c->exec("INSERT INTO 目标(名称,数量,日期) SELECT 名称," + cast + ",日期 FROM 源表");
        figures[pg].plain = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(figures[pg].plain);
        // exec's return value is taken as the number of rows inserted.
        if (n != kRows)
            state.SkipWithError("not every record was inserted");
    }
}

// One record out of a full table into another full one.
void BM_Transfer(benchmark::State& state)
{
    const bool pg = state.range(0) == 1;
    auto c = open(pg);
    fresh(*c);
    // Fills the target with a million records before timing, so every transfer goes into a full
    // table.
    c->exec("INSERT INTO 目标(序号,名称,数量,日期) SELECT 0,名称,1,日期 FROM 源表");
    DataSet ds(c.get());
    ds.setTableName("源表");
    ds.open();
    // Moves half the table forward, to the middle record.
    ds.moveBy(kRows / 2);
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        transferRecord(*c, ds, "目标");
        figures[pg].transfer = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(figures[pg].transfer);
    }
    // Each of the 20 iterations moves one record, so 1,000,020 are expected.
    if (c->scalar("SELECT COUNT(*) FROM 目标").toLongLong() != kRows + state.iterations())
        state.SkipWithError("a record did not arrive");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    dir = &tmp;
    const int engines = bench::postgresAvailable() ? 2 : 1;
    // DenseRange gives the argument 0, or 0 and 1 when PostgreSQL is reachable. Each import runs
    // once, with the time measured by hand.
    benchmark::RegisterBenchmark("BM_Import", BM_Import)->DenseRange(0, engines - 1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_PlainInsertSelect", BM_PlainInsertSelect)
        ->DenseRange(0, engines - 1)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Transfer", BM_Transfer)->DenseRange(0, engines - 1)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratio is the import time over the plain time. It falls back to 0 when the plain run did
    // not happen.
    for (int e = 0; e < engines; ++e)
        std::printf("%s: import of %d records %.2f s, plain INSERT…SELECT %.2f s (%.2fx); one transfer %.1f ms\n",
                    e ? "PostgreSQL" : "SQLite", kRows, figures[e].import, figures[e].plain,
                    figures[e].plain > 0 ? figures[e].import / figures[e].plain : 0.0, figures[e].transfer * 1000);
    return 0;
}
