/*
 * Tests the auto-numbering rules. They cover parsing a rule text into a prefix and a kind, reading
 * a table's AutoID section, and computing first and next numbers for seven kinds against a fixed
 * date. They also number records appended through a DataSet with a Numbering attached. The
 * engine-backed tests run once per row from addEngineRows, each with a fresh TestDb, a fixed clock
 * and scripted prompts. The concurrency test runs its two users either as threads with their own
 * connections or, for SQLite, as two copies of this same executable, which main sends to worker()
 * when TESS_NUMBER_WORKER is set.
 */
#include <QApplication>
#include <QProcess>
#include <QTest>
#include <thread>
#include <mutex>

#include "common/dataset.h"
#include "common/paths.h"
#include "runtime/rules/autonumber.h"
#include "runtime/rules/clock.h"
#include "support/rulesclock.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::rules;
using namespace tess::test;

namespace {

// 订单号 is Varchar(30), wide enough for a prefix, an eight-digit date and a six-digit counter, e.g.
// "DD20050317000041" is 16 characters.
void makeOrders(Connection& c)
{
    c.exec("Create Table 订单(订单号 Varchar(30),客户 Varchar(20))");
}

// One user adding records: append, number, write.
void addRecords(Connection& c, const QString& iniPath, int count, const QString& who)
{
    DataSet ds(&c);
    ds.setTableName("订单");
    Numbering numbering;
    // Numbering is attached before the data set opens and loaded after it; the last argument is
    // false here, as numberRecords passes it for the master table, and true only for a detail.
    numbering.attach(&ds);
    ds.open();
    numbering.load(&ds, "订单", IniFile(iniPath), false);
    // Each record is numbered right after append and before post, so the number exists before the
    // record reaches the table.
    for (int i = 0; i < count; ++i) {
        ds.append();
        numbering.number(ds, nullptr);
        ds.setValue("客户", who);
        ds.post();
    }
}

// The other process of the SQLite test: adds records into the file named
// by the environment and exits.
int worker()
{
    // The value is "dataDir|count|user" as concurrentUsers builds it, e.g. "/abs/dir|500|用户1";
    // at(0) to at(2) require all three parts.
    const QStringList a = qEnvironmentVariable("TESS_NUMBER_WORKER").split('|');
    // Pins the clock to the same day the parent sets through ClockGuard, so both processes produce
    // DD20050317… numbers.
    setClock([] { return QDateTime(QDate(2005, 3, 17), QTime(9, 0)); });
    ConnectionParams p;
    p.server = "local";
    // Both workers open the same database file in the shared test directory, so their numbers
    // compete in one table.
    p.dataDir = a.at(0);
    Connection c;
    try {
        c.open(p);
        addRecords(c, a.at(0) + "/sys.ini", a.at(1).toInt(), a.at(2));
    } catch (const std::exception& e) {
        fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

class TestAutoNumber : public QObject {
    Q_OBJECT
private slots:
    void parse_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("kind");
        // "+" splits a prefix from the kind name; a kind name alone gives an empty prefix.
        QTest::newRow("kind alone") << "连续编号" << "" << 1;
        QTest::newRow("prefix") << "DD+年月日分类编号" << "DD" << 7;
        QTest::newRow("every kind") << "X+年月分类编号" << "X" << 6;
        // More than one "+" gives kind 0, and the unknown name does too, yet parse still requires
        // active(), so being active does not depend on the kind.
        QTest::newRow("two pluses") << "A+B+连续编号" << "A" << 0;
        QTest::newRow("unknown") << "流水号" << "" << 0;
        QTest::newRow("empty prefix") << "+年分类编号" << "" << 5;
    }
    void parse()
    {
        QFETCH(QString, value);
        // "号" is the field name; only prefix, kind and active are checked.
        const NumberRule r = parseNumberRule("号", value);
        QTEST(r.prefix, "prefix");
        QTEST(r.kind, "kind");
        QVERIFY(r.active());
    }

    void firstKeyOnly()
    {
        QTemporaryDir dir;
        IniFile ini(dir.filePath("sys.ini"));
        // With no 订单AutoID section the loaded rule is inactive.
        QVERIFY(!loadNumberRule(ini, "订单").active());
        ini.writeString("订单AutoID", "订单号", "DD+年月日分类编号");
        ini.writeString("订单AutoID", "客户", "连续编号");
        // Two keys are written; the first, 订单号, is the one loaded, with prefix DD and kind 7.
        QCOMPARE(loadNumberRule(ini, "订单"), (NumberRule{"订单号", "DD", 7}));
    }

    // The numbers of the seven kinds, as one table.
    void next_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("expected");   // "!" for an error
        const QDate d(2005, 3, 17);
        // The counter keeps the stored width: "000099" becomes "000100".
        QTest::newRow("1 plain") << "连续编号" << "000099" << d << "000100";
        QTest::newRow("1 prefix") << "NO+连续编号" << "NO0099" << d << "NO0100";
        // Overflow wraps within the width: "999" plus one gives "000", not "1000".
        QTest::newRow("1 wraps") << "连续编号" << "999" << d << "000";
        // The stored prefix is replaced by position: the first two characters of "XY0005" give way
        // to "AB" and 0005 steps to 0006.
        QTest::newRow("1 prefix by position") << "AB+连续编号" << "XY0005" << d << "AB0006";
        // Continuous kinds 2 to 4 refresh the date part but keep counting: 2004|000123 becomes
        // 2005|000124.
        QTest::newRow("2 continues across years") << "年连续编号" << "2004000123" << d << "2005000124";
        QTest::newRow("3 continues across months") << "年月连续编号" << "200502000009" << d << "200503000010";
        QTest::newRow("4 continues across days") << "年月日连续编号" << "20050316000041" << d << "20050317000042";
        // Category kinds 5 to 7 restart at 1 when the stored period differs from today, and count
        // on when it matches.
        QTest::newRow("5 new year") << "XS+年分类编号" << "XS2004000123" << d << "XS2005000001";
        QTest::newRow("5 same year") << "XS+年分类编号" << "XS2005000123" << d << "XS2005000124";
        QTest::newRow("6 same month") << "年月分类编号" << "2005030042" << d << "2005030043";
        // The restarted counter takes the stored width: "0042" is four digits, so the result ends
        // in "0001".
        QTest::newRow("6 next month, width 4") << "年月分类编号" << "2005020042" << d << "2005030001";
        QTest::newRow("6 next year") << "年月分类编号" << "200412000007" << QDate(2005, 1, 3) << "200501000001";
        QTest::newRow("7 same day") << "DD+年月日分类编号" << "DD20050317000041" << d << "DD20050317000042";
        QTest::newRow("7 next day") << "DD+年月日分类编号" << "DD20050317000041" << d.addDays(1) << "DD20050318000001";
        QTest::newRow("7 next day, width 4") << "DD+年月日分类编号" << "DD200503170041" << d.addDays(1) << "DD200503180001";
        QTest::newRow("7 month end") << "年月日分类编号" << "20050131000009" << QDate(2005, 2, 1) << "20050201000001";
        // A rule of kind 0 yields an empty number rather than an error.
        QTest::newRow("no kind empties") << "A+B+连续编号" << "A0001" << d << "";
        QTest::newRow("counter not a number") << "连续编号" << "00A1" << d << "!";
        QTest::newRow("empty counter") << "DD+年月日连续编号" << "DD20050317" << d << "!";
        // A restart ignores the stored counter and its width: "2004X" has the one-character
        // counter "X", so the result is "2005" plus "1".
        QTest::newRow("restart needs no counter value") << "年分类编号" << "2004X" << d << "20051";
    }
    void next()
    {
        QFETCH(QString, value);
        QFETCH(QString, stored);
        QFETCH(QDate, today);
        QFETCH(QString, expected);
        const NumberRule r = parseNumberRule("号", value);
        if (expected == "!") {
            QVERIFY_THROWS_EXCEPTION(Error, nextNumber(r, stored, today));
            return;
        }
        QCOMPARE(nextNumber(r, stored, today), expected);
    }

    void first_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        // The first number never carries the prefix and always has a six-digit counter starting at
        // 000001, after the date part for 2005-03-17.
        QTest::newRow("1") << "NO+连续编号" << "000001";
        QTest::newRow("2") << "年连续编号" << "2005000001";
        QTest::newRow("5") << "XS+年分类编号" << "2005000001";
        QTest::newRow("3") << "年月连续编号" << "200503000001";
        QTest::newRow("6") << "年月分类编号" << "200503000001";
        QTest::newRow("4 without prefix") << "DD+年月日连续编号" << "20050317000001";
        QTest::newRow("7") << "年月日分类编号" << "20050317000001";
    }
    void first()
    {
        QFETCH(QString, value);
        QTEST(firstNumber(parseNumberRule("号", value), QDate(2005, 3, 17)), "expected");
    }

    // Adding records through a data set: the first number with its message,
    // the next numbers from the engine, the day after, a detail table.
    void numberRecords_data() { addEngineRows(); }
    void numberRecords()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        makeOrders(c);
        c.exec("Create Table 订单明细(订单号 Varchar(30),行号 Varchar(10))");
        IniFile ini(db.dir() + "sys.ini");
        ini.writeString("订单AutoID", "订单号", "DD+年月日分类编号");
        ini.writeString("订单明细AutoID", "行号", "连续编号");
        // Fixes today for the Numbering; assigning clock.day later moves it to the next day.
        ClockGuard clock(QDate(2005, 3, 17));
        PromptGuard p;

        DataSet ds(&c);
        ds.setTableName("订单");
        Numbering numbering;
        numbering.attach(&ds);
        ds.open();
        numbering.load(&ds, "订单", ini, false);
        ds.append();
        // On an empty table the number has no prefix, and the user is warned once to set the first
        // number.
        numbering.number(ds, nullptr);
        QCOMPARE(ds.text("订单号"), QStringLiteral("20050317000001"));
        QCOMPARE(p->texts(), QStringList{"必须设置好第一个自动编号的初始值!  "});
        QCOMPARE(p->lastCaption(), QStringLiteral("警告  "));
        ds.setText("订单号", "DD20050317000041");   // the user sets the first number
        ds.post();
        QCOMPARE(c.scalar("SELECT 订单号 FROM 订单").toString(), QStringLiteral("DD20050317000041"));
        // Empty numbers and a smaller one stored by hand do not count.
        c.exec("INSERT INTO 订单(订单号,客户) VALUES (NULL,'空'),('DD20050317000009','小')");
        // The NULL row and the smaller DD20050317000009 are ignored; the greatest is …041, so the
        // next is …042.
        ds.append();
        numbering.number(ds, nullptr);
        QCOMPARE(ds.text("订单号"), QStringLiteral("DD20050317000042"));
        ds.post();
        clock.day = QDate(2005, 3, 18);
        // One day later the category counter restarts at 000001.
        ds.append();
        numbering.number(ds, nullptr);
        QCOMPARE(ds.text("订单号"), QStringLiteral("DD20050318000001"));
        ds.cancel();
        // Only the first-number warning was shown through the whole master sequence.
        QCOMPARE(p->calls.size(), 1);

        // A detail: no first number, its own message; later numbers come
        // from the whole table, not from the rows one master shows.
        DataSet detail(&c);
        detail.setTableName("订单明细");
        detail.open();
        // With true, an empty detail table gets no number at all, and a different warning asks for
        // an initial value.
        numbering.load(&detail, "订单明细", ini, true);
        detail.append();
        numbering.number(detail, nullptr);
        QVERIFY(detail.isNull(detail.field("行号")));
        QCOMPARE(p->lastText(), QStringLiteral("必须设置好第一个自动编号的初始值，如“0001”  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("警告  "));
        detail.cancel();
        c.exec("INSERT INTO 订单明细 VALUES ('DD1','0007')");
        detail.setFilter("订单号 ='DD2'");
        detail.setFiltered(true);
        QCOMPARE(detail.recordCount(), 0);
        p->clear();
        // The filter hides every row, yet the number continues from the table-wide 0007 and no
        // prompt appears.
        detail.append();
        numbering.number(detail, nullptr);
        QCOMPARE(detail.text("行号"), QStringLiteral("0008"));
        QVERIFY(p->calls.isEmpty());
    }

    // A stored counter that is no number is reported; a field the table
    // does not have is reported.
    void badStoredNumber_data() { addEngineRows(); }
    void badStoredNumber()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        makeOrders(db.conn());
        db.conn().exec("INSERT INTO 订单 VALUES ('NO12A','甲')");
        IniFile ini(db.dir() + "sys.ini");
        ini.writeString("订单AutoID", "订单号", "NO+连续编号");
        DataSet ds(&db.conn());
        ds.setTableName("订单");
        ds.open();
        Numbering numbering;
        numbering.load(&ds, "订单", ini, false);
        ds.append();
        // The counter of 'NO12A' is "12A", which is no number, so number() throws and the record
        // stays in Insert.
        QVERIFY_THROWS_EXCEPTION(Error, numbering.number(ds, nullptr));
        QCOMPARE(ds.state(), DataSetState::Insert);
        ds.cancel();
        ini.eraseSection("订单AutoID");
        ini.writeString("订单AutoID", "没有的列", "连续编号");
        numbering.load(&ds, "订单", ini, false);
        ds.append();
        // A section naming a column the table lacks also throws, at number() time rather than at
        // load.
        QVERIFY_THROWS_EXCEPTION(Error, numbering.number(ds, nullptr));
    }

    // The next number is one indexed step of the engine, and the engine's
    // text order decides which number is greatest.
    void greatestIsAskedOfTheEngine_data() { addEngineRows(); }
    void greatestIsAskedOfTheEngine()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        makeOrders(c);
        // An empty table gives no greatest value.
        QVERIFY(!greatestValue(c, "订单", "订单号"));
        QVERIFY(tableIsEmpty(c, "订单"));
        c.exec("INSERT INTO 订单 VALUES (NULL,'甲'),('NO9','乙'),('NO10','丙'),('O''Brien','丁')");
        ensureFieldIndex(c, "订单", "订单号");
        ensureFieldIndex(c, "订单", "订单号");   // once is enough, twice does no harm
        // NULL is skipped, and text order puts "O'Brien" above "NO9", which is above "NO10", so
        // the numeric-looking values do not win.
        QCOMPARE(*greatestValue(c, "订单", "订单号"), QStringLiteral("O'Brien"));
        QVERIFY(valueTaken(c, "订单", "订单号", "O'Brien"));
        QVERIFY(!valueTaken(c, "订单", "订单号", "NO11"));
        if (engine == "sqlite") {
            // Column 3 of SQLite's query-plan rows is the detail text, which must name the index
            // ensureFieldIndex created.
            QSqlQuery q = c.select("EXPLAIN QUERY PLAN SELECT 订单号 FROM 订单 WHERE 订单号 IS NOT NULL ORDER BY 订单号 DESC LIMIT 1");
            QString text;
            while (q.next())
                text += q.value(3).toString();
            QVERIFY2(text.contains(fieldIndexName("订单", "订单号")), qPrintable(text));
        }
        // A field name carrying ";" is refused with an Error instead of being run.
        QVERIFY_THROWS_EXCEPTION(Error, greatestValue(c, "订单", "订单号;DROP TABLE 订单"));
    }

    // A generated number another user stored meanwhile gives way to the next
    // free one, and the window is told; a typed number is kept.
    void takenNumberGivesWay_data() { addEngineRows(); }
    void takenNumberGivesWay()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        makeOrders(c);
        c.exec("INSERT INTO 订单 VALUES ('NO0041','甲')");
        IniFile ini(db.dir() + "sys.ini");
        ini.writeString("订单AutoID", "订单号", "NO+连续编号");
        DataSet ds(&c);
        ds.setTableName("订单");
        Numbering numbering;
        QStringList notices;
        // Messages about a replaced number reach the window through this callback.
        numbering.notice = [&](const QString& t) { notices << t; };
        numbering.attach(&ds);
        ds.open();
        numbering.load(&ds, "订单", ini, false);
        ds.append();
        numbering.number(ds, nullptr);
        QCOMPARE(ds.text("订单号"), QStringLiteral("NO0042"));
        // Another user stores NO0042 and NO0043 between numbering and posting, so post moves this
        // record to NO0044 and sends one notice.
        c.exec("INSERT INTO 订单 VALUES ('NO0042','别人'),('NO0043','别人')");
        ds.post();
        QCOMPARE(ds.text("订单号"), QStringLiteral("NO0044"));
        QCOMPARE(notices, QStringList{"编号NO0042已被其他用户使用，本记录的编号为NO0044"});
        ds.append();
        numbering.number(ds, nullptr);
        // A typed number is kept even when taken, giving two NO0044 rows and no new notice.
        ds.setText("订单号", "NO0044");   // typed: the duplicate warning reports it
        ds.post();
        QCOMPARE(c.scalar("SELECT COUNT(*) FROM 订单 WHERE 订单号='NO0044'").toInt(), 2);
        QCOMPARE(notices.size(), 1);
        // A number given by an 增加 that was cancelled is not this record's.
        ds.append();
        numbering.number(ds, nullptr);
        QCOMPARE(ds.text("订单号"), QStringLiteral("NO0045"));
        ds.cancel();
        c.exec("INSERT INTO 订单 VALUES ('NO0045','别人')");
        // The NO0045 handed out before the cancel does not belong to this inserted record, so the
        // typed, taken NO0045 is kept with no notice.
        ds.insert();
        ds.setText("订单号", "NO0045");
        ds.post();
        QCOMPARE(c.scalar("SELECT COUNT(*) FROM 订单 WHERE 订单号='NO0045'").toInt(), 2);
        QCOMPARE(notices.size(), 1);
    }

    // Two users add 500 records each into one table at the same time: every
    // record gets a number of its own.
    void concurrentUsers_data()
    {
        QTest::addColumn<QString>("engine");
        // PostgreSQL runs only when a server is reachable; SQLite always runs.
        if (postgresAvailable())
            QTest::newRow("postgres, two connections") << "postgres";
        QTest::newRow("sqlite, two processes") << "sqlite";
    }
    void concurrentUsers()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        makeOrders(c);
        // The seed makes the greatest number DD20050317000000, so neither user gets the
        // first-number warning.
        c.exec("INSERT INTO 订单 VALUES ('DD20050317000000','种子')");
        IniFile(db.dir() + "sys.ini").writeString("订单AutoID", "订单号", "DD+年月日分类编号");
        ClockGuard clock(QDate(2005, 3, 17));
        constexpr int kEach = 500;
        if (engine == "postgres") {
            const ConnectionParams params = db.params();
            QStringList errors;
            std::mutex m;
            std::vector<std::thread> users;
            for (int u = 0; u < 2; ++u)
                users.emplace_back([&, u] {
                    try {
                        Connection own;
                        own.open(params);
                        addRecords(own, db.dir() + "sys.ini", kEach, QStringLiteral("用户%1").arg(u));
                    } catch (const std::exception& e) {
                        std::lock_guard g(m);
                        errors << QString::fromUtf8(e.what());
                    }
                });
            for (auto& t : users)
                t.join();
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        } else {
            QList<QProcess*> procs;
            for (int u = 0; u < 2; ++u) {
                auto* proc = new QProcess(this);
                QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
                // An absolute path keeps the worker independent of its working directory.
                env.insert("TESS_NUMBER_WORKER", QStringLiteral("%1|%2|用户%3").arg(QDir(db.dir()).absolutePath()).arg(kEach).arg(u));
                proc->setProcessEnvironment(env);
                // Starts this same executable with no arguments; the environment variable sends
                // its main to worker().
                proc->start(QCoreApplication::applicationFilePath(), {});
                procs << proc;
            }
            for (QProcess* proc : procs) {
                // Waits up to 300000 ms, five minutes, per process.
                QVERIFY(proc->waitForFinished(300000));
                QVERIFY2(proc->exitCode() == 0, proc->readAllStandardError().constData());
            }
        }
        // 1001 distinct numbers with the greatest at …001000 mean the seed and the 1000 new rows
        // fill 000000 to 001000 with no repeats.
        QCOMPARE(c.scalar("SELECT COUNT(*) FROM 订单").toInt(), 2 * kEach + 1);
        QCOMPARE(c.scalar("SELECT COUNT(DISTINCT 订单号) FROM 订单").toInt(), 2 * kEach + 1);
        QCOMPARE(c.scalar("SELECT MAX(订单号) FROM 订单").toString(), QStringLiteral("DD20050317001000"));
        QCOMPARE(c.scalar("SELECT COUNT(*) FROM 订单 WHERE 客户='用户1'").toInt(), kEach);
    }
};

int main(int argc, char** argv)
{
    // A worker needs only QCoreApplication and runs no tests.
    if (qEnvironmentVariableIsSet("TESS_NUMBER_WORKER")) {
        QCoreApplication app(argc, argv);
        return worker();
    }
    QApplication app(argc, argv);
    TestAutoNumber t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_autonumber.moc"
