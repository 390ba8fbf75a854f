// The next number of a 1,000,000-row table: asked of the engine (the greatest
// value through the numbered field's index) against reading the whole
// numbered column, sorting it on the client and taking the last value.
#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <algorithm>

#include "common/connection.h"
#include "runtime/rules/autonumber.h"

using namespace tess;

namespace {

constexpr int kRows = 1000000;

struct Fixture {
    QTemporaryDir dir;   // under /tmp, removed at the end
    Connection conn;
    rules::NumberRule rule{QStringLiteral("订单号"), QStringLiteral("DD"), 1};

    Fixture()
    {
        ConnectionParams p;
        p.server = "local";
        p.dataDir = dir.path();
        p.create = true;
        conn.open(p);
        conn.exec("Create Table 订单(订单号 Varchar(20),客户 Varchar(20),金额 Money)");
        // Stored in a shuffled order, so that the last row is not the greatest.
        conn.exec("WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g+1 FROM s WHERE g<" + QString::number(kRows) + ") "
                  "INSERT INTO 订单 SELECT 'DD' || substr('0000000000' || ((g * 7919) % " + QString::number(kRows) + " + 1), -10), "
                  "'客户' || (g % 97), g * 1.25 FROM s");
        rules::ensureFieldIndex(conn, "订单", "订单号");
    }
};

Fixture& fx()
{
    static Fixture f;
    return f;
}

const QString kExpected = QStringLiteral("DD") + QStringLiteral("%1").arg(kRows + 1, 10, 10, QLatin1Char('0'));

void BM_NextNumber_Engine(benchmark::State& state)
{
    Fixture& f = fx();
    QString next;
    for (auto _ : state) {
        next = rules::nextNumber(f.rule, *rules::greatestValue(f.conn, "订单", "订单号"), QDate(2005, 3, 17));
        benchmark::DoNotOptimize(next);
    }
    if (next != kExpected)
        state.SkipWithError("wrong number");
}

void BM_NextNumber_WholeTable(benchmark::State& state)
{
    Fixture& f = fx();
    QString next;
    for (auto _ : state) {
        QStringList values;
        values.reserve(kRows);
        auto c = f.conn.cursor("SELECT 订单号 FROM 订单");
        while (c->next())
            values << c->value(0).toString();
        std::sort(values.begin(), values.end());
        next = rules::nextNumber(f.rule, values.last(), QDate(2005, 3, 17));
        benchmark::DoNotOptimize(next);
    }
    if (next != kExpected)
        state.SkipWithError("wrong number");
}

} // namespace

BENCHMARK(BM_NextNumber_Engine)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NextNumber_WholeTable)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
