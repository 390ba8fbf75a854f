/*
 * Tests the ini reader and writer against real files: how names are matched and values parsed,
 * encodings kept on rewrite, key reordering, atomic replacement, locking between processes and the
 * data directory taken from NetPath. Each slot writes raw bytes with writeBytes, drives an IniFile
 * over that path, and checks the results either through IniFile or by reading the bytes back. This
 * covers both the parsed view and the exact layout on disk. Files share one QTemporaryDir unless a
 * slot needs its own directory for permission or lock checks. concurrentWriters launches this test
 * binary again, running writerProcess as the second writer.
 */
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QProcess>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include "common/errors.h"
#include "common/inifile.h"
#include "common/paths.h"

using namespace tess;

// The tmp directory is shared by all slots, so every numbers row reuses n.ini and overwrites the
// same key.
class TestIniFile : public QObject {
    Q_OBJECT
    QTemporaryDir tmp;
    QString path(const QString& name) const { return tmp.filePath(name); }
    static void writeBytes(const QString& p, const QByteArray& b)
    {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(b);
    }
    // Returns an empty array when the file cannot be opened, for example after it has been
    // removed.
    static QByteArray readBytes(const QString& p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void profileSemantics()
    {
        const QString p = path("a.ini");
        // The Form section and the Star key each appear in two spellings, beside a padded value, a
        // quoted value and CRLF line ends, so each read rule below has something to decide.
        writeBytes(p, "; comment\r\n[Form]\r\nSysName = 人事管理 \r\nserver=\"pg:db\"\r\nStar=2\r\nstar=9\r\n\r\n"
                      "[人事Table]\r\n职工=职工\r\n部门=True\r\n[form]\r\nNetPath=/x\r\n");
        IniFile ini(p);
        // case-insensitive names, trimmed values, quotes dropped, first occurrence wins
        QCOMPARE(ini.readString("FORM", "sysname"), QStringLiteral("人事管理"));
        QCOMPARE(ini.readString("form", "Server"), QStringLiteral("pg:db"));
        // Star=2 comes before star=9, so the first occurrence gives 2.
        QCOMPARE(ini.readInteger("Form", "Star", 1), 2);
        // NetPath exists only in the later [form] section, yet the default comes back: lookups
        // stop at the first section with that name.
        QCOMPARE(ini.readString("Form", "NetPath", "dflt"), QStringLiteral("dflt"));
        QCOMPARE(ini.readString("Nope", "x", "d"), QStringLiteral("d"));
        QCOMPARE(ini.readSection("人事Table"), (QStringList{"职工", "部门"}));
        QCOMPARE(ini.readSectionValues("人事table"), (QStringList{"职工=职工", "部门=True"}));
        // The repeated section is listed once, spelled as it first appears.
        QCOMPARE(ini.readSections(), (QStringList{"Form", "人事Table"}));
        QVERIFY(ini.valueExists("form", "STAR"));
        QVERIFY(!ini.valueExists("form", "nokey"));

        // writing keeps the line ending, the key's spelling and the order
        ini.writeString("FORM", "STAR", "1");
        ini.writeString("人事Table", "工资", "工资");
        ini.writeString("New", "k", "v");
        QCOMPARE(ini.readSection("人事Table"), (QStringList{"职工", "部门", "工资"}));
        const QByteArray b = readBytes(p);
        QVERIFY(b.contains("Star=1\r\n"));
        QVERIFY(b.contains("[New]\r\nk=v\r\n"));
        // The new key goes to the end of its section, ahead of the later [form] header.
        QVERIFY(b.indexOf("工资=工资") < b.indexOf("[form]"));

        ini.deleteKey("form", "server");
        QVERIFY(!ini.valueExists("Form", "Server"));
        ini.eraseSection("FORM");   // every occurrence goes
        QVERIFY(!ini.sectionExists("Form"));
        QCOMPARE(ini.readSections(), (QStringList{"人事Table", "New"}));
    }

    void numbers_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("integer");
        QTest::addColumn<bool>("boolean");
        QTest::newRow("decimal") << "12" << 12 << true;
        QTest::newRow("zero") << "0" << 0 << false;
        QTest::newRow("negative colour") << "-16777201" << -16777201 << true;
        QTest::newRow("hex") << "0x1F" << 31 << true;
        QTest::newRow("dollar hex") << "$1F" << 31 << true;
        QTest::newRow("dollar hex lower case") << "$ff" << 255 << true;
        QTest::newRow("dollar white") << "$00FFFFFF" << 16777215 << true;
        // The $ form is read as 32 bits, so all bits set gives -1.
        QTest::newRow("dollar all bits") << "$FFFFFFFF" << -1 << true;
        QTest::newRow("dollar zero is false") << "$0" << 0 << false;
        // Anything that does not parse gives the default 7; readBool then returns its default
        // true, and only a parsed zero gives false.
        QTest::newRow("dollar alone gives default") << "$" << 7 << true;
        QTest::newRow("dollar not hex gives default") << "$1G" << 7 << true;
        QTest::newRow("text gives default") << "True" << 7 << true;
        QTest::newRow("empty gives default") << "" << 7 << true;
    }
    void numbers()
    {
        QFETCH(QString, stored);
        QFETCH(int, integer);
        QFETCH(bool, boolean);
        IniFile ini(path("n.ini"));
        ini.writeString("S", "k", stored);
        QCOMPARE(ini.readInteger("S", "k", 7), integer);
        QCOMPARE(ini.readBool("S", "k", true), boolean);
        ini.writeBool("S", "b", false);
        QCOMPARE(ini.readString("S", "b"), QStringLiteral("0"));
        QCOMPARE(ini.readBool("S", "b", true), false);
    }

    void colours()
    {
        // colorToInt swaps the red and blue bytes: 0xFF0000 becomes 0x0000FF, and the round trip
        // restores 0x123456.
        QCOMPARE(colorToInt(0xFF0000), 0x0000FF);   // red is $000000FF
        QCOMPARE(colorFromInt(0x0000FF), 0xFF0000u);
        QCOMPARE(colorFromInt(colorToInt(0x123456)), 0x123456u);
    }

    void encodings_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<QString>("codec");
        QTest::newRow("gb18030") << QByteArray() << "GB18030";
        QTest::newRow("utf8") << QByteArray() << "UTF-8";
        QTest::newRow("utf8 bom") << QByteArray("\xEF\xBB\xBF") << "UTF-8";
    }
    void encodings()
    {
        QFETCH(QByteArray, prefix);
        QFETCH(QString, codec);
        const QString text = QStringLiteral("[SysName]\r\n人事=职工\r\n销售管理=订单\r\n");
        QStringEncoder enc(codec.toLatin1().constData());
        const QString p = path("enc.ini");
        // The same text in three byte forms; the rewrite must reproduce prefix and encoding
        // exactly, adding only the new line.
        writeBytes(p, prefix + QByteArray(enc.encode(text)));
        IniFile ini(p);
        QCOMPARE(ini.readSection("SysName"), (QStringList{"人事", "销售管理"}));
        ini.writeString("SysName", "库存管理", "库存");
        const QString expected = text + QStringLiteral("库存管理=库存\r\n");
        QCOMPARE(readBytes(p), prefix + QByteArray(enc.encode(expected)));
        // a new file is UTF-8
        IniFile fresh(path("new.ini"));
        fresh.writeString("节", "键", "值");
        // A file created from nothing is UTF-8 with LF line ends, while existing files keep their
        // CRLF.
        QCOMPARE(readBytes(path("new.ini")), QStringLiteral("[节]\n键=值\n").toUtf8());
    }

    // A reorder is one write that moves only the named key lines: a comment
    // and a blank line stay put, so do the other sections, the encoding and
    // the line ends; an unknown key is passed over.
    void reorderSection()
    {
        const QString text = QStringLiteral("[人事订单AssoTable]\r\n甲=a>a\r\n; 说明\r\n乙=b>b\r\n丙=c>c\r\n\r\n"
                                            "[其它]\r\n丙=1\r\n");
        QStringEncoder enc("GB18030");
        const QString p = path("reorder.ini");
        writeBytes(p, QByteArray(enc.encode(text)));
        IniFile ini(p);
        // The section name matches regardless of case. 无 is no key and is skipped, so 丙, 甲 and 乙
        // fill the three key slots while the comment keeps the second line.
        ini.reorderSection("人事订单assotable", {"丙", "无", "甲", "乙"});
        const QString expected = QStringLiteral("[人事订单AssoTable]\r\n丙=c>c\r\n; 说明\r\n甲=a>a\r\n乙=b>b\r\n\r\n"
                                                "[其它]\r\n丙=1\r\n");
        QCOMPARE(readBytes(p), QByteArray(QStringEncoder("GB18030").encode(expected)));
        // keys left out keep their places after the ones named
        ini.reorderSection("人事订单AssoTable", {"乙"});
        QCOMPARE(ini.readSection("人事订单AssoTable"), (QStringList{"丙", "甲", "乙"}));
        // An unknown section leaves the file as it was.
        ini.reorderSection("无此节", {"甲"});
        QCOMPARE(ini.readSection("其它"), QStringList{"丙"});
    }

    void everyReadSeesTheDisk()
    {
        const QString p = path("fresh.ini");
        IniFile a(p), b(p);
        a.writeString("S", "k", "1");
        QCOMPARE(b.readString("S", "k"), QStringLiteral("1"));
        // another program rewrites the file with the same size
        writeBytes(p, "[S]\nk=2\n");
        QCOMPARE(a.readString("S", "k"), QStringLiteral("2"));
        QFile::remove(p);
        // With the file gone, reads return defaults and no sections instead of earlier contents.
        QCOMPARE(a.readString("S", "k", "gone"), QStringLiteral("gone"));
        QVERIFY(a.readSections().isEmpty());
    }

    void writesAreAtomic()
    {
        QTemporaryDir d;
        const QString p = d.filePath("sys.ini");
        IniFile ini(p);
        ini.writeString("S", "k", "v");
        // Only sys.ini is left after a write, with no temporary or lock file beside it.
        QCOMPARE(QDir(d.path()).entryList(QDir::Files), QStringList{"sys.ini"});
        // an unwritable directory reports, and the old file stays whole
        QFile::setPermissions(d.path(), QFile::ReadOwner | QFile::ExeOwner);
        if (QFileInfo(d.path()).isWritable())
            QSKIP("running as a user who can write anywhere");
        bool threw = false;
        try {
            ini.writeString("S", "k", "w");
        } catch (const std::exception&) {
            threw = true;
        }
        // Restored before any check, so the temporary directory can still be removed when a check
        // fails.
        QFile::setPermissions(d.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QVERIFY(threw);
        QCOMPARE(ini.readString("S", "k"), QStringLiteral("v"));
    }

    // A file in GB18030 whose bytes are also valid UTF-8 reads as the
    // Chinese it holds and is written back in GB18030; a UTF-8 file with the
    // same characters stays UTF-8.
    void ambiguousEncodings_data()
    {
        QTest::addColumn<QString>("codec");
        QTest::addColumn<QString>("value");
        QTest::newRow("gb18030 专业") << "GB18030" << QStringLiteral("专业");
        QTest::newRow("gb18030 专业管理") << "GB18030" << QStringLiteral("专业管理系统");
        QTest::newRow("gb18030 职业") << "GB18030" << QStringLiteral("职业");
        QTest::newRow("utf8 专业") << "UTF-8" << QStringLiteral("专业");
        QTest::newRow("utf8 with quotes and dots") << "UTF-8" << QStringLiteral("“人事”·档案—2024");
        QTest::newRow("gb18030 小学, Cyrillic as UTF-8") << "GB18030" << QStringLiteral("小学");
        QTest::newRow("utf8 mixed") << "UTF-8" << QStringLiteral("人事（Москва）");
    }
    void ambiguousEncodings()
    {
        QFETCH(QString, codec);
        QFETCH(QString, value);
        const QString text = QStringLiteral("[Form]\r\nSysName=") + value + QStringLiteral("\r\n");
        QStringEncoder enc(codec.toLatin1().constData());
        const QByteArray bytes = enc.encode(text);
        // Only this row shows that the GB18030 bytes also form valid UTF-8 with different
        // characters, so a validity check alone cannot tell the encodings apart.
        if (codec == "GB18030" && value == QStringLiteral("专业")) {
            // the point of the case: the bytes decode as UTF-8 without error
            QStringDecoder utf8(QStringDecoder::Utf8);
            const QString asUtf8 = utf8.decode(bytes);
            QVERIFY(!utf8.hasError());
            QVERIFY(asUtf8 != text);
        }
        const QString p = path("ambiguous.ini");
        writeBytes(p, bytes);
        IniFile ini(p);
        QCOMPARE(ini.readString("Form", "SysName"), value);
        ini.writeString("Form", "Star", "1");
        // The rewrite keeps the original encoding byte for byte, and the value reads the same
        // afterwards.
        QCOMPARE(readBytes(p), QByteArray(enc.encode(text + QStringLiteral("Star=1\r\n"))));
        QCOMPARE(ini.readString("Form", "SysName"), value);
    }

    // Two processes writing 200 keys each into one file keep all 400.
    void concurrentWriters()
    {
        QTemporaryDir d;
        const QString p = d.filePath("sys.ini");
        // A key written beforehand must survive both children's writes.
        IniFile(p).writeString("Form", "SysName", QStringLiteral("人事"));
        QList<QProcess*> children;
        for (const char* who : {"a", "b"}) {
            auto* c = new QProcess(this);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("TESS_INI_WRITER", p);
            env.insert("TESS_INI_WRITER_PREFIX", who);
            c->setProcessEnvironment(env);
            c->setProcessChannelMode(QProcess::ForwardedChannels);
            // Each child is this test binary running only the writerProcess slot, given the file
            // and its key prefix through the environment.
            c->start(QCoreApplication::applicationFilePath(), {"writerProcess"});
            children << c;
        }
        for (QProcess* c : children) {
            QVERIFY(c->waitForFinished(120000));
            QCOMPARE(c->exitCode(), 0);
        }
        IniFile ini(p);
        // 400 keys, a0 to a199 and b0 to b199, so no write was lost to an overlapping rewrite.
        QCOMPARE(ini.readSection("Keys").size(), 400);
        for (const char* who : {"a", "b"})
            for (int i = 0; i < 200; ++i)
                QCOMPARE(ini.readString("Keys", QStringLiteral("%1%2").arg(who).arg(i)), QString::number(i));
        QCOMPARE(ini.readString("Form", "SysName"), QStringLiteral("人事"));
        // The lock file must be gone once both writers have finished.
        QVERIFY(!QFile::exists(p + ".lock"));
    }
    // The child of concurrentWriters (does nothing in a normal run).
    void writerProcess()
    {
        const QString p = qEnvironmentVariable("TESS_INI_WRITER");
        // Without the variable, as in a normal run, the slot passes without doing anything.
        if (p.isEmpty())
            return;
        const QString who = qEnvironmentVariable("TESS_INI_WRITER_PREFIX");
        IniFile ini(p);
        for (int i = 0; i < 200; ++i)
            ini.writeString("Keys", who + QString::number(i), QString::number(i));
    }

    // A writer that cannot get the lock in time says so and changes nothing.
    void lockedFileRefusesWithMessage()
    {
        QTemporaryDir d;
        const QString p = d.filePath("sys.ini");
        IniFile ini(p);
        ini.writeString("S", "k", "1");
        // Another writer holds the lock.
        QLockFile other(p + ".lock");
        QVERIFY(other.tryLock(0));
        QElapsedTimer t;
        t.start();
        QString message;
        try {
            ini.writeString("S", "k", "2");
        } catch (const Error& e) {
            message = e.text();
        }
        // At least nine seconds of retrying come before the refusal.
        QVERIFY(t.elapsed() >= 9000);
        QVERIFY2(message.contains(QStringLiteral("暂时不能写入")), qPrintable(message));
        other.unlock();
        // The refused write left 1 in place, and writing works again once the lock is released.
        QCOMPARE(ini.readString("S", "k"), QStringLiteral("1"));
        ini.writeString("S", "k", "3");
        QCOMPARE(ini.readString("S", "k"), QStringLiteral("3"));
    }

    // Listing many sections stays linear.
    void manySections()
    {
        QByteArray b;
        // 20000 sections; any lookup that rescanned earlier sections for each one would blow far
        // past the one-second bound.
        for (int i = 0; i < 20000; ++i)
            b += "[Section" + QByteArray::number(i) + "]\nk=" + QByteArray::number(i) + "\n";
        const QString p = path("many.ini");
        writeBytes(p, b);
        IniFile ini(p);
        QElapsedTimer t;
        t.start();
        const QStringList all = ini.readSections();
        QCOMPARE(all.size(), 20000);
        QCOMPARE(all.last(), QStringLiteral("Section19999"));
        QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));
    }

    void netPath_data()
    {
        QTest::addColumn<QString>("netPath");
        QTest::addColumn<QString>("dataDir");
        // A NetPath naming a file gives its directory with a trailing slash.
        QTest::newRow("file in a shared directory") << "/srv/share/sys.ini" << "/srv/share/";
        QTest::newRow("directory with trailing slash") << "/srv/data/" << "/srv/data/";
        // A Windows directory is kept as written, backslashes included.
        QTest::newRow("windows directory") << "D:\\data\\" << "D:\\data\\";
        // An empty NetPath falls back to the executable's directory, whose sys.ini then serves as
        // the data ini.
        QTest::newRow("missing: the program's own directory") << "" << "EXE";
    }
    void netPath()
    {
        QFETCH(QString, netPath);
        QFETCH(QString, dataDir);
        QTemporaryDir exe;
        setExecutableDir(exe.path());
        IniFile(exe.filePath("sys.ini")).writeString("Form", "NetPath", netPath);
        initNetPath();
        QCOMPARE(tess::dataDir(), dataDir == "EXE" ? exe.path() + "/" : dataDir);
        if (dataDir == "EXE")
            QCOMPARE(tess::dataIni().fileName(), exe.filePath("sys.ini"));
        // Cleared so that later slots do not inherit the temporary executable directory.
        setExecutableDir(QString());
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
