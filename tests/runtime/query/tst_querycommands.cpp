/*
 * Checks the QueryCommands entry points from start to finish against a small student database. The
 * `Window` fixture builds the database, the query and entry data sets, and the commands in query
 * mode. It also puts spies on the status and page-refresh signals. The `Driver` takes the place of
 * each modal run: it records which dialog class opened and plays the next planned action on it,
 * and it rejects any dialog that the action did not accept. `PromptGuard` records message boxes
 * and hands out answers planned with `plan` in order. Each test calls one command, then checks the
 * SQL of `adoQuery1`, the held query state, the signals and the prompt texts.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>

#include "common/modal.h"

#include "common/inifile.h"
#include "queryfixture.h"
#include "runtime/query/advancedqueryform.h"
#include "runtime/query/dialogkit.h"
#include "runtime/query/locateform.h"
#include "runtime/query/querycommands.h"
#include "runtime/query/queryforms.h"
#include "runtime/query/querywayforms.h"
#include "runtime/query/sortform.h"
#include "support/scriptedprompts.h"

using namespace tess;
using namespace tess::query;
using namespace tess::test;

namespace {

// Positions in `StudentDb::fields()`, used directly as combo box indexes: `Age` is 2, `Score` is
// 4.
enum { No, Name, Age, Enrolled, Score };

// Runs each window the commands open through the next planned action; a
// window the action does not accept is cancelled.
struct Driver {
    // Class names without the namespace part, in the order the dialogs were run. They are compared
    // with the expected `window` column.
    QStringList opened;
    // A first-in, first-out queue. Each dialog run consumes the first action, if there is one. A
    // command that opens two dialogs (the chooser, then a query form) needs two planned actions.
    QList<std::function<void(QDialog*)>> actions;

    Driver()
    {
        // Each dialog a command runs is handed to this lambda. The value it returns is the result
        // the command sees in place of a real modal loop.
        setModalRunner([this](QDialog& dialog) {
            QDialog* d = &dialog;
            // `section("::", -1)` keeps the text after the last "::". For example,
            // "a::b::TLocateForm" becomes "TLocateForm", so the expected names carry no namespace.
            opened << QString::fromLatin1(d->metaObject()->className()).section("::", -1);
            if (!actions.isEmpty())
                actions.takeFirst()(d);
            // A form whose OK was refused, or one that got no action, is rejected here. The
            // command then sees a cancel rather than a result that was never set.
            if (d->result() != QDialog::Accepted)
                d->reject();
            return d->result();
        });
    }
    // Clearing the runner stops later tests from calling a lambda that still captures this
    // destroyed `Driver`.
    ~Driver() { setModalRunner({}); }

    // Typed wrapper: `qobject_cast` fails the test when the dialog that opened is not the expected
    // form class. In that case the action is not run.
    template <class Form>
    void then(std::function<void(Form&)> act)
    {
        // `QVERIFY` inside the lambda returns only from the lambda. A wrong form therefore records
        // a failure, and the runner still rejects the dialog.
        actions << [act](QDialog* d) {
            auto* f = qobject_cast<Form*>(d);
            QVERIFY(f);
            act(*f);
        };
    }
};

// The main window's side: ADOQuery1, the commands, and the query subsystem
// entered for the student table.
struct Window {
    // Member order matters: `s` must exist before the data sets that take its connection. The
    // commands take `adoQuery1`'s address, and the spies need `q` to be built first.
    StudentDb s;
    // The data set the commands rewrite with each query. Its `sql()` is what most checks read.
    DataSet adoQuery1;
    // The entry-mode table. `locate` moves its cursor; query commands leave it alone.
    DataSet adoTable1;
    QueryCommands q;
    // Records each `statusText` emission. Its first argument is the status line, which carries the
    // record count.
    QSignalSpy status;
    QSignalSpy refreshed;

    // `engine` selects the database backend for the rows filled by `addEngineRows`. Construction
    // itself emits no status text, which `preconditions` relies on when it expects an empty status
    // spy.
    explicit Window(const QString& engine = QStringLiteral("sqlite"))
        : s(engine), adoQuery1(&s.conn()), adoTable1(&s.conn()), q(&s.conn(), &adoQuery1, nullptr),
          status(&q, &QueryCommands::statusText), refreshed(&q, &QueryCommands::pageViewRefresh)
    {
        // The three-argument call announces an ordinary table. `preconditions` repeats the call
        // with a table kind as a fourth argument.
        q.tableOpened("学生", StudentDb::fields(), QString());
        q.setSubsystemMode(2);
        // An empty condition opens all records. The SQL becomes "Select * From 学生" with eight
        // records, as `rejectedValue` checks.
        q.mainQuery().openSource(QString());
        adoTable1.setTableName("学生");
        // Gives the commands the entry table and its fields; `locate` works on this table.
        q.setEntryView(&adoTable1, StudentDb::fields());
    }
    // Returns an empty string when nothing was emitted, so a test can compare without checking the
    // size first.
    QString lastStatus() const { return status.isEmpty() ? QString() : status.last().at(0).toString(); }
};

} // namespace

class TestQueryCommands : public QObject {
    Q_OBJECT
private slots:
    // Mode 0 is no subsystem, 1 is entry and 2 is query. Table kind 0 is an ordinary table, 1 an
    // SQL table and 2 a virtual one, as the row names show. An empty `message` means no warning is
    // expected; an empty `window` means no dialog is expected.
    void preconditions_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("tableKind");
        QTest::addColumn<int>("queryWay");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("window");
        QTest::newRow("定位查找 in query mode") << "locate" << 2 << 0 << 0 << "录入状态才能查找！  " << "";
        QTest::newRow("定位查找 in entry mode") << "locate" << 1 << 0 << 0 << "" << "TLocateForm";
        QTest::newRow("单项查询 in any mode") << "single" << 1 << 0 << 0 << "" << "TSingleQueryForm";
        QTest::newRow("范围查询 in any mode") << "range" << 1 << 0 << 0 << "" << "TRangeQueryForm";
        QTest::newRow("一般查询 in entry mode") << "general" << 1 << 0 << 0 << "查询状态才能查询！  " << "";
        QTest::newRow("高级查询 in entry mode") << "advanced" << 1 << 0 << 0 << "查询状态才能查询！  " << "";
        QTest::newRow("全部记录 in entry mode") << "all" << 1 << 0 << 0 << "查询状态才能查询！  " << "";
        // Sorting in entry mode shows neither a warning nor a window.
        QTest::newRow("排序 in entry mode") << "sort" << 1 << 0 << 0 << "" << "";
        QTest::newRow("排序") << "sort" << 2 << 0 << 0 << "" << "TSortForm";
        QTest::newRow("查询方式设置") << "setting" << 0 << 0 << 0 << "" << "TSetQueryWayForm";
        QTest::newRow("button, no subsystem") << "button" << 0 << 0 << 0 << "" << "";
        // In entry mode the query button opens the locate window, whatever the query way is (here
        // 3).
        QTest::newRow("button, entry mode") << "button" << 1 << 0 << 3 << "" << "TLocateForm";
        QTest::newRow("button, SQL table") << "button" << 2 << 1 << 0 << "此表不能进行查询！  " << "";
        QTest::newRow("button, virtual table") << "button" << 2 << 2 << 1 << "此表不能进行查询！  " << "";
        // Query ways 1 to 4 open their own form directly. Way 0 asks first with the chooser.
        QTest::newRow("button, mode 0") << "button" << 2 << 0 << 0 << "" << "TQueryWayForm";
        QTest::newRow("button, mode 1") << "button" << 2 << 0 << 1 << "" << "TSingleQueryForm";
        QTest::newRow("button, mode 2") << "button" << 2 << 0 << 2 << "" << "TRangeQueryForm";
        QTest::newRow("button, mode 3") << "button" << 2 << 0 << 3 << "" << "TGeneralQueryForm";
        QTest::newRow("button, mode 4") << "button" << 2 << 0 << 4 << "" << "TAdvancedQueryForm";
    }
    // No action is planned, so every dialog that opens is cancelled. The test therefore checks
    // only the gating of each command: which warning shows, which window opens, and that neither
    // the SQL nor the status changes.
    void preconditions()
    {
        QFETCH(QString, command);
        QFETCH(int, mode);
        QFETCH(int, tableKind);
        QFETCH(int, queryWay);
        QFETCH(QString, message);
        QFETCH(QString, window);
        Window w;
        // The entry table is opened so that the locate window has records to work on in entry
        // mode.
        w.adoTable1.open();
        // The table kind must be set before the command, because the query button refuses SQL and
        // virtual tables with a warning.
        w.q.tableOpened("学生", StudentDb::fields(), QString(), tableKind);
        w.q.setSubsystemMode(mode);
        w.q.setQueryWay(queryWay);
        Driver d;
        PromptGuard p;
        const QString sql = w.adoQuery1.sql();
        if (command == "locate")
            w.q.locate();
        else if (command == "single")
            w.q.singleItemQuery();
        else if (command == "range")
            w.q.rangeQuery();
        else if (command == "general")
            w.q.generalQuery();
        else if (command == "advanced")
            w.q.advancedQuery();
        else if (command == "all")
            w.q.allRecords();
        else if (command == "sort")
            w.q.sortRecords();
        else if (command == "setting")
            w.q.queryWaySetting();
        else
            w.q.queryButtonClicked();
        // At most one prompt is expected: either the single warning or nothing at all.
        QCOMPARE(p->texts(), message.isEmpty() ? QStringList() : QStringList{message});
        if (!message.isEmpty())
            QCOMPARE(p->lastCaption(), QStringLiteral("警告  "));
        QCOMPARE(d.opened, window.isEmpty() ? QStringList() : QStringList{window});
        // Cancelling leaves the query as it was.
        QCOMPARE(w.adoQuery1.sql(), sql);
        QCOMPARE(w.status.size(), 0);
    }

    void singleItemAndPinyin_data() { addEngineRows(); }
    // Runs once per engine row. The quote in the value must be doubled the same way for each
    // backend.
    void singleItemAndPinyin()
    {
        QFETCH(QString, engine);
        Window w(engine);
        Driver d;
        PromptGuard p;
        d.then<TSingleQueryForm>([](TSingleQueryForm& f) {
            f.fieldBox->setCurrentIndex(Name);
            f.valueBox->setEditText("O'Brien");
            f.okClicked();
        });
        w.q.singleItemQuery();
        // The single quote in the typed value is doubled inside the SQL literal, so the statement
        // stays well formed.
        QCOMPARE(w.adoQuery1.sql(), QStringLiteral("Select * From 学生\nwhere 姓名 = 'O''Brien'"));
        QCOMPARE(w.q.held().recordCount, 1);
        QCOMPARE(w.lastStatus(), QStringLiteral("当前数据库记录总数为1个！   "));
        // The single-item query emits one page refresh and one status line with the new count.
        QCOMPARE(w.refreshed.size(), 1);
        QCOMPARE(p->calls.size(), 0);

        // The pinyin box: all records, then the search moves the cursor.
        d.then<TSingleQueryForm>([](TSingleQueryForm& f) {
            QCOMPARE(f.fieldBox->currentIndex(), int(Name));
            f.valueBox->setEditText("zs");
            f.pinyinBox->setChecked(true);
            f.okClicked();
        });
        // The answers are used in order: Yes continues past the first match, No stops at the
        // second. That gives exactly two prompts.
        p->plan(Answer::Yes);
        p->plan(Answer::No);
        w.q.singleItemQuery();
        // With the pinyin box checked, the query shows all records (condition empty, eight
        // records). The search then only moves the cursor.
        QCOMPARE(w.adoQuery1.sql(), QStringLiteral("Select * From 学生"));
        QCOMPARE(w.q.held().condition, QString());
        QCOMPARE(w.q.held().recordCount, 8);
        QCOMPARE(p->texts(), QStringList({"已经找到，是否继续查找？  ", "已经找到，是否继续查找？  "}));
        // The cursor is left on the record where the No answer stopped the search.
        QCOMPARE(w.adoQuery1.text("姓名"), QStringLiteral("赵四"));
    }

    void orderTextAcrossQueries()
    {
        Window w;
        Driver d;
        PromptGuard p;
        // Advanced query: 并且/或者 and two sort keys.
        d.then<TAdvancedQueryForm>([](TAdvancedQueryForm& f) {
            f.fieldBox->setCurrentIndex(Age);
            // Operator 4 of the general list gives ">=", and operator 7 gives "is not null", which
            // needs no value.
            f.operatorBox->setCurrentIndex(4);
            f.valueBox->setEditText("20");
            f.addClicked();
            f.logicBox->setCurrentIndex(1);
            f.fieldBox->setCurrentIndex(Name);
            f.operatorBox->setCurrentIndex(0);
            f.valueBox->setEditText("张三");
            f.addClicked();
            f.logicBox->setCurrentIndex(0);
            f.fieldBox->setCurrentIndex(Score);
            f.operatorBox->setCurrentIndex(7);
            f.addClicked();
            f.sortFields[0]->setCurrentIndex(Age);
            f.sortFields[1]->setCurrentIndex(No);
            // Sort direction 1 is descending and adds "DESC". Ascending adds nothing, so the order
            // text is "年龄,学号 DESC".
            f.sortDirections[1]->setCurrentIndex(1);
            f.okClicked();
        });
        w.q.advancedQuery();
        // Fragments are joined without parentheses, so the engine binds "and" tighter than "or".
        // That is what the five listed student numbers reflect.
        QCOMPARE(w.adoQuery1.sql(), QStringLiteral("Select * From 学生\nwhere 年龄 >= 20 or 姓名 = '张三' and 成绩 is not null\n"
                                                   "order by 年龄,学号 DESC"));
        QCOMPARE(columnTexts(w.adoQuery1, "学号"), QStringList({"S001", "S008", "S003", "S005", "S006"}));
        QCOMPARE(w.q.held().order, QStringLiteral("年龄,学号 DESC"));
        QCOMPARE(w.refreshed.size(), 1);

        // The range query keeps the order text.
        d.then<TRangeQueryForm>([](TRangeQueryForm& f) {
            f.fieldBox->setCurrentIndex(Age);
            f.fromBox->setEditText("18");
            f.toBox->setEditText("19");
            f.okClicked();
        });
        w.q.rangeQuery();
        QCOMPARE(columnTexts(w.adoQuery1, "学号"), QStringList({"S004", "S001", "S007", "S002"}));

        // Sorting keeps the condition; the record count stays.
        d.then<TSortForm>([](TSortForm& f) {
            f.fieldBoxes[0]->setCurrentIndex(Score);
            f.directionBoxes[0]->setCurrentIndex(1);
            f.okClicked();
        });
        w.status.clear();
        w.q.sortRecords();
        // Range bounds are written without spaces around ">=" and "<=", unlike the other queries.
        QCOMPARE(w.adoQuery1.sql(), QStringLiteral("Select * From 学生\nwhere 年龄>=18 and 年龄<=19\norder by 成绩 DESC"));
        QCOMPARE(w.adoQuery1.recordCount(), 4);
        QCOMPARE(w.status.size(), 0);

        // Clicking a column title sorts by it; a memo column does nothing.
        QVERIFY(!w.q.sortByColumn("简历", ftMemo));
        QVERIFY(!w.q.sortByColumn("照片", ftGraphic));
        QCOMPARE(w.q.held().order, QStringLiteral("成绩 DESC"));
        // A column title sorts by that one field, ascending, and the current condition is rerun
        // with the new order.
        QVERIFY(w.q.sortByColumn("姓名", ftString));
        QCOMPARE(w.q.held().order, QStringLiteral("姓名"));
        QCOMPARE(w.adoQuery1.sql(), QStringLiteral("Select * From 学生\nwhere 年龄>=18 and 年龄<=19\norder by 姓名"));

        // 取消 in the sort window clears the order text and runs nothing.
        const QString sql = w.adoQuery1.sql();
        // No action is queued, so the `Driver` rejects the sort window. The command then empties
        // the held order text.
        w.q.sortRecords();
        QCOMPARE(w.q.held().order, QString());
        QCOMPARE(w.adoQuery1.sql(), sql);

        // The general query clears the order text and leaves the page view.
        w.q.mainQuery().setOrder("学号 DESC");
        w.refreshed.clear();
        // All four rows are cleared first, so the condition comes only from the row set below.
        d.then<TGeneralQueryForm>([](TGeneralQueryForm& f) {
            for (int r = 0; r < 4; ++r)
                f.fieldBoxes[r]->setCurrentIndex(-1);
            f.fieldBoxes[1]->setCurrentIndex(Enrolled);
            f.valueBoxes[1]->setEditText("2023-09-01");
            f.okClicked();
        });
        w.q.generalQuery();
        QCOMPARE(w.q.held().order, QString());
        QCOMPARE(w.adoQuery1.sql(), QStringLiteral("Select * From 学生\nwhere 入学日期 = '2023-09-01'"));
        QCOMPARE(w.q.held().recordCount, 2);
        // Unlike the single, range and advanced queries, the general query emits no page refresh.
        QCOMPARE(w.refreshed.size(), 0);
        QCOMPARE(p->calls.size(), 0);

        // Sorting outside the query subsystem or by a column of a closed query does nothing.
        w.q.setSubsystemMode(1);
        QVERIFY(!w.q.sortByColumn("姓名", ftString));
    }

    // Covers the general query's pinyin search: which row supplies the pattern, and what happens
    // when no row names a field.
    void generalPinyinAndEmptyCondition()
    {
        Window w;
        Driver d;
        PromptGuard p;
        // Only a pattern row without a field: no condition, nothing happens.
        d.then<TGeneralQueryForm>([](TGeneralQueryForm& f) {
            for (int r = 0; r < 4; ++r)
                f.fieldBoxes[r]->setCurrentIndex(-1);
            f.valueBoxes[0]->setEditText("zs");
            f.pinyinBox->setChecked(true);
            f.okClicked();
        });
        w.q.generalQuery();
        QCOMPARE(p->calls.size(), 0);
        QCOMPARE(w.status.size(), 0);
        // The pinyin search runs on the first row with a value.
        d.then<TGeneralQueryForm>([](TGeneralQueryForm& f) {
            f.valueBoxes[0]->setEditText("");
            f.fieldBoxes[1]->setCurrentIndex(Name);
            f.valueBoxes[1]->setEditText("z?");
            f.fieldBoxes[2]->setCurrentIndex(Age);
            f.valueBoxes[2]->setEditText("19");
            f.pinyinBox->setChecked(true);
            f.okClicked();
        });
        // Three Yes answers keep searching until the matches run out. The closing "not found"
        // message then shows as the fourth prompt.
        p->plan(Answer::Yes);
        p->plan(Answer::Yes);
        p->plan(Answer::Yes);
        w.q.generalQuery();
        // As with the single query, a pinyin search lists all eight records and only moves the
        // cursor.
        QCOMPARE(w.q.held().recordCount, 8);
        QCOMPARE(p->texts(), QStringList({"已经找到，是否继续查找？  ", "已经找到，是否继续查找？  ",
                                          "已经找到，是否继续查找？  ", "查找结束，没有找到！  "}));
    }

    void chooserAndSetting()
    {
        Window w;
        Driver d;
        PromptGuard p;
        // The condition narrows the records to two first, so that choosing all records shows up as
        // a change back to eight.
        w.q.mainQuery().applyCondition("年龄 = 18");
        QCOMPARE(w.q.held().recordCount, 2);
        // Choice 5 shows all records.
        d.then<TQueryWayForm>([](TQueryWayForm& f) {
            // Chooser button 2 is "全部记录", whose choice is 5. It runs all records without opening
            // any other form.
            f.ways[2]->setChecked(true);
            f.okClicked();
        });
        // The query way is still 0 here, so the button opens the chooser.
        w.q.queryButtonClicked();
        QCOMPARE(w.q.held().recordCount, 8);
        QCOMPARE(w.adoQuery1.sql(), QStringLiteral("Select * From 学生"));
        // Choice 3 opens the general query.
        d.then<TQueryWayForm>([](TQueryWayForm& f) {
            f.ways[3]->setChecked(true);
            f.okClicked();
        });
        // Button 3 gives choice 3, so the general form opens next. Its planned action is missing,
        // so it is cancelled. `opened` holds the windows from both commands.
        w.q.chooseQueryWay();
        QCOMPARE(d.opened, QStringList({"TQueryWayForm", "TQueryWayForm", "TGeneralQueryForm"}));

        // The setting: 确定 writes and holds the way; 取消 holds 0 and writes nothing.
        exeIni().writeInteger("Form", "QueWay", 2);
        w.q.loadQueryWay();
        QCOMPARE(w.q.queryWay(), 2);
        // Button 4 is "高级查询", way 4. Accepting stores the way in the file and in the commands.
        d.then<TSetQueryWayForm>([](TSetQueryWayForm& f) {
            f.ways[4]->setChecked(true);
            f.okClicked();
        });
        w.q.queryWaySetting();
        QCOMPARE(w.q.queryWay(), 4);
        QCOMPARE(exeIni().readInteger("Form", "QueWay", -1), 4);
        // With no action left, the setting window is cancelled. The held way drops to 0, and the
        // file keeps 4.
        w.q.queryWaySetting();
        QCOMPARE(w.q.queryWay(), 0);
        QCOMPARE(exeIni().readInteger("Form", "QueWay", -1), 4);
        QCOMPARE(p->calls.size(), 0);
    }

    // Covers locate in the entry subsystem: one partial key finds a record, and a failed pair of
    // keys warns and leaves the cursor where it was.
    void locateInEntryMode()
    {
        Window w;
        w.q.setSubsystemMode(1);
        w.adoTable1.open();
        Driver d;
        PromptGuard p;
        d.then<TLocateForm>([](TLocateForm& f) {
            // A single key matches on part of the value, so "王" alone finds record 4.
            f.fieldBoxes[1]->setCurrentIndex(Name);
            f.valueBoxes[1]->setEditText("王");
            f.okClicked();
        });
        w.q.queryButtonClicked();
        QCOMPARE(w.adoTable1.recNo(), 4);
        d.then<TLocateForm>([](TLocateForm& f) {
            // With two keys, each value must match a whole value. No record has this pair, so the
            // warning names two data and the cursor stays on 4.
            f.fieldBoxes[0]->setCurrentIndex(Name);
            f.valueBoxes[0]->setEditText("王五");
            f.fieldBoxes[1]->setCurrentIndex(Age);
            f.valueBoxes[1]->setEditText("19");
            f.okClicked();
        });
        w.q.locate();
        QCOMPARE(p->texts(), QStringList({"没有此二个数据的组合！  "}));
        QCOMPARE(w.adoTable1.recNo(), 4);
    }

    // A statement the engine rejects is reported and the result stays.
    void rejectedValue_data() { addEngineRows(); }
    // Runs once per engine row to show that the refusal happens before any engine sees the
    // statement.
    void rejectedValue()
    {
        QFETCH(QString, engine);
        Window w(engine);
        Driver d;
        PromptGuard p;
        // Age is numeric, so a non-numeric lower bound is refused by the form. The `Driver` then
        // rejects the form.
        d.then<TRangeQueryForm>([](TRangeQueryForm& f) {
            f.fieldBox->setCurrentIndex(Age);
            f.fromBox->setEditText("十八");
            f.toBox->setEditText("20");
            f.okClicked();
        });
        w.q.rangeQuery();
        // The window refuses the value itself: nothing reaches the engine.
        QCOMPARE(p->texts(), QStringList{"查询值必须是数字！  "});
        QCOMPARE(p->lastCaption(), QStringLiteral("警告  "));
        // The query stays open on the statement built by the constructor, with all eight records.
        QVERIFY(w.adoQuery1.active());
        QCOMPARE(w.adoQuery1.sql(), QStringLiteral("Select * From 学生"));
        QCOMPARE(w.adoQuery1.recordCount(), 8);
        QCOMPARE(w.q.held().condition, QString());
    }
};

QTEST_MAIN(TestQueryCommands)
#include "tst_querycommands.moc"
