/*
 * Tests each query dialog on its own, without the commands, by building it from a `QuerySource` on
 * the student database and calling its handlers directly. Calling `okClicked` either accepts, so
 * `result()` is Accepted, or refuses with a prompt recorded by `PromptGuard` and leaves the result
 * unset. The checks cover several areas. Captions, texts and font are checked, as are the
 * conditions, orders and locate keys each form builds from its boxes. The tests also cover how
 * choices are saved to and restored from the executable's ini file under sections named after the
 * table, and how value lists are filled from the connection and narrowed while typing. Further
 * checks cover the enabling rules of sort rows, `locateKeys` on a `DataSet`, and that no visible
 * text is clipped.
 */
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "common/modal.h"

#include "common/inifile.h"
#include "queryfixture.h"
#include "runtime/query/advancedqueryform.h"
#include "runtime/query/dialogkit.h"
#include "runtime/query/locateform.h"
#include "runtime/query/queryforms.h"
#include "runtime/query/querywayforms.h"
#include "runtime/query/sortform.h"
#include "support/scriptedprompts.h"

using namespace tess;
using namespace tess::query;
using namespace tess::test;

namespace {

// Field positions of the student fixture.
enum { No, Name, Age, Enrolled, Score };

// The source holds a pointer to `s`'s connection, which the forms use to fill their value lists.
// `s` must therefore stay alive while a form built from the source is in use.
QuerySource studentSource(StudentDb& s)
{
    QuerySource src;
    src.fields = StudentDb::fields();
    src.table = "学生";
    src.connection = &s.conn();
    return src;
}

// Every text a user reads on a window: labels, group titles, buttons.
QStringList visibleTexts(QWidget* w)
{
    // `findChildren` searches all descendants. Radio buttons, check boxes and push buttons all
    // count as `QAbstractButton`.
    QStringList out;
    for (auto* l : w->findChildren<QLabel*>())
        out << l->text();
    for (auto* g : w->findChildren<QGroupBox*>())
        out << g->title();
    for (auto* b : w->findChildren<QAbstractButton*>())
        out << b->text();
    return out;
}

QStringList items(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

QString iniValue(const QString& section, const QString& key)
{
    return exeIni().readString(section, key, "<none>");
}

// Only the dialog's result is checked, not its visibility. A refused OK never sets Accepted, so
// the form counts as still open.
bool stillOpen(const QDialog& d)
{
    return d.result() != QDialog::Accepted;
}

} // namespace

class TestQueryDialogs : public QObject {
    Q_OBJECT
private slots:
    // Each list is a subset of what must be shown, not the full set of texts.
    void captionsAndTexts_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("chooser") << "chooser" << "选择查询方式"
                                 << QStringList{"查询方式", "单项查询", "范围查询", "全部记录", "一般查询", "高级查询", "确定", "取消"};
        QTest::newRow("setting") << "setting" << "设置查询方式"
                                 << QStringList{"查询方式", "单项查询", "范围查询", "综合查询", "一般查询", "高级查询", "确定", "取消"};
        QTest::newRow("locate") << "locate" << "定位查找（修改记录用）"
                                << QStringList{"可查找一个或同时查找多个（最多四个）字段", "选择查找字段", "选择或输入查找数据", "确定", "取消"};
        QTest::newRow("single") << "single" << "单项查询"
                                << QStringList{"查询项目", "操作符", "查询值", "按照拼音首字符查找", "确定", "取消"};
        QTest::newRow("range") << "range" << "范围查询" << QStringList{"查询项目", "起始值", "终止值", "确定", "取消"};
        QTest::newRow("general") << "general" << "可同时查询一个或多个（最多四个）字段"
                                 << QStringList{"选择查询字段", "选择或输入查询数据", "查询方式", "精确查询", "模糊查询",
                                                "按照拼音首字符查找", "确定", "取消"};
        QTest::newRow("advanced") << "advanced" << "高级查询"
                                  << QStringList{"预设条件", "逻辑符", "查询项目", "操作符", "查询值", "已添加的条件", "排序",
                                                 "排序项目", "方式", "添加", "删除", "清空", "确定", "取消"};
        QTest::newRow("sort") << "sort" << "排序"
                              << QStringList{"排序", "第一排序", "第二排序", "第三排序", "第四排序", "字段名", "方式", "确定", "取消"};
    }
    // The sort form is built from the field list alone. Every other form except the two query-way
    // forms takes the whole source.
    void captionsAndTexts()
    {
        QFETCH(QString, which);
        QFETCH(QString, caption);
        QFETCH(QStringList, texts);
        StudentDb s;
        const QuerySource src = studentSource(s);
        std::unique_ptr<QDialog> d;
        if (which == "chooser")
            d = std::make_unique<TQueryWayForm>();
        else if (which == "setting")
            d = std::make_unique<TSetQueryWayForm>();
        else if (which == "locate")
            d = std::make_unique<TLocateForm>(src);
        else if (which == "single")
            d = std::make_unique<TSingleQueryForm>(src);
        else if (which == "range")
            d = std::make_unique<TRangeQueryForm>(src);
        else if (which == "general")
            d = std::make_unique<TGeneralQueryForm>(src);
        else if (which == "advanced")
            d = std::make_unique<TAdvancedQueryForm>(src);
        else
            d = std::make_unique<TSortForm>(src.fields);
        QCOMPARE(d->windowTitle(), caption);
        const QStringList shown = visibleTexts(d.get());
        for (const QString& t : texts)
            QVERIFY2(shown.contains(t), qPrintable(t));
        // Every dialog uses the 宋体 family at 9 points.
        QCOMPARE(d->font().family(), QStringLiteral("宋体"));
        QCOMPARE(d->font().pointSize(), 9);
    }

    // Button order and choice numbers differ: button 2, "全部记录", gives 5, and button 3 gives 3.
    void chooser_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("choice");
        QTest::newRow("单项查询") << 0 << 1;
        QTest::newRow("范围查询") << 1 << 2;
        QTest::newRow("全部记录") << 2 << 5;
        QTest::newRow("一般查询") << 3 << 3;
        QTest::newRow("高级查询") << 4 << 4;
    }
    // A real mouse click on OK or Cancel is used here, so the buttons' signal connections are
    // exercised as well.
    void chooser()
    {
        QFETCH(int, button);
        QFETCH(int, choice);
        TQueryWayForm f;
        QVERIFY(f.ways[0]->isChecked());
        f.ways[button]->setChecked(true);
        QTest::mouseClick(f.okButton, Qt::LeftButton);
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(f.choice(), choice);
        // A cancelled chooser reports choice 0, even though its first button starts checked.
        TQueryWayForm g;
        QTest::mouseClick(g.cancelButton, Qt::LeftButton);
        QCOMPARE(g.result(), int(QDialog::Rejected));
        QCOMPARE(g.choice(), 0);
    }

    // Button 2, "综合查询", stands for way 0. The other buttons give their own numbers.
    void settingWritesQueWay_data()
    {
        QTest::addColumn<int>("button");
        QTest::addColumn<int>("way");
        QTest::newRow("单项查询") << 0 << 1;
        QTest::newRow("范围查询") << 1 << 2;
        QTest::newRow("综合查询") << 2 << 0;
        QTest::newRow("一般查询") << 3 << 3;
        QTest::newRow("高级查询") << 4 << 4;
    }
    void settingWritesQueWay()
    {
        QFETCH(int, button);
        QFETCH(int, way);
        StudentDb s;
        // The file is set to 3 first, to show that the form's initial check does not follow the
        // saved way.
        exeIni().writeInteger("Form", "QueWay", 3);
        TSetQueryWayForm f;
        // 综合查询 is checked whatever the setting is.
        QVERIFY(f.ways[2]->isChecked());
        f.ways[button]->setChecked(true);
        f.okClicked();
        QCOMPARE(f.way(), way);
        QCOMPARE(iniValue("Form", "QueWay"), QString::number(way));
        // `readQueryWay` reads the same file back, so the value the form wrote is what the
        // commands later load.
        QCOMPARE(readQueryWay(), way);   // the data directory is the executable's here
        // 取消 gives 0 and leaves the file alone.
        setModalRunner([](QDialog& dialog) {
            QDialog* d = &dialog;
            d->reject();
            return d->result();
        });
        QCOMPARE(TSetQueryWayForm::run(nullptr), 0);
        setModalRunner({});
        // Cancelling left the value written by the accepted form in place.
        QCOMPARE(iniValue("Form", "QueWay"), QString::number(way));
    }

    // Covers the single query form's defaults, how the operator and value lists follow the chosen
    // field, and the value check on OK.
    void singleItem()
    {
        StudentDb s;
        PromptGuard p;
        TSingleQueryForm f(studentSource(s));
        // Nothing saved yet: the first field and 等于.
        QCOMPARE(f.fieldBox->currentIndex(), 0);
        QCOMPARE(f.operatorBox->currentIndex(), 0);
        QVERIFY(!f.pinyinBox->isChecked());

        // A numeric field gets the general list; the value list is filled and the text cleared.
        f.valueBox->setEditText("typed");
        f.fieldBox->setCurrentIndex(Age);
        QCOMPARE(items(f.operatorBox), generalOperatorCaptions());
        QCOMPARE(f.valueBox->count(), 5);
        QCOMPARE(f.valueBox->currentText(), QString());
        // Changing the field resets the operator to 等于.
        f.operatorBox->setCurrentIndex(3);
        // Text fields get a longer operator list than numeric fields, so the operator is reset to
        // position 0, "等于", on each field change.
        f.fieldBox->setCurrentIndex(Name);
        QCOMPARE(items(f.operatorBox), textOperatorCaptions());
        QCOMPARE(f.operatorBox->currentIndex(), 0);

        // A value is required except for 空值 and 非空值.
        f.okClicked();
        QVERIFY(stillOpen(f));
        QCOMPARE(p->texts(), QStringList({"查询值不能为空！  "}));
        QCOMPARE(p->lastCaption(), QStringLiteral("警告  "));
        // Operator 6 of the text list wraps the value in % signs for LIKE. The quote is doubled.
        f.operatorBox->setCurrentIndex(6);
        f.valueBox->setEditText("O'B");
        f.okClicked();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QCOMPARE(f.condition(), QStringLiteral("姓名 like '%O''B%'"));
    }

    // A value list cut off at its limit follows what the user types;
    // the wildcards of LIKE typed into the box are taken as themselves.
    void valueListFollowsTyping_data() { addEngineRows(); }
    // Inserts 1200 names, `v0000` to `v1199`, plus two names holding a literal `_` and `%`. The
    // unfiltered list therefore stops at `kValueListMax`, and narrowing by prefix can be seen.
    void valueListFollowsTyping()
    {
        QFETCH(QString, engine);
        StudentDb s(engine);
        Connection& c = s.conn();
        // The 1200 inserts are done under the table's write lock.
        c.withWriteLock("学生", [&] {
            for (int i = 0; i < 1200; ++i)
                c.exec("INSERT INTO 学生(学号,姓名) VALUES (?,?)",
                       {QStringLiteral("T%1").arg(i), QStringLiteral("v%1").arg(i, 4, 10, QLatin1Char('0'))});
        });
        c.exec("INSERT INTO 学生(学号,姓名) VALUES ('X1','v1_9')");
        c.exec("INSERT INTO 学生(学号,姓名) VALUES ('X2','v1%9')");
        PromptGuard p;
        TSingleQueryForm f(studentSource(s));
        // The form is shown and the line edit focused because the narrowing follows real key
        // events, not `setEditText`.
        f.show();
        f.fieldBox->setCurrentIndex(Name);
        QCOMPARE(f.valueBox->count(), kValueListMax);
        QLineEdit* box = f.valueBox->lineEdit();
        box->setFocus();
        QTest::keyClicks(box, "v11");
        // The list refills asynchronously, so `QTRY_COMPARE` polls until it shows the 100 names
        // with the prefix. The typed text stays.
        QTRY_COMPARE(f.valueBox->count(), 100);   // v1100 .. v1199
        QCOMPARE(f.valueBox->currentText(), QStringLiteral("v11"));
        QVERIFY(items(f.valueBox).contains("v1199"));
        // Ctrl+A selects the typed text, so the next `keyClicks` replace it instead of appending.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, "v1_");
        // Taken as a wildcard, "v1_" would match `v1000` to `v1199`. Only "v1_9" is listed, so the
        // underscore is matched literally. The same holds for "%" below.
        QTRY_COMPARE(items(f.valueBox), QStringList{"v1_9"});
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, "v1%");
        QTRY_COMPARE(items(f.valueBox), QStringList{"v1%9"});
        QCOMPARE(f.valueBox->currentText(), QStringLiteral("v1%"));
        // A short list is not narrowed.
        f.fieldBox->setCurrentIndex(Age);
        const int ages = f.valueBox->count();
        QTest::keyClicks(f.valueBox->lineEdit(), "1");
        QTest::qWait(400);
        QCOMPARE(f.valueBox->count(), ages);
    }

    // The text operator list has one more entry than the numeric one, so "空值" is position 6 for
    // numbers and 7 for text. Date values are quoted and numbers are not.
    void singleItemConditions_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("condition");   // empty: refused
        QTest::newRow("numeric 空值 needs no value") << int(Age) << 6 << "" << "年龄 is null";
        QTest::newRow("numeric 非空值") << int(Age) << 7 << "" << "年龄 is not null";
        QTest::newRow("text 空值 is position 7") << int(Name) << 7 << "" << "姓名 is null";
        QTest::newRow("text 非空值") << int(Name) << 8 << "" << "姓名 is not null";
        QTest::newRow("text 模糊匹配 needs a value") << int(Name) << 6 << "" << "";
        QTest::newRow("date 大于等于") << int(Enrolled) << 4 << "2023-01-01" << "入学日期 >= '2023-01-01'";
        QTest::newRow("float 小于") << int(Score) << 3 << "60" << "成绩 < 60";
    }
    // The form must close exactly when a condition is expected, and a refused form reports an
    // empty condition.
    void singleItemConditions()
    {
        QFETCH(int, field);
        QFETCH(int, op);
        QFETCH(QString, value);
        QFETCH(QString, condition);
        StudentDb s;
        PromptGuard p;
        TSingleQueryForm f(studentSource(s));
        f.fieldBox->setCurrentIndex(field);
        f.operatorBox->setCurrentIndex(op);
        f.valueBox->setEditText(value);
        f.okClicked();
        QCOMPARE(f.result() == QDialog::Accepted, !condition.isEmpty());
        QCOMPARE(f.condition(), condition);
    }

    // Choices are saved under the table name plus "Query3": key 1 holds the field index, key 2 the
    // operator and key 3 the pinyin box. Each block lets the form be destroyed before the file is
    // read.
    void singleItemRemembers()
    {
        StudentDb s;
        {
            TSingleQueryForm f(studentSource(s));
            f.fieldBox->setCurrentIndex(Age);
            f.valueBox->setEditText("18");
            f.okClicked();
        }
        // The third field with 等于 and the pinyin box cleared.
        QCOMPARE(iniValue("学生Query3", "1"), QStringLiteral("2"));
        QCOMPARE(iniValue("学生Query3", "2"), QStringLiteral("0"));
        QCOMPARE(iniValue("学生Query3", "3"), QStringLiteral("0"));
        {
            TSingleQueryForm f(studentSource(s));
            // The reopened form restores Age along with its numeric operator list and its five
            // values, not only the index.
            QCOMPARE(f.fieldBox->currentIndex(), int(Age));
            QCOMPARE(items(f.operatorBox), generalOperatorCaptions());
            QCOMPARE(f.valueBox->count(), 5);
            f.fieldBox->setCurrentIndex(Name);
            f.operatorBox->setCurrentIndex(6);
            f.pinyinBox->setChecked(true);
            f.valueBox->setEditText("zs");
            f.okClicked();
        }
        QCOMPARE(iniValue("学生Query3", "3"), QStringLiteral("1"));
        TSingleQueryForm f(studentSource(s));
        QCOMPARE(f.fieldBox->currentIndex(), int(Name));
        QCOMPARE(f.operatorBox->currentIndex(), 6);
        QVERIFY(f.pinyinBox->isChecked());
        // Cancelling writes nothing.
        f.fieldBox->setCurrentIndex(No);
        // `reject` writes nothing, so key 1 still holds 1, for `Name`, although `No` was picked.
        f.reject();
        QCOMPARE(iniValue("学生Query3", "1"), QStringLiteral("1"));
    }

    // Covers the range form: both bounds are required, the field is saved under "Query4", and a
    // reopened form restores the field without filling its lists.
    void range()
    {
        StudentDb s;
        PromptGuard p;
        TRangeQueryForm f(studentSource(s));
        // Nothing saved: the first field is shown, the lists stay empty until the field changes.
        QCOMPARE(f.fieldBox->currentIndex(), 0);
        QCOMPARE(f.fromBox->count(), 0);
        f.fromBox->setEditText("x");
        f.toBox->setEditText("y");
        // The field change fills both bound lists with the same six dates and clears the
        // placeholder texts "x" and "y".
        f.fieldBox->setCurrentIndex(Enrolled);
        QCOMPARE(f.toBox->count(), 6);
        QCOMPARE(items(f.fromBox), items(f.toBox));
        QCOMPARE(f.fromBox->currentText(), QString());
        QCOMPARE(f.toBox->currentText(), QString());
        // Both bounds are needed.
        f.fromBox->setEditText("2022-01-01");
        // With only the lower bound given, OK is refused. No prompt is shown, as `p->calls` stays
        // at 0 below.
        f.okClicked();
        QVERIFY(stillOpen(f));
        f.toBox->setEditText("2023-12-31");
        f.okClicked();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        // Date bounds are quoted, and the two comparisons are joined by "and" without spaces
        // around the operators.
        QCOMPARE(f.condition(), QStringLiteral("入学日期>='2022-01-01' and 入学日期<='2023-12-31'"));
        QCOMPARE(iniValue("学生Query4", "1"), QStringLiteral("3"));
        QCOMPARE(p->calls.size(), 0);
        // Reopened: the field only.
        TRangeQueryForm g(studentSource(s));
        QCOMPARE(g.fieldBox->currentIndex(), int(Enrolled));
        // Only the field index is restored, so the bound lists stay empty until the field changes.
        QCOMPARE(g.toBox->count(), 0);
        g.fieldBox->setCurrentIndex(Age);
        g.fromBox->setEditText("18");
        g.toBox->setEditText("19");
        g.okClicked();
        QCOMPARE(g.condition(), QStringLiteral("年龄>=18 and 年龄<=19"));
    }

    void general_data()
    {
        // `fields` gives one field index per row, with -1 for none. `patternField` and `pattern`
        // are what the pinyin search would use: the first row with a value, and its field or -1.
        QTest::addColumn<QList<int>>("fields");      // per row, -1 none
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<bool>("fuzzy");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<QString>("condition");
        QTest::addColumn<int>("patternField");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("all empty") << QList<int>{-1, -1, -1, -1} << QStringList{"", "", "", ""} << false << false << ""
                                   << -1 << "";
        QTest::newRow("one text row") << QList<int>{Name, -1, -1, -1} << QStringList{"张三", "", "", ""} << false << true
                                      << "姓名 = '张三'" << int(Name) << "张三";
        // Row 0 has a field but no value, so it is skipped. The condition and the pattern come
        // from row 1.
        QTest::newRow("field without value ignored")
            << QList<int>{Name, Age, -1, -1} << QStringList{"", "18", "", ""} << false << true << "年龄 = 18" << int(Age) << "18";
        // Row 0's value has no field, so it supplies the pattern with field -1 while row 1 alone
        // makes the condition.
        QTest::newRow("value without field gives the pattern")
            << QList<int>{-1, Name, -1, -1} << QStringList{"zs", "张三", "", ""} << false << true << "姓名 = '张三'" << -1 << "zs";
        QTest::newRow("dates joined with and")
            << QList<int>{Enrolled, Age, Enrolled, -1} << QStringList{"2023-09-01", "19", "2023-09-01", ""} << false << true
            << "入学日期 = '2023-09-01' and 年龄 = 19 and 入学日期 = '2023-09-01'" << int(Enrolled) << "2023-09-01";
        // Fuzzy matching applies only to text fields: the numeric age stays "= 20" while names and
        // numbers become LIKE.
        QTest::newRow("fuzzy for text only")
            << QList<int>{Name, Age, No, -1} << QStringList{"张", "20", "S00", ""} << true << true
            << "姓名 like '%张%' and 年龄 = 20 and 学号 like '%S00%'" << int(Name) << "张";
        QTest::newRow("quotes doubled") << QList<int>{-1, -1, -1, Name} << QStringList{"", "", "", "O'Brien"} << false << true
                                        << "姓名 = 'O''Brien'" << int(Name) << "O'Brien";
        // A field without any value closes the form with no condition and no pattern.
        QTest::newRow("only a field: closes, no condition")
            << QList<int>{Score, -1, -1, -1} << QStringList{"", "", "", ""} << false << true << "" << -1 << "";
    }
    void general()
    {
        QFETCH(QList<int>, fields);
        QFETCH(QStringList, values);
        QFETCH(bool, fuzzy);
        QFETCH(bool, closes);
        QFETCH(QString, condition);
        QFETCH(int, patternField);
        QFETCH(QString, pattern);
        StudentDb s;
        TGeneralQueryForm f(studentSource(s));
        for (int r = 0; r < 4; ++r) {
            f.fieldBoxes[r]->setCurrentIndex(fields.at(r));
            f.valueBoxes[r]->setEditText(values.at(r));
        }
        f.fuzzyButton->setChecked(fuzzy);
        f.okClicked();
        QCOMPARE(f.result() == QDialog::Accepted, closes);
        QCOMPARE(f.condition(), condition);
        QCOMPARE(f.pinyinField(), patternField);
        QCOMPARE(f.pinyinPattern(), pattern);
        if (closes) {
            for (int r = 0; r < 4; ++r)
                QCOMPARE(iniValue("学生Query2", QString::number(r + 1)), QString::number(fields.at(r)));
        } else {
            QCOMPARE(iniValue("学生Query2", "1"), QStringLiteral("<none>"));
        }
    }

    // With nothing saved, row r shows field r.
    void generalRemembers()
    {
        StudentDb s;
        {
            // Nothing saved: rows show fields 0 to 3 with their value lists.
            TGeneralQueryForm f(studentSource(s));
            for (int r = 0; r < 4; ++r)
                QCOMPARE(f.fieldBoxes[r]->currentIndex(), r);
            // `Age` is used as a row index here: row 2 shows field 2, which has five values.
            QCOMPARE(f.valueBoxes[Age]->count(), 5);
            QCOMPARE(f.valueBoxes[0]->currentText(), QString());
            // Picking keeps the typed text.
            f.valueBoxes[1]->setEditText("66.5");
            // Unlike the single form, the general form keeps the typed text when the field
            // changes.
            f.fieldBoxes[1]->setCurrentIndex(Score);
            QCOMPARE(f.valueBoxes[1]->currentText(), QStringLiteral("66.5"));
            f.fieldBoxes[2]->setCurrentIndex(-1);
            f.okClicked();
        }
        QCOMPARE(iniValue("学生Query2", "2"), QStringLiteral("4"));
        QCOMPARE(iniValue("学生Query2", "3"), QStringLiteral("-1"));
        // A saved index of 9 lies past the five fields, so row 3 reopens with no field.
        exeIni().writeInteger("学生Query2", "4", 9);   // past the end of the field list
        TGeneralQueryForm f(studentSource(s));
        QCOMPARE(f.fieldBoxes[0]->currentIndex(), 0);
        QCOMPARE(f.fieldBoxes[1]->currentIndex(), int(Score));
        QCOMPARE(f.fieldBoxes[2]->currentIndex(), -1);
        QCOMPARE(f.fieldBoxes[3]->currentIndex(), -1);
        // Row 1 reopens on Score, whose value list has seven entries. The exact option is checked
        // again on reopening.
        QCOMPARE(f.valueBoxes[1]->count(), 7);
        QVERIFY(f.exactButton->isChecked());
    }

    // Covers the advanced form: the order in which boxes may be filled, the value check, the shown
    // line against the SQL fragment, the logic words, and the sort-row rules.
    void advancedAddingAndMessages()
    {
        StudentDb s;
        PromptGuard p;
        TAdvancedQueryForm f(studentSource(s));
        // OK, the logic box and all sort rows stay disabled until the first condition is added.
        QVERIFY(!f.okButton->isEnabled());
        QVERIFY(!f.logicBox->isEnabled());
        for (int r = 0; r < 4; ++r)
            QVERIFY(!f.sortFields[r]->isEnabled());

        // 添加 without field and operator does nothing.
        f.addClicked();
        QCOMPARE(f.conditionList->count(), 0);
        QCOMPARE(p->calls.size(), 0);
        // Picking an operator list first: the operator needs a field.
        f.fieldBox->setCurrentIndex(Age);
        QCOMPARE(items(f.operatorBox), generalOperatorCaptions());
        QCOMPARE(f.valueBox->count(), 5);
        f.fieldBox->setCurrentIndex(-1);
        // An operator picked with no field is refused: the operator resets to -1 and a warning
        // shows.
        f.operatorBox->setCurrentIndex(1);
        QCOMPARE(f.operatorBox->currentIndex(), -1);
        QCOMPARE(p->lastText(), QStringLiteral("字段名不能为空！  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("警告  "));

        // A value is required unless the operator is 空值/非空值.
        f.fieldBox->setCurrentIndex(Age);
        // Operator 2 of the general list is "大于". It needs a value, so the first add is refused.
        f.operatorBox->setCurrentIndex(2);
        f.addClicked();
        QCOMPARE(p->lastText(), QStringLiteral("字段值不能为空！  "));
        QCOMPARE(f.conditionList->count(), 0);
        f.valueBox->setEditText("18");
        f.addClicked();
        QCOMPARE(f.conditionList->count(), 1);
        // The list shows captions, such as "大于", while `fragments()` holds the SQL, such as "年龄 >
        // 18". Both are built from the same pick.
        QCOMPARE(f.conditionList->item(0)->text(), QStringLiteral("年龄 大于 18"));
        QVERIFY(f.okButton->isEnabled());
        QVERIFY(f.logicBox->isEnabled());
        // After each add the field and operator boxes reset. One more sort row becomes enabled per
        // condition.
        QCOMPARE(f.fieldBox->currentIndex(), -1);
        QCOMPARE(f.operatorBox->currentIndex(), -1);
        QVERIFY(f.sortFields[0]->isEnabled());
        QVERIFY(!f.sortFields[1]->isEnabled());

        // After the first condition a field needs a logical word.
        p->clear();
        // Once a condition exists, a field picked without a logic word is refused and reset.
        f.fieldBox->setCurrentIndex(Name);
        QCOMPARE(f.fieldBox->currentIndex(), -1);
        QCOMPARE(p->texts(), QStringList({"逻辑关系不能为空！  "}));
        f.logicBox->setCurrentIndex(1);
        f.fieldBox->setCurrentIndex(Name);
        f.operatorBox->setCurrentIndex(7);   // 空值 of the text list
        f.addClicked();
        f.logicBox->setCurrentIndex(0);
        f.fieldBox->setCurrentIndex(Enrolled);
        f.operatorBox->setCurrentIndex(4);
        f.valueBox->setEditText("2023-01-01");
        f.addClicked();
        QCOMPARE(f.conditionList->item(1)->text(), QStringLiteral("或者 姓名 空值"));
        // The shown line uses the caption "入学时间". The fragment below uses the field name "入学日期".
        QCOMPARE(f.conditionList->item(2)->text(), QStringLiteral("并且 入学时间 大于等于 2023-01-01"));
        QCOMPARE(f.fragments(), QStringList({"年龄 > 18", "or 姓名 is null", "and 入学日期 >= '2023-01-01'"}));
        QVERIFY(f.sortFields[2]->isEnabled());
        QVERIFY(!f.sortFields[3]->isEnabled());

        // Sort rows refuse a field twice and a row after an empty one.
        f.sortFields[0]->setCurrentIndex(Age);
        // A sort field already used in an earlier row is refused and reset.
        f.sortFields[1]->setCurrentIndex(Age);
        QCOMPARE(f.sortFields[1]->currentIndex(), -1);
        QCOMPARE(p->lastText(), QStringLiteral("此字段已被设置！  "));
        // A row after an empty one is refused, and the message names the empty row.
        f.sortFields[2]->setCurrentIndex(No);
        QCOMPARE(f.sortFields[2]->currentIndex(), -1);
        QCOMPARE(p->lastText(), QStringLiteral("第二排序未设置不能设置第三排序！  "));
        f.sortFields[1]->setCurrentIndex(No);
        f.sortDirections[1]->setCurrentIndex(1);
        f.okClicked();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        // The condition joins the fragments in order, with no parentheses.
        QCOMPARE(f.condition(), QStringLiteral("年龄 > 18 or 姓名 is null and 入学日期 >= '2023-01-01'"));
        QCOMPARE(f.order(), QStringLiteral("年龄,学号 DESC"));
    }

    // Adds five conditions and counts the sort rows whose field and direction boxes are both
    // enabled. The count follows the number of conditions and stops at four.
    void advancedSortRowsOnePerCondition()
    {
        StudentDb s;
        PromptGuard p;
        TAdvancedQueryForm f(studentSource(s));
        QList<bool> enabled;
        for (int n = 1; n <= 5; ++n) {
            if (n > 1)
                f.logicBox->setCurrentIndex(0);
            f.fieldBox->setCurrentIndex(Name);
            // Operator 8 of the text list is "非空值", so each add needs no value.
            f.operatorBox->setCurrentIndex(8);
            f.addClicked();
            int count = 0;
            for (int r = 0; r < 4; ++r)
                count += f.sortFields[r]->isEnabled() && f.sortDirections[r]->isEnabled();
            QCOMPARE(count, std::min(n, 4));
        }
        QCOMPARE(f.conditionList->count(), 5);
        // The fourth row asks for the third.
        f.sortFields[0]->setCurrentIndex(No);
        f.sortFields[1]->setCurrentIndex(Name);
        f.sortFields[3]->setCurrentIndex(Age);
        QCOMPARE(p->lastText(), QStringLiteral("第三排序未设置不能设置第四排序！  "));
        f.sortFields[1]->setCurrentIndex(-1);
        f.sortFields[2]->setCurrentIndex(Age);
        QCOMPARE(p->lastText(), QStringLiteral("第二排序未设置不能设置第三排序！  "));
        f.sortFields[0]->setCurrentIndex(-1);
        f.sortFields[1]->setCurrentIndex(Age);
        QCOMPARE(p->lastText(), QStringLiteral("第一排序未设置不能设置第二排序！  "));
    }

    // Covers "删除" and "清空": removing a condition, how the next one loses its logic word, and the
    // reset of the sort rows.
    void advancedDeleteAndClear()
    {
        StudentDb s;
        PromptGuard p;
        TAdvancedQueryForm f(studentSource(s));
        // The helper sets all four boxes in the order the form requires: logic word, field,
        // operator, then value.
        auto add = [&](int logic, int field, int op, const QString& value) {
            f.logicBox->setCurrentIndex(logic);
            f.fieldBox->setCurrentIndex(field);
            f.operatorBox->setCurrentIndex(op);
            f.valueBox->setEditText(value);
            f.addClicked();
        };
        // The logic word is -1 for the first condition because the logic box is still disabled.
        add(-1, Age, 0, "18");
        add(1, Age, 0, "19");
        add(0, Name, 6, "张");
        // 删除 without a selected line only resets the boxes.
        f.logicBox->setCurrentIndex(0);
        f.fieldBox->setCurrentIndex(Score);
        // No line is selected, so "删除" only resets the boxes and all three conditions stay.
        f.deleteClicked();
        QCOMPARE(f.fieldBox->currentIndex(), -1);
        QCOMPARE(f.conditionList->count(), 3);
        // Deleting the first: the next one takes its place without its logical word.
        f.conditionList->setCurrentRow(0);
        // The new first fragment drops its "or". Its shown line also loses "或者", so the joined
        // condition never starts with a logic word.
        f.deleteClicked();
        QCOMPARE(f.fragments(), QStringList({"年龄 = 19", "and 姓名 like '%张%'"}));
        QCOMPARE(f.conditionList->item(0)->text(), QStringLiteral("年龄 等于 19"));
        f.conditionList->setCurrentRow(1);
        f.deleteClicked();
        f.conditionList->setCurrentRow(0);
        f.deleteClicked();
        QCOMPARE(f.conditionList->count(), 0);
        QVERIFY(!f.logicBox->isEnabled());
        // With the list empty a new first condition needs no logical word.
        add(-1, No, 0, "S001");
        QCOMPARE(f.fragments(), QStringList({"学号 = 'S001'"}));
        QCOMPARE(p->calls.size(), 0);

        // 清空 starts again.
        f.sortFields[0]->setCurrentIndex(No);
        f.sortDirections[0]->setCurrentIndex(1);
        // "清空" empties the list and resets every sort row to no field with "升序". It disables the
        // sort rows, OK and the logic box again.
        f.clearClicked();
        QCOMPARE(f.conditionList->count(), 0);
        QVERIFY(f.fragments().isEmpty());
        QVERIFY(!f.okButton->isEnabled());
        QVERIFY(!f.logicBox->isEnabled());
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(f.sortFields[r]->currentIndex(), -1);
            QCOMPARE(f.sortDirections[r]->currentText(), QStringLiteral("升序"));
            QVERIFY(!f.sortFields[r]->isEnabled());
        }
        // OK with no conditions is refused and the form stays open.
        f.okClicked();
        QVERIFY(stillOpen(f));
        // Operator 6 of the general list is "空值", so no value is needed. The new condition enables
        // only the first sort row.
        add(-1, Age, 6, "");
        QVERIFY(f.sortFields[0]->isEnabled());
        QVERIFY(!f.sortFields[1]->isEnabled());
        f.okClicked();
        QCOMPARE(f.condition(), QStringLiteral("年龄 is null"));
        // No sort row was chosen, so the order text is empty.
        QCOMPARE(f.order(), QString());
    }

    // The number of enabled rows is one less than the field count, up to four. For example, one
    // field enables none and five fields enable four.
    void sortEnabling_data()
    {
        QTest::addColumn<int>("fieldCount");
        QTest::addColumn<int>("enabled");
        QTest::newRow("one field") << 1 << 0;
        QTest::newRow("two fields") << 2 << 1;
        QTest::newRow("three fields") << 3 << 2;
        QTest::newRow("five fields") << 5 << 4;
        QTest::newRow("seven fields") << 7 << 4;
    }
    // Every row starts with no field and no direction selected, whether enabled or not.
    void sortEnabling()
    {
        QFETCH(int, fieldCount);
        QFETCH(int, enabled);
        QueryFields fields;
        for (int i = 0; i < fieldCount; ++i)
            fields.add(QStringLiteral("f%1").arg(i), QStringLiteral("字段%1").arg(i), ftString);
        TSortForm f(fields);
        for (int r = 0; r < 4; ++r) {
            QCOMPARE(f.fieldBoxes[r]->isEnabled(), r < enabled);
            QCOMPARE(f.fieldBoxes[r]->currentIndex(), -1);
            QCOMPARE(f.directionBoxes[r]->currentIndex(), -1);
        }
    }

    // Covers the sort form's refusals and the order text it builds. Four prompts are expected in
    // all: no sort field set, row two before row one, a repeated field, and row four before row
    // three.
    void sortRefusalsAndOrder()
    {
        PromptGuard p;
        TSortForm f(StudentDb::fields());
        // The field boxes list the captions in field order.
        QCOMPARE(items(f.fieldBoxes[0]), StudentDb::fields().captions);
        f.okClicked();
        QVERIFY(stillOpen(f));
        QCOMPARE(p->lastText(), QStringLiteral("未设置排序字段！  "));
        QCOMPARE(p->lastCaption(), QStringLiteral("警告  "));
        f.fieldBoxes[1]->setCurrentIndex(Age);
        QCOMPARE(f.fieldBoxes[1]->currentIndex(), -1);
        QCOMPARE(p->lastText(), QStringLiteral("第一排序未设置不能设置第二排序！  "));
        f.fieldBoxes[0]->setCurrentIndex(Enrolled);
        f.fieldBoxes[1]->setCurrentIndex(Enrolled);
        QCOMPARE(f.fieldBoxes[1]->currentIndex(), -1);
        QCOMPARE(p->lastText(), QStringLiteral("此字段已被设置！  "));
        f.fieldBoxes[3]->setCurrentIndex(Age);
        QCOMPARE(p->lastText(), QStringLiteral("第三排序未设置不能设置第四排序！  "));
        f.fieldBoxes[1]->setCurrentIndex(Age);
        // Direction 1 adds "DESC". Direction 0 adds nothing, so "姓名" ends the order bare.
        f.directionBoxes[1]->setCurrentIndex(1);
        f.fieldBoxes[2]->setCurrentIndex(Name);
        f.directionBoxes[2]->setCurrentIndex(0);
        f.okClicked();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        // Field names, not captions: 入学时间 is 入学日期.
        QCOMPARE(f.order(), QStringLiteral("入学日期,年龄 DESC,姓名"));
        QCOMPARE(p->calls.size(), 4);
    }

    // Covers how the locate form turns its rows into keys: only rows with both a field and a value
    // take part.
    void locateKeysFromRows()
    {
        StudentDb s;
        TLocateForm f(studentSource(s));
        PromptGuard p;
        f.okClicked();
        // The eight boxes are the four field boxes and the four value boxes. With all of them
        // empty, OK is refused without a prompt.
        QVERIFY(stillOpen(f));   // all eight boxes empty
        // Picking fills the value list and keeps the typed text.
        f.valueBoxes[0]->setEditText("S00");
        // The student number field fills eight values, and the text typed before the pick stays.
        f.fieldBoxes[0]->setCurrentIndex(No);
        QCOMPARE(f.valueBoxes[0]->count(), 8);
        QCOMPARE(f.valueBoxes[0]->currentText(), QStringLiteral("S00"));
        // Rows 1, 2 and 4 take part; row 3 has no value.
        f.fieldBoxes[1]->setCurrentIndex(Name);
        f.valueBoxes[1]->setEditText("张山");
        f.fieldBoxes[2]->setCurrentIndex(Score);
        f.fieldBoxes[3]->setCurrentIndex(Age);
        f.valueBoxes[3]->setEditText("20");
        f.okClicked();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        // Row 2 has a field but no value, so it is skipped. Keys are field names, not captions.
        QCOMPARE(f.keyFields(), QStringList({"学号", "姓名", "年龄"}));
        QCOMPARE(f.keyValues(), QStringList({"S00", "张山", "20"}));
        QCOMPARE(p->calls.size(), 0);
    }

    // A single key matches part of a value, with case significant. Several keys must each match a
    // whole value, with case ignored. The failure message names how many keys were given, and "90"
    // does not match a score of 90.5.
    void locating_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<int>("recNo");   // 0: not found, the cursor stays on record 2
        QTest::addColumn<QString>("message");
        QTest::newRow("one key, start of the value") << QStringList{"学号"} << QStringList{"S00"} << 1 << "";
        QTest::newRow("one key, partial") << QStringList{"姓名"} << QStringList{"O'B"} << 3 << "";
        QTest::newRow("one key, case significant") << QStringList{"姓名"} << QStringList{"o'b"} << 0 << "没有此数据！  ";
        QTest::newRow("two keys, case ignored") << QStringList{"学号", "姓名"} << QStringList{"s003", "o'brien"} << 3 << "";
        QTest::newRow("two keys, whole values only") << QStringList{"学号", "姓名"} << QStringList{"S00", "张三"} << 0
                                                      << "没有此二个数据的组合！  ";
        QTest::newRow("three keys") << QStringList{"学号", "姓名", "年龄"} << QStringList{"S008", "张山", "20"} << 8 << "";
        QTest::newRow("three keys missing") << QStringList{"学号", "姓名", "年龄"} << QStringList{"S008", "张山", "21"} << 0
                                            << "没有此三个数据的组合！  ";
        QTest::newRow("four keys missing") << QStringList{"学号", "姓名", "年龄", "成绩"}
                                           << QStringList{"S001", "张三", "18", "90"} << 0 << "没有此四个数据的组合！  ";
        QTest::newRow("four keys") << QStringList{"学号", "姓名", "年龄", "成绩"}
                                   << QStringList{"S001", "张三", "18", "90.5"} << 1 << "";
    }
    void locating()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, values);
        QFETCH(int, recNo);
        QFETCH(QString, message);
        StudentDb s;
        // A separate data set on the same table, positioned on record 2 so that a failed search
        // can be seen leaving the cursor in place.
        DataSet ds(&s.conn());
        ds.setTableName("学生");
        ds.open();
        ds.setRecNo(2);
        PromptGuard p;
        // The call returns true when a record is found and moves the cursor to it. Otherwise it
        // shows the warning and keeps record 2.
        QCOMPARE(locateKeys(nullptr, ds, fields, values), recNo > 0);
        QCOMPARE(ds.recNo(), recNo > 0 ? recNo : 2);
        QCOMPARE(p->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(p->lastCaption(), QStringLiteral("警告  "));
    }

    // Windows as a user sees them: every label, box and button shows its
    // whole text. Set TESS_GRAB_DIR to keep the pictures.
    void nothingClipped()
    {
        // The advanced form is set to the enrolment date field, so its operator and value boxes
        // are filled when measured.
        StudentDb s;
        const QuerySource src = studentSource(s);
        TAdvancedQueryForm advanced(src);
        advanced.fieldBox->setCurrentIndex(Enrolled);
        TGeneralQueryForm general(src);
        TLocateForm locate(src);
        TSingleQueryForm single(src);
        TSortForm sort(src.fields);
        TSetQueryWayForm setting;
        const QList<QPair<QString, QDialog*>> windows{{"advanced", &advanced}, {"general", &general}, {"locate", &locate},
                                                      {"single", &single},     {"sort", &sort},       {"setting", &setting}};
        for (const auto& [name, w] : windows) {
            w->show();
            // Sizes are checked only once the window is exposed, when the layout has given each
            // widget its width.
            QVERIFY(QTest::qWaitForWindowExposed(w));
            for (auto* l : w->findChildren<QLabel*>())
                QVERIFY2(l->width() >= l->sizeHint().width(), qPrintable(name + ": " + l->text()));
            for (auto* b : w->findChildren<QAbstractButton*>())
                QVERIFY2(b->width() >= b->sizeHint().width(), qPrintable(name + ": " + b->text()));
            for (auto* c : w->findChildren<QComboBox*>())
                QVERIFY2(c->width() >= c->minimumSizeHint().width(), qPrintable(name));
            const QImage image = w->grab().toImage();
            QVERIFY(!image.isNull());
            // Pictures are saved only when the environment variable names a directory. The file
            // name is the window's key, such as "sort.png".
            if (const QString dir = qEnvironmentVariable("TESS_GRAB_DIR"); !dir.isEmpty())
                image.save(dir + "/" + name + ".png");
            // Each window is hidden before the next one is shown.
            w->hide();
        }
    }
};

QTEST_MAIN(TestQueryDialogs)
#include "tst_querydialogs.moc"
