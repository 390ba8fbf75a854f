// What users read when the engine refuses: a Chinese sentence first, the
// engine's own text after it; and a locked SQLite database waits with the
// busy cursor instead of freezing without a sign.
#include <QApplication>
#include <QElapsedTimer>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <atomic>

#include "common/connection.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::test;

namespace {

// Another program holding the write lock of an SQLite file for a while.
class LockHolder : public QThread {
public:
    // Opens its own connection to the file and keeps an exclusive write transaction for holdMs
    // milliseconds, while the test thread's statement runs into that lock.
    LockHolder(const QString& file, int holdMs) : path(file), hold(holdMs) {}
    // Both flags are polled across threads, hence atomics.
    std::atomic<bool> locked{false};
    std::atomic<bool> sawBusyCursor{false};

protected:
    void run() override
    {
        const QString name = QStringLiteral("holder");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            db.setDatabaseName(path);
            if (db.open()) {
                QSqlQuery q(db);
                // BEGIN EXCLUSIVE takes the write lock at once. The row inserted under it is why
                // the counts checked afterwards include one extra row.
                q.exec(QStringLiteral("BEGIN EXCLUSIVE"));
                q.exec(QStringLiteral("INSERT INTO t VALUES (0)"));
                locked = true;
                QElapsedTimer t;
                t.start();
                while (t.elapsed() < hold) {
                    QThread::msleep(50);
                    // The busy cursor is only looked for after 600 ms, by which time the blocked
                    // statement should have set it; the check repeats every 50 ms.
                    if (t.elapsed() > 600 && QGuiApplication::overrideCursor()
                        && QGuiApplication::overrideCursor()->shape() == Qt::WaitCursor)
                        sawBusyCursor = true;
                }
                q.exec(QStringLiteral("COMMIT"));
                db.close();
            }
            // Set here as well, so the test's wait loop ends even when the file failed to open.
            locked = true;
        }
        // Called only after the inner block has destroyed the QSqlDatabase object, because Qt
        // warns and keeps a connection that is still in use.
        QSqlDatabase::removeDatabase(name);
    }

private:
    QString path;
    int hold;
};

} // namespace

class TestEngineMessages : public QObject {
    Q_OBJECT
private slots:
    void sentenceThenEngineText_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("statement");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("engineWords");
        for (const QString& e : engines()) {
            // Only the postgres rows check text in a number column and an over-long string; the
            // missing-table wording differs by engine.
            const bool pg = e == "postgres";
            QTest::newRow(qPrintable(e + " missing table"))
                << e << "Select * From 没有这个表" << "数据库中没有语句所用的表或字段。"
                << (pg ? "does not exist" : "no such table");
            QTest::newRow(qPrintable(e + " syntax")) << e << "Create Table (" << "SQL语句有语法错误。" << "syntax error";
            if (pg) {
                QTest::newRow("postgres number from text")
                    << e << "SELECT * FROM t WHERE n = 'abc'" << "输入的值与字段的类型不符，数据库不能接受。"
                    << "invalid input syntax";
                QTest::newRow("postgres too long")
                    << e << "INSERT INTO t(s) VALUES ('abcdef')" << "输入的文字超过了字段的长度。" << "value too long";
            }
        }
    }
    void sentenceThenEngineText()
    {
        QFETCH(QString, engine);
        QFETCH(QString, statement);
        QFETCH(QString, sentence);
        QFETCH(QString, engineWords);
        TestDb db(engine);
        // Gives the postgres rows an Integer column that rejects 'abc' and a three-character
        // column that 'abcdef' overflows.
        db.conn().exec("Create Table t(n Integer, s Varchar(3))");
        QString text;
        try {
            db.conn().exec(statement);
        } catch (const EngineError& e) {
            text = e.text();
        }
        // If no EngineError is thrown the text stays empty and the first comparison fails.
        // Otherwise line one must be the sentence and line two must carry the engine's words.
        const QStringList lines = text.split('\n');
        QCOMPARE(lines.first(), sentence);
        QVERIFY2(lines.size() >= 2 && lines.at(1).contains(engineWords), qPrintable(text));
    }

    // Another program writes for a moment: the statement waits with the busy
    // cursor showing and then runs; the cursor is back afterwards.
    void lockedDatabaseWaits()
    {
        TestDb db("sqlite");
        Connection& c = db.conn();
        c.exec("Create Table t(n Integer)");
        LockHolder holder(c.database().databaseName(), 1500);
        holder.start();
        while (!holder.locked)
            QThread::msleep(10);
        QElapsedTimer t;
        t.start();
        c.exec("INSERT INTO t VALUES (1)");
        // With a 1500 ms hold, at least 1000 ms of waiting shows the insert blocked instead of
        // failing.
        QVERIFY(t.elapsed() >= 1000);
        QVERIFY(holder.wait(5000));
        QVERIFY(holder.sawBusyCursor);
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        // Two rows: the holder's 0 and then this insert's 1.
        QCOMPARE(c.scalar("SELECT count(*) FROM t").toInt(), 2);
    }

    // A lock held too long: after about ten seconds the statement gives up
    // with a sentence saying so, the engine's text after it.
    void lockedDatabaseGivesUp()
    {
        TestDb db("sqlite");
        Connection& c = db.conn();
        c.exec("Create Table t(n Integer)");
        // A 13000 ms hold outlasts the ten-second limit, so the statement has to give up.
        LockHolder holder(c.database().databaseName(), 13000);
        holder.start();
        while (!holder.locked)
            QThread::msleep(10);
        QElapsedTimer t;
        t.start();
        QString text;
        try {
            c.exec("INSERT INTO t VALUES (1)");
        } catch (const EngineError& e) {
            text = e.text();
        }
        const qint64 waited = t.elapsed();
        // Allows slack on both sides of ten seconds while staying below the 13000 ms hold.
        QVERIFY2(waited >= 9000 && waited < 12500, qPrintable(QString::number(waited)));
        QVERIFY2(text.startsWith(QStringLiteral("数据库正被其他用户使用")), qPrintable(text));
        QVERIFY2(text.contains("database is locked"), qPrintable(text));
        QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
        QVERIFY(holder.wait(5000));
        // Only the holder's row remains; the refused insert added nothing.
        QCOMPARE(c.scalar("SELECT count(*) FROM t").toInt(), 1);
    }
};

QTEST_MAIN(TestEngineMessages)
#include "tst_enginemessages.moc"
