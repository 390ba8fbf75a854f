// 一般统计: the statement, "0.##", the chooser's refusals and the numbers
// over the held condition on both engines, and the Word and Excel copies.
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "common/paths.h"
#include "runtime/exchange/excelreader.h"
#include "runtime/exchange/officefile.h"
#include "runtime/reports/statistics.h"
#include "support/scriptedprompts.h"
#include "support/shots.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::reports;
using namespace tess::test;

namespace {

// 明细: 序号 first (the count's field), a text, three numeric fields.
void makeTable(Connection& c)
{
    // 金额 is Money and 日期 is DateTime. The chooser therefore gets exactly four numeric candidates:
    // 序号, 数量, 单价 and 金额 (Integer, Float, Money). 名称 and 日期 stay out.
    c.exec("Create Table 明细(序号 Integer,名称 Varchar(20),数量 Integer,单价 Float,金额 Money,日期 DateTime)");
    // Row 3's name holds a quote, doubled here, for the condition test. Row 4 is null in every
    // numeric field and row 5 has a null 序号, so COUNT(序号) and the per-field aggregates see
    // different sets of rows.
    const char* rows[] = {"1,'纸',10,1.5,15,'2024-01-05'", "2,'笔',3,2.5,7.5,'2024-02-01'",
                          "3,'O''Brien',5,1.234,6.17,'2024-03-01'", "4,'墨',NULL,NULL,NULL,NULL",
                          "NULL,'空号',2,1,1234.567,NULL"};
    for (const char* r : rows)
        c.exec(QStringLiteral("INSERT INTO 明细 VALUES (%1)").arg(QString::fromUtf8(r)));
}

// Parallel lists with one entry per column in the same order. Only the alias of 名称 (商品名称) differs
// from its name. The condition defaults to empty, which means no WHERE.
StatisticsInput input(const QString& condition = {})
{
    StatisticsInput in;
    in.names = {"序号", "名称", "数量", "单价", "金额", "日期"};
    in.aliases = {"序号", "商品名称", "数量", "单价", "金额", "日期"};
    in.kinds = {ftInteger, ftString, ftInteger, ftFloat, ftCurrency, ftDateTime};
    in.table = "明细";
    in.condition = condition;
    return in;
}

// A person clicks the 字段名称 cell of a row and picks an alias in the chooser.
void pick(TComForm& f, int row, const QString& alias)
{
    QTableWidget* g = f.StringGrid1;
    // Column 1 is the 字段名称 column. The form's row numbers count the header as row 0, while the
    // grid's rows start at the first field row, hence row - 1. The +5 puts the click inside the
    // cell rather than on its border.
    const QPoint at(g->columnViewportPosition(1) + 5, g->rowViewportPosition(row - 1) + 5);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, at);
    // The chooser can only become visible when the form itself is shown, so a hidden form passes
    // this check.
    QVERIFY(f.ComboBox1->isVisible() || !f.isVisible());
    const int i = f.ComboBox1->findText(alias);
    QVERIFY(i >= 0);
    f.ComboBox1->setCurrentIndex(i);
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the signal
    // is emitted by hand to drive the form's handler.
    emit f.ComboBox1->activated(i);
}

// Reads the seven displayed columns of a form row: 序号, field alias, count, sum, average, max and
// min.
QStringList row(const TComForm& f, int r)
{
    QStringList out;
    for (int c = 0; c < 7; ++c)
        out << f.cellText(r, c);
    return out;
}

} // namespace

class TestStatistics : public QObject {
    Q_OBJECT
    QTemporaryDir home;

private slots:
    void initTestCase()
    {
        // Points HOME at the temporary directory for the whole run, so files the form places under
        // the user's home land there.
        qputenv("HOME", home.path().toUtf8());
    }

    void format_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("rounded") << QVariant(1234.567) << "1234.57";
        QTest::newRow("trailing zero") << QVariant(2.50) << "2.5";
        QTest::newRow("zero") << QVariant(0) << "0";
        QTest::newRow("null") << QVariant() << "0";
        QTest::newRow("whole") << QVariant(1000000.0) << "1000000";
        QTest::newRow("negative") << QVariant(-3.456) << "-3.46";
        // Rounding to two places gives -0.00, which must show as "0" rather than "-0".
        QTest::newRow("tiny negative") << QVariant(-0.001) << "0";
        // Numeric text is read as a number, so its trailing zeros drop just as a double's do.
        QTest::newRow("numeric text") << QVariant(QString("15.5000")) << "15.5";
        QTest::newRow("integer") << QVariant(qlonglong(42)) << "42";
    }
    void format()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(formatStat(value), text);
    }

    void statement_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<QString>("sql");
        // With no fields, only the count over the first argument is selected, and an empty
        // condition adds no WHERE.
        QTest::newRow("count only") << QStringList() << QString() << "SELECT COUNT(序号) AS 个数\nFROM 明细";
        QTest::newRow("one field, condition")
            << QStringList{"金额"} << "名称 = '纸'"
            << "SELECT COUNT(序号) AS 个数,SUM(金额) AS 金额总和,AVG(金额) AS 金额平均,MAX(金额) AS 金额最大值,"
               "MIN(金额) AS 金额最小值\nFROM 明细\nWHERE 名称 = '纸'";
        // Each chosen field adds SUM, AVG, MAX and MIN in the order given, not in table order.
        QTest::newRow("two fields")
            << QStringList{"单价", "数量"} << QString()
            << "SELECT COUNT(序号) AS 个数,SUM(单价) AS 单价总和,AVG(单价) AS 单价平均,MAX(单价) AS 单价最大值,"
               "MIN(单价) AS 单价最小值,SUM(数量) AS 数量总和,AVG(数量) AS 数量平均,MAX(数量) AS 数量最大值,"
               "MIN(数量) AS 数量最小值\nFROM 明细";
    }
    void statement()
    {
        QFETCH(QStringList, fields);
        QFETCH(QString, condition);
        QFETCH(QString, sql);
        QCOMPARE(statisticsSql("序号", fields, "明细", condition), sql);
    }

    void chooser()
    {
        TestDb db;
        makeTable(db.conn());
        PromptGuard p;
        TComForm f(&db.conn(), input());
        f.show();
        // The chooser offers only Integer, Float and Money columns, and the grid gets one row per
        // candidate, four here.
        QCOMPARE(f.numericAliases(), QStringList({"序号", "数量", "单价", "金额"}));
        QCOMPARE(f.StringGrid1->rowCount(), 4);
        // Row 3 while row 2 is empty: refused without a message.
        pick(f, 3, "金额");
        QCOMPARE(f.cellText(3, 1), QString());
        QVERIFY(p->calls.isEmpty());
        pick(f, 1, "金额");
        QCOMPARE(row(f, 1).mid(0, 2), QStringList({"1", "金额"}));
        // The alias row 1 already holds: refused with the message, cell emptied.
        pick(f, 2, "金额");
        QCOMPARE(p->calls.size(), 1);
        QCOMPARE(p->lastText(), QString("此字段已被设置！  "));
        QCOMPARE(p->lastCaption(), QString("警告  "));
        QCOMPARE(f.cellText(2, 1), QString());
        QCOMPARE(f.ComboBox1->currentIndex(), -1);
        // A click in another column hides the chooser.
        QTest::mouseClick(f.StringGrid1->viewport(), Qt::LeftButton, {},
                          QPoint(f.StringGrid1->columnViewportPosition(4) + 5, 5));
        QVERIFY(!f.ComboBox1->isVisible());
        shot(&f, "statistics_chooser");
    }

    void numbers_data() { addEngineRows(); }
    void numbers()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        makeTable(db.conn());
        PromptGuard p;
        {
            // Out of field order: row 1 the fourth numeric field, row 2 the second.
            TComForm f(&db.conn(), input());
            f.show();
            pick(f, 1, "金额");
            pick(f, 2, "数量");
            f.Button21->click();
            // 序号 is null in one row: four counted.
            QCOMPARE(row(f, 1), QStringList({"1", "金额", "4", "1263.24", "315.81", "1234.57", "6.17"}));
            // Besides a null, 数量 holds 10, 3, 5 and 2: sum 20, average 5, max 10, min 2.
            QCOMPARE(row(f, 2), QStringList({"2", "数量", "4", "20", "5", "10", "2"}));
            // Unchosen rows keep all seven cells empty.
            QCOMPARE(row(f, 3), QStringList(7, QString()));
        }
        {
            // 全选字段 with the held condition, whatever the rows hold.
            TComForm f(&db.conn(), input("名称 <> 'O''Brien'"));
            f.show();
            pick(f, 1, "单价");
            // 全选字段 fills every numeric field in column order, replacing the 单价 picked for row 1.
            f.CheckBox1->setChecked(true);
            f.Button21->click();
            // The count is three, since row 5 has no 序号. 序号 sums 1+2+4 = 7 and averages 7/3 =
            // 2.33.
            QCOMPARE(row(f, 1), QStringList({"1", "序号", "3", "7", "2.33", "4", "1"}));
            QCOMPARE(row(f, 2), QStringList({"2", "数量", "3", "15", "5", "10", "2"}));
            // 单价 over rows 1, 2 and 5 (row 4 is null): 1.5+2.5+1 = 5, average 5/3 = 1.67.
            QCOMPARE(row(f, 3), QStringList({"3", "单价", "3", "5", "1.67", "2.5", "1"}));
            // 金额 over rows 1, 2 and 5: 15+7.5+1234.567 = 1257.067, shown as 1257.07, with an
            // average of 1257.067/3 = 419.02.
            QCOMPARE(row(f, 4), QStringList({"4", "金额", "3", "1257.07", "419.02", "1234.57", "7.5"}));
            shot(&f, "statistics_all_" + engine);

            // A condition the engine refuses: its message, the grid as it was.
            TComForm bad(&db.conn(), input("数量 = 'abc' and 名称 ="));
            bad.CheckBox1->setChecked(true);
            bad.Button21->click();
            // The one prompt is this error, since nothing earlier in this test prompted.
            QCOMPARE(p->calls.size(), 1);
            QCOMPARE(p->lastCaption(), QString("错误   "));
            QCOMPARE(bad.cellText(1, 1), QString());
        }
        {
            // Nothing chosen: the count runs, no row changes.
            TComForm f(&db.conn(), input());
            // With no chosen fields and 全选字段 unchecked, the grid stays empty.
            f.Button21->click();
            QCOMPARE(row(f, 1), QStringList(7, QString()));
        }
        {
            // No numeric fields: the header row only, an empty chooser.
            StatisticsInput in = input();
            // Marking every column as text leaves no numeric candidates.
            in.kinds = QList<FieldKind>(6, ftString);
            TComForm f(&db.conn(), in);
            QCOMPARE(f.StringGrid1->rowCount(), 0);
            QCOMPARE(f.ComboBox1->count(), 0);
            f.CheckBox1->setChecked(true);
            f.Button21->click();
            // The header text is still readable at row 0 even though the grid has no rows.
            QCOMPARE(f.cellText(0, 1), QString("字段名称"));
        }
    }

    void exports()
    {
        TestDb db;
        makeTable(db.conn());
        PromptGuard p;
        QList<QUrl> opened;
        // Replaces the opener so the written files are recorded instead of launched. The previous
        // opener is restored before any check that could fail and return early.
        const FileOpener previous = setFileOpener([&](const QUrl& u) {
            opened << u;
            return true;
        });
        TComForm f(&db.conn(), input());
        f.CheckBox1->setChecked(true);
        f.Button21->click();
        // Each export returns the path of the file it wrote.
        const QString word = f.Button1Click();
        const QString excel = f.Button2Click();
        setFileOpener(previous);
        QVERIFY(QFileInfo(word).fileName().startsWith("数据统计表 "));
        QVERIFY(word.endsWith(".docx") && QFileInfo(word).size() > 0);
        QCOMPARE(opened.size(), 2);
        const ExcelReader book(excel);
        // Row 1 holds the title and row 2 the header, with 字段名称 in column 2. One row per numeric
        // field follows, so 金额, the fourth, lands on row 6 with the unconditioned sum 1263.24.
        QCOMPARE(book.cell(1, 1), QString("数据统计表"));
        QCOMPARE(book.cell(2, 2), QString("字段名称"));
        QCOMPARE(book.cell(6, 2), QString("金额"));
        QCOMPARE(book.cell(6, 4), QString("1263.24"));
        QCOMPARE(book.rowCount(), 6);
    }
};

QTEST_MAIN(TestStatistics)
#include "tst_statistics.moc"
