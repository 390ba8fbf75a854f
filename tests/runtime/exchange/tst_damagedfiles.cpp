// Damaged and crafted workbooks: the readers stay within the file's own size,
// refuse what unpacks beyond reason, and whatever the outside library does
// with a mutated file, the program gets an error and goes on.
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>
#include <quazip/quazip.h>
#include <quazip/quazipfile.h>

#include "runtime/exchange/compound.h"
#include "runtime/exchange/excelreader.h"
#include "runtime/exchange/officefile.h"
#include "runtime/exchange/ooxml.h"
#include "support/testdb.h"

using namespace tess;

namespace {

void put32(QByteArray& b, qsizetype at, quint32 v)
{
    qToLittleEndian(v, b.data() + at);
}

// A compound file of 110 sectors whose 109 FAT sectors make every chain a
// loop through sector 1; its "Workbook" claims almost 4 GB.
QByteArray loopingCompound()
{
    const int sectors = 110;
    QByteArray b(512 * (sectors + 1), '\0');
    b.replace(0, 8, QByteArray::fromHex("D0CF11E0A1B11AE1"));
    qToLittleEndian<quint16>(9, b.data() + 0x1E);    // 512-byte sectors
    qToLittleEndian<quint16>(6, b.data() + 0x20);
    put32(b, 0x2C, 109);                             // FAT sectors
    put32(b, 0x30, 109);                             // directory
    put32(b, 0x38, 4096);
    put32(b, 0x3C, 0xFFFFFFFE);                      // no mini FAT
    put32(b, 0x44, 0xFFFFFFFE);                      // no DIFAT
    for (int i = 0; i < 109; ++i)
        put32(b, 0x4C + 4 * i, quint32(i));
    for (int s = 0; s < 109; ++s)
        for (int w = 0; w < 128; ++w)
            put32(b, 512 * (s + 1) + 4 * w, 1);
    put32(b, 512 + 4 * 109, 0xFFFFFFFE);             // the directory's chain ends
    auto entry = [&](int index, const QString& name, char type, quint32 start, quint32 size) {
        const qsizetype at = 512 * (109 + 1) + 128 * index;
        for (int i = 0; i < name.size(); ++i)
            qToLittleEndian<quint16>(name.at(i).unicode(), b.data() + at + 2 * i);
        qToLittleEndian<quint16>(quint16(2 * (name.size() + 1)), b.data() + at + 64);
        b[at + 66] = type;
        put32(b, at + 116, start);
        put32(b, at + 120, size);
    };
    entry(0, QStringLiteral("Root Entry"), 5, 0xFFFFFFFE, 0);
    entry(1, QStringLiteral("Workbook"), 2, 1, 0xFFFFFFF0);
    return b;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The smallest workbook package holding the given sheet XML.
void writeWorkbook(const QString& path, const QByteArray& sheetXml)
{
    ooxml::writePackage(
        path,
        {{"_rels/.rels",
          "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
          "Target=\"xl/workbook.xml\"/></Relationships>"},
         {"xl/workbook.xml",
          "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
          "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
          "<sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
         {"xl/_rels/workbook.xml.rels",
          "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
          "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
          "Target=\"worksheets/sheet1.xml\"/></Relationships>"},
         {"xl/worksheets/sheet1.xml", sheetXml}});
}

} // namespace

class TestDamagedFiles : public QObject {
    Q_OBJECT
private slots:
    // A looping chain yields each sector once: never more than the file.
    void compoundChainsAreBounded()
    {
        const QByteArray data = loopingCompound();
        QElapsedTimer t;
        t.start();
        const CompoundFile cf(data);
        QVERIFY(cf.isValid());
        const auto stream = cf.stream("Workbook");
        QVERIFY(stream);
        QVERIFY2(stream->size() <= data.size(), qPrintable(QString::number(stream->size())));
        QVERIFY(t.elapsed() < 1000);
        // The workbook reader refuses it and the program goes on.
        QTemporaryDir d;
        const QString path = d.filePath("loop.xls");
        writeFile(path, data);
        QVERIFY_THROWS_EXCEPTION(OfficeError, ExcelReader{path});
    }

    // An entry that unpacks to more than any workbook part is refused
    // without unpacking it all.
    void zipBombRefused()
    {
        QTemporaryDir d;
        const QString path = d.filePath("bomb.xlsx");
        {
            QuaZip zip(path);
            QVERIFY(zip.open(QuaZip::mdCreate));
            QuaZipFile f(&zip);
            QVERIFY(f.open(QIODevice::WriteOnly, QuaZipNewInfo("xl/workbook.xml")));
            const QByteArray chunk(1 << 20, ' ');
            for (int i = 0; i < 300; ++i)
                f.write(chunk);
            f.close();
            zip.close();
        }
        QVERIFY(QFileInfo(path).size() < 2 << 20);
        QElapsedTimer t;
        t.start();
        QString text;
        try {
            ExcelReader r(path);
        } catch (const OfficeError& e) {
            text = e.text();
            QCOMPARE(e.reason(), OfficeError::Unreadable);
        }
        QVERIFY2(text.contains("256MB"), qPrintable(text));
        QVERIFY(t.elapsed() < 20000);
    }

    // Cell references past the largest sheet are damage: skipped, never
    // overflowing a number.
    void referencesBeyondTheSheet_data()
    {
        QTest::addColumn<QByteArray>("ref");
        QTest::newRow("long column") << QByteArray("ZZZZZZZZZZZZZZZZZZZZ1");
        QTest::newRow("column past XFD") << QByteArray("XFE1");
        QTest::newRow("huge row") << QByteArray("A99999999999");
        QTest::newRow("row past the last") << QByteArray("A1048577");
    }
    void referencesBeyondTheSheet()
    {
        QFETCH(QByteArray, ref);
        QTemporaryDir d;
        const QString path = d.filePath("refs.xlsx");
        writeWorkbook(path, "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                            "<sheetData><row r=\"1\"><c r=\"B1\" t=\"inlineStr\"><is><t>好</t></is></c>"
                            "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>坏</t></is></c></row></sheetData></worksheet>");
        ExcelReader r(path);
        QCOMPARE(r.cell(1, 2), QStringLiteral("好"));
        QVERIFY(r.columnCount() <= 16384);
        QVERIFY(r.rowCount() <= 1048576);
    }

    // Mutated copies of real workbooks: each one is read or refused with an
    // OfficeError; none takes the program down.
    void mutatedWorkbooks_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("seed");
        for (const char* f : {"xls/testcase1.xls", "xls/datetime2003.xls", "xls/oocalc_simple95.xls", "xlsx/test_xml.xlsx"})
            for (int seed = 1; seed <= 6; ++seed)
                QTest::newRow(qPrintable(QStringLiteral("%1 #%2").arg(f).arg(seed))) << QString(f) << seed;
    }
    void mutatedWorkbooks()
    {
        QFETCH(QString, file);
        QFETCH(int, seed);
        QFile in(test::fixture(file));
        if (!in.open(QIODevice::ReadOnly))
            QSKIP("shared fixtures not found");
        QByteArray bytes = in.readAll();
        QRandomGenerator g{quint32(seed)};
        // Past the signature, some bytes set to values readers trust.
        const quint8 values[] = {0x00, 0xFF, 0x7F, 0x80, 0xFE};
        for (int i = 0; i < 24; ++i) {
            const qsizetype at = 8 + g.bounded(bytes.size() - 8);
            bytes[at] = char(values[g.bounded(5)]);
        }
        QTemporaryDir d;
        const QString path = d.filePath(QFileInfo(file).fileName());
        writeFile(path, bytes);
        try {
            ExcelReader r(path);
            QVERIFY(r.columnCount() >= 0);
        } catch (const OfficeError& e) {
            QVERIFY(!e.text().isEmpty());
        }
    }
};

QTEST_GUILESS_MAIN(TestDamagedFiles)
#include "tst_damagedfiles.moc"
