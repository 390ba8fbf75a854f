// Dates, date-times and times typed and picked the way a person does: key
// strokes into the real editor of the page view and of the grid, read back
// through a second connection.
#include <QCalendarWidget>
#include <QFrame>
#include <QLineEdit>
#include <QTableView>
#include <QTimeEdit>

#include "common/application.h"
#include "common/datebox.h"
#include "runtime/shell/mainform.h"
#include "runtime/shell/pageview.h"
#include "shellfixture.h"

using namespace tess;
using namespace tess::test;

namespace {

// 订购: one date, one date-and-time and one time column.
void makeOrders(ShellWorld& w)
{
    Connection& c = w.db.conn();
    // 时间 is a Varchar(10) column although its definition row calls it 时间型. The time test therefore
    // reads it back as text such as "14:15:00".
    c.exec("Create Table 订购(编号 Varchar(10),订购日期 DateTime,到货时刻 DateTime,时间 Varchar(10))");
    c.exec(definitionTableSql("订购"));
    // Each pair is a field name and its type. The loop gives row i the ID i + 1, size 10, style
    // 文本框 and key 否, with the alias equal to the name.
    const QList<QStringList> rows{{"编号", "字符型"}, {"订购日期", "日期型"}, {"到货时刻", "日期时间型"}, {"时间", "时间型"}};
    for (int i = 0; i < rows.size(); ++i)
        c.exec("INSERT INTO 订购b(ID,FName,DType,FSize,CType,FAlias,FStyle,FSelect,FKey) VALUES (?,?,?,?,?,?,?,?,?)",
               {i + 1, rows[i][0], rows[i][1], 10, "普通型", rows[i][0], "文本框", "", "否"});
    // A1 holds 1985-05-06 for the date and 1985-05-06 08:30 for the date-time. A2, inserted next,
    // has only its 编号, so both of its dates are NULL. The "empty date" rows use A2; the "typed
    // over" and "year" rows use A1.
    c.exec("INSERT INTO 订购(编号,订购日期,到货时刻) VALUES ('A1',?,?)",
           {QDate(1985, 5, 6), QDateTime(QDate(1985, 5, 6), QTime(8, 30))});
    c.exec("INSERT INTO 订购(编号) VALUES ('A2')");
    dataIni().writeString("人事Table", "订购", "订购");
}

// The PromptGuard is declared before the form, so it exists while the form is built and is
// destroyed after it. Members are destroyed in reverse order.
struct Runtime {
    PromptGuard p;
    TMainForm f;
    Runtime()
    {
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
    }
};

// Reads one column of the 订购 row with the given 编号 straight from the database through
// `w.db.conn()`. The test therefore sees only what was written, not what the form's data set still
// holds.
QVariant stored(ShellWorld& w, const char* column, const char* key)
{
    return w.db.conn().scalar(QStringLiteral("Select %1 From 订购 Where 编号='%2'").arg(column, key));
}

// NULL becomes the empty string, which matches the empty `expected` of the cleared rows. Any other
// value is printed as a full date-time, so a pure date reads back with a zero time: 1990-05-06
// gives "1990-05-06 00:00:00".
QString dayText(const QVariant& v)
{
    return v.isNull() ? QString() : v.toDateTime().toString("yyyy-MM-dd hh:mm:ss");
}

// The calendar's day table, which takes the keys while the calendar is open.
QWidget* days(QCalendarWidget* c)
{
    // The first QTableView child of the calendar is its grid of days. Key clicks are sent there
    // because it holds the keys while the popup is open.
    return c->findChild<QTableView*>();
}

// Selects the whole text, as a person does before typing over it.
void selectAll(QWidget* w)
{
    QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
}

} // namespace

class TestDates : public QObject {
    Q_OBJECT
private slots:
    // As the programs start: Chinese calendar names.
    void initTestCase() { useChineseLocale(); }

    // What is typed into the page view's date box ends up in the table.
    void typedInPageView_data()
    {
        // `field` indexes `pageView->edits`: 1 is 订购日期 (a date) and 2 is 到货时刻 (a date-time).
        // "year" selects the first four characters after Home and types over them. So "1990" over
        // 1985-05-06 gives 1990-05-06, and over 1985-05-06 08:30 "2001" gives 2001-05-06 08:30:00.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("action");   // "all": type over all; "year": retype the year; "clear"
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected"); // as yyyy-MM-dd hh:mm:ss, empty for NULL
        for (const QString& e : engines()) {
            const QByteArray p = e.toLatin1() + ": ";
            QTest::newRow(p + "empty date typed") << e << "A2" << 1 << "all" << "2025-12-11" << "2025-12-11 00:00:00";
            QTest::newRow(p + "date typed over") << e << "A1" << 1 << "all" << "1990-01-02" << "1990-01-02 00:00:00";
            QTest::newRow(p + "year retyped") << e << "A1" << 1 << "year" << "1990" << "1990-05-06 00:00:00";
            // Slashes with one-digit month and day, and eight bare digits, are both read as dates.
            // 2025/1/9 is stored as 2025-01-09 and 20251211 as 2025-12-11.
            QTest::newRow(p + "slashes") << e << "A2" << 1 << "all" << "2025/1/9" << "2025-01-09 00:00:00";
            QTest::newRow(p + "digits only") << e << "A2" << 1 << "all" << "20251211" << "2025-12-11 00:00:00";
            QTest::newRow(p + "date cleared") << e << "A1" << 1 << "clear" << "" << "";
            QTest::newRow(p + "date-time typed") << e << "A2" << 2 << "all" << "2025-12-11 14:05:00" << "2025-12-11 14:05:00";
            QTest::newRow(p + "date-time year") << e << "A1" << 2 << "year" << "2001" << "2001-05-06 08:30:00";
            QTest::newRow(p + "date-time cleared") << e << "A1" << 2 << "clear" << "" << "";
        }
    }
    void typedInPageView()
    {
        QFETCH(QString, engine);
        QFETCH(QString, key);
        QFETCH(int, field);
        QFETCH(QString, action);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        ShellWorld w(engine);
        makeOrders(w);
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("订购", 0));
        QVERIFY(f.master()->locate("编号", key));
        // Focusing the page view's edit shows the matching DateBox (dateEdit for field 1,
        // dateTimeEdit for field 2) and passes the focus to it. The next two checks confirm this.
        f.pageView->edits.at(field)->setFocus();
        DateBox* box = field == 1 ? f.pageView->dateEdit : f.pageView->dateTimeEdit;
        QVERIFY(box->isVisible());
        QVERIFY(box->hasFocus());
        if (action == "year") {
            QTest::keyClick(box, Qt::Key_Home);
            for (int i = 0; i < 4; ++i)
                QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
        } else {
            selectAll(box);
        }
        // With the whole text selected, Delete empties the box, and the column is written as NULL.
        if (action == "clear")
            QTest::keyClick(box, Qt::Key_Delete);
        else
            QTest::keyClicks(box, typed);
        // The key strokes alone put the master record into Edit. No 修改 is pressed first.
        QCOMPARE(f.master()->state(), DataSetState::Edit);
        // Enter leaves for the next box; the typed value stays.
        QTest::keyClick(box, Qt::Key_Return);
        // Return moves the page view to the next field, and the edit behind the box keeps the
        // typed text.
        QCOMPARE(f.pageView->currentIndex, field + 1);
        const QString shown = f.pageView->edits.at(field)->text();
        // The edit shows a date field as yyyy-MM-dd only, so it is checked as a prefix of the full
        // expected text. Cleared rows skip the check.
        if (!expected.isEmpty())
            QVERIFY2(expected.startsWith(shown), qPrintable(shown));
        // ToolButton9 is 写入. An empty `calls` afterwards means no message or question was raised
        // on the way.
        f.ToolButton9Click();
        QVERIFY(r.p->calls.isEmpty());
        const char* col = field == 1 ? "订购日期" : "到货时刻";
        QCOMPARE(dayText(stored(w, col, qPrintable(key))), expected);
    }

    // A half-typed date is refused with a message, not stored as something else.
    void badDateRefused()
    {
        ShellWorld w;
        makeOrders(w);
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("订购", 0));
        QVERIFY(f.master()->locate("编号", "A1"));
        f.pageView->edits.at(1)->setFocus();
        selectAll(f.pageView->dateEdit);
        // Seven digits make no date. Return raises the 不是有效的日期 message and the edit goes back to
        // A1's stored 1985-05-06. After `cancel()` the database still holds the original day.
        QTest::keyClicks(f.pageView->dateEdit, "0251211");
        QTest::keyClick(f.pageView->dateEdit, Qt::Key_Return);
        QVERIFY(r.p->lastText().contains("不是有效的日期"));
        QCOMPARE(f.pageView->edits.at(1)->text(), QStringLiteral("1985-05-06"));
        f.master()->cancel();
        QCOMPARE(dayText(stored(w, "订购日期", "A1")), QStringLiteral("1985-05-06 00:00:00"));
    }

    // The calendar opens at today for an empty date, at the date otherwise;
    // a pick on a written record makes 写入 available.
    void calendarPick_data() { addEngineRows(); }
    void calendarPick()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        makeOrders(w);
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("订购", 0));
        QVERIFY(f.master()->locate("编号", "A2"));
        // 写入 stays disabled until something changes the record.
        QVERIFY(!f.ToolButton9->isEnabled());
        f.pageView->edits.at(1)->setFocus();
        DateBox* box = f.pageView->dateEdit;
        // F4 opens the calendar popup. Because A2's date is NULL, it opens on today, both as the
        // selected date and as the year shown.
        QTest::keyClick(box, Qt::Key_F4);
        QVERIFY(box->calendarPopup()->isVisible());
        QCOMPARE(box->calendar()->selectedDate(), QDate::currentDate());
        QCOMPARE(box->calendar()->yearShown(), QDate::currentDate().year());
        shotWithPopup(&f, box->calendarPopup(), "date-calendar-today");
        // Right moves the selection one day forward; Return picks it and closes the popup. So an
        // open at today writes today + 1.
        QTest::keyClick(days(box->calendar()), Qt::Key_Right);
        QTest::keyClick(days(box->calendar()), Qt::Key_Return);
        QVERIFY(!box->calendarPopup()->isVisible());
        const QDate tomorrow = QDate::currentDate().addDays(1);
        QCOMPARE(box->text(), tomorrow.toString("yyyy-MM-dd"));
        QCOMPARE(f.master()->state(), DataSetState::Edit);
        QVERIFY(f.ToolButton9->isEnabled());
        f.ToolButton9Click();
        QCOMPARE(stored(w, "订购日期", "A2").toDate(), tomorrow);

        // A written date: the calendar opens at it.
        QVERIFY(f.master()->locate("编号", "A1"));
        // The focus leaves field 1 and comes back after the move to A1, so the date box is shown
        // again with A1's value. `calendarAction` then opens the same popup that F4 opens.
        f.pageView->edits.at(0)->setFocus();
        f.pageView->edits.at(1)->setFocus();
        box->calendarAction()->trigger();
        QCOMPARE(box->calendar()->selectedDate(), QDate(1985, 5, 6));
        shotWithPopup(&f, box->calendarPopup(), "date-calendar-open");
        // Escape closes the calendar without picking, so A1's date stays 1985-05-06.
        QTest::keyClick(days(box->calendar()), Qt::Key_Escape);

        // The date-time box keeps its time when another day is picked, and
        // its time button changes the time.
        f.pageView->edits.at(2)->setFocus();
        DateBox* dt = f.pageView->dateTimeEdit;
        QVERIFY(dt->isVisible());
        dt->calendarAction()->trigger();
        // Picking the next day in the date-time box replaces only the date: 1985-05-06 08:30
        // becomes 1985-05-07 08:30:00.
        QTest::keyClick(days(dt->calendar()), Qt::Key_Right);
        QTest::keyClick(days(dt->calendar()), Qt::Key_Return);
        QCOMPARE(dt->text(), QStringLiteral("1985-05-07 08:30:00"));
        dt->timeAction()->trigger();
        QVERIFY(dt->timePopup()->isVisible());
        shotWithPopup(&f, dt->timePopup(), "datetime-time-open");
        QTimeEdit* t = dt->timePicker();
        // Up steps the section the time picker starts on. The check shows it is the hour: 08:30
        // becomes 09:30. Escape then closes the popup and keeps the stepped time in the box.
        QTest::keyClick(t, Qt::Key_Up);   // hours up
        QCOMPARE(dt->text(), QStringLiteral("1985-05-07 09:30:00"));
        QTest::keyClick(t, Qt::Key_Escape);
        f.ToolButton9Click();
        QCOMPARE(dayText(stored(w, "到货时刻", "A1")), QStringLiteral("1985-05-07 09:30:00"));
        QVERIFY(r.p->calls.isEmpty());
    }

    // The time column's picker writes the time it shows.
    void timePicker()
    {
        ShellWorld w;
        makeOrders(w);
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("订购", 0));
        QVERIFY(f.master()->locate("编号", "A1"));
        // Focusing the fourth edit (时间) shows the page view's own QTimeEdit beside it.
        f.pageView->edits.at(3)->setFocus();
        QTimeEdit* t = f.pageView->timePicker;
        QVERIFY(t->isVisible());
        // Typed into the box itself.
        QLineEdit* box = f.pageView->edits.at(3);
        // Text typed into the line edit is written as it stands. The Varchar column reads back
        // "14:15:00".
        QTest::keyClicks(box, "14:15:00");
        QTest::keyClick(box, Qt::Key_Return);
        f.ToolButton9Click();
        QCOMPARE(stored(w, "时间", "A1").toString(), QStringLiteral("14:15:00"));
        // Stepped in the picker: written into the field, 写入 offered.
        f.pageView->edits.at(2)->setFocus();
        box->setFocus();
        QVERIFY(t->isVisible());
        QCOMPARE(t->time(), QTime(14, 15));
        t->setFocus();
        // One Up step writes 15:15:00 into the master's field at once and enables 写入.
        QTest::keyClick(t, Qt::Key_Up);
        QCOMPARE(f.master()->text("时间"), QStringLiteral("15:15:00"));
        QVERIFY(f.ToolButton9->isEnabled());
        f.ToolButton9Click();
        QCOMPARE(stored(w, "时间", "A1").toString(), QStringLiteral("15:15:00"));
    }

    // The grid's cell editor: typed over, year retyped, cleared, picked.
    void typedInGrid_data()
    {
        QTest::addColumn<QString>("engine");
        // `column` is the grid model's column: 1 is 订购日期 and 2 is 到货时刻. The expected values come
        // from A1's stored 1985-05-06 08:30. "pick" moves one day to 05-07. "time" steps the hour
        // to 09:30. A date-time typed without seconds is stored with :00.
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        for (const QString& e : engines()) {
            const QByteArray p = e.toLatin1() + ": ";
            QTest::newRow(p + "date typed over") << e << 1 << "all" << "2025-12-11" << "2025-12-11 00:00:00";
            QTest::newRow(p + "year retyped") << e << 1 << "year" << "1990" << "1990-05-06 00:00:00";
            QTest::newRow(p + "date cleared") << e << 1 << "clear" << "" << "";
            QTest::newRow(p + "date picked") << e << 1 << "pick" << "" << "1985-05-07 00:00:00";
            QTest::newRow(p + "date-time typed") << e << 2 << "all" << "2025-12-11 14:05" << "2025-12-11 14:05:00";
            QTest::newRow(p + "date-time picked") << e << 2 << "pick" << "" << "1985-05-07 08:30:00";
            QTest::newRow(p + "date-time time") << e << 2 << "time" << "" << "1985-05-06 09:30:00";
        }
    }
    void typedInGrid()
    {
        QFETCH(QString, engine);
        QFETCH(int, column);
        QFETCH(QString, action);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        ShellWorld w(engine);
        makeOrders(w);
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("订购", 0));
        QTableView* g = f.DBGrid1;
        // Row A1 is searched for by its first cell, so the test does not depend on the grid's row
        // order.
        int row = -1;
        for (int i = 0; i < g->model()->rowCount(); ++i)
            if (g->model()->index(i, 0).data().toString() == "A1")
                row = i;
        QVERIFY(row >= 0);
        const QModelIndex idx = g->model()->index(row, column);
        g->setFocus();
        g->setCurrentIndex(idx);
        // F2 opens the cell's editor as an index widget. For these columns it is a DateBox whose
        // kind follows the column, and it has a time action only for the date-time column.
        QTest::keyClick(g, Qt::Key_F2);
        auto* box = qobject_cast<DateBox*>(g->indexWidget(idx));
        QVERIFY(box);
        QCOMPARE(box->kind(), column == 1 ? ftDate : ftDateTime);
        QCOMPARE(box->timeAction() != nullptr, column == 2);
        if (action == "pick") {
            QTest::keyClick(box, Qt::Key_F4);
            QVERIFY(box->calendarPopup()->isVisible());
            if (column == 1)
                shotWithPopup(&f, box->calendarPopup(), "grid-date-calendar");
            QTest::keyClick(days(box->calendar()), Qt::Key_Right);
            QTest::keyClick(days(box->calendar()), Qt::Key_Return);
            // A calendar pick alone is enough to enable 写入; no Return is sent.
            QVERIFY(f.ToolButton9->isEnabled());
        } else if (action == "time") {
            box->timeAction()->trigger();
            QTest::keyClick(box->timePicker(), Qt::Key_Up);
            QTest::keyClick(box->timePicker(), Qt::Key_Escape);
            QVERIFY(f.ToolButton9->isEnabled());
        } else {
            if (action == "year") {
                QTest::keyClick(box, Qt::Key_Home);
                for (int i = 0; i < 4; ++i)
                    QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
            } else {
                selectAll(box);
            }
            if (action == "clear")
                QTest::keyClick(box, Qt::Key_Delete);
            else
                QTest::keyClicks(box, typed);
            QTest::keyClick(box, Qt::Key_Return);
        }
        f.ToolButton9Click();
        QVERIFY(r.p->calls.isEmpty());
        QCOMPARE(dayText(stored(w, column == 1 ? "订购日期" : "到货时刻", "A1")), expected);
    }
};

QTEST_MAIN(TestDates)
#include "tst_dates.moc"
