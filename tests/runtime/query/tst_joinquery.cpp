// The multi-table query window and the join it hands the main query, on
// both engines: order lines with their orders and products.
#include <QComboBox>
#include <QElapsedTimer>
#include <QSet>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "common/dataset.h"
#include "common/definitions.h"
#include "common/inifile.h"
#include "common/paths.h"
#include "queryfixture.h"
#include "runtime/query/condition.h"
#include "runtime/query/joinqueryform.h"
#include "runtime/query/mainquery.h"
#include "runtime/query/querycommands.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"
#include "joinsteps.h"

using namespace tess;
using namespace tess::query;
using namespace tess::test;

namespace {

// The sales test database: 订单, 订单明细, 商品 and 库存 with a few rows, plus ini entries for a project
// named 销售. The 销售Table entries list the tables the join window offers. Each AssoTable entry gives
// a relation as "this table's field>that table's field".
struct SalesDb {
    TestDb db;
    explicit SalesDb(const QString& engine) : db(engine)
    {
        // The executable directory points at the test database's directory for the fixture's
        // lifetime. The destructor clears it.
        setExecutableDir(db.dir());
        setNetPath(QString());
        Connection& c = db.conn();
        c.exec("Create Table 订单(订单号 Varchar(16),订单日期 DateTime,客户名称 Varchar(40),备注 Text)");
        c.exec("Create Table 订单明细(序号 Integer,订单号 Varchar(16),商品编号 Varchar(10),商品名称 Varchar(40),数量 Integer,单价 Float)");
        c.exec("Create Table 商品(编号 Varchar(10),名称 Varchar(40),类别 Varchar(20),照片 Image)");
        c.exec("Create Table 库存(商品编号 Varchar(10),库存数量 Integer)");
        c.exec("INSERT INTO 订单 VALUES ('D1','2026-01-05','甲公司','急')");
        // The doubled quote stores O'Neil, which the condition tests later match and print.
        c.exec("INSERT INTO 订单 VALUES ('D2','2026-02-01','O''Neil',NULL)");
        c.exec("INSERT INTO 订单 VALUES ('D3','2026-03-01','丙公司',NULL)");
        c.exec("INSERT INTO 订单明细 VALUES (1,'D1','P1','中性笔',10,2.5)");
        c.exec("INSERT INTO 订单明细 VALUES (2,'D1','P2','笔记本',3,8)");
        c.exec("INSERT INTO 订单明细 VALUES (3,'D2','P1','中性笔',5,2.5)");
        // D3 has no lines and product P4 is never ordered. The inner join therefore drops them,
        // while value lists still include them.
        c.exec("INSERT INTO 订单明细 VALUES (4,'D2','P3','订书机',1,30)");
        c.exec("INSERT INTO 商品 VALUES ('P1','中性笔','文具',NULL)");
        c.exec("INSERT INTO 商品 VALUES ('P2','笔记本','纸品',NULL)");
        c.exec("INSERT INTO 商品 VALUES ('P3','订书机','文具',NULL)");
        c.exec("INSERT INTO 商品 VALUES ('P4','橡皮','文具',NULL)");
        // Relations are set only from 订单明细 (to 订单 by 订单号, to 商品 by 商品编号>编号) and from 订单. 商品 and 库存
        // have no section, which gives the refusal rows below.
        IniFile ini = exeIni();
        for (const char* t : {"订单明细", "订单", "商品", "库存"})
            ini.writeString("销售Table", t, t);
        ini.writeString("销售订单明细AssoTable", "订单", "订单号>订单号");
        ini.writeString("销售订单明细AssoTable", "商品", "商品编号>编号");
        ini.writeString("销售订单AssoTable", "订单明细", "订单号>订单号");
        ini.writeString("销售订单AssoTable", "订单", "订单号>订单号");
    }
    // Leaves no executable directory set for the next test.
    ~SalesDb() { setExecutableDir(QString()); }
    Connection& conn() { return db.conn(); }
};

} // namespace

class TestJoinQuery : public QObject {
    Q_OBJECT
private slots:
    // The default locale is set to C before every test function, so number and date texts do not
    // depend on the machine.
    void init() { QLocale::setDefault(QLocale::c()); }

    // The window's lists and the statement after what the user did.
    void statement_data()
    {
        // steps are the user actions handed to act(), tables and select the lists expected
        // afterwards. An empty statement means OK is refused with message.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("tables");
        QTest::addColumn<QStringList>("select");
        QTest::addColumn<QString>("statement");   // empty: refused with message
        QTest::addColumn<QString>("message");
        // Tables get aliases a1, a2 in the order chosen. The WHERE line comes from the 订单
        // AssoTable relation 订单号>订单号.
        QTest::newRow("two tables")
            << QStringList{"T:订单", "F:订单号", ">", "F:客户名称", ">", "T:订单明细", "F:商品名称", ">"}
            << QStringList{"订单", "订单明细"} << QStringList{"a1.订单号", "a1.客户名称", "a2.商品名称"}
            << "SELECT a1.订单号,a1.客户名称,a2.商品名称\nFROM 订单 a1,订单明细 a2\nWHERE (a1.订单号=a2.订单号)" << QString();
        // The second 订单号 in the output gets the suffix _1 through AS. Both relations come from
        // 订单明细's section, giving two conditions joined by " and ".
        QTest::newRow("three tables, names shared")
            << QStringList{"T:订单明细", "F:订单号", ">", "F:数量", ">", "T:订单", "F:订单号", ">", "F:客户名称", ">",
                           "T:商品", "F:名称", ">"}
            << QStringList{"订单明细", "订单", "商品"}
            << QStringList{"a1.订单号", "a1.数量", "a2.订单号", "a2.客户名称", "a3.名称"}
            << "SELECT a1.订单号,a1.数量,a2.订单号 AS 订单号_1,a2.客户名称,a3.名称\nFROM 订单明细 a1,订单 a2,商品 a3\n"
               "WHERE (a1.订单号=a2.订单号) and (a1.商品编号=a3.编号)"
            << QString();
        // A table chosen before any field of the one before replaces it.
        QTest::newRow("second table replaces the first")
            << QStringList{"T:商品", "T:订单", "F:客户名称", ">"} << QStringList{"订单"} << QStringList{"a1.客户名称"}
            << "SELECT a1.客户名称\nFROM 订单 a1" << QString();
        QTest::newRow("same table twice")
            << QStringList{"T:订单", "F:订单号", ">", "T:订单", "F:订单号", ">"} << QStringList{"订单", "订单"}
            << QStringList{"a1.订单号", "a2.订单号"}
            << "SELECT a1.订单号,a2.订单号 AS 订单号_1\nFROM 订单 a1,订单 a2\nWHERE (a1.订单号=a2.订单号)" << QString();
        // The field added by > is added again by >>, so it is renamed 编号_1.
        QTest::newRow(">> after > adds the field twice")
            << QStringList{"T:商品", "F:编号", ">", ">>"} << QStringList{"商品"}
            << QStringList{"a1.编号", "a1.编号", "a1.名称", "a1.类别", "a1.照片"}
            << "SELECT a1.编号,a1.编号 AS 编号_1,a1.名称,a1.类别,a1.照片\nFROM 商品 a1" << QString();
        // >> adds all four 商品 fields. C:1 then < removes 名称, and C:0 then < removes 编号, leaving 类别
        // and 照片. Joining 订单 then fails because 商品 has no relation section.
        QTest::newRow("< and << remove")
            << QStringList{"T:商品", ">>", "C:1", "<", "C:0", "<", "T:订单", "F:客户名称", ">"}
            << QStringList{"商品", "订单"} << QStringList{"a1.类别", "a1.照片", "a2.客户名称"} << QString()
            << "“商品”与“订单”之间没有设置主从关联，不能联合查询！  ";
        QTest::newRow("<< empties both")
            << QStringList{"T:商品", ">>", "<<", "F:名称", ">"} << QStringList{"商品"} << QStringList{"a1.名称"}
            << "SELECT a1.名称\nFROM 商品 a1" << QString();
        // A D step changes nothing, so the result matches choosing 商品名称 alone.
        QTest::newRow("drop from elsewhere refused")
            << QStringList{"T:订单明细", "F:商品名称", "D", ">"} << QStringList{"订单明细"} << QStringList{"a1.商品名称"}
            << "SELECT a1.商品名称\nFROM 订单明细 a1" << QString();
        // 库存 has no relation with 订单明细, so OK is refused with that message.
        QTest::newRow("no relation to the first table")
            << QStringList{"T:订单明细", "F:数量", ">", "T:库存", "F:库存数量", ">"} << QStringList{"订单明细", "库存"}
            << QStringList{"a1.数量", "a2.库存数量"} << QString() << "“订单明细”与“库存”之间没有设置主从关联，不能联合查询！  ";
    }
    // Runs on SQLite only. tableBox must list the four ini tables before any step.
    void statement()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, tables);
        QFETCH(QStringList, select);
        QFETCH(QString, statement);
        QFETCH(QString, message);
        SalesDb s("sqlite");
        PromptGuard p;
        TJoinQueryForm f(&s.conn(), "销售");
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.tableBox->count(), 4);
        QVERIFY(f.lastChange());
        for (const QString& step : steps) {
            act(f, step);
            // A failing check inside act() returns only from act, so this stops the remaining
            // steps from running on a broken state.
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(f.tableList(), tables);
        QCOMPARE(f.selectList(), select);
        // The chosen list shows each expression without its alias, for example "a1.订单号" shows as
        // "订单号".
        QStringList shown;
        for (const QString& e : select)
            shown << e.section('.', 1);
        QStringList listed;
        for (int i = 0; i < f.chosenList->count(); ++i)
            listed << f.chosenList->item(i)->text();
        QCOMPARE(listed, shown);
        // Without a message, OK must raise no prompt and produce a join whose statement, name
        // count and expressions match. With one, it must show exactly that message, keep the
        // window open and leave the join empty.
        QTest::mouseClick(f.okButton, Qt::LeftButton);
        if (message.isEmpty()) {
            QCOMPARE(p->calls.size(), 0);
            QCOMPARE(f.join().statement, statement);
            QCOMPARE(f.join().names.size(), select.size());
            QCOMPARE(f.join().expressions, select);
        } else {
            QCOMPARE(p->texts(), QStringList{message});
            QVERIFY(f.isVisible());
            QVERIFY(f.join().isEmpty());
        }
    }

    // 确定 without a field closes with nothing for the main window; a table
    // the engine does not know says so and leaves the lists as they were.
    void nothingChosen()
    {
        // An ini table the database lacks raises one prompt, and the lists keep 订单. OK with no
        // field chosen closes the window with an empty join.
        SalesDb s("sqlite");
        exeIni().writeString("销售Table", "没有的表", "没有的表");
        PromptGuard p;
        TJoinQueryForm f(&s.conn(), "销售");
        f.show();
        act(f, "T:订单");
        act(f, "T:没有的表");
        QCOMPARE(p->calls.size(), 1);
        QCOMPARE(f.tableList(), QStringList{"订单"});
        QCOMPARE(f.fieldList->count(), 0);
        QTest::mouseClick(f.okButton, Qt::LeftButton);
        QCOMPARE(f.join().isEmpty(), true);
        QVERIFY(!f.isVisible());
    }

    // The join through the main query: names and kinds of the result, a
    // condition on a field two tables share, value lists from each field's
    // own table, sorting that keeps the join, the query subsystem entered
    // again.
    void joinOnEngine_data() { addEngineRows(); }
    // Builds an 11-field join over three tables on each engine, then drives it through
    // QueryCommands.
    void joinOnEngine()
    {
        QFETCH(QString, engine);
        SalesDb s(engine);
        PromptGuard p;
        TJoinQueryForm f(&s.conn(), "销售");
        f.show();
        for (const char* step : {"T:订单明细", "F:订单号", ">", "F:商品名称", ">", "F:数量", ">", "F:单价", ">", "T:订单",
                                 "F:订单号", ">", "F:订单日期", ">", "F:客户名称", ">", "F:备注", ">", "T:商品", "F:名称", ">",
                                 "F:类别", ">", "F:照片", ">"})
            act(f, QString::fromUtf8(step));
        QTest::mouseClick(f.okButton, Qt::LeftButton);
        QCOMPARE(p->texts(), QStringList());
        const JoinQuery j = f.join();
        // The second 订单号 becomes 订单号_1. Text, Image and DateTime columns map to ftMemo, ftBlob and
        // ftDateTime.
        QCOMPARE(j.names, (QStringList{"订单号", "商品名称", "数量", "单价", "订单号_1", "订单日期", "客户名称", "备注", "名称",
                                       "类别", "照片"}));
        QCOMPARE(j.kinds, (QList<FieldKind>{ftString, ftString, ftInteger, ftFloat, ftString, ftDateTime, ftString, ftMemo,
                                            ftString, ftString, ftBlob}));
        // Entry 4 belongs to the second table chosen, 订单.
        QCOMPARE(j.tables.at(4), QStringLiteral("订单"));
        // Memo and picture fields are shown but not queried.
        const QueryFields qf = j.queryFields();
        // 备注 (memo) and 照片 (blob) are left out: 11 fields become 9 captions. Names are
        // alias-qualified, for example index 4 is a2.订单号.
        QCOMPARE(qf.captions, (QStringList{"订单号", "商品名称", "数量", "单价", "订单号_1", "订单日期", "客户名称", "名称", "类别"}));
        QCOMPARE(qf.names.at(4), QStringLiteral("a2.订单号"));
        QCOMPARE(j.definition().names, j.names);
        QCOMPARE(j.definition().captions, j.names);

        // The main query as the window's query subsystem has it: a table open.
        DataSet ds(&s.conn());
        // Opens 订单 with default order 客户名称 DESC, as the subsystem would, before the join replaces
        // it.
        QueryCommands qc(&s.conn(), &ds, nullptr);
        qc.tableOpened("订单", QueryFields(), "客户名称 DESC");
        qc.setSubsystemMode(2);
        qc.mainQuery().openSource("客户名称 DESC");
        QVERIFY(qc.openJoin(j.statement, qf, j.queryTables(), j.queryColumns()));
        QVERIFY(qc.held().multiTable);
        QCOMPARE(ds.fieldNames(), j.names);
        // The four lines belong to D1 twice and D2 twice; D3 has none, so it is absent from the
        // inner join.
        QCOMPARE(columnTexts(ds, "订单号_1"), (QStringList{"D1", "D1", "D2", "D2"}));
        QCOMPARE(ds.recordCount(), 4);

        // A condition on 订单号, which both tables have, is not ambiguous.
        const int order = qf.captions.indexOf("订单号_1");
        // The qualified name a2.订单号 keeps the condition unambiguous. D2's lines are 中性笔 and 订书机.
        QVERIFY(qc.mainQuery().applyCondition(fragmentAt(qf.names.at(order), ftString, 0, "D2")));
        QCOMPARE(columnTexts(ds, "商品名称"), (QStringList{"中性笔", "订书机"}));
        const int product = qf.captions.indexOf("名称");
        // Operator 6 builds like '%笔%'. Of D2's lines only 中性笔 matches, leaving one row for
        // O'Neil. Conditions are appended to the join's WHERE line with " and ".
        QVERIFY(qc.mainQuery().applyCondition(fragmentAt(qf.names.at(product), ftString, 6, "笔")));
        QCOMPARE(ds.sql(), j.statement + " and a2.订单号 = 'D2' and a3.名称 like '%笔%'");
        QCOMPARE(columnTexts(ds, "客户名称"), (QStringList{"O'Neil"}));
        QCOMPARE(qc.held().recordCount, 1);
        // showAll re-runs the join with the conditions gathered so far, which is why they stay in
        // the statements below.
        QVERIFY(qc.mainQuery().showAll());

        // Value lists come from each field's own table: 橡皮 was never ordered.
        const QuerySource src = qc.source();
        // 橡皮 appears though no line has it, and 客户名称 gives all 3 customers, D3's included. Only
        // one 商品名称 starts with 中.
        QVERIFY(src.values(product).contains("橡皮"));
        QCOMPARE(src.values(qf.captions.indexOf("客户名称")).size(), 3);
        QCOMPARE(src.values(qf.captions.indexOf("商品名称"), "中").size(), 1);

        // A column title sorts by the join's own name for it and keeps the join.
        QVERIFY(qc.sortByColumn("订单号_1", ftString));
        QCOMPARE(qc.held().order, QStringLiteral("a2.订单号"));
        QVERIFY(ds.sql().startsWith(j.statement));
        QVERIFY(qc.sortByColumn("单价", ftFloat));
        // Lines that tie on the order come in the order of the other columns.
        const QString ordered = j.statement + " and a2.订单号 = 'D2' and a3.名称 like '%笔%'\norder by a1.单价,"
                                "a1.订单号,a1.商品名称,a1.数量,a2.订单号,a2.订单日期,a2.客户名称,a3.名称,a3.类别";
        QCOMPARE(ds.sql(), ordered);
        // A memo column cannot be sorted on.
        QVERIFY(!qc.sortByColumn("备注", ftMemo));
        // Entering the query subsystem again keeps the join and its order.
        qc.mainQuery().openSource("客户名称 DESC");
        QCOMPARE(ds.sql(), ordered);
        QCOMPARE(qc.held().order, QStringLiteral("a1.单价"));
        QCOMPARE(ds.fieldNames(), j.names);
        // Opening a table ends it.
        qc.tableOpened("订单", QueryFields(), QString());
        qc.mainQuery().openSource(QString());
        QCOMPARE(ds.sql(), QStringLiteral("Select * From 订单"));
        QVERIFY(qc.source().fieldTables.isEmpty());
        QCOMPARE(p->texts(), QStringList());
    }

    // One table has no WHERE line: the first condition starts one, the
    // next joins it with " and ".
    void oneTableConditions_data() { addEngineRows(); }
    // A single-table join has no WHERE line. The first condition adds "\nWHERE" and the next joins
    // with " and ".
    void oneTableConditions()
    {
        QFETCH(QString, engine);
        SalesDb s(engine);
        PromptGuard p;
        TJoinQueryForm f(&s.conn(), "销售");
        f.show();
        for (const char* step : {"T:商品", "F:编号", ">", "F:名称", ">", "F:类别", ">"})
            act(f, QString::fromUtf8(step));
        QTest::mouseClick(f.okButton, Qt::LeftButton);
        const JoinQuery j = f.join();
        QCOMPARE(j.statement, QStringLiteral("SELECT a1.编号,a1.名称,a1.类别\nFROM 商品 a1"));
        DataSet ds(&s.conn());
        QueryCommands qc(&s.conn(), &ds, nullptr);
        qc.tableOpened("商品", QueryFields(), QString());
        qc.setSubsystemMode(2);
        QVERIFY(qc.openJoin(j.statement, j.queryFields(), j.queryTables(), j.queryColumns()));
        QCOMPARE(qc.held().recordCount, 4);
        // Three of the four products are 文具.
        QVERIFY(qc.mainQuery().applyCondition(fragmentAt("a1.类别", ftString, 0, "文具")));
        QCOMPARE(ds.sql(), j.statement + "\nWHERE a1.类别 = '文具'");
        QCOMPARE(qc.held().recordCount, 3);
        // Operator 1 builds <>, excluding 橡皮. The order text is followed by the remaining columns,
        // giving P3, then P1.
        QVERIFY(qc.mainQuery().applyCondition(fragmentAt("a1.名称", ftString, 1, "橡皮"), "a1.编号 DESC", true));
        QCOMPARE(ds.sql(), j.statement + "\nWHERE a1.类别 = '文具' and a1.名称 <> '橡皮'\norder by a1.编号 DESC,a1.名称,a1.类别");
        QCOMPARE(columnTexts(ds, "编号"), (QStringList{"P3", "P1"}));
        // showAll keeps the gathered conditions, so the count stays at 2.
        QVERIFY(qc.mainQuery().showAll());
        QCOMPARE(qc.held().recordCount, 2);
        QCOMPARE(p->texts(), QStringList());
    }

    // A million order lines with 100,000 orders and 1,000 products: the join
    // opens without waiting for its count, the count arrives, a condition on
    // 商品名称 and a sort on it read pages that neither repeat nor skip a
    // line, and the product's value list comes from the 1,000 products.
    void millionLines_data() { addEngineRows(); }
    // Fills the tables with generated rows: generate_series on Postgres and a recursive CTE on
    // SQLite.
    void millionLines()
    {
        QFETCH(QString, engine);
        SalesDb s(engine);
        Connection& c = s.conn();
        const bool pg = s.db.isPostgres();
        const QString series = pg ? "generate_series(1,%1) g"
                                  : "(WITH RECURSIVE s(g) AS (SELECT 1 UNION ALL SELECT g+1 FROM s WHERE g<%1) SELECT g FROM s)";
        c.exec("DELETE FROM 订单明细");
        c.exec("DELETE FROM 订单");
        c.exec("DELETE FROM 商品");
        const QString cat = pg ? "||" : "||";
        // After arg() fills %1 and %2, replace turns %% into SQL's modulo. Product names cycle
        // through 500 values, so each name belongs to two of the 1000 products.
        c.exec(QString("INSERT INTO 商品(编号,名称,类别) SELECT 'P' %1 g, '商品' %1 (g %% 500), 'C' %1 (g %% 7) FROM %2")
                   .arg(cat, series.arg(1000)).replace("%%", "%"));
        c.exec(QString("INSERT INTO 订单(订单号,客户名称) SELECT 'D' %1 g, '客户' %1 (g %% 977) FROM %2")
                   .arg(cat, series.arg(100000)).replace("%%", "%"));
        // Each line takes order 1+g%100000 and product 1+g%1000. That gives 10 lines per order and
        // 1000 per product.
        c.exec(QString("INSERT INTO 订单明细(序号,订单号,商品编号,商品名称,数量,单价) "
                       "SELECT g, 'D' %1 (1 + g %% 100000), 'P' %1 (1 + g %% 1000), 'x', g %% 10, 1.5 FROM %2")
                   .arg(cat, series.arg(1000000)).replace("%%", "%"));
        // Indexes on the join keys of 订单 and 商品 keep the join from scanning them for every line.
        c.exec("CREATE INDEX ix_dd ON 订单(订单号)");
        c.exec("CREATE INDEX ix_sp ON 商品(编号)");
        // Gives Postgres's planner statistics for the freshly loaded tables.
        if (pg)
            c.exec("ANALYZE");
        PromptGuard p;
        TJoinQueryForm f(&c, "销售");
        f.show();
        for (const char* step : {"T:订单明细", "F:序号", ">", "F:数量", ">", "T:订单", "F:客户名称", ">", "T:商品", "F:名称", ">"})
            act(f, QString::fromUtf8(step));
        QTest::mouseClick(f.okButton, Qt::LeftButton);
        const JoinQuery j = f.join();
        QVERIFY(!j.isEmpty());

        DataSet ds(&c);
        QueryCommands qc(&c, &ds, nullptr);
        qc.tableOpened("订单", QueryFields(), QString());
        qc.setSubsystemMode(2);
        QSignalSpy counted(&ds, &DataSet::recordCountKnown);
        QElapsedTimer t;
        t.start();
        QVERIFY(qc.openJoin(j.statement, j.queryFields(), j.queryTables(), j.queryColumns()));
        const qint64 opened = t.elapsed();
        // -1 right after openJoin shows the open did not wait for the count. The recordCountKnown
        // signal must then arrive within 120 s.
        QCOMPARE(ds.knownCount(), -1);   // nobody waited for the count
        QTRY_COMPARE_WITH_TIMEOUT(counted.count(), 1, 120000);
        const qint64 countedAt = t.elapsed();
        QCOMPARE(ds.knownCount(), 1000000);
        t.restart();
        const QVariant middle = ds.valueAt(500000, 0);
        const qint64 middlePage = t.elapsed();
        QVERIFY(middle.isValid());
        // Unsorted, the engine's own order: pages at the start and in the
        // middle neither repeat a line nor leave one out at their edges.
        for (int from : {0, 499900}) {
            QSet<qint64> lines;
            for (int r = from; r < from + 200; ++r)
                lines.insert(ds.valueAt(r, 0).toLongLong());
            QCOMPARE(lines.size(), 200);
        }

        // Products whose name has a 7 (95 names, 190 products, 190,000 lines), by name.
        const QueryFields qf = qc.queryFields();
        const int name = qf.captions.indexOf("名称");
        t.restart();
        // Operator 6 matches 名称 containing "7". The result is sorted by the same expression.
        QVERIFY(qc.mainQuery().applyCondition(fragmentAt(qf.names.at(name), ftString, 6, "7"), qf.names.at(name), true));
        const qint64 conditioned = t.elapsed();
        QTRY_COMPARE_WITH_TIMEOUT(qc.held().recordCount, 190000, 60000);
        // The first 400 lines in pages of the set: each line once, names in order.
        QSet<qint64> seen;
        QString last;
        t.restart();
        for (int r = 0; r < 400; ++r) {
            const qint64 id = ds.valueAt(r, 0).toLongLong();
            QVERIFY2(!seen.contains(id), qPrintable(QString("line %1 again at row %2").arg(id).arg(r)));
            seen.insert(id);
            // Column 3 is 名称 (序号, 数量, 客户名称, 名称), so names must never decrease.
            const QString n = ds.valueAt(r, 3).toString();
            QVERIFY(n.compare(last) >= 0);
            last = n;
        }
        const qint64 walked = t.elapsed();
        t.restart();
        const QStringList names = qc.source().values(name);
        const qint64 listed = t.elapsed();
        // The value list comes from 商品 itself: 500 distinct names.
        QCOMPARE(names.size(), 500);
        // The timings are only reported, never checked.
        qInfo("%s: open %lld ms, count after %lld ms, row 500000 %lld ms, condition+sort %lld ms, 400 sorted rows %lld ms, "
              "value list %lld ms",
              qPrintable(engine), opened, countedAt, middlePage, conditioned, walked, listed);
    }
};

// QTEST_MAIN, because the join window is a widget shown on screen.
QTEST_MAIN(TestJoinQuery)
#include "tst_joinquery.moc"
