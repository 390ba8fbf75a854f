// Where the programs keep their configuration, the first start and the
// command line.
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QtTest>

#include "common/paths.h"
#include "common/startup.h"
#include "tests/support/scriptedprompts.h"

using namespace tess;

namespace {
QStringList listing(const QString& dir)
{
    // Hidden entries are included, so a dotfile written into a directory is also caught.
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}
} // namespace

class TestStartup : public QObject {
    Q_OBJECT
    QTemporaryDir home;
    QString prefix;

private slots:
    void initTestCase()
    {
        // Set before any path is looked up, so the user config and data directories resolve inside
        // the temporary home.
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(QStringLiteral("config"))));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath(QStringLiteral("data"))));
    }

    void init()
    {
        // Each test starts with no user config tree and no cached config ini or net path, as on a
        // first start.
        QDir(home.filePath(QStringLiteral("config"))).removeRecursively();
        setConfigIni({});
        setNetPath({});
    }

    void cleanup()
    {
        setExecutableDir({});
        setConfigIni({});
    }

    // Installed: <prefix>/bin beside <prefix>/share/tessaly. Everything the
    // programs write goes to ~/.config/tessaly; the program directory is
    // never written.
    void installedUsesUserConfigDir()
    {
        QTemporaryDir root;
        // A bin directory beside share/tessaly holding user.html is the layout that
        // runsInstalled() accepts here.
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("usr/bin")));
        QVERIFY(QDir(root.path()).mkpath(QStringLiteral("usr/share/tessaly")));
        QFile doc(root.filePath(QStringLiteral("usr/share/tessaly/user.html")));
        QVERIFY(doc.open(QIODevice::WriteOnly));
        doc.close();
        const QString bin = root.filePath(QStringLiteral("usr/bin"));
        setExecutableDir(bin);

        QVERIFY(runsInstalled());
        const QString cfg = home.filePath(QStringLiteral("config/tessaly/"));
        // configDir() ends with a slash and exists once it has been asked for.
        QCOMPARE(configDir(), cfg);
        QVERIFY(QFileInfo(cfg).isDir());
        QCOMPARE(exeIni().fileName(), cfg + QStringLiteral("sys.ini"));
        setNetPath({});
        // With no net path set, dataDir() falls back to the config directory.
        QCOMPARE(dataDir(), cfg);
        QCOMPARE(bundledFile(QStringLiteral("user.html")), root.filePath(QStringLiteral("usr/share/tessaly/user.html")));

        // The first start seeds the user's file, not the program directory.
        QVERIFY(needsFirstStart());
        QString madeIn;
        // The callback receives the data and config directories. An empty return means success,
        // while a non-empty one is shown to the user as the failure reason.
        TFirstStartForm f([&](const QString& data, const QString& config) {
            madeIn = config;
            IniFile(config + QStringLiteral("sys.ini")).writeString(QStringLiteral("Form"), QStringLiteral("NetPath"), data + QStringLiteral("/sys.ini"));
            return QString();
        });
        // Accepts the default choice, the demo.
        f.accept();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(madeIn, cfg);
        QVERIFY(!needsFirstStart());
        // Nothing is written into the program directory, not even a hidden file.
        QCOMPARE(listing(bin), QStringList());
        QVERIFY(TFirstStartForm::demoDataDir().startsWith(home.filePath(QStringLiteral("data/tessaly"))));
    }

    // From a build directory the files stay beside the program, as always.
    void buildTreeKeepsExecutableDir()
    {
        QTemporaryDir bin;
        setExecutableDir(bin.path());
        QVERIFY(!runsInstalled());
        // Outside an installation, configDir() is the executable directory with a trailing slash,
        // and no user config tree is made.
        QCOMPARE(configDir(), bin.path() + QLatin1Char('/'));
        QCOMPARE(exeIni().fileName(), bin.filePath(QStringLiteral("sys.ini")));
        QVERIFY(!QFileInfo::exists(home.filePath(QStringLiteral("config/tessaly"))));
    }

    void iniOnCommandLine()
    {
        QTemporaryDir other;
        int status = 0;
        const QString ini = other.filePath(QStringLiteral("office.ini"));
        // --ini makes the given file the exe ini and its directory the config directory. --server
        // is returned in the options.
        const auto o = parseCommandLine({QStringLiteral("tessrun"), QStringLiteral("--ini"), ini, QStringLiteral("--server"), QStringLiteral("pg:db1")}, {}, &status);
        QVERIFY(o.has_value());
        QCOMPARE(o->server, QStringLiteral("pg:db1"));
        QCOMPARE(exeIni().fileName(), ini);
        QCOMPARE(configDir(), other.path() + QLatin1Char('/'));

        // An --ini file that does not exist, a stray argument and an unknown option each yield no
        // options and status 2. status is reset between checks so that each check sees its own
        // write.
        QVERIFY(!parseCommandLine({QStringLiteral("tessrun"), QStringLiteral("--ini"), other.filePath(QStringLiteral("no/such/sys.ini"))}, {}, &status));
        QCOMPARE(status, 2);
        status = 0;
        QVERIFY(!parseCommandLine({QStringLiteral("tessrun"), QStringLiteral("stray")}, {}, &status));
        QCOMPARE(status, 2);
        status = 0;
        QVERIFY(!parseCommandLine({QStringLiteral("tessrun"), QStringLiteral("--bogus")}, {}, &status));
        QCOMPARE(status, 2);
    }

    // The choices typed as a user would; a wrong directory keeps the window.
    void firstStartChoices()
    {
        QTemporaryDir bin, data;
        setExecutableDir(bin.path());
        test::PromptGuard prompts;
        TFirstStartForm f([](const QString&, const QString&) { return QStringLiteral("磁盘已满"); });
        f.show();

        f.accept();   // the demo, failing
        // The callback's message follows a fixed prefix, and the window stays open.
        QCOMPARE(prompts->lastText(), QStringLiteral("演示数据建立失败：磁盘已满  "));
        QVERIFY(f.isVisible());

        QTest::keyClicks(f.dataDirEdit, data.path());
        // Typing a data directory selects the second choice.
        QVERIFY(f.choice->button(1)->isChecked());
        f.accept();
        // A directory without sys.ini is refused, and the window stays open.
        QCOMPARE(prompts->lastText(), QStringLiteral("该目录中没有sys.ini文件。  "));
        QVERIFY(f.isVisible());

        // The temporary QFile objects create empty files, which are enough for the choice to be
        // accepted.
        QFile(data.filePath(QStringLiteral("sys.ini"))).open(QIODevice::WriteOnly);
        QFile(data.filePath(QStringLiteral("sysdb.sqlite"))).open(QIODevice::WriteOnly);
        f.accept();
        QVERIFY(!f.isVisible());
        const IniFile ini = exeIni();
        QCOMPARE(ini.readString(QStringLiteral("Form"), QStringLiteral("NetPath"), {}), data.filePath(QStringLiteral("sys.ini")));
        // Choosing an existing data directory writes its sys.ini as NetPath and local as Server.
        QCOMPARE(ini.readString(QStringLiteral("Form"), QStringLiteral("Server"), {}), QStringLiteral("local"));
    }

    void firstStartPostgres()
    {
        QTemporaryDir bin;
        setExecutableDir(bin.path());
        test::PromptGuard prompts;
        TFirstStartForm f([](const QString&, const QString&) { return QString(); });
        f.show();
        f.accept();
        QVERIFY(!f.isVisible());   // the demo is the first choice
        TFirstStartForm g([](const QString&, const QString&) { return QString(); });
        g.show();
        // Typing a server selects the third choice. The server is saved with a pg: prefix, and the
        // quoted password is saved exactly as typed.
        QTest::keyClicks(g.serverEdit, QStringLiteral("db.office.lan:5433"));
        QVERIFY(g.choice->button(2)->isChecked());
        QTest::keyClicks(g.userEdit, QStringLiteral("clerk"));
        QTest::keyClicks(g.passwordEdit, QStringLiteral("o'neil"));
        g.accept();
        QVERIFY(!g.isVisible());
        const IniFile ini = exeIni();
        QCOMPARE(ini.readString(QStringLiteral("Form"), QStringLiteral("Server"), {}), QStringLiteral("pg:db.office.lan:5433"));
        QCOMPARE(ini.readString(QStringLiteral("Form"), QStringLiteral("UserName"), {}), QStringLiteral("clerk"));
        QCOMPARE(ini.readString(QStringLiteral("Form"), QStringLiteral("PassWord"), {}), QStringLiteral("o'neil"));
        QCOMPARE(ini.readString(QStringLiteral("Form"), QStringLiteral("dataBaseName"), {}), QStringLiteral("sysdb"));
    }

    // The programs themselves: --version and a wrong option.
    void programsCommandLine_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("tessrun") << QStringLiteral("tessrun");
        QTest::newRow("tessdev") << QStringLiteral("tessdev");
    }
    void programsCommandLine()
    {
        QFETCH(QString, program);
        // The programs are looked for in ../bin relative to the test binary; the test is skipped
        // when they are absent.
        const QString exe = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin/") + program;
        if (!QFileInfo::exists(exe))
            QSKIP("program not built");
        QProcess p;
        p.start(exe, {QStringLiteral("--version")});
        QVERIFY(p.waitForFinished(20000));
        QCOMPARE(p.exitCode(), 0);
        QVERIFY(p.readAllStandardOutput().contains(program.toUtf8()));
        p.start(exe, {QStringLiteral("--no-such-option")});
        QVERIFY(p.waitForFinished(20000));
        // An unknown option exits with 2, the same status that parseCommandLine reports.
        QCOMPARE(p.exitCode(), 2);
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
