// The database server goes away while a user works: restarted, stopped,
// suspended. On a PostgreSQL server of the test's own (the shared one is
// never touched); timeouts are seconds, not the default half minute.
#include <QElapsedTimer>
#include <QInputMethodEvent>
#include <QLabel>
#include <QStatusBar>
#include <QLineEdit>
#include <QMenu>

#include "runtime/shell/mainform.h"
#include "runtime/shell/pageview.h"
#include "shellfixture.h"
#include "support/ownserver.h"

using namespace tess;
using namespace tess::test;

namespace {

constexpr int kTimeout = 2;   // [Form] StatementTimeout in these tests

// Opens the data module's connection again with short waits.
void shortWaits(ShellWorld& w, int tries = 3)
{
    exeIni().writeInteger("Form", "StatementTimeout", kTimeout);
    exeIni().writeInteger("Form", "KeepAlive", 1);
    ConnectionParams p = TADODataModule::logonParams(w.db.params().server);
    QCOMPARE(p.statementTimeout, kTimeout);
    p.reconnectTries = tries;
    w.module.ADOConnection1->open(p);
}

// Types into the page view's box of a field, as a person does.
void type(TMainForm& f, int field, const QString& text)
{
    QLineEdit* e = f.pageView->edits.at(field);
    e->setFocus();
    e->selectAll();
    bool ascii = true;
    for (QChar ch : text)
        ascii = ascii && ch.unicode() < 128;
    if (ascii) {
        QTest::keyClicks(e, text);
        return;
    }
    // Hanzi come from the input method, committed whole.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QCoreApplication::sendEvent(e, &commit);
}

QStringList captions(QMenu* m)
{
    QStringList out;
    for (QAction* a : m->actions())
        if (!a->isSeparator())
            out << a->text();
    return out;
}

struct Runtime {
    PromptGuard p;
    TMainForm f;
    QStringList notices;
    QList<qint64> noticeAt;
    QElapsedTimer clock;
    Runtime()
    {
        clock.start();
        QObject::connect(&db(), &Connection::notice, &f, [this](const QString& t) {
            notices << t;
            noticeAt << clock.elapsed();
        });
        f.show();
    }
};

} // namespace

class TestServerLoss : public QObject {
    Q_OBJECT
private slots:
    // The server restarts between typing and 写入: the connection is opened
    // again on its own and the record is stored exactly once.
    void restartBetweenTypingAndWrite_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("fast") << "fast";
        QTest::newRow("immediate") << "immediate";
    }
    void restartBetweenTypingAndWrite()
    {
        QFETCH(QString, mode);
        OwnServer server;
        if (!server.isValid())
            QSKIP("no PostgreSQL server of our own");
        ShellWorld w(QStringLiteral("postgres"));
        OwnServer::BackUp backUp{server};
        shortWaits(w);
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("职工", 0));
        f.ToolButton6Click();
        type(f, 0, "009");
        type(f, 1, "王五");
        QVERIFY(server.restart(mode));
        f.ToolButton9Click();
        QCOMPARE(f.master()->state(), DataSetState::Browse);
        QCOMPARE(w.db.conn().scalar("SELECT COUNT(*) FROM 职工 WHERE 姓名='王五'").toInt(), 1);
        QCOMPARE(w.db.conn().scalar("SELECT COUNT(*) FROM 职工").toInt(), 4);
        QCOMPARE(r.notices, (QStringList{"与数据库服务器的连接已中断，正在重新连接…", "与数据库服务器的连接已恢复。"}));
        QCOMPARE(f.StatusPanel3->text(), QStringLiteral("与数据库服务器的连接已恢复。"));
        QVERIFY2(r.p->calls.isEmpty(), qPrintable(r.p->texts().join('|')));
        // reading goes on as before
        f.master()->first();
        QCOMPARE(f.master()->text("姓名"), QStringLiteral("张三"));
    }

    // The server is away longer than the attempts last: the user is asked;
    // 取消 keeps the record as typed, 重试 once the server is back writes it.
    void writeWhileServerStopped()
    {
        OwnServer server;
        if (!server.isValid())
            QSKIP("no PostgreSQL server of our own");
        ShellWorld w(QStringLiteral("postgres"));
        OwnServer::BackUp backUp{server};
        shortWaits(w, 2);
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("职工", 0));
        f.ToolButton6Click();
        type(f, 0, "010");
        type(f, 1, "赵六");
        QVERIFY(server.stop("fast"));
        r.p->plan(Answer::Cancel);
        try {
            f.ToolButton9Click();
            QFAIL("a write to a stopped server succeeded");
        } catch (const ConnectionLost& e) {
            QVERIFY2(e.text().startsWith("无法连接数据库服务器，记录还没有写入。输入的内容都还在，服务器恢复后请再按“写入”。\n"),
                     qPrintable(e.text()));
            QVERIFY(!e.restored());
        }
        QCOMPARE(r.p->calls.size(), 1);
        QCOMPARE(r.p->calls.at(0).buttons, Buttons::RetryCancel);
        QVERIFY(r.p->calls.at(0).text.startsWith("无法连接数据库服务器，请检查网络或服务器后重试。\n\n"));
        QVERIFY(r.p->calls.at(0).text.size() > 40);   // the engine's text for the technician
        QCOMPARE(f.master()->state(), DataSetState::Insert);
        QCOMPARE(f.pageView->edits.at(1)->text(), QStringLiteral("赵六"));
        QCOMPARE(f.StatusPanel3->text(), QStringLiteral("与数据库服务器的连接已中断。"));
        // the whole sentence is readable while the connection is down
        QCOMPARE(f.statusBar()->currentMessage(), QStringLiteral("与数据库服务器的连接已中断。"));

        // the server stays away a while, then comes back while the box is up
        QTest::qWait(qEnvironmentVariableIntValue("TESS_OUTAGE_SECONDS") * 1000);
        r.p->clear();
        r.p->onBox = [&](const PromptCall&) { QVERIFY(server.start()); };
        r.p->plan(Answer::Retry);
        f.ToolButton9Click();
        QCOMPARE(r.p->calls.size(), 1);
        QCOMPARE(f.master()->state(), DataSetState::Browse);
        QCOMPARE(f.StatusPanel3->text(), QStringLiteral("与数据库服务器的连接已恢复。"));
        QCOMPARE(w.db.conn().scalar("SELECT COUNT(*) FROM 职工 WHERE 姓名='赵六'").toInt(), 1);
        QCOMPARE(w.db.conn().scalar("SELECT COUNT(*) FROM 职工").toInt(), 4);
    }

    // A backend that no longer answers (suspended, as when the network path
    // is lost): the loss is announced within the statement timeout, the
    // connection opened again, and the read or write done on the new one.
    void suspendedBackend_data()
    {
        QTest::addColumn<bool>("writing");
        QTest::newRow("read") << false;
        QTest::newRow("write") << true;
    }
    void suspendedBackend()
    {
        QFETCH(bool, writing);
        OwnServer server;
        if (!server.isValid())
            QSKIP("no PostgreSQL server of our own");
        ShellWorld w(QStringLiteral("postgres"));
        OwnServer::BackUp backUp{server};
        shortWaits(w);
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("职工", 0));
        if (writing) {
            f.ToolButton6Click();
            type(f, 0, "011");
            type(f, 1, "孙七");
        }
        const qint64 pid = db().scalar("SELECT pg_backend_pid()").toLongLong();
        QVERIFY(OwnServer::signal(pid, SIGSTOP));
        r.notices.clear();
        r.noticeAt.clear();
        const qint64 from = r.clock.elapsed();
        try {
            if (writing)
                f.ToolButton9Click();
            else
                QVERIFY(f.enterQuery());
        } catch (const Error& e) {
            OwnServer::signal(pid, SIGCONT);
            QFAIL(qPrintable(e.text()));
        }
        const qint64 took = r.clock.elapsed() - from;
        OwnServer::signal(pid, SIGCONT);
        QVERIFY(!r.noticeAt.isEmpty());
        const qint64 announced = r.noticeAt.first() - from;
        qInfo("loss announced after %lld ms, done after %lld ms", announced, took);
        QVERIFY2(announced <= kTimeout * 1000 + 400, qPrintable(QString::number(announced)));
        QCOMPARE(r.notices, (QStringList{"与数据库服务器的连接已中断，正在重新连接…", "与数据库服务器的连接已恢复。"}));
        QVERIFY(r.p->calls.isEmpty());
        if (writing) {
            QCOMPARE(f.master()->state(), DataSetState::Browse);
            QCOMPARE(w.db.conn().scalar("SELECT COUNT(*) FROM 职工 WHERE 姓名='孙七'").toInt(), 1);
        } else {
            QCOMPARE(f.subsystemMode, 2);
            QCOMPARE(f.master()->text("姓名"), QStringLiteral("张三"));
        }
    }

    // A switch of system or subsystem that fails (the server is away)
    // changes nothing: window, menus, the record being typed, the keys saved
    // on exit.
    void failedSwitchChangesNothing()
    {
        OwnServer server;
        if (!server.isValid())
            QSKIP("no PostgreSQL server of our own");
        ShellWorld w(QStringLiteral("postgres"));
        OwnServer::BackUp backUp{server};
        shortWaits(w, 1);
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("职工", 0));
        const QString title = f.windowTitle();
        const QStringList tables = captions(f.menu("数据库表"));
        QCOMPARE(tables, (QStringList{"职工", "虚表"}));
        const QString count = f.StatusPanel2->text();
        QVERIFY(count.contains("3"));
        f.ToolButton6Click();
        type(f, 0, "012");
        type(f, 1, "周八");
        QVERIFY(server.stop("fast"));

        f.chooseSystem("销售管理");
        QCOMPARE(f.currentSystem, QStringLiteral("人事"));
        QCOMPARE(f.currentTable, QStringLiteral("职工"));
        QCOMPARE(f.windowTitle(), title);
        QCOMPARE(captions(f.menu("数据库表")), tables);
        // not asked whether to write or drop the record: it stays as typed
        QVERIFY(!r.p->texts().contains(QStringLiteral("当前记录已修改但尚未写入，是否写入？  ")));
        QCOMPARE(f.master()->state(), DataSetState::Insert);
        QCOMPARE(f.pageView->edits.at(1)->text(), QStringLiteral("周八"));
        // the failure is said, with the engine's text
        QVERIFY(r.p->texts().last().startsWith("无法连接数据库服务器，请检查网络或服务器后重试。\n"));

        // the query subsystem, the same
        r.p->clear();
        QVERIFY(!f.enterQuery());
        QCOMPARE(f.subsystemMode, 1);
        QCOMPARE(f.windowTitle(), title);
        QCOMPARE(f.StatusPanel2->text(), count);
        QVERIFY(f.master()->active());
        QCOMPARE(f.master()->state(), DataSetState::Insert);
        QVERIFY(!r.p->texts().isEmpty());

        // back: the record is written, and leaving saves the system and table in use
        QVERIFY(server.start());
        f.ToolButton9Click();
        QCOMPARE(w.db.conn().scalar("SELECT COUNT(*) FROM 职工 WHERE 姓名='周八'").toInt(), 1);
        f.close();
        QCOMPARE(dataIni().readString("Form", "DBSysName"), QStringLiteral("人事"));
        QCOMPARE(dataIni().readString("Form", "TableName"), QStringLiteral("职工"));
    }
};

QTEST_MAIN(TestServerLoss)
#include "tst_serverloss.moc"
