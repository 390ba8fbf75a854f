/*
 * Drives the logon form through its edit boxes and button against a fresh database in each test,
 * checking the prompts it raises, the shared logonState() it fills and when the main window
 * appears. Each test first builds a World, which installs the system tables, empties UserPopedom,
 * writes the logon sys.ini and points the executable directory at it. It then creates a
 * PromptGuard, whose calls list the prompts raised, and then a Form, whose attempt() types a user
 * and password and clicks the logon button. The World destructor clears the executable directory
 * again, so a later test does not read this database's ini.
 */
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "common/datamodule.h"
#include "common/logon.h"
#include "common/paths.h"
#include "common/sysdb.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::test;

namespace {

// One logon attempt's world: a database with users, the executable
// directory's sys.ini pointing at it, a data module and a main window.
struct World {
    // Declared first, so it is constructed before the data module and the window and destroyed
    // after them.
    TestDb db;
    TADODataModule module;
    QWidget mainForm;
    explicit World(const QString& engine) : db(engine)
    {
        installSystemTables(db.conn());
        // Clearing the rows after installing the tables means each World starts with no users;
        // emptyUserTableLetsAnybodyIn depends on this.
        db.conn().exec("DELETE FROM UserPopedom");
        db.writeLogonIni();
        // The ini is written before the executable directory is pointed at it, so a form built
        // afterwards finds it.
        setExecutableDir(db.dir());
        // logonState() is one shared object across tests, so it is reset here or a previous test's
        // logon would leak into this one.
        logonState() = LogonState();
    }
    ~World() { setExecutableDir(QString()); }
    void addUser(const QString& user, const QString& pass, bool input, bool query)
    {
        // Booleans pass through toEngine(…, ftBoolean) so that each engine stores them in its own
        // form. Every user gets FType false and Sys true, which acceptsCaseInsensitively reads
        // back as logonState().Sys.
        db.conn().exec("INSERT INTO UserPopedom(FUser,FPass,FInput,FQuery,FType,Sys) VALUES (?,?,?,?,?,?)",
                       {user, pass, db.conn().toEngine(input, ftBoolean), db.conn().toEngine(query, ftBoolean),
                        db.conn().toEngine(false, ftBoolean), db.conn().toEngine(true, ftBoolean)});
    }
};

struct Form {
    TLogonForm form;
    int ended = 0;
    Form(TLogonForm::Program p, QWidget* main) : form(p, main)
    {
        // endProgram is replaced by a counter, so a test can see how often the form asks for the
        // program to end.
        form.endProgram = [this] { ++ended; };
        form.show();
    }
    void attempt(const QString& user, const QString& pass)
    {
        form.Edit1->setText(user);
        form.Edit2->setText(pass);
        // Calls the click handler directly, so an attempt runs without key or mouse events.
        form.Button1Click();
    }
};

} // namespace

class TestLogon : public QObject {
    Q_OBJECT
private slots:
    void emptyBoxes()
    {
        World w("sqlite");
        PromptGuard p;
        Form f(TLogonForm::Program::Runtime, &w.mainForm);
        f.attempt("", "x");
        f.attempt("admin", "");
        // The server box comes prefilled from the ini, so it must be cleared to reach the third
        // prompt.
        f.form.Edit3->clear();
        f.attempt("admin", "x");
        // Each empty box stops the attempt with its own prompt, in the order user, password,
        // server. The prompt texts end in two spaces, while the server prompt's caption ends in
        // three.
        QCOMPARE(p->texts(), (QStringList{"没有输入用户名  ", "没有输入密码  ", "没有输入服务器名  "}));
        QCOMPARE(p->calls.at(2).caption, QStringLiteral("没有输入服务器名   "));
        QVERIFY(!w.module.ADOConnection1->connected());
    }

    // Typed as a person does: Enter goes from box to box, and logs on in
    // the password box.
    void enterMovesOn()
    {
        World w("sqlite");
        w.addUser("admin", "pw", true, true);
        PromptGuard p;
        Form f(TLogonForm::Program::Runtime, &w.mainForm);
        // Key clicks only move focus in an active window, so the test waits for activation before
        // typing.
        f.form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.form));
        f.form.Edit3->setFocus();
        QTest::keyClick(f.form.Edit3, Qt::Key_Return);
        QVERIFY(f.form.Edit1->hasFocus());
        QTest::keyClicks(f.form.Edit1, "admin");
        QTest::keyClick(f.form.Edit1, Qt::Key_Return);
        QVERIFY(f.form.Edit2->hasFocus());
        // Enter in the user box only moves focus; it must not log on yet.
        QVERIFY(!logonState().loggedOn);
        QTest::keyClicks(f.form.Edit2, "pw");
        QTest::keyClick(f.form.Edit2, Qt::Key_Return);
        QVERIFY(logonState().loggedOn);
        QCOMPARE(logonState().user, QStringLiteral("admin"));
        QVERIFY(p->calls.isEmpty());
    }

    // The test runs once for each row that addEngineRows adds.
    void acceptsCaseInsensitively_data() { addEngineRows(); }
    void acceptsCaseInsensitively()
    {
        QFETCH(QString, engine);
        World w(engine);
        // Stored as "Zhang" with input false and query true. The checks below find the user under
        // other cases and read these rights back.
        w.addUser("Zhang", "pw", false, true);
        PromptGuard p;
        Form f(TLogonForm::Program::Runtime, &w.mainForm);
        const QString server = f.form.Edit3->text();
        QVERIFY(!server.isEmpty());
        f.attempt("ZHANG", "pw");
        QVERIFY(p->calls.isEmpty());
        QVERIFY(w.mainForm.isVisible());
        // On success the main window is shown and the logon form is hidden. The user name is kept
        // as typed ("ZHANG"), not as it is stored.
        QVERIFY(f.form.isHidden());
        QVERIFY(logonState().loggedOn);
        QCOMPARE(logonState().user, QStringLiteral("ZHANG"));
        QVERIFY(logonState().FQuery && !logonState().FInput && logonState().Sys);
        // the server is written back and offered at the next start
        exeIni().deleteKey("Form", "Server");
        f.form.Edit3->setText(server);
        f.attempt("zhang", "PW");
        QCOMPARE(exeIni().readString("Form", "Server"), server);
        TLogonForm next(TLogonForm::Program::Runtime);
        QCOMPARE(next.Edit3->text(), server);
    }

    void fourthFailureEnds()
    {
        World w("sqlite");
        w.addUser("admin", "secret", true, true);
        PromptGuard p;
        Form f(TLogonForm::Program::Runtime, &w.mainForm);
        f.attempt("nobody", "x");
        // An unknown user clears the user box.
        QVERIFY(f.form.Edit1->text().isEmpty());
        f.attempt("admin", "wrong");
        // A wrong password keeps the user box and clears only the password box.
        QCOMPARE(f.form.Edit1->text(), QStringLiteral("admin"));
        QVERIFY(f.form.Edit2->text().isEmpty());
        f.attempt("admin", "wrong");
        QCOMPARE(p->texts(), (QStringList{"用户名错误！重新输入  ", "密码错误！重新输入  ", "密码错误！重新输入  "}));
        QCOMPARE(p->calls.at(0).caption, QStringLiteral("错误   "));
        // Three failures each prompt but do not end the program.
        QCOMPARE(f.ended, 0);
        f.attempt("admin", "wrong");
        // The fourth failure ends the program without a further prompt, so the count of prompts
        // stays at three.
        QCOMPARE(f.ended, 1);
        QCOMPARE(p->calls.size(), 3);
        QVERIFY(!logonState().loggedOn);
    }

    void emptyUserTableLetsAnybodyIn()
    {
        World w("sqlite");
        PromptGuard p;
        Form f(TLogonForm::Program::Runtime, &w.mainForm);
        f.attempt("whoever", "x");
        // With no rows in UserPopedom, any name opens the main window. It still leaves loggedOn
        // false and grants no input right.
        QVERIFY(w.mainForm.isVisible());
        QVERIFY(!logonState().loggedOn);
        QVERIFY(!logonState().FInput);
    }

    // The runtime keeps its first connection; the platform connects anew
    // on every click.
    void connectionPerProgram_data()
    {
        QTest::addColumn<int>("program");
        // The enum is carried as an int and converted back after QFETCH.
        QTest::newRow("runtime") << int(TLogonForm::Program::Runtime);
        QTest::newRow("platform") << int(TLogonForm::Program::Platform);
    }
    void connectionPerProgram()
    {
        QFETCH(int, program);
        const auto prog = TLogonForm::Program(program);
        World w("sqlite");
        w.addUser("admin", "pw", true, true);
        PromptGuard p;
        Form f(prog, &w.mainForm);
        const QString good = f.form.Edit3->text();
        f.form.Edit3->setText("nosuchserver");
        f.attempt("admin", "pw");
        QCOMPARE(p->lastText(), QStringLiteral("数据库连接出错！  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("数据库连接出错   "));
        // A server that cannot be reached gives the connection-error prompt and leaves the main
        // window hidden.
        QVERIFY(!w.mainForm.isVisible());
        f.form.Edit3->setText(good);
        f.attempt("admin", "wrong");   // connects, then refuses the password
        QCOMPARE(p->lastText(), QStringLiteral("密码错误！重新输入  "));
        f.form.Edit3->setText("nosuchserver");
        // After one good connection, the runtime ignores the bad server and logs on. The platform
        // connects again, fails and keeps the main window hidden.
        f.attempt("admin", "pw");
        QCOMPARE(w.mainForm.isVisible(), prog == TLogonForm::Program::Runtime);
        if (prog == TLogonForm::Program::Platform) {
            QCOMPARE(p->lastText(), QStringLiteral("数据库连接出错！  "));
            QCOMPARE(f.form.windowTitle(), QStringLiteral("Tessaly开发平台"));
        }
    }

    void missingIniUsesDefaults()
    {
        QTemporaryDir dir;
        setExecutableDir(dir.path());
        // A data module exists, as in World, although no ini points at a database.
        TADODataModule module;
        PromptGuard p;
        Form f(TLogonForm::Program::Runtime, nullptr);
        // Without sys.ini the server box is empty, the label falls back to "Tessaly" and netPath
        // falls back to executablePath. An attempt therefore stops at the missing-server prompt.
        QVERIFY(f.form.Edit3->text().isEmpty());
        QCOMPARE(f.form.Label3->text(), QStringLiteral("Tessaly"));
        QCOMPARE(tess::netPath(), executablePath());
        f.attempt("admin", "pw");
        QCOMPARE(p->lastText(), QStringLiteral("没有输入服务器名  "));
        setExecutableDir(QString());
    }

    void looksRight()
    {
        QTemporaryDir dir;
        setExecutableDir(dir.path());
        TLogonForm form(TLogonForm::Program::Runtime);
        form.show();
        const QImage img = form.grab().toImage();
        // When TESS_SHOTS names a directory, the rendered form is also saved there as logon.png.
        const QString out = qEnvironmentVariable("TESS_SHOTS");
        if (!out.isEmpty())
            img.save(out + "/logon.png");
        // the banner runs from white to sky blue
        const QColor left = img.pixelColor(3, 30), right = img.pixelColor(img.width() - 3, 30);
        QVERIFY(left.red() > 240 && left.green() > 240 && left.blue() > 240);
        QCOMPARE(right.red() < 180 && right.blue() > 220, true);
        setExecutableDir(QString());
    }
};

QTEST_MAIN(TestLogon)
#include "tst_logon.moc"
