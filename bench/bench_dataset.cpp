// The data set against the raw engine on tables of 1,000,000 and 10,000,000
// rows, SQLite (C API) and PostgreSQL (libpq), in the same run.
//
// The tables are made once and kept: SQLite files in TESS_BENCH_CACHE
// (default /tmp/tess-bench-cache), PostgreSQL tables in the database of
// TESS_PG_URL (bench/run_dataset_bench.sh starts a server whose data
// directory lives in the same cache). TESS_BENCH_ROWS picks the sizes
// ("1000000,10000000" by default).
//
// Every page is 50 rows of all columns, read the way a grid reads them.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThreadPool>
#include <QUrl>

#include <libpq-fe.h>
#include <sqlite3.h>

#include "common/connection.h"
#include "common/dataset.h"
#include "common/datasetmodel.h"
#include "runtime/query/pinyin.h"

using namespace tess;

namespace {

// Rows in one page, as a grid shows them. The raw queries below spell out "LIMIT 50" themselves,
// so a new value here must be carried into those strings as well.
constexpr int kPage = 50;

QString cacheDir()
{
    const QString d = qEnvironmentVariable("TESS_BENCH_CACHE", QStringLiteral("/tmp/tess-bench-cache"));
    // mkpath also makes any missing parent folders, and it succeeds when the folder is already
    // there, so every call can use the result right away.
    QDir().mkpath(d);
    return d;
}

QString tableName(int rows)
{
    // The row count is part of the name, so each size keeps its own table, e.g. 1000000 gives
    // 流水1000000.
    return QStringLiteral("流水%1").arg(rows);
}

// A table of the given size on one engine, with a raw handle beside the
// connection the data set uses.
struct Table {
    // Picks the engine for both handles: PostgreSQL when true, the SQLite file in the cache folder
    // when false.
    bool pg = false;
    // The row count the table must hold. The constructor and keyed() rebuild any table whose
    // COUNT(*) differs from it.
    int rows = 0;
    QString name;
    // The connection the DataSet benchmarks read through. It also runs the setup SQL in make(),
    // indexAmount() and keyed().
    Connection conn;
    // A raw SQLite handle on the same file as conn. It is null on PostgreSQL.
    sqlite3* lite = nullptr;
    // A raw libpq connection, opened only on PostgreSQL, for rawPage and rawScan.
    PGconn* pq = nullptr;

    Table(bool postgres, int n) : pg(postgres), rows(n), name(tableName(n))
    {
        ConnectionParams p;
        if (pg) {
            const QUrl url(qEnvironmentVariable("TESS_PG_URL"));
            // QUrl::port(5432) falls back to 5432 when the URL names no port.
            p.server = QStringLiteral("pg:%1:%2").arg(url.host()).arg(url.port(5432));
            p.userName = url.userName();
            p.password = url.password();
            // The database is the URL path without its leading slash. An empty path means the
            // "postgres" database.
            p.databaseName = url.path().mid(1).isEmpty() ? QStringLiteral("postgres") : url.path().mid(1);
            const QByteArray info = QStringLiteral("host=%1 port=%2 user=%3 dbname=%4")
                                        .arg(url.host()).arg(url.port(5432)).arg(url.userName(), p.databaseName)
                                        .toUtf8();
            pq = PQconnectdb(info.constData());
        } else {
            p.server = QStringLiteral("local");
            p.dataDir = cacheDir();
            // Each size gets its own SQLite database, e.g. rows1000000 in the cache folder.
            p.databaseName = QStringLiteral("rows%1").arg(n);
            p.userName.clear();
            p.create = true;
        }
        conn.open(p);
        // A missing table is built, and so is one with the wrong number of rows, for example one
        // left short by a build that was stopped part way. This check runs before the raw SQLite
        // handle opens, so that handle sees the finished table.
        if (!conn.hasTable(name) || conn.scalar("SELECT COUNT(*) FROM " + name).toInt() != n)
            make();
        // SQLITE_OPEN_READWRITE without SQLITE_OPEN_CREATE opens only a file that already exists.
        // The file is expected at <cache>/rows<n>.sqlite, next to the one conn made.
        if (!pg)
            sqlite3_open_v2(QDir(cacheDir()).filePath(p.databaseName + ".sqlite").toUtf8().constData(), &lite,
                            SQLITE_OPEN_READWRITE, nullptr);
    }
    ~Table()
    {
        // sqlite3_close accepts a null handle and does nothing, so the PostgreSQL case needs no
        // check here.
        sqlite3_close(lite);
        if (pq)
            PQfinish(pq);
    }

    // Drops any old table, then fills a new one with generated rows. Row g has 编号 g, 姓名 '姓名g', 部门
    // going round 17 values, 日期 2020-01-01 plus g%1500 days, and 金额 g*1.25. For g=3 that is 部门3,
    // 2020-01-04 and 3.75.
    void make()
    {
        QElapsedTimer t;
        t.start();
        fprintf(stderr, "making %s (%d rows) on %s ...\n", qPrintable(name), rows, pg ? "PostgreSQL" : "SQLite");
        if (conn.hasTable(name))
            conn.exec("DROP TABLE " + name);
        conn.exec("Create Table " + name + "(编号 Integer,姓名 Varchar(20),部门 Varchar(20),日期 DateTime,金额 Money,备注 Text)");
        const QString n = QString::number(rows);
        if (pg)
            conn.exec("INSERT INTO " + name + " SELECT g, '姓名' || g, '部门' || (g % 17), "
                      "DATE '2020-01-01' + (g % 1500), g * 1.25, '备注' FROM generate_series(1," + n + ") g");
        else
            conn.exec("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g+1 FROM s WHERE g<" + n + ") "
                      "INSERT INTO " + name + " SELECT g, '姓名' || g, '部门' || (g % 17), "
                      "date('2020-01-01', '+' || (g % 1500) || ' days'), g * 1.25, '备注' FROM s");
        if (pg)
            conn.exec("VACUUM ANALYZE " + name);
        fprintf(stderr, "made in %.1f s\n", t.elapsed() / 1000.0);
    }

    // An index on 金额 for the sorted reads, made once.
    void indexAmount()
    {
        // The flag skips repeated calls within one process. Across runs, the catalog lookup below
        // finds the index left by an earlier run.
        if (indexed)
            return;
        const QString ix = QStringLiteral("ix_") + name + QStringLiteral("_金额");
        const QString known = pg ? QStringLiteral("SELECT 1 FROM pg_class WHERE relname=?")
                                 : QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?");
        // scalar gives an invalid QVariant when the lookup returns no row, and only then is the
        // index created.
        if (!conn.scalar(known, {ix}).isValid()) {
            fprintf(stderr, "indexing %s ...\n", qPrintable(name));
            conn.exec("CREATE INDEX " + ix + " ON " + name + "(金额)");
            if (pg)
                conn.exec("ANALYZE " + name);
        }
        indexed = true;
    }

    // A copy of the table with a primary key on 编号 (PostgreSQL), made once.
    QString keyed()
    {
        const QString k = name + QStringLiteral("键");
        // VACUUM ANALYZE below is PostgreSQL syntax. This is reached only there, because
        // registerAll skips every "Keyed" benchmark on SQLite.
        if (!conn.hasTable(k) || conn.scalar("SELECT COUNT(*) FROM " + k).toInt() != rows) {
            fprintf(stderr, "making %s ...\n", qPrintable(k));
            if (conn.hasTable(k))
                conn.exec("DROP TABLE " + k);
            // The copy is written in 编号 order. Its 编号 values run densely from 1 to rows, and
            // rawKeyedMiddlePage depends on that.
            conn.exec("CREATE TABLE " + k + " AS SELECT * FROM " + name + " ORDER BY 编号");
            conn.exec("ALTER TABLE " + k + " ADD PRIMARY KEY (编号)");
            conn.exec("VACUUM ANALYZE " + k);
            // Called only after a rebuild, when the schema of k has just changed under the
            // connection.
            conn.forgetColumns();
        }
        return k;
    }
    // Set once by indexAmount(). Table objects live in `tables` until main clears them, so the
    // flag lasts for the whole run.
    bool indexed = false;

    // ---- raw reads --------------------------------------------------------

    // One page from a statement: every column of kPage rows as text.
    // lastId: the first column of the last row, as a literal (a tid unless keyText).
    int rawPage(const QByteArray& sql, QByteArray* lastId = nullptr, bool keyText = false)
    {
        int got = 0;
        if (!pg) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(lite, sql.constData(), -1, &st, nullptr);
            // got is tested before sqlite3_step, so a 51st row is never stepped.
            while (got < kPage && sqlite3_step(st) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                if (lastId)
                    *lastId = QByteArray::number(sqlite3_column_int64(st, 0));
                ++got;
            }
            sqlite3_finalize(st);
            return got;
        }
        PGresult* r = PQexec(pq, sql.constData());
        got = PQntuples(r);
        for (int i = 0; i < got; ++i)
            for (int c = 0; c < PQnfields(r); ++c)
                benchmark::DoNotOptimize(PQgetvalue(r, i, c));
        if (lastId && got > 0)
            *lastId = QByteArray("'") + PQgetvalue(r, got - 1, 0) + "'" + (keyText ? "" : "::tid");
        PQclear(r);
        return got;
    }

    // The engine's own row identity, used for keyset paging on tables without a key: ctid on
    // PostgreSQL, rowid on SQLite.
    QByteArray rowId() const { return pg ? "ctid" : "rowid"; }

    // One pass over a text column, as a search without the engine's help.
    qint64 rawScan(const QByteArray& column)
    {
        const QByteArray sql = "SELECT " + column + " FROM " + name.toUtf8();
        qint64 bytes = 0;
        if (!pg) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(lite, sql.constData(), -1, &st, nullptr);
            while (sqlite3_step(st) == SQLITE_ROW) {
                // Called before sqlite3_column_bytes so that the byte count is the length of the
                // UTF-8 text.
                sqlite3_column_text(st, 0);
                bytes += sqlite3_column_bytes(st, 0);
            }
            sqlite3_finalize(st);
            return bytes;
        }
        PQsendQuery(pq, sql.constData());
        // Single-row mode must be set right after PQsendQuery and before the first PQgetResult. It
        // makes each row arrive as its own PGresult, so memory holds one row at a time.
        PQsetSingleRowMode(pq);
        // PQgetResult returns null once the query is finished. The closing result has no rows, and
        // the PQntuples test skips it.
        while (PGresult* r = PQgetResult(pq)) {
            if (PQntuples(r) > 0)
                bytes += PQgetlength(r, 0, 0);
            PQclear(r);
        }
        return bytes;
    }
};

// One Table per (engine, size) pair. Every benchmark on that pair shares its connections, indexes
// and keyed copy.
std::map<std::pair<bool, int>, std::unique_ptr<Table>> tables;

Table& table(bool pg, int rows)
{
    // operator[] inserts an empty pointer on first use. Each Table is then made on the first call,
    // before any timed loop starts, so building a table is never timed.
    auto& t = tables[{pg, rows}];
    if (!t)
        t = std::make_unique<Table>(pg, rows);
    return *t;
}

// Always returns kPage, since valueAt is called for each row from `from` up to from+kPage-1.
// Callers keep `from` so that the page fits inside the table.
int readPage(DataSet& ds, int from)
{
    int got = 0;
    for (int r = from; r < from + kPage; ++r, ++got)
        for (int c = 0; c < ds.fieldCount(); ++c)
            benchmark::DoNotOptimize(ds.valueAt(r, c));
    return got;
}

// A memory figure of this process in kB ("VmHWM" peak, "VmRSS" now).
long statusKb(const QByteArray& key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    f.open(QIODevice::ReadOnly);
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key + ':'))
            return line.mid(key.size() + 1).trimmed().split(' ').first().toLong();
    return 0;
}

long peakRssKb()
{
    return statusKb("VmHWM");
}

long rssKb()
{
    return statusKb("VmRSS");
}

// ---- first page ----------------------------------------------------------------

void rawFirstPage(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    // The identity comes first, so it is column 0, the column rawPage reads for lastId. All table
    // columns follow it.
    const QByteArray sql = "SELECT " + t.rowId() + ", * FROM " + t.name.toUtf8() + " LIMIT 50";
    for (auto _ : s)
        benchmark::DoNotOptimize(t.rawPage(sql));
}

void dataSetFirstPage(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    DataSet ds(&t.conn);
    ds.setTableName(t.name);
    for (auto _ : s) {
        // open and close both run inside the loop, so each timing includes the whole open of the
        // set.
        ds.open();
        benchmark::DoNotOptimize(readPage(ds, 0));
        ds.close();
    }
}

// The runtime's open: the set, its grid model, the count for the status
// text (asked, not waited for) and the first page the grid paints.
void runtimeOpen(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    DataSet ds(&t.conn);
    ds.setTableName(t.name);
    DataSetModel model(&ds);
    for (auto _ : s) {
        ds.open();
        // The known count is only read here, never waited for. The page below is what the timing
        // measures.
        benchmark::DoNotOptimize(ds.knownCount());
        benchmark::DoNotOptimize(model.rowCount());
        for (int r = 0; r < kPage; ++r)
            for (int c = 0; c < model.columnCount(); ++c)
                benchmark::DoNotOptimize(model.data(model.index(r, c)));
        ds.close();
    }
}

// How long the background count takes to arrive, against the engine's own COUNT(*).
void countArrives(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    DataSet ds(&t.conn);
    ds.setTableName(t.name);
    for (auto _ : s) {
        ds.open();
        // A negative knownCount means the count has not arrived. processEvents waits at most 5 ms
        // per round, so the result can be delivered and the loop then tests again.
        while (ds.knownCount() < 0)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
        ds.close();
    }
}

void rawCount(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    for (auto _ : s)
        benchmark::DoNotOptimize(t.conn.scalar("SELECT COUNT(*) FROM " + t.name).toInt());
}

// ---- a page in the middle ------------------------------------------------------

void rawMiddlePage(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    // The identity of the row before the middle, then page after page from there.
    QByteArray last;
    // OFFSET rows/2-1 gives the row just before the middle. For 1,000,000 rows that is OFFSET
    // 499999, the 500,000th row.
    t.rawPage("SELECT " + t.rowId() + " FROM " + t.name.toUtf8() + " LIMIT 1 OFFSET " + QByteArray::number(rows / 2 - 1), &last);
    const QByteArray start = last;
    for (auto _ : s) {
        // A page past the end returns no rows, so `next` stays empty. The walk then starts again
        // from the middle.
        if (last.isEmpty())
            last = start;
        const QByteArray sql = "SELECT " + t.rowId() + ", * FROM " + t.name.toUtf8() + " WHERE " + t.rowId() + " > " + last
                               + " LIMIT 50";
        QByteArray next;
        t.rawPage(sql, &next);
        last = next;
    }
}

void dataSetMiddlePage(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    DataSet ds(&t.conn);
    ds.setTableName(t.name);
    ds.open();
    int at = rows / 2;
    // Reading ahead before timing puts the set at the middle, so each timed page carries on from
    // the one before.
    ds.valueAt(at - 1, 0);   // the grid has shown the page before
    for (auto _ : s) {
        benchmark::DoNotOptimize(readPage(ds, at));
        at += kPage;
        // For 1,000,000 rows the pages start at 500000, 500050 and so on up to 999900, then go
        // back to 500000.
        if (at + kPage >= rows)
            at = rows / 2;
    }
}

// A page in the middle of a set sorted on an indexed column, against the
// engine reading on from the last row's sort value and identity.
void rawSortedMiddlePage(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    t.indexAmount();
    const QByteArray order = " ORDER BY 金额, " + t.rowId() + " LIMIT 50";
    QByteArray key;
    // The sort key and identity of the row before the middle, as one text "amount,tid". This is
    // read through rawPage with keyText, so the value is quoted but has no ::tid.
    t.rawPage("SELECT 金额::text || ',' || " + t.rowId() + "::text FROM " + t.name.toUtf8() + " ORDER BY 金额, " + t.rowId()
                  + " LIMIT 1 OFFSET " + QByteArray::number(rows / 2 - 1),
              &key, true);
    if (!pg) {
        // On SQLite the rawPage result is dropped, and the key is read again through the native
        // API.
        key.clear();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(t.lite, ("SELECT 金额, rowid FROM " + t.name.toUtf8() + " ORDER BY 金额, rowid LIMIT 1 OFFSET "
                                    + QByteArray::number(rows / 2 - 1)).constData(), -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            key = QByteArray::number(sqlite3_column_double(st, 0), 'g', 17) + "," + QByteArray::number(sqlite3_column_int64(st, 1));
        sqlite3_finalize(st);
    } else {
        // Strips the outer quotes and splits at the first comma into '<amount>','<tid>'::tid. This
        // assumes the amount's text holds no comma of its own.
        key.chop(1);
        key = key.mid(1);
        const int comma = key.indexOf(',');
        key = "'" + key.left(comma) + "','" + key.mid(comma + 1) + "'::tid";
    }
    const QByteArray start = key;
    for (auto _ : s) {
        if (key.isEmpty())
            key = start;
        // the key of the last row read: 金额 and identity, taken from columns 1 and 0
        const QByteArray sql = "SELECT " + t.rowId() + ", * FROM " + t.name.toUtf8() + " WHERE (金额, " + t.rowId() + ") > ("
                               + key + ")" + order;
        QByteArray next;
        if (!pg) {
            sqlite3_stmt* st = nullptr;
            sqlite3_prepare_v2(t.lite, sql.constData(), -1, &st, nullptr);
            int got = 0;
            while (got < kPage && sqlite3_step(st) == SQLITE_ROW) {
                for (int c = 0; c < sqlite3_column_count(st); ++c)
                    benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                // Column 5 is 金额: column 0 is the identity, then come 编号, 姓名, 部门, 日期 and 金额 in
                // table order.
                next = QByteArray::number(sqlite3_column_double(st, 5), 'g', 17) + ","
                       + QByteArray::number(sqlite3_column_int64(st, 0));
                ++got;
            }
            sqlite3_finalize(st);
        } else {
            PGresult* r = PQexec(t.pq, sql.constData());
            const int got = PQntuples(r);
            for (int i = 0; i < got; ++i)
                for (int c = 0; c < PQnfields(r); ++c)
                    benchmark::DoNotOptimize(PQgetvalue(r, i, c));
            if (got > 0)
                next = QByteArray("'") + PQgetvalue(r, got - 1, 5) + "','" + PQgetvalue(r, got - 1, 0) + "'::tid";
            else
                s.SkipWithError(PQresultErrorMessage(r));
            PQclear(r);
        }
        key = next;
    }
}

void dataSetSortedMiddlePage(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    // The index must exist before open, so the sorted read can use it.
    t.indexAmount();
    DataSet ds(&t.conn);
    ds.setTableName(t.name);
    ds.setSort(QStringLiteral("金额"));
    ds.open();
    int at = rows / 2;
    ds.valueAt(at - 1, 0);   // the grid has shown the page before
    for (auto _ : s) {
        benchmark::DoNotOptimize(readPage(ds, at));
        at += kPage;
        if (at + kPage >= rows)
            at = rows / 2;
    }
}

// The same backwards: the grid scrolled up from the middle.
void dataSetSortedPageBack(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    t.indexAmount();
    DataSet ds(&t.conn);
    ds.setTableName(t.name);
    ds.setSort(QStringLiteral("金额"));
    ds.open();
    int at = rows / 2;
    // Reading the row just past the first page puts the set there, as after a scroll from further
    // down.
    ds.valueAt(at + kPage, 0);
    for (auto _ : s) {
        benchmark::DoNotOptimize(readPage(ds, at));
        at -= kPage;
        // For 1,000,000 rows the pages start at 500000, 499950 and so on down to 50, then go back
        // to 500000.
        if (at < kPage)
            at = rows / 2;
    }
}

// A table with a primary key (PostgreSQL): read and written by it.
void rawKeyedMiddlePage(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    const QByteArray k = t.keyed().toUtf8();
    int last = rows / 2;
    for (auto _ : s) {
        // 编号 in the keyed copy runs densely from 1 to rows, so `last` moves forward by arithmetic
        // and needs no id read back. `编号 > 500000` returns 500001 to 500050.
        t.rawPage("SELECT * FROM " + k + " WHERE 编号 > " + QByteArray::number(last) + " ORDER BY 编号 LIMIT 50");
        last += kPage;
        if (last + kPage >= rows)
            last = rows / 2;
    }
}

void rawKeyedFirstPage(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    const QByteArray k = t.keyed().toUtf8();
    for (auto _ : s)
        benchmark::DoNotOptimize(t.rawPage("SELECT * FROM " + k + " ORDER BY 编号 LIMIT 50"));
}

void dataSetKeyedFirstPage(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    const QString k = t.keyed();
    DataSet ds(&t.conn);
    ds.setTableName(k);
    for (auto _ : s) {
        ds.open();
        benchmark::DoNotOptimize(readPage(ds, 0));
        ds.close();
    }
}

void dataSetKeyedMiddlePage(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    DataSet ds(&t.conn);
    // keyed() runs before open, so the copy exists and has its primary key.
    ds.setTableName(t.keyed());
    ds.open();
    int at = rows / 2;
    ds.valueAt(at - 1, 0);
    for (auto _ : s) {
        benchmark::DoNotOptimize(readPage(ds, at));
        at += kPage;
        if (at + kPage >= rows)
            at = rows / 2;
    }
}

void keyedFirstEdit(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    const QString k = t.keyed();
    int n = 0;
    for (auto _ : s) {
        // Making and opening the set, and moving to row 25, are kept out of the timing. Only edit,
        // setText and post are measured, along with the destruction of ds at the end of the
        // iteration.
        s.PauseTiming();
        DataSet ds(&t.conn);
        ds.setTableName(k);
        ds.open();
        ds.setRecNo(25);
        s.ResumeTiming();
        ds.edit();
        // The counter gives each post a new value (改1, 改2, …), so every post really changes the
        // row.
        ds.setText(QStringLiteral("备注"), QStringLiteral("改%1").arg(++n));
        ds.post();
    }
}

// A jump to a page far from anything read (the scroll bar dragged), against
// the engine skipping the rows itself.
void rawJump(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    int k = 0;
    for (auto _ : s) {
        // Seven offsets in turn. For 1,000,000 rows they are 333333, 343306 and so on up to
        // 393171. With Iterations(7) each one is read once.
        const int at = rows / 3 + (k++ % 7) * 9973;
        t.rawPage("SELECT " + t.rowId() + ", * FROM " + t.name.toUtf8() + " LIMIT 50 OFFSET " + QByteArray::number(at));
    }
}

void dataSetJump(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    int k = 0;
    for (auto _ : s) {
        // A new set for each jump, so nothing has been read near the target before the timed read.
        s.PauseTiming();
        DataSet ds(&t.conn);
        ds.setTableName(t.name);
        ds.open();
        s.ResumeTiming();
        benchmark::DoNotOptimize(readPage(ds, rows / 3 + (k++ % 7) * 9973));
    }
}

// ---- the first edit ---------------------------------------------------------------

void firstEdit(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    int k = 0;
    for (auto _ : s) {
        s.PauseTiming();
        DataSet ds(&t.conn);
        ds.setTableName(t.name);
        ds.open();
        ds.setRecNo(25);
        s.ResumeTiming();
        ds.edit();
        ds.setText(QStringLiteral("备注"), QStringLiteral("改%1").arg(++k));
        ds.post();
    }
}

void firstDelete(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    for (auto _ : s) {
        s.PauseTiming();
        // Each iteration adds one row and deletes it, so the table stays at `rows` rows. If the
        // count ends up otherwise, the next run's constructor rebuilds the whole table.
        t.conn.exec("INSERT INTO " + t.name + "(编号,姓名) VALUES (-1,'删')");
        DataSet ds(&t.conn);
        ds.setTableName(t.name);
        ds.setFilter(QStringLiteral("编号 = -1"));
        // The filter narrows the set to the row just inserted, so deleteRecord acts on that row.
        ds.setFiltered(true);
        ds.open();
        s.ResumeTiming();
        ds.deleteRecord();
    }
}

// ---- searches ----------------------------------------------------------------------

void rawScan(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    for (auto _ : s)
        benchmark::DoNotOptimize(t.rawScan("姓名"));
}

void pinyinNotFound(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    DataSet ds(&t.conn);
    ds.setTableName(t.name);
    ds.open();
    const int f = ds.field(QStringLiteral("姓名"));
    for (auto _ : s) {
        const int found = ds.scan({f}, [&](int, const QVector<QVariant>& v) {
            // The callback returns false on a match. A non-negative result from scan is taken as a
            // hit below, and 'qqqq' is meant to match no name.
            return !query::pinyinMatches(v.at(0).toString(), QStringLiteral("qqqq"));
        });
        if (found >= 0)
            s.SkipWithError("found");
    }
}

void locateNotFound(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    DataSet ds(&t.conn);
    ds.setTableName(t.name);
    ds.open();
    for (auto _ : s)
        if (ds.locate(QStringLiteral("姓名"), QVariant(QStringLiteral("没有")), {true, true}))
            s.SkipWithError("found");
}

// ---- memory ---------------------------------------------------------------------------

// Every page of the table, one after the other, as a grid scrolled to the end.
void walkAllPages(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    // Taken before the walk, for comparison with the figures afterwards.
    const long before = rssKb();
    long pages = 0;
    for (auto _ : s) {
        DataSet ds(&t.conn);
        ds.setTableName(t.name);
        ds.open();
        // For 1,000,000 rows this is 20000 pages of 50.
        for (int at = 0; at < rows; at += kPage, ++pages)
            readPage(ds, at);
    }
    s.counters["rss_before_MB"] = before / 1024.0;
    // VmHWM is the peak of the whole process since it started. It can come from an earlier
    // benchmark in the same run.
    s.counters["peak_MB"] = peakRssKb() / 1024.0;
    s.counters["rss_after_MB"] = rssKb() / 1024.0;
    s.counters["pages"] = double(pages);
}

void rawWalkAllPages(benchmark::State& s, bool pg, int rows)
{
    Table& t = table(pg, rows);
    for (auto _ : s) {
        // Starts below every identity: ctid (0,0) on PostgreSQL, rowid 0 on SQLite.
        QByteArray last = pg ? "'(0,0)'::tid" : "0";
        for (int at = 0; at < rows; at += kPage) {
            QByteArray next;
            t.rawPage("SELECT " + t.rowId() + ", * FROM " + t.name.toUtf8() + " WHERE " + t.rowId() + " > " + last
                          + " LIMIT 50",
                      &next);
            last = next;
        }
    }
}

QList<int> sizes()
{
    QList<int> out;
    // "1000000,10000000" gives {1000000, 10000000}. An entry that is not a number becomes 0.
    for (const QString& n : qEnvironmentVariable("TESS_BENCH_ROWS", QStringLiteral("1000000,10000000")).split(','))
        out << n.toInt();
    return out;
}

void registerAll()
{
    // SQLite always runs. PostgreSQL runs only when TESS_PG_URL is set.
    QList<bool> engines{false};
    if (!qEnvironmentVariableIsEmpty("TESS_PG_URL"))
        engines << true;
    using Fn = void (*)(benchmark::State&, bool, int);
    struct B {
        const char* name;
        Fn fn;
        benchmark::TimeUnit unit;
        // Compared with the first size in TESS_BENCH_ROWS, whichever size that is.
        bool onlyMillion;   // run on the smallest size only
        int iterations;     // 0: let the library choose
    };
    // Benchmarks run in this order by default, so the first benchmark for each size pays for
    // building its table in its untimed setup.
    const B benches[] = {
        {"FirstPage/raw", rawFirstPage, benchmark::kMicrosecond, false, 0},
        {"FirstPage/dataset", dataSetFirstPage, benchmark::kMicrosecond, false, 0},
        {"RuntimeOpen/dataset+model", runtimeOpen, benchmark::kMicrosecond, false, 0},
        {"Count/raw", rawCount, benchmark::kMillisecond, false, 3},
        {"Count/background_arrives", countArrives, benchmark::kMillisecond, false, 3},
        {"MiddlePage/raw_keyset", rawMiddlePage, benchmark::kMicrosecond, false, 0},
        {"MiddlePage/dataset", dataSetMiddlePage, benchmark::kMicrosecond, false, 0},
        {"SortedMiddlePage/raw_keyset", rawSortedMiddlePage, benchmark::kMicrosecond, false, 0},
        {"SortedMiddlePage/dataset", dataSetSortedMiddlePage, benchmark::kMicrosecond, false, 0},
        {"SortedPageBack/dataset", dataSetSortedPageBack, benchmark::kMicrosecond, false, 0},
        {"KeyedFirstPage/raw", rawKeyedFirstPage, benchmark::kMicrosecond, false, 0},
        {"KeyedFirstPage/dataset", dataSetKeyedFirstPage, benchmark::kMicrosecond, false, 0},
        {"KeyedMiddlePage/raw_keyset", rawKeyedMiddlePage, benchmark::kMicrosecond, false, 0},
        {"KeyedMiddlePage/dataset", dataSetKeyedMiddlePage, benchmark::kMicrosecond, false, 0},
        {"KeyedFirstEdit/dataset", keyedFirstEdit, benchmark::kMillisecond, false, 20},
        {"Jump/raw_offset", rawJump, benchmark::kMillisecond, false, 7},
        {"Jump/dataset", dataSetJump, benchmark::kMillisecond, false, 7},
        {"FirstEdit/dataset", firstEdit, benchmark::kMillisecond, false, 20},
        {"FirstDelete/dataset", firstDelete, benchmark::kMillisecond, false, 10},
        {"Scan/raw", rawScan, benchmark::kMillisecond, true, 3},
        {"PinyinNotFound/dataset", pinyinNotFound, benchmark::kMillisecond, true, 3},
        {"LocateNotFound/dataset", locateNotFound, benchmark::kMillisecond, true, 3},
        {"WalkAllPages/raw_keyset", rawWalkAllPages, benchmark::kMillisecond, false, 1},
        {"WalkAllPages/dataset", walkAllPages, benchmark::kMillisecond, false, 1},
    };
    const QList<int> rows = sizes();
    for (const B& b : benches)
        for (bool pg : engines)
            for (int n : rows) {
                // Skips every size but the first listed one.
                if (b.onlyMillion && n != rows.first())
                    continue;
                // Tables with a key of their own matter on PostgreSQL (SQLite has its rowid).
                if (!pg && std::string(b.name).rfind("Keyed", 0) == 0)
                    continue;
                // For example "FirstPage/raw/sqlite/1000000".
                const std::string name = std::string(b.name) + (pg ? "/postgres/" : "/sqlite/") + std::to_string(n);
                // b is captured by copy, so the lambda does not refer back to the local array
                // after registerAll returns.
                auto* r = benchmark::RegisterBenchmark(name.c_str(), [b, pg, n](benchmark::State& s) { b.fn(s, pg, n); });
                // Wall time rather than CPU time, since much of the work happens in the PostgreSQL
                // server or in background threads.
                r->Unit(b.unit)->UseRealTime();
                if (b.iterations > 0)
                    r->Iterations(b.iterations);
            }
}

} // namespace

int main(int argc, char** argv)
{
    // Made before any benchmark runs, because countArrives relies on processEvents.
    QCoreApplication app(argc, argv);
    // Benchmarks are registered before Initialize so that command-line filters apply to them.
    registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Lets background work in the global pool finish while the tables' connections are still open.
    QThreadPool::globalInstance()->waitForDone();
    // Destroys the Tables, and so their connections, before app goes out of scope. The global map
    // would otherwise be destroyed only after main returns.
    tables.clear();
    return 0;
}
