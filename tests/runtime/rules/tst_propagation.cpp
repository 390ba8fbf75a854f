// Add/subtract propagation and summation, written with the record in one
// transaction, on both engines.
#include <QApplication>
#include <QTest>
#include <mutex>
#include <thread>

#include "common/dataset.h"
#include "runtime/rules/addsubtract.h"
#include "runtime/rules/summation.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::rules;
using namespace tess::test;

namespace {

// 库存 (stock) is the object of 出库 (issue lines, subtract) and 入库
// (receipt lines, add), keyed by 商品编号.
void makeStock(Connection& c)
{
    c.exec("Create Table 库存(商品编号 Varchar(10),商品名称 Varchar(40),库存数量 Integer,金额 Float)");
    c.exec("INSERT INTO 库存 VALUES ('SP01','纸',10,0)");
    for (const char* t : {"出库", "入库"})
        c.exec(QStringLiteral("Create Table %1(序号 Integer,商品编号 Varchar(10),商品名称 Varchar(40),数量 Integer,价格 Float,备注 Varchar(20))")
                   .arg(QString::fromUtf8(t)));
}

void writeStockRules(IniFile& ini, bool sameFields = true)
{
    ini.writeString("销售出库AllayField", "数量", "库存.库存数量");
    ini.writeString("销售出库AllayKeyField", "库存", "商品编号>商品编号");
    ini.writeString("销售入库AddField", "数量", "库存.库存数量");
    ini.writeString("销售入库AddKeyField", "库存", "商品编号>商品编号");
    if (sameFields) {
        for (const char* s : {"销售出库库存AllaySameField", "销售入库库存AddSameField"}) {
            ini.writeString(s, "商品编号", "商品编号");
            ini.writeString(s, "商品名称", "商品名称");
        }
    }
}

// A subject table's set with its rules run in the write, as the main window
// wires them.
struct Subject {
    DataSet ds;
    AddSubtract rules;
    Subject(Connection& c, const QString& table, const QString& iniPath) : ds(&c)
    {
        ds.setTableName(table);
        ds.open();
        rules.load(&ds, "销售", table, IniFile(iniPath));
        ds.onWritten([this, iniPath](DataSet& d) { rules.apply(d, IniFile(iniPath)); });
    }
    void add(const QString& item, const QVariant& qty, const QString& name = "纸")
    {
        ds.append();
        ds.setValue("商品编号", item);
        ds.setValue("商品名称", name);
        ds.setValue("数量", qty);
        ds.post();
    }
};

int stock(Connection& c, const QString& item = "SP01")
{
    return c.scalar("SELECT 库存数量 FROM 库存 WHERE 商品编号=?", {item}).toInt();
}

} // namespace

class TestPropagation : public QObject {
    Q_OBJECT
private slots:
    void lifeCycle_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QList<int>>("expected");   // after 3, after 5, unchanged save, after delete
        for (const QString& e : engines()) {
            QTest::newRow(qPrintable(e + " subtract")) << e << "出库" << QList<int>{7, 5, 5, 5};
            QTest::newRow(qPrintable(e + " add")) << e << "入库" << QList<int>{13, 15, 15, 15};
        }
    }
    void lifeCycle()
    {
        QFETCH(QString, engine);
        QFETCH(QString, table);
        QFETCH(QList<int>, expected);
        TestDb db(engine);
        makeStock(db.conn());
        IniFile ini(db.dir() + "sys.ini");
        writeStockRules(ini);
        Subject s(db.conn(), table, db.dir() + "sys.ini");
        s.add("SP01", 3);
        QCOMPARE(stock(db.conn()), expected[0]);
        s.ds.edit();
        s.ds.setText("数量", "5");
        s.ds.post();
        QCOMPARE(stock(db.conn()), expected[1]);
        // A save that leaves the quantity as it is changes nothing.
        s.ds.edit();
        s.ds.setValue("备注", "改了备注");
        s.ds.post();
        QCOMPARE(stock(db.conn()), expected[2]);
        // Deleting a line leaves its contribution.
        s.ds.deleteRecord();
        QCOMPARE(stock(db.conn()), expected[3]);
    }

    // An empty old value counts as 0; decimals go in with "." whatever the
    // locale; a key with a quote is bound; a line moved to another item gives
    // its quantity back to the first.
    void valuesInStatements_data()
    {
        addEngineRows();
    }
    void valuesInStatements()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        makeStock(c);
        c.exec("INSERT INTO 库存 VALUES ('O''B','引号',10,0)");
        c.exec("INSERT INTO 出库(序号,商品编号,商品名称) VALUES (1,'SP01','纸')");   // 数量 empty
        IniFile ini(db.dir() + "sys.ini");
        writeStockRules(ini);
        ini.writeString("销售出库AllayField", "价格", "库存.金额");
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German));
        Subject s(c, "出库", db.dir() + "sys.ini");
        s.ds.first();
        s.ds.edit();
        s.ds.setValue("数量", 4);
        s.ds.setValue("价格", 2.5);
        s.ds.post();
        QLocale::setDefault(saved);
        QCOMPARE(stock(c), 6);
        QCOMPARE(c.scalar("SELECT 金额 FROM 库存 WHERE 商品编号='SP01'").toDouble(), -2.5);
        s.add("O'B", 2, "引号");
        QCOMPARE(stock(c, "O'B"), 8);
        // The line of SP01 becomes a line of O'B.
        s.ds.first();
        s.ds.edit();
        s.ds.setValue("商品编号", "O'B");
        s.ds.post();
        QCOMPARE(stock(c), 10);
        QCOMPARE(stock(c, "O'B"), 4);
        QCOMPARE(c.scalar("SELECT COUNT(*) FROM 库存").toInt(), 2);
    }

    // A line for an item without a stock record creates one; with same fields
    // they are copied, without them only the quantity is set.
    void missingObjectRecord_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("sameFields");
        for (const QString& e : engines()) {
            QTest::newRow(qPrintable(e + " with same fields")) << e << true;
            QTest::newRow(qPrintable(e + " without")) << e << false;
        }
    }
    void missingObjectRecord()
    {
        QFETCH(QString, engine);
        QFETCH(bool, sameFields);
        TestDb db(engine);
        Connection& c = db.conn();
        makeStock(c);
        IniFile ini(db.dir() + "sys.ini");
        writeStockRules(ini, sameFields);
        Subject s(c, "出库", db.dir() + "sys.ini");
        s.add("SP09", 3, "墨水");
        QSqlQuery q = c.select("SELECT 商品编号,商品名称,库存数量 FROM 库存 WHERE 库存数量 = -3");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), sameFields ? QString("SP09") : QString());
        QCOMPARE(q.value(1).toString(), sameFields ? QString("墨水") : QString());
        QVERIFY(!q.next());
        QCOMPARE(c.scalar("SELECT COUNT(*) FROM 库存").toInt(), 2);
    }

    // A statement failing in the middle of the rules takes everything back:
    // the record, the object table and the master; the record stays in its
    // editing state with what was typed.
    void failingRuleRollsBack_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("failing");
        for (const QString& e : engines())
            for (const char* f : {"add/subtract", "summation", "master's rule"}) {
                QTest::newRow(qPrintable(e + " new record, " + f)) << e << false << f;
                QTest::newRow(qPrintable(e + " edited record, " + f)) << e << true << f;
            }
    }
    void failingRuleRollsBack()
    {
        QFETCH(QString, engine);
        QFETCH(bool, editing);
        QFETCH(QString, failing);
        TestDb db(engine);
        Connection& c = db.conn();
        makeStock(c);
        c.exec("Create Table 单据(单号 Varchar(10),合计 Integer)");
        c.exec("INSERT INTO 单据 VALUES ('D1',0)");
        c.exec("INSERT INTO 出库(序号,商品编号,商品名称,数量,备注) VALUES (1,'SP01','纸',2,'D1')");
        IniFile ini(db.dir() + "sys.ini");
        writeStockRules(ini);
        ini.writeString("销售单据AssoTable", "出库", "单号>备注");
        ini.writeString("销售出库单据SummationField", "数量", "合计");
        if (failing == "add/subtract")   // a second key naming a missing field
            ini.writeString("销售出库AllayField", "价格", "库存.不存在");
        else if (failing == "summation")
            ini.writeString("销售出库单据SummationField", "价格", "不存在");
        DataSet master(&c);
        master.setTableName("单据");
        master.open();
        bool masterFails = failing == "master's rule";
        master.onWritten([&](DataSet&) {
            if (masterFails)
                throw Error("不存在的主表规则");
        });
        // Add/subtract, then the summation into the master, as the main window runs them.
        Subject s(c, "出库", db.dir() + "sys.ini");
        s.ds.onWritten([&](DataSet&) { summarize(ini, "销售", "出库", "单据", master); });
        if (editing) {
            s.ds.first();
            s.ds.edit();
            s.ds.setValue("数量", 7);
        } else {
            s.ds.append();
            s.ds.setValue("商品编号", "SP01");
            s.ds.setValue("数量", 4);
            s.ds.setValue("备注", "D1");
        }
        bool failed = false;
        try {
            s.ds.post();
        } catch (const Error& e) {
            failed = true;
            QVERIFY2(e.text().contains("不存在"), qPrintable(e.text()));
        }
        QVERIFY(failed);
        QCOMPARE(s.ds.state(), editing ? DataSetState::Edit : DataSetState::Insert);
        QCOMPARE(s.ds.value("数量").toInt(), editing ? 7 : 4);
        QCOMPARE(stock(c), 10);
        QCOMPARE(c.scalar("SELECT COUNT(*) FROM 出库").toInt(), 1);
        QCOMPARE(c.scalar("SELECT 数量 FROM 出库").toInt(), 2);
        QCOMPARE(c.scalar("SELECT 合计 FROM 单据").toInt(), 0);
        QCOMPARE(master.state(), DataSetState::Browse);
        QCOMPARE(master.value("合计").toInt(), 0);
        // Mended, the same record writes, and everything goes in.
        ini.deleteKey("销售出库AllayField", "价格");
        ini.deleteKey("销售出库单据SummationField", "价格");
        masterFails = false;
        s.ds.post();
        QCOMPARE(stock(c), editing ? 5 : 6);
        QCOMPARE(c.scalar("SELECT 合计 FROM 单据").toInt(), editing ? 7 : 6);
        QCOMPARE(master.value("合计").toInt(), editing ? 7 : 6);
    }

    // The master's field holds the sum over its details; with all details
    // deleted it becomes empty; a date key is compared as a date.
    void summation_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("keyType");
        QTest::addColumn<QVariant>("key");
        for (const QString& e : engines()) {
            QTest::newRow(qPrintable(e + " text key")) << e << "Varchar(10)" << QVariant("O'1");
            QTest::newRow(qPrintable(e + " date key")) << e << "Date" << QVariant(QDate(2026, 12, 13));
            QTest::newRow(qPrintable(e + " number key")) << e << "Integer" << QVariant(42);
        }
    }
    void summation()
    {
        QFETCH(QString, engine);
        QFETCH(QString, keyType);
        QFETCH(QVariant, key);
        TestDb db(engine);
        Connection& c = db.conn();
        c.exec("Create Table 订单(单号 " + keyType + ",总金额 Float,件数 Integer)");
        c.exec("Create Table 明细(单号 " + keyType + ",金额 Float,数量 Integer)");
        c.exec("INSERT INTO 订单(单号) VALUES (?)", {c.toEngine(key, Connection::kindFromDecl(keyType))});
        c.exec("INSERT INTO 订单(单号,总金额) VALUES (NULL,99)");
        IniFile ini(db.dir() + "sys.ini");
        ini.writeString("销售订单AssoTable", "明细", "单号>单号");
        ini.writeString("销售明细订单SummationField", "金额", "总金额");
        ini.writeString("销售明细订单SummationField", "数量", "件数");
        DataSet master(&c);
        master.setTableName("订单");
        master.open();
        DataSet detail(&c);
        detail.setTableName("明细");
        detail.setMasterSource(&master);
        detail.setMasterFields("单号");
        detail.setIndexFieldNames("单号");
        detail.open();
        detail.onWritten([&](DataSet&) { summarize(ini, "销售", "明细", "订单", master); });
        const QList<std::pair<double, int>> lines{{12.5, 2}, {0.25, 1}, {100, 4}};
        for (const auto& [amount, n] : lines) {
            detail.append();
            detail.setValue("金额", amount);
            detail.setValue("数量", n);
            detail.post();
        }
        QCOMPARE(master.value("总金额").toDouble(), 112.75);
        QCOMPARE(master.value("件数").toInt(), 7);
        QCOMPARE(c.scalar("SELECT 总金额 FROM 订单 WHERE 单号 IS NOT NULL").toDouble(), 112.75);
        // The detail stayed where it was; the other order is untouched.
        QCOMPARE(detail.recordCount(), 3);
        QCOMPARE(c.scalar("SELECT 总金额 FROM 订单 WHERE 单号 IS NULL").toDouble(), 99.0);
        while (!detail.isEmpty())
            detail.deleteRecord();
        summarize(ini, "销售", "明细", "订单", master);
        QVERIFY(master.value("总金额").isNull());
        QVERIFY(c.scalar("SELECT 总金额 FROM 订单 WHERE 单号 IS NOT NULL").isNull());
    }

    // Two users each writing 200 issue lines of 1 for the same item, which
    // has no stock record yet: one record is created and it ends at -400.
    void twoUsersNeverLoseAnUpdate()
    {
        if (!postgresAvailable())
            QSKIP("no PostgreSQL server");
        TestDb db("postgres");
        Connection& c = db.conn();
        makeStock(c);
        IniFile ini(db.dir() + "sys.ini");
        writeStockRules(ini);
        const ConnectionParams params = db.params();
        const QString iniPath = db.dir() + "sys.ini";
        constexpr int kEach = 200;
        QStringList errors;
        std::mutex m;
        std::vector<std::thread> users;
        for (int u = 0; u < 2; ++u)
            users.emplace_back([&] {
                try {
                    Connection own;
                    own.open(params);
                    Subject s(own, "出库", iniPath);
                    for (int i = 0; i < kEach; ++i) {
                        s.add("SP01", 1);
                        s.add("SP77", 1, "新品");
                    }
                } catch (const std::exception& e) {
                    std::lock_guard g(m);
                    errors << QString::fromUtf8(e.what());
                }
            });
        for (auto& t : users)
            t.join();
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QCOMPARE(c.scalar("SELECT COUNT(*) FROM 出库").toInt(), 4 * kEach);
        QCOMPARE(stock(c), 10 - 2 * kEach);
        QCOMPARE(c.scalar("SELECT COUNT(*) FROM 库存 WHERE 商品编号='SP77'").toInt(), 1);
        QCOMPARE(stock(c, "SP77"), -2 * kEach);
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestPropagation t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_propagation.moc"
