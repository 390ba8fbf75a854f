// Access files read through libmdb in a child process: mutated copies of
// real files are copied or refused with a reason; the program lives on.
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "common/connection.h"
#include "runtime/exchange/accessfile.h"
#include "support/testdb.h"

using namespace tess;

// Each slot skips, rather than fails, when the build has no libmdb or the shared fixture is
// missing, so the suite also runs on machines without them.
class TestAccessFile : public QObject {
    Q_OBJECT
private slots:
    void intactFile()
    {
        if (!AccessCopy::available())
            QSKIP("built without libmdb");
        const QString path = test::fixture("mdb/testV1997.mdb");
        if (!QFile::exists(path))
            QSKIP("shared fixtures not found");
        AccessCopy a(path);
        // The fixture's four user tables are expected in this order; fill then copies Table1, and
        // its 2 rows must be readable from the copy through an ordinary Connection.
        QCOMPARE(a.tables(), (QStringList{"Table1", "Table2", "Table3", "Table4"}));
        a.fill("Table1");
        Connection c;
        c.openFile(a.copyPath());
        QCOMPARE(c.scalar("SELECT count(*) FROM Table1").toInt(), 2);
    }

    void mutatedFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("seed");
        for (const char* f : {"mdb/testV1997.mdb", "mdb/testUnicodeCompV2003.mdb"})
            for (int seed = 1; seed <= 8; ++seed)
                QTest::newRow(qPrintable(QStringLiteral("%1 #%2").arg(f).arg(seed))) << QString(f) << seed;
    }
    void mutatedFiles()
    {
        QFETCH(QString, file);
        QFETCH(int, seed);
        if (!AccessCopy::available())
            QSKIP("built without libmdb");
        QFile in(test::fixture(file));
        if (!in.open(QIODevice::ReadOnly))
            QSKIP("shared fixtures not found");
        QByteArray bytes = in.readAll();
        // Page headers, row offsets and lengths are where libmdb trusts the
        // file most: set bytes there and elsewhere to telling values.
        QRandomGenerator g{quint32(seed)};
        const quint8 values[] = {0x00, 0xFF, 0x7F, 0x80, 0x01};
        for (int i = 0; i < 40; ++i) {
            // Odd turns hit the first 16 bytes of a page, taken on a 2048-byte boundary; even
            // turns hit any byte. For a 10240-byte file, bounded(5) gives a page start of 0, 2048,
            // 4096, 6144 or 8192.
            const qsizetype page = g.bounded(bytes.size() / 2048) * 2048;
            const qsizetype at = i % 2 ? page + g.bounded(16) : g.bounded(bytes.size());
            bytes[at] = char(values[g.bounded(5)]);
        }
        QTemporaryDir d;
        const QString path = d.filePath("damaged.mdb");
        {
            QFile out(path);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(bytes);
        }
        QStringList problems;
        // The outer catch takes a file refused at open; the inner one lets a table that fails be
        // recorded while the remaining tables are still tried.
        try {
            AccessCopy a(path);
            for (const QString& t : a.tables()) {
                try {
                    a.fill(t);
                } catch (const EngineError& e) {
                    problems << e.text();
                }
            }
        } catch (const EngineError& e) {
            problems << e.text();
        }
        // Passing needs no particular outcome, only that the process survives and that every error
        // caught carries a readable text.
        for (const QString& p : problems)
            QVERIFY(!p.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestAccessFile)
#include "tst_accessfile.moc"
