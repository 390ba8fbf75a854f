// Texts joined with "+" as SQL Server writes them run on SQLite and
// PostgreSQL; additions stay additions.
#include <QSqlQuery>
#include <QTest>

#include "support/testdb.h"

using namespace tess;
using namespace tess::test;

// translated only checks the rewriting done by Connection::translate. run executes the same kind
// of statements on each engine.
class TestConcat : public QObject {
    Q_OBJECT
private slots:
    // Here + becomes || when an operand is text: a quoted literal, LTRIM/STR, a CAST to VARCHAR,
    // or a bracket that holds such a join. It stays + between columns, numbers and number
    // functions, and inside literals and comments.
    void translated_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("expected");
        QTest::newRow("period") << "SELECT LTRIM(STR(YEAR(D)))+'-'+LTRIM(STR(MONTH(D))) FROM T"
                                << "SELECT LTRIM(STR(YEAR(D)))||'-'||LTRIM(STR(MONTH(D))) FROM T";
        QTest::newRow("literal and column") << "SELECT 'No.'+名称 FROM T" << "SELECT 'No.'||名称 FROM T";
        QTest::newRow("column and literal, spaced") << "SELECT a + ' ' + b FROM T" << "SELECT a || ' ' || b FROM T";
        QTest::newRow("numbers stay") << "SELECT a+1, YEAR(D)+1, (a+b)*2 FROM T"
                                      << "SELECT a+1, YEAR(D)+1, (a+b)*2 FROM T";
        QTest::newRow("plus inside a literal") << "SELECT 'a+b' FROM T WHERE x = 'c+d'"
                                               << "SELECT 'a+b' FROM T WHERE x = 'c+d'";
        QTest::newRow("comment") << "SELECT a+b /* 'x'+y */ FROM T" << "SELECT a+b /* 'x'+y */ FROM T";
        // The inner (a+'-') is text because of the literal. That makes the bracket text too, so
        // the outer +b also turns into ||.
        QTest::newRow("bracketed text") << "SELECT (a+'-')+b FROM T" << "SELECT (a||'-')||b FROM T";
        QTest::newRow("cast to text") << "SELECT CAST(n AS VARCHAR(10))+'件' FROM T"
                                      << "SELECT CAST(n AS VARCHAR(10))||'件' FROM T";
        // Neither ABS(a) nor b is known to be text, so the + is left as addition.
        QTest::newRow("number function") << "SELECT ABS(a)+b FROM T" << "SELECT ABS(a)+b FROM T";
    }
    void translated()
    {
        QFETCH(QString, sql);
        QFETCH(QString, expected);
        // TestDb with no argument uses its default engine. Only the translation is compared here,
        // and no statement is run.
        TestDb db;
        QCOMPARE(db.conn().translate(sql), expected);
    }

    // addEngineRows supplies the engine column, one row per engine.
    void run_data() { addEngineRows(); }
    void run()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        c.exec("Create Table 订单(名称 Varchar(20),数量 Integer,单价 Float,日期 DateTime)");
        c.exec("INSERT INTO 订单 VALUES ('纸',2,1.5,'2005-03-09 10:00:00')");
        // The doubled quote stores O'Brien. The date has no time part, to check that MONTH still
        // reads it.
        c.exec("INSERT INTO 订单 VALUES ('O''Brien',3,2,'2005-12-01')");
        // Row 1 (数量 2) gives YEAR 2005 and MONTH 3. LTRIM(STR()) drops STR's padding, which yields
        // "2005-3". 数量+1 = 3 and 数量+单价 = 2+1.5 = 3.5 must stay numeric additions.
        QSqlQuery q = c.select("SELECT LTRIM(STR(YEAR(日期)))+'-'+LTRIM(STR(MONTH(日期))) AS 月份, "
                               "'品名:'+名称, 数量+1, 数量+单价 FROM 订单 ORDER BY 数量");
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("2005-3"));
        QCOMPARE(q.value(1).toString(), QString("品名:纸"));
        QCOMPARE(q.value(2).toInt(), 3);
        QCOMPARE(q.value(3).toDouble(), 3.5);
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QString("2005-12"));
        QCOMPARE(q.value(1).toString(), QString("品名:O'Brien"));
        // Grouping by the joined text.
        QSqlQuery g = c.select("SELECT LTRIM(STR(YEAR(日期)))+'-'+LTRIM(STR(MONTH(日期))) AS 月份, SUM(数量) "
                               "FROM 订单 GROUP BY LTRIM(STR(YEAR(日期)))+'-'+LTRIM(STR(MONTH(日期))) ORDER BY 2");
        // Each month has one order. ORDER BY 2 sorts by the sum, so March (2) comes before
        // December (3).
        QVERIFY(g.next());
        QCOMPARE(g.value(0).toString(), QString("2005-3"));
        QCOMPARE(g.value(1).toInt(), 2);
    }
};

QTEST_MAIN(TestConcat)
#include "tst_concat.moc"
