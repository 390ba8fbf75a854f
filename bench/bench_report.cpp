// A column report of 100,000 rows laid out and written to PDF, against the
// raw read of the same rows in the same run; and the last page of a
// 1,000,000-row report shown in the preview (count, then one page read).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "common/connection.h"
#include "common/dataset.h"
#include "runtime/reports/columnreport.h"

using namespace tess;
using namespace tess::reports;

namespace {

// Each fixture owns its own temporary folder and local database, so the 100,000-row and
// 1,000,000-row tables are kept apart.
struct Fixture {
    QTemporaryDir dir;
    Connection conn;
    explicit Fixture(int rows)
    {
        ConnectionParams p;
        p.server = "local";
        p.dataDir = dir.path();
        p.create = true;
        conn.open(p);
        conn.exec("Create Table 职工(编号 Integer,姓名 Varchar(20),部门 Varchar(20),工资 Money,生日 DateTime)");
        // A single recursive statement generates rows 1 to rows. 部门 cycles through 17 values and
        // 生日 through days 01 to 28; for example, g = 30 gives 1 + 30 % 28 = 3, which is
        // '1990-01-03'.
        conn.exec("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g+1 FROM s WHERE g<" + QString::number(rows)
                  + ") INSERT INTO 职工 SELECT g, '职工' || g, '部门' || (g % 17), 1000 + g * 0.25, "
                    "'1990-01-' || substr('0' || (1 + g % 28), -2) FROM s");
    }
};

// The table is built on the first call and kept for the whole run, so filling it stays outside
// every timed loop.
Fixture& small()
{
    static Fixture f(100000);
    return f;
}

// The million-row table is built only if a benchmark that uses it actually runs.
Fixture& big()
{
    static Fixture f(1000000);
    return f;
}

// The second number of each column is its position in kFields, which matches the order of the row
// values that dataSetRows builds.
const QList<PrintColumn> kColumns{{"编号", 0, 60}, {"姓名", 1, 100}, {"部门", 2, 100}, {"工资", 3, 80}, {"生日", 4, 100}};
const QStringList kFields{"编号", "姓名", "部门", "工资", "生日"};

void BM_RawRead100k(benchmark::State& state)
{
    Fixture& f = small();
    for (auto _ : state) {
        auto c = f.conn.cursor("SELECT 编号,姓名,部门,工资,生日 FROM 职工 ORDER BY 编号");
        // Adding up the string lengths forces every value to be fetched and converted to text,
        // which is the work the report also does with it.
        qint64 chars = 0;
        while (c->next())
            for (int i = 0; i < 5; ++i)
                chars += c->value(i).toString().size();
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(BM_RawRead100k)->Unit(benchmark::kMillisecond);

void BM_ReportPdf100k(benchmark::State& state)
{
    Fixture& f = small();
    const QString path = f.dir.filePath("report.pdf");
    int pages = 0;
    for (auto _ : state) {
        // The data set is opened inside the loop, so the query is timed along with layout and PDF
        // writing.
        DataSet ds(&f.conn);
        ds.setSql("Select * From 职工 order by 编号");
        ds.open();
        ColumnReportOptions o;
        o.rowHeight = static_cast<int>(state.range(0));
        o.pageNumber = true;
        ColumnReport r(o, kColumns, dataSetRows(&ds, kFields));
        pages = r.pageCount();
        if (!writePdf(r, path))
            state.SkipWithError("PDF not written");
    }
    // The counters come from the last iteration's report and file.
    state.counters["pages"] = pages;
    // kIsRate divides this by the elapsed time, giving pages per second of layout plus PDF output.
    state.counters["pages_per_s"] = benchmark::Counter(pages * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["pdf_MB"] = QFile(path).size() / 1e6;
}
// Each row height, 50 and then 20, is measured by one full write.
BENCHMARK(BM_ReportPdf100k)->Arg(50)->Arg(20)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PreviewLastPage1M(benchmark::State& state)
{
    Fixture& f = big();
    for (auto _ : state) {
        DataSet ds(&f.conn);
        ds.setSql("Select * From 职工 order by 编号");
        ds.open();
        ColumnReport r(ColumnReportOptions(), kColumns, dataSetRows(&ds, kFields));
        const int n = r.pageCount();
        // Pages are counted from 0 here, so n - 1 is the last page: the count is taken first, then
        // a single page is read.
        const ReportPage p = r.page(n - 1);
        benchmark::DoNotOptimize(p.items.size());
        state.counters["pages"] = n;
    }
}
BENCHMARK(BM_PreviewLastPage1M)->Unit(benchmark::kMillisecond)->Iterations(3);

// Here the report is built once, outside the loop, so only the page reads are timed.
void BM_PreviewMiddlePage1M(benchmark::State& state)
{
    Fixture& f = big();
    DataSet ds(&f.conn);
    ds.setSql("Select * From 职工 order by 编号");
    ds.open();
    ColumnReport r(ColumnReportOptions(), kColumns, dataSetRows(&ds, kFields));
    const int n = r.pageCount();
    int i = 0;
    for (auto _ : state) {
        // Each iteration steps 101 pages on from the middle and wraps modulo n. For example, n =
        // 1000 gives pages 500, 601, 702 and so on.
        const ReportPage p = r.page((n / 2 + i++ * 101) % n);
        benchmark::DoNotOptimize(p.items.size());
    }
}
BENCHMARK(BM_PreviewMiddlePage1M)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    // The offscreen platform lets QApplication start without a display. Report layout and PDF
    // output need it to exist before any benchmark runs.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
