// dBase and FoxPro tables from other programs: fields, records, memo texts,
// code pages, deleted records and damaged files.
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QtTest>

#include "common/errors.h"
#include "runtime/exchange/dbffile.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::test;

// Each slot reads a table with readDbf and checks the DbfTable it returns. The damaged() slot
// writes raw bytes to a temporary file and checks which of them make readDbf throw Error.
class TestDbfFile : public QObject {
    Q_OBJECT

private slots:
    void tables_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("fields");
        QTest::addColumn<int>("records");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("first");
        QTest::newRow("dBase III") << "dbf/dbase_03.dbf" << 31 << 14 << 0 << "0507121";
        QTest::newRow("memo in .dbt") << "dbf/dbase_83.dbf" << 15 << 67 << 0 << "87";
        QTest::newRow("code page 936") << "dbf/cp936.dbf" << 1 << 1 << 0 << "测试中文";
        QTest::newRow("ESRI code page 936") << "dbf/chinese.dbf" << 1 << 1 << 0 << "简体";
    }
    // Checks three things for each row of tables_data: the number of fields, the number of
    // records, and the text of the chosen column in the first record.
    void tables()
    {
        QFETCH(QString, file);
        QFETCH(int, fields);
        QFETCH(int, records);
        QFETCH(int, field);
        QFETCH(QString, first);
        const DbfTable t = readDbf(fixture(file));
        QCOMPARE(int(t.fields.size()), fields);
        QCOMPARE(int(t.records.size()), records);
        QCOMPARE(t.records.first().at(field).toString(), first);
    }

    void memo()
    {
        const DbfTable t = readDbf(fixture("dbf/dbase_83.dbf"));
        // indexOf gives -1 when no field is named DESC, so the QVERIFY stops the test before at()
        // is called with a bad index.
        const int desc = int(t.fields.indexOf("DESC"));
        QVERIFY(desc >= 0);
        int longest = 0;
        for (const auto& r : t.records) {
            QVERIFY(!r.at(desc).toString().isEmpty());
            // No language driver byte: read as GB18030, which gives the bytes back.
            QStringEncoder gb("GB18030");
            // The length is counted in encoded GB18030 bytes, not in QChars, so 1268 is a byte
            // count of the longest memo.
            longest = std::max(longest, int(QByteArray(gb.encode(r.at(desc).toString())).size()));
        }
        QCOMPARE(longest, 1268);
    }

    void deleted()
    {
        const DbfTable t = readDbf(fixture("dbf/stations_with_deleted.dbf"));
        // Records marked deleted are not returned. Five remain, and the loop checks that the value
        // "Van Dorn Street" appears in none of them.
        QCOMPARE(int(t.records.size()), 5);
        for (const auto& r : t.records)
            for (const QVariant& v : r)
                QVERIFY(v.toString() != QStringLiteral("Van Dorn Street"));
    }

    void damaged_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("readable");
        QFile f(fixture("dbf/dbase_03.dbf"));
        f.open(QIODevice::ReadOnly);
        const QByteArray good = f.readAll();
        QTest::newRow("empty") << QByteArray() << false;
        // Only the first 40 bytes are kept, with no records, and readDbf must throw for them.
        QTest::newRow("header only") << good.left(40) << false;
        QByteArray huge = good;
        huge[4] = '\xFF', huge[5] = '\xFF', huge[6] = '\xFF', huge[7] = '\x7F';   // claims 2^31 records
        // Marked readable: the reader must still load this file, and damaged() then checks that no
        // more records come back than the 14 real ones.
        QTest::newRow("record count too big") << huge << true;
        // The file is cut to half its bytes, so the last records are truncated, yet it must still
        // load.
        QTest::newRow("cut in the middle") << good.left(good.size() / 2) << true;
    }
    void damaged()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, readable);
        QTemporaryDir dir;
        QFile f(dir.filePath("x.dbf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        try {
            const DbfTable t = readDbf(f.fileName());
            QVERIFY(readable);
            // 14 is the record count of dbase_03.dbf, as tables_data shows, so no damaged header
            // may make more records appear.
            QVERIFY(t.records.size() <= 14);
        } catch (const Error&) {
            // A throw passes only for rows whose data marks them as unreadable.
            QVERIFY(!readable);
        }
    }
};

QTEST_MAIN(TestDbfFile)
#include "tst_dbffile.moc"
