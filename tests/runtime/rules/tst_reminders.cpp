/*
 * Tests the reminder rules on both engines. daysToGo counts calendar days from a reference date to
 * a date-time, and reminderLine formats one due entry. reminderLines reads the [Awoke] section
 * (table to date field) and each "<table>Awoke" section (Day, Caption, Memo) from sys.ini. It
 * queries each table and returns the lines that are due. An entry that cannot be used goes into
 * the optional error list, and the other entries are still listed.
 */
#include <QTest>

#include "common/paths.h"
#include "runtime/rules/reminders.h"
#include "support/testdb.h"

using namespace tess;
using namespace tess::rules;
using namespace tess::test;

class TestReminders : public QObject {
    Q_OBJECT
private slots:
    void days_data()
    {
        QTest::addColumn<QDateTime>("when");
        QTest::addColumn<int>("days");
        // The reference date is fixed so that every expected day count below is a constant.
        const QDate today(2005, 3, 17);
        QTest::newRow("today at midnight") << today.startOfDay() << 0;
        // Only the date part counts: 23:59 on the same day is still 0 days.
        QTest::newRow("later today") << QDateTime(today, QTime(23, 59)) << 0;
        QTest::newRow("in two days") << QDateTime(today.addDays(2), QTime(8, 0)) << 2;
        // From 17 March there are 14 days to the 31st, and 1 April is one more, giving 15.
        QTest::newRow("across a month") << QDate(2005, 4, 1).startOfDay() << 15;
        QTest::newRow("yesterday") << QDateTime(today.addDays(-1), QTime(23, 59)) << -1;
        // An empty date-time gives -1, the same as yesterday, so the test expects it to be left
        // out like a past date.
        QTest::newRow("empty date") << QDateTime() << -1;
    }
    void days()
    {
        QFETCH(QDateTime, when);
        // QTEST fetches the "days" column itself and compares it with the result.
        QTEST(daysToGo(when, QDate(2005, 3, 17)), "days");
    }

    // The line starts with a space and separates the day count, caption and memo with two spaces;
    // a quote in the memo is kept as it is.
    void line() { QCOMPARE(reminderLine(3, "合同A", "O'Brien"), QStringLiteral(" 还有3天  合同A  O'Brien")); }

    // Day=3 on 2005-03-17: the 17th (also later that day), 19th and 20th are
    // listed with 0, 2 and 3 days to go, in record order; the 16th, the 21st
    // and an empty date are not.
    void dueRecords_data() { addEngineRows(); }
    void dueRecords()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        c.exec("Create Table 合同(合同名称 Varchar(20),客户 Varchar(20),到期日 DateTime,金额 Float)");
        // The rows are not in date order, and the expected lines keep this insertion order. 过期 is
        // past, 远 is beyond Day=3, and 空 has no date.
        c.exec("INSERT INTO 合同 VALUES ('丙','客户三','2005-03-20',3),('甲','O''Brien','2005-03-17',1),"
               "('过期','x','2005-03-16',0),('远','y','2005-03-21',0),('空',NULL,NULL,0),"
               "('乙','客户二','2005-03-19',2),('今晚','z','2005-03-17 21:30:00',4)");
        c.exec("Create Table 会议(主题 Varchar(20),日期 DateTime)");
        c.exec("INSERT INTO 会议 VALUES ('例会','2005-03-18')");
        IniFile ini(db.dir() + "sys.ini");
        ini.writeString("Awoke", "合同", "到期日");
        ini.writeString("合同Awoke", "Day", "3");
        ini.writeString("合同Awoke", "Caption", "合同名称");
        ini.writeString("合同Awoke", "Memo", "客户");
        ini.writeString("Awoke", "空白", "");   // no date field: skipped
        ini.writeString("Awoke", "会议", "日期");   // Day missing: 1
        ini.writeString("会议Awoke", "Caption", "主题");
        ini.writeString("会议Awoke", "Memo", "日期");
        QStringList errors;
        const QStringList lines = reminderLines(c, ini, QDate(2005, 3, 17), &errors);
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        // 例会 is listed with Day defaulted to 1, and its memo field is the date itself, printed as
        // a plain date.
        QCOMPARE(lines, (QStringList{" 还有3天  丙  客户三", " 还有0天  甲  O'Brien", " 还有2天  乙  客户二",
                                     " 还有0天  今晚  z", " 还有1天  例会  2005-03-18"}));
        // From 2006 every date is in the past, so nothing is due.
        QVERIFY(reminderLines(c, ini, QDate(2006, 1, 1)).isEmpty());
    }

    // A reminder that cannot be checked is reported; the others still show.
    void brokenReminders_data() { addEngineRows(); }
    void brokenReminders()
    {
        QFETCH(QString, engine);
        TestDb db(engine);
        Connection& c = db.conn();
        c.exec("Create Table 合同(合同名称 Varchar(20),客户 Varchar(20),到期日 DateTime)");
        c.exec("INSERT INTO 合同 VALUES ('甲','乙','2005-03-18')");
        IniFile ini(db.dir() + "sys.ini");
        // These are four broken entries: a missing table, a Day that is not a number, a caption
        // column that does not exist, and a date field with an extra condition appended.
        ini.writeString("Awoke", "没有的表", "日期");
        ini.writeString("Awoke", "坏天数", "日期");
        ini.writeString("坏天数Awoke", "Day", "三");
        ini.writeString("Awoke", "合同", "到期日");
        ini.writeString("合同Awoke", "Caption", "没有的列");
        ini.writeString("Awoke", "注入", "到期日 OR 1=1");
        QStringList errors;
        QVERIFY(reminderLines(c, ini, QDate(2005, 3, 17), &errors).isEmpty());
        // One error per broken entry. They come in the order the [Awoke] keys were written, so the
        // second one is about Day "三".
        QCOMPARE(errors.size(), 4);
        QVERIFY(errors.at(1).contains("三"));
        ini.writeString("合同Awoke", "Caption", "合同名称");
        errors.clear();
        // With the caption repaired, 合同 is listed with an empty memo because it has no Memo key;
        // the other three entries still report errors.
        QCOMPARE(reminderLines(c, ini, QDate(2005, 3, 17), &errors), QStringList{" 还有1天  甲  "});
        QCOMPARE(errors.size(), 3);
    }
};

QTEST_MAIN(TestReminders)
#include "tst_reminders.moc"
