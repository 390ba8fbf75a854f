// The export window: which fields in which order, the running number, the
// stored choice, and the documents it writes.
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtTest>

#include "common/dataset.h"
#include "common/paths.h"
#include "officetest.h"
#include "runtime/exchange/deriveform.h"
#include "runtime/exchange/excelworkbook.h"
#include "runtime/exchange/worddocument.h"
#include "support/scriptedprompts.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::test;

namespace {

// The paragraphs of a .docx body outside tables, tabs as "\t".
QStringList paragraphs(const QString& docx)
{
    QStringList out;
    QXmlStreamReader x(zipPart(docx, QStringLiteral("word/document.xml")));
    QString p;
    // inTable counts how deep the reader is inside nested w:tbl elements. While it is non-zero
    // every element is skipped, including a w:p end, so only paragraphs outside tables are
    // collected.
    int inTable = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isStartElement() && x.name() == u"tbl")
            ++inTable;
        else if (x.isEndElement() && x.name() == u"tbl")
            --inTable;
        else if (inTable)
            continue;
        else if (x.isStartElement() && x.name() == u"t")
            p += x.readElementText();
        else if (x.isStartElement() && x.name() == u"tab")
            p += QLatin1Char('\t');
        else if (x.isEndElement() && x.name() == u"p") {
            // A paragraph with no text still adds an empty string. The "" entry expected after the
            // title depends on this.
            out << p;
            p.clear();
        }
    }
    return out;
}

int tableRows(const QByteArray& xml)
{
    // The class [ >] matches only w:tr itself, so longer tag names such as w:trPr are not counted
    // as rows.
    return int(QString::fromUtf8(xml).count(QRegularExpression(QStringLiteral("<w:tr[ >]"))));
}

// Builds a fresh database with a 商品 table and, unless empty is set, two rows. It opens them
// ordered by 编号, so SP1 is always record 1. The executable directory points at the database
// directory while the object lives, and the destructor clears it again.
struct World {
    TestDb db;
    DataSet rows;
    explicit World(const QString& engine, bool empty = false) : db(engine), rows(&db.conn())
    {
        setExecutableDir(db.dir());
        db.conn().exec("CREATE TABLE 商品(编号 Varchar(10), 名称 Varchar(20), 单价 Float, 到货 Date)");
        if (!empty) {
            db.conn().exec("INSERT INTO 商品 VALUES ('SP1','笔',1.5,'2024-03-05')");
            db.conn().exec("INSERT INTO 商品 VALUES ('SP2','O''Brien纸',12,NULL)");
        }
        rows.setSql("SELECT * FROM 商品 ORDER BY 编号");
        rows.open();
    }
    ~World() { setExecutableDir({}); }
    // The captions and the column names are paired by position: caption i labels column i of rows.
    DeriveSource source() { return {{"商品编号", "商品名称", "单价", "到货日期"}, {"编号", "名称", "单价", "到货"}, &rows}; }
};

} // namespace

class TestDerive : public QObject {
    Q_OBJECT
private slots:
    void excelAndWordForms_data() { addEngineRows(); }
    void excelAndWordForms()
    {
        QFETCH(QString, engine);
        World w(engine);
        TDeriveForm f(w.source());
        // only the second entry, then 单价 moved before it
        f.CheckListBox1->item(1)->setCheckState(Qt::Checked);
        f.CheckListBox1->item(2)->setCheckState(Qt::Checked);
        // With row 2 current, the up button swaps it with row 1. 单价 then sits at index 1 and 商品名称
        // at index 2, and both are checked.
        f.CheckListBox1->setCurrentRow(2);
        QTest::mouseClick(f.upButton, Qt::LeftButton);
        QCOMPARE(f.CheckListBox1->item(1)->text(), QStringLiteral("单价"));

        ExcelWorkbook book;
        f.buildExcel(book);
        // The workbook layout is a title in row 1, headers in row 2 with the running number 序号 in
        // column 1, and data from row 3. The checked fields follow in their shown order.
        QCOMPARE(book.cell(1, 1), QStringLiteral("数据表"));
        QCOMPARE(book.cell(2, 1), QStringLiteral("序号"));
        QCOMPARE(book.cell(2, 2), QStringLiteral("单价"));
        QCOMPARE(book.cell(2, 3), QStringLiteral("商品名称"));
        // Row 3 is SP1 because of the ORDER BY. Its running number is 1 and its 单价 is 1.5.
        QCOMPARE(book.cell(3, 1), QStringLiteral("1"));
        QCOMPARE(book.cell(3, 2), QStringLiteral("1.5"));
        QCOMPARE(book.cell(4, 3), QStringLiteral("O'Brien纸"));
        // Building the workbook steps through every record, yet the data set ends on the record it
        // started from.
        QCOMPARE(w.rows.recNo(), 1);   // the current record did not move

        QTemporaryDir dir;
        // In the text form with CheckBox0 off there is no 序号 column. Each value is followed by a
        // tab, and an empty paragraph follows the title.
        f.textForm->setChecked(true);
        f.CheckBox0->setChecked(false);
        WordDocument text;
        f.buildWord(text);
        text.save(dir.filePath("x.docx"));
        QCOMPARE(paragraphs(dir.filePath("x.docx")),
                 (QStringList{"数据表", "", "单价\t商品名称\t", "1.5\t笔\t", "12\tO'Brien纸\t"}));
    }

    void wordTable()
    {
        World w("sqlite");
        TDeriveForm f(w.source());
        // Entries 0 and 3 are 商品编号 and 到货日期.
        f.CheckListBox1->item(0)->setCheckState(Qt::Checked);
        f.CheckListBox1->item(3)->setCheckState(Qt::Checked);
        f.tableForm->setChecked(true);
        WordDocument doc;
        f.buildWord(doc);
        QTemporaryDir dir;
        doc.save(dir.filePath("t.docx"));
        const QByteArray xml = zipPart(dir.filePath("t.docx"), "word/document.xml");
        QVERIFY(xml.contains("<w:tbl>"));
        for (const char* text : {"序号", "商品编号", "到货日期", "SP2", "2024-03-05"})
            QVERIFY2(xml.contains(QByteArray(text)), text);
        QVERIFY(!xml.contains("数据表"));   // no title in the table form
        // Three rows: one header row and the two records.
        QCOMPARE(tableRows(xml), 3);
    }

    // Nothing checked: the message, no file.
    void nothingChecked()
    {
        World w("sqlite");
        PromptGuard p;
        QTemporaryDir docs;
        int opened = 0;
        // The opener is replaced by a counter that reports success. The old opener is put back at
        // the end so other tests use the real one.
        const FileOpener old = setFileOpener([&](const QUrl&) { return ++opened > 0; });
        TDeriveForm f(w.source());
        QTest::mouseClick(f.excelButton, Qt::LeftButton);
        QTest::mouseClick(f.wordButton, Qt::LeftButton);
        // Both buttons give the same text, with its two trailing spaces, and opened stays 0: no
        // file is opened.
        QCOMPARE(p->texts(), (QStringList{"没有设置导出字段！  ", "没有设置导出字段！  "}));
        QCOMPARE(p->calls.at(0).caption, QStringLiteral("没有设置导出字段  "));
        QCOMPARE(opened, 0);
        f.CheckListBox1->item(0)->setCheckState(Qt::Checked);
        QTest::mouseClick(f.excelButton, Qt::LeftButton);
        // With one field checked the Excel button writes its file and opens it exactly once.
        QCOMPARE(opened, 1);
        setFileOpener(old);
    }

    // The stored choice holds positions as shown: after 上移 they name other
    // fields when the window opens again in field order.
    void storedChoice()
    {
        World w("sqlite");
        {
            TDeriveForm f(w.source());
            f.CheckListBox1->item(2)->setCheckState(Qt::Checked);
            f.CheckListBox1->setCurrentRow(2);
            QTest::mouseClick(f.upButton, Qt::LeftButton);
            QTest::mouseClick(f.saveButton, Qt::LeftButton);
        }
        // Key "1" stores the shown position 1, where the checked 单价 sat after moving up.
        QCOMPARE(exeIni().readInteger("SetDerive", "1", -1), 1);
        TDeriveForm again(w.source());
        // A new window lists the fields in field order again, so position 1 is now 商品名称, and that
        // entry is the checked one.
        QCOMPARE(again.CheckListBox1->item(1)->text(), QStringLiteral("商品名称"));
        QCOMPARE(again.checkedEntries(), QList<int>{1});
        // a position beyond the list ends the reading
        exeIni().writeInteger("SetDerive", "2", 9);
        exeIni().writeInteger("SetDerive", "3", 0);
        TDeriveForm third(w.source());
        QCOMPARE(third.checkedEntries(), QList<int>{1});
    }

    void emptyQuery()
    {
        World w("sqlite", true);
        TDeriveForm f(w.source());
        f.selectAll();
        ExcelWorkbook book;
        f.buildExcel(book);
        // After selectAll, column 5 is 到货日期: 序号 plus the four fields.
        QCOMPARE(book.cell(2, 5), QStringLiteral("到货日期"));
        // The query returned no rows, so nothing is written in the first data row.
        QCOMPARE(book.cell(3, 1), QString());
        f.tableForm->setChecked(true);
        WordDocument doc;
        f.buildWord(doc);
        QTemporaryDir dir;
        doc.save(dir.filePath("t.docx"));
        // Only the header row is written when there are no records.
        QCOMPARE(tableRows(zipPart(dir.filePath("t.docx"), "word/document.xml")), 1);
    }
};

QTEST_MAIN(TestDerive)
#include "tst_derive.moc"
