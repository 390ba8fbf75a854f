// Text import: cutting lines into columns, reading the file's encoding, the
// window's checks and questions, and records appended on both engines,
// read back through a second connection.
#include <QAbstractItemView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

#include "common/dataset.h"
#include "runtime/exchange/fieldchooser.h"
#include "runtime/exchange/loadtextform.h"
#include "runtime/exchange/textsplit.h"
#include "support/scriptedprompts.h"
#include "support/shots.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::test;

namespace {

QByteArray gb18030(const QString& s)
{
    QStringEncoder enc("GB18030");
    return enc.encode(s);
}

// The open table of the tests: a name, a number and a date.
struct Target {
    TestDb db;
    DataSet ds;
    ImportTarget t;
    explicit Target(const QString& engine, const QString& extra = {}) : db(engine), ds(&db.conn())
    {
        // extra is added before the closing parenthesis, so a caller can add a constraint such as
        // the CHECK used by rejected().
        db.conn().exec(QStringLiteral("Create Table 货品(名称 Varchar(20),数量 Integer,日期 DateTime,说明 Text") + extra
                       + QStringLiteral(")"));
        ds.setTableName(QStringLiteral("货品"));
        ds.open();
        t.dataSet = &ds;
        for (int i = 0; i < ds.fieldCount(); ++i) {
            t.names << ds.fieldName(i);
            t.typeNames << fieldKindName(ds.fieldKind(i));
        }
        // The captions pair by position with the four fields: 名称, 数量, 日期 and 说明.
        t.aliases = QStringList{"货品名称", "数量", "进货日期", "说明"};
    }
    // The rows as another user sees them.
    QStringList rows()
    {
        Connection other;
        other.open(db.params());
        QStringList out;
        QSqlQuery q = other.select(QStringLiteral("SELECT 名称,数量,日期 FROM 货品 "));
        while (q.next()) {
            // The engine's stored date-time is turned into a date, so both engines print the same
            // ISO date.
            const QVariant d = Connection::fromEngine(q.value(2), ftDate);
            out << QStringLiteral("%1|%2|%3").arg(q.value(0).toString(), q.value(1).isNull() ? QString() : q.value(1).toString(),
                                                 d.isNull() ? QString() : d.toDate().toString(Qt::ISODate));
        }
        return out;
    }
};

void click(QPushButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

// Clicks the alias cell of a mapping row and picks a caption from the list.
void mapRow(TLoadTextForm& f, int row, const QString& alias)
{
    QTableWidget* g = f.StringGrid2;
    // Column 1 of a mapping row is its caption cell. Clicking it shows ComboBox1.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(row, 1)).center());
    QVERIFY(f.ComboBox1->isVisible());
    f.ComboBox1->showPopup();
    QAbstractItemView* view = f.ComboBox1->view();
    const QModelIndex at = view->model()->index(f.ComboBox1->findText(alias), 0);
    // findText gives -1 for an unknown caption. That makes an invalid index, and the test fails
    // here rather than clicking elsewhere.
    QVERIFY(at.isValid());
    view->scrollTo(at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(at).center());
}

void typeInto(QLineEdit* e, const QString& text)
{
    e->clear();
    QTest::keyClicks(e, text);
}

} // namespace

class TestTextImport : public QObject {
    Q_OBJECT

    QTemporaryDir tmp;

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // The QFile closes when it goes out of scope, so the bytes are on disk before the name is
        // used.
        QFile f(tmp.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return f.fileName();
    }

private slots:
    void blanks_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("n");
        QTest::addColumn<QStringList>("values");
        // A run of two or three blanks counts as a single separator between values.
        QTest::newRow("runs of two and three blanks") << "张三  12   2000-10-12" << 3
                                                      << QStringList{"张三", "12", "2000-10-12"};
        // Tokens past n are dropped, so the date is lost.
        QTest::newRow("fewer columns: the date is left") << "张三  12   2000-10-12" << 2 << QStringList{"张三", "12"};
        // Asking for more columns than there are tokens gives only the three values, with no empty
        // fourth entry.
        QTest::newRow("more columns: the fourth has no value") << "张三  12   2000-10-12" << 4
                                                               << QStringList{"张三", "12", "2000-10-12"};
        QTest::newRow("last token one character") << "abc d" << 2 << QStringList{"abc", "d"};
        QTest::newRow("trailing blanks") << "abc de \t  " << 2 << QStringList{"abc", "de"};
        QTest::newRow("leading blanks and tabs") << " \tx\t\ty" << 2 << QStringList{"x", "y"};
        // A blank line gives an empty list, not n empty texts.
        QTest::newRow("blank line") << "    " << 2 << QStringList{};
    }
    void blanks()
    {
        QFETCH(QString, line);
        QFETCH(int, n);
        QFETCH(QStringList, values);
        QCOMPARE(splitAtBlanks(line, n), values);
    }

    void widths_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QList<int>>("widths");
        QTest::addColumn<QList<bool>>("wide");
        QTest::addColumn<QStringList>("values");
        // The first column covers positions 0 to 3 and is trimmed to "ab". The second starts at
        // position 4.
        QTest::newRow("4 and 3: the last column starts at position 4") << "ab  cd" << QList<int>{4, 3}
                                                                       << QList<bool>{} << QStringList{"ab", "cd"};
        // Unlike splitAtBlanks, a short line still gives one value per width: an empty text for
        // the missing column.
        QTest::newRow("beyond the line end") << "ab" << QList<int>{4, 3} << QList<bool>{} << QStringList{"ab", ""};
        QTest::newRow("readr's fixed-width sample") << "John Smith          WA        418-Y11-4111"
                                                    << QList<int>{20, 10, 12} << QList<bool>{}
                                                    << QStringList{"John Smith", "WA", "418-Y11-4111"};
        // A memo column reads one character more: the separator after it.
        QTest::newRow("memo column one wider") << "abcdefgh" << QList<int>{3, 3, 2} << QList<bool>{false, true, false}
                                               << QStringList{"abc", "cdef", "fgh"};
        // 北京 plus the blank fill the first width of 3, and trimming leaves 北京. Each Chinese
        // character counts as one position, not as its byte length.
        QTest::newRow("Chinese characters count one each") << "北京 上海市" << QList<int>{3, 3} << QList<bool>{}
                                                           << QStringList{"北京", "上海市"};
    }
    void widths()
    {
        QFETCH(QString, line);
        QFETCH(QList<int>, widths);
        QFETCH(QList<bool>, wide);
        QFETCH(QStringList, values);
        QCOMPARE(splitAtWidths(line, widths, wide), values);
    }

    void csv_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<QStringList>>("records");
        QTest::newRow("plain") << "a,b,c\n1,2,3\n" << QList<QStringList>{{"a", "b", "c"}, {"1", "2", "3"}};
        // A CRLF ends the record, a doubled quote inside quotes becomes one quote, and "z," ends
        // with an empty field.
        QTest::newRow("quoted comma and doubled quote") << "\"x,y\",\"say \"\"hi\"\"\"\r\nz,"
                                                        << QList<QStringList>{{"x,y", "say \"hi\""}, {"z", ""}};
        // A CRLF inside quotes stays in the value as a single "\n", and the record goes on past
        // it.
        QTest::newRow("line break inside quotes") << "1,\"第一行\r\n第二行\"\n2,单行"
                                                  << QList<QStringList>{{"1", "第一行\n第二行"}, {"2", "单行"}};
        // No separator is passed, and a text using tabs is split at tabs. Its commas stay in the
        // values, and a tab inside quotes stays too.
        QTest::newRow("tab separated, comma kept") << "a\tb,c\n\"t\tu\"\tv"
                                                   << QList<QStringList>{{"a", "b,c"}, {"t\tu", "v"}};
        QTest::newRow("no line end at the end") << "a" << QList<QStringList>{{"a"}};
        // Two commas give three empty fields, not none.
        QTest::newRow("empty fields") << ",,\n" << QList<QStringList>{{"", "", ""}};
    }
    void csv()
    {
        QFETCH(QString, text);
        QFETCH(QList<QStringList>, records);
        QCOMPARE(splitCsv(text), records);
    }

    void encoding_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        const QString s = QStringLiteral("始计第一 é𠀀 abc");
        // The BOM is removed; only the text itself comes back.
        QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF") + s.toUtf8() << s;
        QTest::newRow("UTF-8 without BOM") << s.toUtf8() << s;
        // é and U+20000 are four-byte sequences in GB18030.
        QTest::newRow("GB18030 with four-byte sequences") << gb18030(s) << s;
        // GBK text carries no BOM and must still be read as Chinese, since GB18030 covers GBK.
        QTest::newRow("GBK") << gb18030(QStringLiteral("孙子曰：兵者，国之大事")) << QStringLiteral("孙子曰：兵者，国之大事");
        // Pure ASCII decodes the same way in all these encodings.
        QTest::newRow("ASCII") << QByteArray("plain") << QStringLiteral("plain");
    }
    void encoding()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(decodeImportText(bytes), text);
    }

    void gbkFixture()
    {
        QFile f(fixture("text/sunzi-bingfa-simplified-gbk.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QString text = decodeImportText(f.readAll());
        // The file decodes to 7668 QChars and contains the chapter title.
        QCOMPARE(text.size(), 7668);
        QVERIFY(text.contains(QStringLiteral("始计第一")));
        QCOMPARE(textLines(text).size(), 107);
        // textLines treats \r\n, \r and \n each as a line end. It keeps the empty line between two
        // \n, and the final \n adds no empty last line.
        QCOMPARE(textLines(QStringLiteral("a\r\nb\rc\n\nd\n")), (QStringList{"a", "b", "c", "", "d"}));
    }

    // The checks of 匹配 in their order, 导入 without a mapping, the window
    // outside the entry subsystem.
    void refusals()
    {
        Target t(QStringLiteral("sqlite"));
        PromptGuard p;
        TLoadTextForm f(t.t);
        f.show();
        // With Memo1 empty, 匹配 first asks for a text file to be opened.
        click(f.matchButton);
        QCOMPARE(p->lastText(), QStringLiteral("应先打开文本文件，才能进行设置！  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("没有打开文本文件  "));
        // Typed text in Memo1 counts as an opened text, so the next checks are reached.
        QTest::keyClicks(f.Memo1, "a b");
        const QList<std::pair<QLineEdit*, QString>> steps{
            {f.Editz1, "没有设置字段总数！  "}, {f.Editz2, "没有设置开始记录序数！  "}, {f.Editz3, "没有设置结束记录序数！  "}};
        // Each click shows the next missing entry, in the order Editz1, Editz2, Editz3. Filling
        // the entry moves the check on to the following one.
        for (const auto& [edit, text] : steps) {
            click(f.matchButton);
            QCOMPARE(p->lastText(), text);
            // The caption is the text without its last three characters, the ！ and two blanks,
            // with two blanks added back. For example "没有设置字段总数！  " gives "没有设置字段总数  ".
            QCOMPARE(p->lastCaption(), text.chopped(3) + QStringLiteral("  "));
            QTest::keyClicks(edit, "x2");   // letters are not taken
            QCOMPARE(edit->text(), QStringLiteral("2"));
        }
        click(f.matchButton);
        // Two mapping rows, one per column, because the field count typed into Editz1 was 2.
        QCOMPARE(f.StringGrid2->rowCount(), 2);
        QVERIFY(f.deleteButton->isEnabled());
        click(f.importButton);
        QCOMPARE(p->lastText(), QStringLiteral("没有设置对应字段！  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("没有设置对应字段  "));

        ImportTarget query = t.t;
        query.entryMode = false;
        // refuseOutsideEntry returns true and shows the warning when entryMode is false. No parent
        // widget is needed.
        QVERIFY(refuseOutsideEntry(nullptr, query));
        QCOMPARE(p->lastText(), QStringLiteral("录入状态才能导入！  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("警告  "));
    }

    // A field given twice is refused; numeric and date fields ask first and
    // No leaves the row unmapped; 删除 clears a row.
    void questions()
    {
        Target t(QStringLiteral("sqlite"));
        PromptGuard p;
        TLoadTextForm f(t.t);
        f.show();
        QTest::keyClicks(f.Memo1, "a 1 2000-01-02");
        typeInto(f.Editz1, "3");
        typeInto(f.Editz2, "1");
        typeInto(f.Editz3, "1");
        click(f.matchButton);
        mapRow(f, 0, "货品名称");
        // Mapping writes the caption into column 1 and the field's index into column 2; 货品名称 is
        // field 0.
        QCOMPARE(f.StringGrid2->item(0, 1)->text(), QStringLiteral("货品名称"));
        QCOMPARE(f.StringGrid2->item(0, 2)->text(), QStringLiteral("0"));
        // A text field asks no question.
        QVERIFY(p->calls.isEmpty());
        mapRow(f, 1, "货品名称");
        QCOMPARE(p->lastText(), QStringLiteral("此字段已被设置！  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("警告  "));
        QCOMPARE(f.StringGrid2->item(1, 1)->text(), QString());
        // A refused mapping leaves the caption cell empty and resets the combo box to no choice.
        QCOMPARE(f.ComboBox1->currentIndex(), -1);

        // No to the numeric question leaves row 1 unmapped, as the empty cell checked next shows.
        p->plan(Answer::No);
        mapRow(f, 1, "数量");
        QCOMPARE(p->lastText(), QStringLiteral("原表此字段内容是数值吗？否则不能导入！  "));
        QCOMPARE(p->calls.last().buttons, Buttons::YesNo);
        QCOMPARE(f.StringGrid2->item(1, 1)->text(), QString());
        p->plan(Answer::Yes);
        mapRow(f, 1, "数量");
        // With Yes the mapping is kept, and column 2 holds 数量's index 1.
        QCOMPARE(f.StringGrid2->item(1, 2)->text(), QStringLiteral("1"));
        // A DateTime column is no date field: no question.
        const int before = int(p->calls.size());
        mapRow(f, 2, "进货日期");
        QCOMPARE(int(p->calls.size()), before);
        // 删除 clears the row just mapped, row 2: both its caption and its index.
        click(f.deleteButton);
        QCOMPARE(f.StringGrid2->item(2, 1)->text(), QString());
        QCOMPARE(f.StringGrid2->item(2, 2)->text(), QString());
    }

    // Lines of a GB18030 file imported through the window, each engine; the
    // rows as a second connection reads them.
    void importLines_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("range");
        QTest::addColumn<QStringList>("rows");
        for (const QString& e : engines()) {
            const QByteArray blanks = gb18030(QStringLiteral("名称 数量 日期\n苹果  12   2000-10-12\n梨 3 2001-01-05  \n"
                                                             "橙\n  桃   7  2024-02-29\n"));
            QTest::newRow(qPrintable(e + " blanks, lines 2 to 5"))
                << e << "blanks" << blanks << "2-5"
                << QStringList{"橙||", "梨|3|2001-01-05", "桃|7|2024-02-29", "苹果|12|2000-10-12"};
            // A first line greater than the last imports nothing and is not an error.
            QTest::newRow(qPrintable(e + " 5 to 3 imports nothing")) << e << "blanks" << blanks << "5-3" << QStringList{};
            QTest::newRow(qPrintable(e + " end beyond the last line")) << e << "blanks" << blanks << "4-99"
                                                                       << QStringList{"橙||", "桃|7|2024-02-29"};
            // The widths 4, 3 and 10 typed in importLines() cut "北京  12 2020-01-01" into 北京, 12
            // and the date.
            QTest::newRow(qPrintable(e + " widths")) << e << "widths"
                                                     << gb18030(QStringLiteral("北京  12 2020-01-01\n上海市 15 2020-02-02\n"))
                                                     << "1-2"
                                                     << QStringList{"北京|12|2020-01-01", "上海市|15|2020-02-02"};
            QTest::newRow(qPrintable(e + " CSV with a quoted line break"))
                << e << "csv" << QByteArray("\xEF\xBB\xBF") + QStringLiteral("\"甲,乙\",1,2020-03-04\n\"两\r\n行\",2,\n").toUtf8()
                << "1-2" << QStringList{"甲,乙|1|2020-03-04", "两\n行|2|"};
        }
    }
    void importLines()
    {
        QFETCH(QString, engine);
        QFETCH(QString, mode);
        QFETCH(QByteArray, file);
        QFETCH(QString, range);
        QFETCH(QStringList, rows);
        Target t(engine);
        PromptGuard p;
        TLoadTextForm f(t.t);
        f.show();
        QVERIFY(f.loadFile(writeFile("in.txt", file)));
        if (mode == "widths") {
            // RadioButton2 picks width splitting and RadioButton3 picks CSV. Without either click
            // the blank splitting stays.
            QTest::mouseClick(f.RadioButton2, Qt::LeftButton);
            typeInto(f.widthEdits.at(0), "4");
            typeInto(f.widthEdits.at(1), "3");
            typeInto(f.widthEdits.at(2), "10");
        } else if (mode == "csv") {
            QTest::mouseClick(f.RadioButton3, Qt::LeftButton);
        }
        typeInto(f.Editz1, "3");
        typeInto(f.Editz2, range.section('-', 0, 0));
        typeInto(f.Editz3, range.section('-', 1, 1));
        click(f.matchButton);
        // Yes is planned before mapping, so the questions for 数量 (and any other question the
        // mappings raise) get Yes. The prompts are cleared afterwards so lastText comes from the
        // import.
        p->plan(Answer::Yes);
        mapRow(f, 0, "货品名称");
        mapRow(f, 1, "数量");
        mapRow(f, 2, "进货日期");
        p->clear();
        // The screenshot name is the data tag with blanks replaced by dashes, so each row gets its
        // own file.
        shot(&f, QStringLiteral("textimport-") + QString::fromUtf8(QTest::currentDataTag()).replace(' ', '-'));
        click(f.importButton);
        QCOMPARE(p->lastText(), QStringLiteral("导入完毕！  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("导入完毕  "));
        QStringList got = t.rows();
        // The SELECT has no ORDER BY, so both lists are sorted before comparing.
        got.sort();
        rows.sort();
        QCOMPARE(got, rows);
        // The data set shows the new records.
        QCOMPARE(t.ds.recordCount(), int(rows.size()));
    }

    // A value the field does not take, and one the engine refuses, stop the
    // import with the line and the value; the lines before stay imported,
    // across batches too.
    void rejected_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("bad");
        QTest::addColumn<QString>("message");
        for (const QString& e : engines()) {
            QTest::newRow(qPrintable(e + " letters for a number")) << e << "x12" << "第1203行的值“x12”不能写入字段“数量”";
            QTest::newRow(qPrintable(e + " refused by the engine")) << e << "500" << "第1203行不能写入";
        }
    }
    void rejected()
    {
        QFETCH(QString, engine);
        QFETCH(QString, bad);
        QFETCH(QString, message);
        // The CHECK makes the engine refuse 500, while i % 90 on every other line stays below 100.
        Target t(engine, QStringLiteral(",CHECK (数量 < 100)"));
        QString text;
        for (int i = 1; i <= 1500; ++i)
            text += QStringLiteral("行%1 %2\n").arg(i).arg(i == 1203 ? bad : QString::number(i % 90));
        PromptGuard p;
        TextImportPlan plan;
        plan.columns = 2;
        plan.fieldFor = {0, 1};
        plan.first = 1;
        plan.last = 1500;
        const ImportResult r = importText(nullptr, t.t, text, plan);
        // 1202 lines stay: everything before the bad line, not just the whole batches before it.
        QCOMPARE(r.imported, 1202);
        QVERIFY2(p->lastText().startsWith(message), qPrintable(p->lastText()));
        QVERIFY(p->lastText().endsWith(QStringLiteral("已导入1202条记录，导入到此为止。  ")));
        QCOMPARE(p->lastCaption(), QStringLiteral("警告  "));
        Connection other;
        other.open(t.db.params());
        // A second connection sees 1202 rows, so those rows were stored, not just held back by the
        // first connection.
        QCOMPARE(other.scalar(QStringLiteral("SELECT COUNT(*) FROM 货品")).toInt(), 1202);
        QCOMPARE(other.scalar(QStringLiteral("SELECT MAX(名称) FROM 货品 WHERE 名称 LIKE '行120%'")).toString(),
                 QStringLiteral("行1202"));
        // The data set is back in Browse, with no insert left open after the refusal.
        QCOMPARE(t.ds.state(), DataSetState::Browse);
    }

    // The rules run when a record is written (what they write goes with
    // the record) run for every imported line; a rule that refuses a line
    // stops the import there, and neither that line nor what the rule wrote
    // for it stays, across batches too.
    void rulesRun_data()
    {
        QTest::addColumn<QString>("engine");
        for (const QString& e : engines())
            QTest::newRow(qPrintable(e)) << e;
    }
    void rulesRun()
    {
        QFETCH(QString, engine);
        Target t(engine);
        t.db.conn().exec(QStringLiteral("Create Table 合计(数量 Integer)"));
        t.db.conn().exec(QStringLiteral("Insert Into 合计 Values (0)"));
        const int amount = t.ds.field(QStringLiteral("数量"));
        t.ds.onWritten([amount](DataSet& d) {
            d.connection()->exec(QStringLiteral("Update 合计 Set 数量 = 数量 + ?"), {d.value(amount)});
            if (d.value(amount).toInt() == 95)
                throw Error(QStringLiteral("库存不足"));
        });
        QString text;
        qlonglong sum = 0;
        for (int i = 1; i <= 1500; ++i) {
            const int n = i == 1203 ? 95 : i % 90;
            text += QStringLiteral("行%1 %2\n").arg(i).arg(n);
            if (i < 1203)
                sum += n;
        }
        PromptGuard p;
        TextImportPlan plan;
        plan.columns = 2;
        plan.fieldFor = {0, 1};
        plan.first = 1;
        plan.last = 1500;
        const ImportResult r = importText(nullptr, t.t, text, plan);
        QCOMPARE(r.imported, 1202);
        QVERIFY2(p->lastText().startsWith(QStringLiteral("第1203行不能写入：库存不足")), qPrintable(p->lastText()));
        QVERIFY(p->lastText().endsWith(QStringLiteral("已导入1202条记录，导入到此为止。  ")));
        Connection other;
        other.open(t.db.params());
        QCOMPARE(other.scalar(QStringLiteral("SELECT COUNT(*) FROM 货品")).toInt(), 1202);
        QCOMPARE(other.scalar(QStringLiteral("SELECT 数量 FROM 合计")).toLongLong(), sum);
        QCOMPARE(t.ds.state(), DataSetState::Browse);
    }

    // readr's fixed-width sample and the GBK prose, as a user brings them.
    void fixtures()
    {
        Target t(QStringLiteral("sqlite"));
        PromptGuard p;
        TextImportPlan plan;
        QFile fwf(fixture("text/fwf-sample.txt"));
        QVERIFY(fwf.open(QIODevice::ReadOnly));
        plan.split = TextSplit::Widths;
        plan.columns = 3;
        plan.widths = {20, 10, 12};
        // Column 1 goes to field 0 (名称), column 2 is not imported (-1), and column 3 goes to field
        // 3 (说明).
        plan.fieldFor = {0, -1, 3};
        plan.first = 1;
        plan.last = 3;
        QCOMPARE(importText(nullptr, t.t, decodeImportText(fwf.readAll()), plan).imported, 3);
        QFile gbk(fixture("text/sunzi-bingfa-simplified-gbk.txt"));
        QVERIFY(gbk.open(QIODevice::ReadOnly));
        plan = TextImportPlan();
        plan.columns = 1;
        plan.fieldFor = {3};
        plan.first = 4;
        plan.last = 107;
        QCOMPARE(importText(nullptr, t.t, decodeImportText(gbk.readAll()), plan).imported, 104);
        QCOMPARE(t.db.conn().scalar(QStringLiteral("SELECT 说明 FROM 货品 WHERE 名称 = 'Evan Nolan'")).toString(),
                 QStringLiteral("219-532-c301"));
        // The chapter title sits on exactly one imported line.
        QCOMPARE(t.db.conn().scalar(QStringLiteral("SELECT COUNT(*) FROM 货品 WHERE 说明 LIKE '%始计第一%'")).toInt(), 1);
    }
};

QTEST_MAIN(TestTextImport)
#include "tst_textimport.moc"
