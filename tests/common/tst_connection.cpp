/*
 * These tests check Connection on each engine that TestDb offers: table and column names with
 * their field kinds, SELECT INTO and ALTER TABLE, dialect queries compared as text, engine errors,
 * cursors read while other statements run, the statement time limit with LongWork, how the server
 * text is read, and splitSelectInto. The helper makeStaff builds the shared 职工 table, and column
 * reads the first column of a query. The tests that need a database each open their own TestDb, so
 * no rows carry over from one test to another.
 */
#include <QSqlQuery>
#include <memory>
#include <QTest>

#include "common/connection.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::test;

namespace {
// A NULL becomes QString(), which compares equal to "" in the expected lists, as in the year row.
QStringList column(Connection& c, const QString& sql)
{
    QStringList out;
    QSqlQuery q = c.select(sql);
    while (q.next())
        out << (q.value(0).isNull() ? QString() : q.value(0).toString());
    return out;
}

// Each row holds a case that a query below relies on. Row 2 has a time part. Row 3 has a quote in
// the name. Row 4 has leading spaces for LTRIM, and every later field is NULL.
void makeStaff(Connection& c)
{
    c.exec("Create Table 职工(编号 Integer,姓名 Varchar(10),部门 Varchar(20),工资 Money,系数 Float,"
           "出生日期 DateTime,简历 Text,照片 Image)");
    c.exec("INSERT INTO 职工 VALUES (1,'张三','销售部',3000.5,1.5,'1980-03-05','a',NULL)");
    c.exec("INSERT INTO 职工 VALUES (2,'李四','销售部',2500,1.2,'1985-11-20 08:30:00','b',NULL)");
    c.exec("INSERT INTO 职工 VALUES (3,'O''Brien','财务部',4000,2,'1990-01-31','c',NULL)");
    c.exec("INSERT INTO 职工 VALUES (4,'  王五','财务部',NULL,NULL,NULL,NULL,NULL)");
}
} // namespace

class TestConnection : public QObject {
    Q_OBJECT
private slots:
    void namesAndTypes_data() { addEngineRows(); }
    void namesAndTypes()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        makeStaff(c);
        c.exec("Create Table UserPopedom(FUser Varchar(20),FPass Varchar(20),FInput Bit)");
        // names exactly as created
        const QStringList names = c.tableNames();
        QVERIFY(names.contains("职工"));
        QVERIFY(names.contains("UserPopedom"));
        QVERIFY(c.hasTable("UserPopedom"));
        // On PostgreSQL the lower-case name must not be found. On SQLite either answer passes.
        QVERIFY(!c.hasTable("userpopedom") || !db.isPostgres());
        const QList<ColumnInfo> u = c.columns("UserPopedom");
        QCOMPARE(u.at(0).name, QStringLiteral("FUser"));
        QCOMPARE(u.at(2).kind, ftBoolean);

        const QList<ColumnInfo> cols = c.columns("职工");
        QCOMPARE(cols.size(), 8);
        // These are the expected kinds in column order: Money maps to currency, Text to memo and
        // Image to blob. They are compared through fieldKindName so a failure shows readable
        // names.
        const QList<FieldKind> kinds{ftInteger, ftString, ftString, ftCurrency, ftFloat, ftDateTime, ftMemo, ftBlob};
        for (int i = 0; i < kinds.size(); ++i)
            QCOMPARE(fieldKindName(cols.at(i).kind), fieldKindName(kinds.at(i)));
        QCOMPARE(cols.at(1).name, QStringLiteral("姓名"));
        QCOMPARE(cols.at(1).size, 10);

        // SELECT ... INTO keeps the column types, with and without a condition
        c.exec("SELECT * INTO 职工备份 FROM 职工 WHERE 部门='销售部'");
        // Two rows are expected, because two staff belong to 销售部.
        QCOMPARE(c.scalar("Select count(*) From 职工备份").toInt(), 2);
        const QList<ColumnInfo> copy = c.columns("职工备份");
        for (int i = 0; i < kinds.size(); ++i)
            QCOMPARE(fieldKindName(copy.at(i).kind), fieldKindName(kinds.at(i)));
        c.exec("SELECT FUser,FPass INTO 用户副本 FROM UserPopedom");
        QCOMPARE(c.columns("用户副本").at(0).name, QStringLiteral("FUser"));

        // ALTER TABLE ADD and DROP
        c.exec("ALTER TABLE 职工备份 ADD 备注 Varchar(30)");
        c.exec("ALTER TABLE 职工备份 ADD 奖金 Money");
        // The 8 copied columns plus 2 added ones make 10, and the Money column added last sits at
        // index 9. Dropping one column leaves 9.
        QCOMPARE(c.columns("职工备份").size(), 10);
        QCOMPARE(c.columns("职工备份").at(9).kind, ftCurrency);
        c.exec("ALTER TABLE 职工备份 DROP COLUMN 备注");
        QCOMPARE(c.columns("职工备份").size(), 9);
        c.exec("DROP Table 职工备份");
        QVERIFY(!c.hasTable("职工备份"));
    }

    void queries_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("expected");
        for (const QString& e : engines()) {
            auto row = [&](const char* name, const char* sql, const QStringList& exp) {
                QTest::newRow(qPrintable(e + ": " + name)) << e << QString::fromUtf8(sql) << exp;
            };
            row("distinct", "Select Distinct(部门) From 职工 order by 部门", {"财务部", "销售部"});
            row("group sum", "SELECT 部门,SUM(工资) AS 合计 FROM 职工 GROUP BY 部门 ORDER BY 部门", {"财务部", "销售部"});
            // 3000.5 + 2500 + 4000 = 9500.5, with row 4's NULL salary left out of the sum.
            row("sum", "Select SUM(工资) From 职工", {"9500.5"});
            // Rows 1 and 2 give (1.5 + 1.2) / 2 = 1.35.
            row("avg", "Select AVG(系数) From 职工 Where 编号<3", {"1.35"});
            // MAX 4 + MIN 1 × 10 + COUNT 4 × 100 = 414.
            row("max min count", "Select MAX(编号)+MIN(编号)*10+COUNT(*)*100 From 职工", {"414"});
            row("like is case-insensitive", "Select 编号 From 职工 Where 姓名 like '%o''b%'", {"3"});
            row("quoted value", "Select 编号 From 职工 Where 姓名='O''Brien'", {"3"});
            row("ltrim", "Select LTRIM(姓名) From 职工 Where 编号=4", {"王五"});
            // STR with its default width of 10 and no decimals rounds 3000.5 to 3001 and pads it
            // to ten characters. With (8,2) the result is " 3000.50".
            row("str", "Select STR(工资) From 职工 Where 编号=1", {"      3001"});
            row("str with decimals", "Select STR(工资,8,2) From 职工 Where 编号=1", {" 3000.50"});
            row("year", "Select YEAR(出生日期) From 职工 order by 编号", {"1980", "1985", "1990", ""});
            row("month", "Select MONTH(出生日期) From 职工 Where 编号<3 order by 编号", {"3", "11"});
            row("year group", "Select YEAR(出生日期) AS 年, COUNT(*) From 职工 Where 出生日期 is not null GROUP BY YEAR(出生日期) ORDER BY 1", {"1980", "1985", "1990"});
            row("date range as quoted text", "Select 编号 From 职工 Where 出生日期>='1985-01-01' and 出生日期<='1990-01-31' order by 编号", {"2", "3"});
            row("date equality", "Select 编号 From 职工 Where 出生日期='1980-03-05'", {"1"});
            row("null test", "Select 编号 From 职工 Where 工资 is null", {"4"});
        }
    }
    void queries()
    {
        QFETCH(QString, engine);
        QFETCH(QString, sql);
        QFETCH(QStringList, expected);
        TestDb db(engine);
        makeStaff(db.conn());
        QStringList got = column(db.conn(), sql);
        // Values that contain '.' and do not start with a space are reparsed and printed with 12
        // significant digits. For example, 1.3500000000000001 becomes 1.35. STR results start with
        // a space and are left untouched.
        for (QString& s : got)   // engines print decimals differently
            if (s.contains('.') && !s.startsWith(' ')) {
                bool ok;
                const double d = s.toDouble(&ok);
                if (ok)
                    s = QString::number(d, 'g', 12);
            }
        QCOMPARE(got, expected);
    }

    void errors_data() { addEngineRows(); }
    void errors()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        // Each bad statement must throw EngineError with a non-empty text. If exec returns
        // normally, QFAIL ends the test.
        for (const char* bad : {"Select * From 没有这个表", "Create Table (", "INSERT INTO nowhere VALUES (1)"}) {
            try {
                db.conn().exec(QString::fromUtf8(bad));
                QFAIL("no error");
            } catch (const EngineError& e) {
                QVERIFY2(!e.text().isEmpty(), bad);
            }
        }
    }

    // Statements may run while rows of another read are still coming (a
    // lookup for each row of a pass over a table), and a second reader may
    // start before the first is done: each gets all its rows, in order.
    void statementsBetweenRows_data() { addEngineRows(); }
    void statementsBetweenRows()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        c.exec("Create Table t(n Integer)");
        // The recursive CTE fills t with 1..3000.
        c.exec("INSERT INTO t SELECT * FROM (WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n+1 FROM s WHERE n<3000) SELECT n FROM s) x");
        auto outer = c.cursor("SELECT n FROM t ORDER BY n");
        int expected = 0;
        std::unique_ptr<Cursor> inner;
        int innerSeen = 0;
        while (outer->next()) {
            const int n = outer->value(0).toInt();
            QCOMPARE(n, ++expected);
            // Every 500 rows a parameterized scalar runs while the outer cursor is open. The count
            // of rows with n <= n equals n.
            if (n % 500 == 0)
                QCOMPARE(c.scalar("SELECT COUNT(*) FROM t WHERE n <= ?", {n}).toInt(), n);
            // The second cursor opens at row 1000 and yields one row per outer step for n
            // 1001..1010. Only 3000 down to 2991 pass its filter, so after ten rows it is empty.
            if (n == 1000)
                inner = c.cursor("SELECT n FROM t WHERE n > 2990 ORDER BY n DESC");
            // A write in the middle of the read must not cut the outer cursor short. The final
            // count of 3000 checks this.
            if (n == 1500)
                c.exec("UPDATE t SET n = n WHERE n = 1");
            if (inner && n > 1000 && n <= 1010 && inner->next())
                QCOMPARE(inner->value(0).toInt(), 3000 - innerSeen++);
        }
        QCOMPARE(expected, 3000);
        QCOMPARE(innerSeen, 10);
        QVERIFY(!inner->next());
    }

    // A server statement ends at [Form] StatementTimeout, except inside
    // long work (a batch change of a big table), and the limit comes back
    // when that ends.
    void longWorkHasNoTimeLimit()
    {
        if (!postgresAvailable())
            QSKIP("no PostgreSQL server");
        TestDb db(QStringLiteral("postgres"));
        ConnectionParams p = db.params();
        // With this limit, pg_sleep(1.5) is cut off, as the first sleeps() call requires.
        p.statementTimeout = 2;
        Connection c;
        c.open(p);
        auto sleeps = [&c] {
            try {
                c.exec(QStringLiteral("SELECT pg_sleep(1.5)"));
                return true;
            } catch (const EngineError&) {
                return false;
            }
        };
        QVERIFY(!sleeps());
        {
            // The two nested LongWork objects are both alive here. The limit is checked again only
            // after both have gone out of scope.
            Connection::LongWork outer(c);
            Connection::LongWork inner(c);
            QVERIFY(sleeps());
        }
        QVERIFY(!sleeps());
        // The statements that were cut off must leave the connection open and not counted as lost.
        QVERIFY(c.connected());
        QVERIFY(!c.lostConnection());
    }

    void serverText()
    {
        TestDb db;   // SQLite file sysdb.sqlite in db.dir()
        struct Case { QString server; bool ok; };
        // Opening succeeds for "local", for the data directory, and for the database file itself.
        // It fails for an unknown name, a missing file or an empty text, and connected() must
        // agree in each case.
        const QList<Case> cases{
            {"local", true},
            {db.dir(), true},
            {db.dir() + "sysdb.sqlite", true},
            {"nosuchserver", false},
            {db.dir() + "missing.sqlite", false},
            {"", false},
        };
        for (const Case& k : cases) {
            ConnectionParams p;
            p.server = k.server;
            p.dataDir = db.dir();
            Connection c;
            bool ok = true;
            try {
                c.open(p);
            } catch (const EngineError&) {
                ok = false;
            }
            QVERIFY2(ok == k.ok, qPrintable(k.server));
            QCOMPARE(c.connected(), k.ok);
        }
    }

    // Only SELECT ... INTO counts. An 'into' inside a literal and the INTO of an INSERT do not
    // give a target.
    void selectIntoSplit_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("target");
        QTest::newRow("plain") << "SELECT * INTO N FROM T" << "N";
        QTest::newRow("where") << "select a,b into 新表 from T where a='into x'" << "新表";
        QTest::newRow("not select into") << "select * from T where a='into'" << "";
        QTest::newRow("insert") << "INSERT INTO T SELECT * FROM U" << "";
    }
    void selectIntoSplit()
    {
        QFETCH(QString, sql);
        QFETCH(QString, target);
        QString cols, t, rest;
        // The return value must be true exactly when a target is expected, and t receives that
        // target's name.
        QCOMPARE(splitSelectInto(sql, &cols, &t, &rest), !target.isEmpty());
        QCOMPARE(t, target);
    }
};

QTEST_GUILESS_MAIN(TestConnection)
#include "tst_connection.moc"
