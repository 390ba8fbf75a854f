// Workbook import: the sheet laid on its side in the grid, the stop at the
// first blank first cell, the mapping and the rows appended on both
// engines, read back through a second connection.
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "common/dataset.h"
#include "runtime/exchange/excelreader.h"
#include "runtime/exchange/excelworkbook.h"
#include "runtime/exchange/fieldchooser.h"
#include "runtime/exchange/loadexcelform.h"
#include "support/scriptedprompts.h"
#include "support/shots.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::test;

namespace {

// Creates the 地点 table, opens it in a data set, and fills the ImportTarget with field names, type
// names and captions, all in field order.
struct Target {
    TestDb db;
    DataSet ds;
    ImportTarget t;
    explicit Target(const QString& engine) : db(engine), ds(&db.conn())
    {
        db.conn().exec(QStringLiteral("Create Table 地点(名称 Varchar(30),数量 Float,日期 DateTime)"));
        ds.setTableName(QStringLiteral("地点"));
        ds.open();
        t.dataSet = &ds;
        for (int i = 0; i < ds.fieldCount(); ++i) {
            t.names << ds.fieldName(i);
            t.typeNames << fieldKindName(ds.fieldKind(i));
        }
        t.aliases = QStringList{"地名", "数量", "日期"};
    }
    QStringList rows()
    {
        // Reads through a separate connection, so only rows actually stored in the database are
        // counted, not values held in the data set. A null 数量 prints as an empty text after the
        // bar.
        Connection other;
        other.open(db.params());
        QStringList out;
        QSqlQuery q = other.select(QStringLiteral("SELECT 名称,数量 FROM 地点"));
        while (q.next())
            out << q.value(0).toString() + QLatin1Char('|') + (q.value(1).isNull() ? QString() : q.value(1).toString());
        return out;
    }
};

void mapColumn(TLoadExcelForm& f, int column, const QString& alias)
{
    QTableWidget* g = f.StringGrid1;
    // The grid has 51 columns, so the cell is first scrolled into view. Otherwise visualRect could
    // lie outside the viewport and the click would miss it.
    g->scrollTo(g->model()->index(1, column));
    // A click on grid row 1, which holds the database field names, makes the form show ComboBox1
    // for that column.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(1, column)).center());
    QVERIFY(f.ComboBox1->isVisible());
    f.ComboBox1->showPopup();
    QAbstractItemView* view = f.ComboBox1->view();
    const QModelIndex at = view->model()->index(f.ComboBox1->findText(alias), 0);
    view->scrollTo(at);
    // The caption is picked by clicking its popup entry, so the form reacts as it would to a
    // user's choice.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
}

void typeInto(QLineEdit* e, const QString& text)
{
    // Clear first, then type key by key, so the editor's input filtering sees every character.
    e->clear();
    QTest::keyClicks(e, text);
}

} // namespace

class TestExcelImport : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;

    // Rows 1-8 in column A except a blank A6; column B numbers.
    QString sheetWithGap()
    {
        ExcelWorkbook w;
        for (int r = 1; r <= 8; ++r) {
            if (r != 6)
                w.setCell(r, 1, QStringLiteral("地%1").arg(r));
            w.setCell(r, 2, QString::number(r * 1.5));
        }
        const QString path = tmp.filePath("gap.xlsx");
        w.save(path);
        return path;
    }

private slots:
    // The grid stops at the first blank first cell, that row included; with
    // n = 50 the columns past the sheet's are there and empty.
    void grid()
    {
        Target t(QStringLiteral("sqlite"));
        PromptGuard p;
        TLoadExcelForm f(t.t);
        f.show();
        QVERIFY(f.loadFile(sheetWithGap()));
        // 51 columns: the label column plus n = 50 data columns.
        QCOMPARE(f.StringGrid1->columnCount(), 51);
        // Three label rows plus sheet rows 1 to 6; the blank row 6 is loaded and ends the load.
        QCOMPARE(f.StringGrid1->rowCount(), 3 + 6);
        QCOMPARE(f.StringGrid1->item(0, 0)->text(), QStringLiteral("Excel表中列序号"));
        QCOMPARE(f.StringGrid1->item(1, 0)->text(), QStringLiteral("数据库表字段名"));
        QCOMPARE(f.StringGrid1->item(2, 0)->text(), QStringLiteral("序号"));
        QCOMPARE(f.StringGrid1->item(3, 1)->text(), QStringLiteral("地1"));
        // Grid row 8 is sheet row 6: its first cell is blank and column B holds 6 * 1.5 = 9.
        QCOMPARE(f.StringGrid1->item(8, 0)->text(), QStringLiteral("6"));
        QCOMPARE(f.StringGrid1->item(8, 1)->text(), QString());
        QCOMPARE(f.StringGrid1->item(8, 2)->text(), QStringLiteral("9"));
        // Column 50 lies past the sheet's two columns, so its cell exists but holds no text.
        QCOMPARE(f.StringGrid1->item(4, 50)->text(), QString());
        QVERIFY(p->calls.isEmpty());

        // Nothing mapped.
        typeInto(f.Edit2, "1");
        typeInto(f.Edit3, "2");
        QTest::mouseClick(f.matchButton, Qt::LeftButton);
        QTest::mouseClick(f.importButton, Qt::LeftButton);
        QCOMPARE(p->lastText(), QStringLiteral("没有设置对应字段！  "));
        QVERIFY(t.rows().isEmpty());

        // A damaged workbook.
        QFile bad(tmp.filePath("bad.xls"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        // 4096 identical bytes match no workbook format. loadFile returns false, and the message
        // starts with the open-error text.
        bad.write(QByteArray(4096, '\x5a'));
        bad.close();
        QVERIFY(!f.loadFile(bad.fileName()));
        QVERIFY(p->lastText().startsWith(QStringLiteral("文件打开出错！")));
    }

    void import_data()
    {
        addEngineRows();
    }
    // Rows 2 to 4 append three records from grid rows 4 to 6; a column past
    // the sheet's imports empty values.
    void import()
    {
        QFETCH(QString, engine);
        Target t(engine);
        PromptGuard p;
        TLoadExcelForm f(t.t);
        f.show();
        QVERIFY(f.loadFile(sheetWithGap()));
        // Sheet row r sits at grid row r + 2, so rows 2 to 4 are grid rows 4 to 6.
        typeInto(f.Edit2, "2");
        typeInto(f.Edit3, "4");
        QTest::mouseClick(f.matchButton, Qt::LeftButton);
        mapColumn(f, 1, "地名");
        // Yes is planned before mapping 数量, so the numeric question that mapping asks gets Yes and
        // the mapping stays.
        p->plan(Answer::Yes);
        mapColumn(f, 2, "数量");
        QCOMPARE(p->lastText(), QStringLiteral("原表此字段内容是数值吗？否则不能导入！  "));
        // 地名 is already mapped to column 1, so this second mapping is refused and column 3 stays
        // unmapped.
        mapColumn(f, 3, "地名");
        QCOMPARE(p->lastText(), QStringLiteral("此字段已被设置！  "));
        // Grid row 2 of column 2 holds "1", which matches 数量's position 1 in the target's field
        // list.
        QCOMPARE(f.StringGrid1->item(2, 2)->text(), QStringLiteral("1"));
        shot(&f, QStringLiteral("excelimport-") + engine);
        QTest::mouseClick(f.importButton, Qt::LeftButton);
        QCOMPARE(p->lastText(), QStringLiteral("导入完毕！  "));
        // The values in column B come from r * 1.5: 3, 4.5 and 6 for rows 2 to 4.
        QCOMPARE(t.rows(), (QStringList{"地2|3", "地3|4.5", "地4|6"}));
    }

    void fixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("cells");
        QTest::newRow("BIFF5") << "xls/oocalc_simple95.xls" << 2
                               << QStringList{"A", "B", "2", "4.2", "11:00:00", "2011-08-21 10:23:45", "1967-03-11"};
        // An empty list skips the cell checks, so this row only tests that the file loads and
        // matches the reader.
        QTest::newRow("xlsx with Chinese") << "xlsx/test_xml.xlsx" << 0 << QStringList{};
    }
    // Files from other programs load; their cells read as a user sees them.
    void fixtures()
    {
        QFETCH(QString, file);
        QFETCH(int, row);
        QFETCH(QStringList, cells);
        Target t(QStringLiteral("sqlite"));
        PromptGuard p;
        TLoadExcelForm f(t.t);
        QVERIFY(f.loadFile(fixture(file)));
        QVERIFY(f.StringGrid1->rowCount() > 3);
        for (int c = 0; c < cells.size(); ++c)
            QCOMPARE(f.StringGrid1->item(row + 2, c + 1)->text(), cells.at(c));
        // The grid holds the reader's texts, up to the first blank first cell.
        const ExcelReader sheet(fixture(file));
        // Subtract the three label rows to get the number of sheet rows loaded.
        const int loaded = f.StringGrid1->rowCount() - 3;
        for (int r = 1; r <= loaded; ++r)
            for (int c = 1; c <= 10; ++c)
                QCOMPARE(f.StringGrid1->item(r + 2, c)->text(), sheet.cell(r, c));
        // Either the whole sheet was loaded, or the last loaded row is the blank-first-cell row
        // that ended the load.
        QVERIFY(loaded == sheet.rowCount() || sheet.cell(loaded, 1).trimmed().isEmpty());
    }
};

QTEST_MAIN(TestExcelImport)
#include "tst_excelimport.moc"
