// Importing a text file of 1,000,000 lines (a name, a number and a date,
// blank-separated) into a table with no numbering rule: through the text
// import window's import path (decoding, cutting, appending through the
// data set in batches), and through the sqlite3 shell's .import of the same
// file in the same run. The ratio of the two is printed at the end.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

#include "common/connection.h"
#include "common/dataset.h"
#include "runtime/exchange/loadtextform.h"
#include "runtime/exchange/textsplit.h"

using namespace tess;

namespace {

// The file is written once in main, before any benchmark runs, and both benchmarks read that same
// file.
constexpr int kLines = 1000000;
const char* kTable = "Create Table 货品(名称 Varchar(20),数量 Integer,日期 Varchar(10))";

// main sets this to a temporary folder that lives until main returns; makeFile puts the text file
// there.
QTemporaryDir* dir = nullptr;
QString textFile;
// The last iteration's timings are kept here so main can print their ratio.
double importSeconds = 0, shellSeconds = 0;

void makeFile()
{
    textFile = dir->filePath("lines.txt");
    QFile f(textFile);
    f.open(QIODevice::WriteOnly);
    QByteArray chunk;
    for (int i = 1; i <= kLines; ++i) {
        // For example, i = 13 gives '货品13 13 2024-02-14': 13 % 1000 = 13, month 1 + 13 % 12 = 2
        // and day 1 + 13 % 28 = 14.
        chunk += QStringLiteral("货品%1 %2 2024-%3-%4\n")
                     .arg(i)
                     .arg(i % 1000)
                     .arg(1 + i % 12, 2, 10, QLatin1Char('0'))
                     .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                     .toUtf8();
        // The file is written in pieces of about 1 MB, so the whole million lines are never held
        // in memory at once.
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
}

// Each iteration gets a fresh folder, database and table, so rows from an earlier iteration never
// add to the count.
void BM_ImportPath(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir d;
        Connection conn;
        ConnectionParams p;
        p.server = "local";
        p.dataDir = d.path();
        p.create = true;
        conn.open(p);
        conn.exec(kTable);
        DataSet ds(&conn);
        ds.setTableName("货品");
        ds.open();
        ImportTarget t;
        t.dataSet = &ds;
        t.names = QStringList{"名称", "数量", "日期"};
        t.aliases = t.names;
        t.typeNames = QStringList{"ftString", "ftInteger", "ftString"};
        // The clock starts after setup, so opening the database and creating the table are not
        // counted. Reading, decoding and importing the file are counted.
        QElapsedTimer clock;
        clock.start();
        QFile f(textFile);
        f.open(QIODevice::ReadOnly);
        TextImportPlan plan;
        plan.columns = 3;
        plan.fieldFor = {0, 1, 2};
        plan.first = 1;
        plan.last = kLines;
        const ImportResult r = importText(nullptr, t, decodeImportText(f.readAll()), plan);
        importSeconds = clock.nsecsElapsed() / 1e9;
        // With UseManualTime, this value is the measured time in place of the whole loop body.
        state.SetIterationTime(importSeconds);
        // This checks both the count importText returns and the rows actually stored in the table.
        if (r.imported != kLines || conn.scalar("SELECT COUNT(*) FROM 货品").toInt() != kLines)
            state.SkipWithError("not every line was imported");
    }
}

// The table is created by a separate sqlite3 call before the clock starts, so only .import is
// timed.
void BM_Sqlite3Import(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir d;
        const QString db = d.filePath("shell.sqlite");
        QProcess make;
        make.start("sqlite3", {db, kTable});
        make.waitForFinished(-1);
        QElapsedTimer clock;
        clock.start();
        QProcess shell;
        // The blank separator makes the shell cut each line on the same single blank that the file
        // uses.
        shell.start("sqlite3", {db, "-cmd", ".separator \" \"", ".import " + textFile + " 货品"});
        shell.waitForFinished(-1);
        shellSeconds = clock.nsecsElapsed() / 1e9;
        state.SetIterationTime(shellSeconds);
        QProcess count;
        count.start("sqlite3", {db, "SELECT COUNT(*) FROM 货品"});
        count.waitForFinished(-1);
        // sqlite3 prints the count on standard output, and trimming drops the trailing newline
        // before the number is parsed.
        if (count.readAllStandardOutput().trimmed().toInt() != kLines)
            state.SkipWithError("sqlite3 .import did not take every line");
    }
}

BENCHMARK(BM_ImportPath)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Sqlite3Import)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir tmp;
    dir = &tmp;
    makeFile();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The ratio is printed only when the shell benchmark ran; if a filter skipped it, shellSeconds
    // stays 0 and no division happens.
    if (shellSeconds > 0)
        std::printf("import path %.2f s, sqlite3 .import %.2f s, ratio %.2f\n", importSeconds, shellSeconds,
                    importSeconds / shellSeconds);
    return 0;
}
