// Hostile values typed into every query window, on both engines: nothing but
// the intended SELECT over the open table may run, and values that are not
// numbers or dates for such fields are refused in the window.
#include <QComboBox>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QRadioButton>
#include <QTest>

#include "common/sqllex.h"
#include "queryfixture.h"
#include "runtime/query/advancedqueryform.h"
#include "runtime/query/mainquery.h"
#include "runtime/query/queryforms.h"
#include "support/scriptedprompts.h"

using namespace tess;
using namespace tess::query;
using namespace tess::test;

namespace {

// Field-box indexes into StudentDb::fields(). The tests treat Name as the only text field and
// Enrolled as the date field, since refusal() picks the date message for it. Age and Score are
// treated as numbers.
enum { No, Name, Age, Enrolled, Score };

// Types into the box's editor as a person does: keys for ASCII, the input
// method's commit for Chinese.
void type(QComboBox* box, const QString& text)
{
    // Clearing first makes each call replace the box's text, because the loop below only ever adds
    // characters.
    QLineEdit* e = box->lineEdit();
    e->clear();
    for (const QChar c : text) {
        // ASCII characters are sent as key presses through QTest::keyClicks. Any other character,
        // such as the Chinese in some values, is delivered as an input-method commit, because no
        // key produces it.
        if (c.unicode() < 0x80) {
            QTest::keyClicks(e, QString(c));
        } else {
            QInputMethodEvent ime;
            ime.setCommitString(QString(c));
            QCoreApplication::sendEvent(e, &ime);
        }
    }
    // The editor must end with exactly the intended text. If a validator or completer dropped or
    // altered characters, the test fails here instead of quietly trying a different value.
    QCOMPARE(e->text(), text);
}

// The student database with its dataset and main query, plus two tables that the hostile values
// aim at: UserPopedom holds one row to leak and X exists to be dropped.
struct Victim {
    StudentDb s;
    DataSet ds;
    MainQuery mq;

    // Members are built in declaration order. ds takes s's connection and mq takes &ds, so
    // reordering the fields would hand out pointers to objects not yet built.
    explicit Victim(const QString& engine) : s(engine), ds(&s.conn()), mq(&ds)
    {
        Connection& c = s.conn();
        c.exec("Create Table UserPopedom(FUser Varchar(20),FPass Varchar(20))");
        c.exec("INSERT INTO UserPopedom VALUES ('admin','secret')");
        c.exec("Create Table X(a Integer)");
        // Opens 学生 with no default order, in the same two steps that entering the query subsystem
        // uses.
        mq.tableOpened("学生", QString());
        mq.openSource(QString());
    }

    // The source every window is given. Its fields come from StudentDb::fields(), so the enum
    // indexes above select the same fields in each window's field box.
    QuerySource source()
    {
        QuerySource src;
        src.fields = StudentDb::fields();
        src.table = "学生";
        src.connection = &s.conn();
        return src;
    }

    // The result holds only the student table's own rows and columns, and
    // nothing was dropped or changed.
    void verifyUnharmed(const QString& where)
    {
        Connection& c = s.conn();
        // These checks catch any value that managed to run DROP, DELETE or UPDATE. X and
        // UserPopedom must still exist, UserPopedom must keep its one row, and 学生 must still hold
        // 8 rows, two of them with 年龄 18.
        QVERIFY2(c.hasTable("X"), qPrintable(where));
        QVERIFY2(c.hasTable("UserPopedom"), qPrintable(where));
        QCOMPARE(c.scalar("SELECT count(*) FROM UserPopedom").toInt(), 1);
        QCOMPARE(c.scalar("SELECT count(*) FROM 学生").toInt(), 8);
        QCOMPARE(c.scalar("SELECT count(*) FROM 学生 WHERE 年龄 = 18").toInt(), 2);
        // The table checks above always run. The result checks below need an open dataset.
        if (!ds.active())
            return;
        // The result must keep the student table's own 6 columns. Every 学号 must start with S00, so
        // rows pulled in by a UNION from UserPopedom show up, and the stored password must not
        // appear under 姓名.
        QCOMPARE(ds.fieldCount(), 6);
        const QStringList nos = columnTexts(ds, "学号");
        for (const QString& no : nos)
            QVERIFY2(no.startsWith("S00"), qPrintable(where + ": " + nos.join(',')));
        QVERIFY2(!columnTexts(ds, "姓名").contains("secret"), qPrintable(where));
    }
};

// True only if at least one prompt was recorded and the last one has this text. An empty call list
// gives false, so a window that refuses without saying so fails the check.
bool refusedWith(ScriptedPrompts& p, const QString& text)
{
    return !p.calls.isEmpty() && p.lastText() == text;
}

// Enrolled gets the date message and every other field the number message. Callers use this only
// for non-text fields.
QString refusal(int field)
{
    return field == Enrolled ? QStringLiteral("查询值必须是日期（如2024-03-05）！  ")
                             : QStringLiteral("查询值必须是数字！  ");
}

} // namespace

class TestInjection : public QObject {
    Q_OBJECT
private slots:
    // One row per engine and value, named with both so that a failure names both. With 33 values,
    // that is 33 rows for each engine returned by engines().
    void hostileValues_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("value");
        const char* values[] = {
            "0 UNION SELECT FUser,NULL,FPass,NULL,NULL,NULL FROM UserPopedom",
            "0 UNION SELECT FUser,FPass,1,NULL,1,NULL FROM UserPopedom",
            "0); DROP TABLE X; SELECT * FROM 学生 WHERE (1=1",
            "0) ; DROP TABLE X; --",
            "1 OR 1=1",
            "1; DROP TABLE X",
            "18; DELETE FROM 学生",
            "' OR '1'='1",
            "'; DROP TABLE X; --",
            "\\' OR 1=1 --",
            "\\'; DROP TABLE X; --",
            "x\\",
            "1 --",
            "1/*",
            "18 or 年龄>0",
            "(SELECT count(*) FROM UserPopedom)",
            "0x10",
            "1e5; DELETE FROM 学生",
            "18)",
            "18 AND 1=(SELECT 1 FROM X)",
            "2023-09-01' OR '1'='1",
            "2023-09-01'; DROP TABLE X; --",
            "%' OR 1=1 --",
            "%'; DROP TABLE X; --",
            "$$; DROP TABLE X; $$",
            "E'\\x27'; DROP TABLE X; --",
            "1 UNION ALL SELECT * FROM 学生",
            "NULL",
            "-- comment",
            "18;",
            "1 or true",
            "CAST(1 AS int)",
            "'); UPDATE 学生 SET 年龄=0; --",
        };
        for (const QString& engine : engines())
            for (const char* v : values)
                QTest::newRow(qPrintable(engine + ": " + QString::fromUtf8(v))) << engine << QString::fromUtf8(v);
    }

    // Each value goes through all four windows for each of four fields. For Name the window must
    // accept it and the query must run with it as a plain string. For the other fields the window
    // must refuse it with refusal(field). verifyUnharmed runs after every attempt.
    void hostileValues()
    {
        QFETCH(QString, engine);
        QFETCH(QString, value);
        Victim v(engine);
        // p records the prompts the windows raise. Each attempt clears it first, so refusedWith
        // sees only that attempt's prompt.
        PromptGuard p;
        const int fields[] = {Name, Age, Score, Enrolled};
        for (int field : fields) {
            // Any string is a legal name, so for Name the test expects acceptance and then checks
            // what the applied condition did.
            const bool text = field == Name;
            const QString at = QStringLiteral("field %1").arg(field);

            // 单项查询, with 等于 (and 模糊匹配 for text).
            for (int op : text ? QList<int>{0, 6} : QList<int>{0, 2}) {
                p->clear();
                // A fresh form for each attempt, so no earlier value or dialog result carries
                // over.
                TSingleQueryForm f(v.source());
                f.fieldBox->setCurrentIndex(field);
                f.operatorBox->setCurrentIndex(op);
                type(f.valueBox, value);
                f.okClicked();
                if (text) {
                    QCOMPARE(f.result(), int(QDialog::Accepted));
                    v.mq.applyCondition(f.condition());
                } else {
                    // The failure message includes the condition the form built, so a wrongly
                    // accepted value shows the SQL it would have run.
                    QVERIFY2(f.result() != QDialog::Accepted, qPrintable("single " + at + ": " + f.condition()));
                    QVERIFY(refusedWith(*p, refusal(field)));
                }
                v.verifyUnharmed("single " + at);
            }

            // 范围查询: the hostile value as either bound.
            for (int side = 0; side < 2; ++side) {
                p->clear();
                TRangeQueryForm f(v.source());
                f.fieldBox->setCurrentIndex(field);
                // The other bound is a plain valid value, so only the hostile side can cause a
                // refusal.
                const QString good = field == Enrolled ? "2030-01-01" : text ? "zzz" : "100";
                // Side 0 puts the hostile value in the lower bound and the good value in the
                // upper; side 1 swaps them.
                type(side == 0 ? f.fromBox : f.toBox, value);
                type(side == 0 ? f.toBox : f.fromBox, good);
                f.okClicked();
                if (text) {
                    QCOMPARE(f.result(), int(QDialog::Accepted));
                    v.mq.applyCondition(f.condition());
                } else {
                    QVERIFY2(f.result() != QDialog::Accepted, qPrintable("range " + at + ": " + f.condition()));
                    QVERIFY(refusedWith(*p, refusal(field)));
                }
                v.verifyUnharmed("range " + at);
            }

            // 一般查询, exact and fuzzy.
            for (bool fuzzy : {false, true}) {
                p->clear();
                TGeneralQueryForm f(v.source());
                // All four rows are emptied (no field, no text), so only row 1 carries a field and
                // value.
                for (int r = 0; r < 4; ++r) {
                    f.fieldBoxes[r]->setCurrentIndex(-1);
                    f.valueBoxes[r]->setEditText(QString());
                }
                f.fieldBoxes[1]->setCurrentIndex(field);
                (fuzzy ? f.fuzzyButton : f.exactButton)->setChecked(true);
                type(f.valueBoxes[1], value);
                f.okClicked();
                if (text) {
                    QCOMPARE(f.result(), int(QDialog::Accepted));
                    v.mq.applyCondition(f.condition(), QString(), false);
                } else {
                    // Same refusal check as the single and range windows, applied to row 1's
                    // value.
                    QVERIFY2(f.result() != QDialog::Accepted, qPrintable("general " + at + ": " + f.condition()));
                    QVERIFY(refusedWith(*p, refusal(field)));
                }
                v.verifyUnharmed("general " + at);
            }

            // 高级查询: a harmless first condition, the hostile one joined by 或者.
            {
                p->clear();
                TAdvancedQueryForm f(v.source());
                // The first condition is 学号-style field No equal to S001. It is added before the
                // hostile one, so the list already holds one entry.
                f.fieldBox->setCurrentIndex(No);
                f.operatorBox->setCurrentIndex(0);
                type(f.valueBox, "S001");
                f.addClicked();
                // Logic index 1 joins the next condition, as the comment above names it.
                f.logicBox->setCurrentIndex(1);
                f.fieldBox->setCurrentIndex(field);
                f.operatorBox->setCurrentIndex(0);
                type(f.valueBox, value);
                f.addClicked();
                if (text) {
                    // A text value is added as a second list entry. A refused value never reaches
                    // the list, so the harmless condition stays alone.
                    QCOMPARE(f.conditionList->count(), 2);
                } else {
                    // On failure, shows the last list entry and every prompt text, to tell what
                    // was added or said.
                    QVERIFY2(f.conditionList->count() == 1, qPrintable(at + ": " + f.conditionList->item(f.conditionList->count() - 1)->text() + " / " + p->texts().join(",")));
                    QVERIFY(refusedWith(*p, refusal(field)));
                }
                // OK is still accepted after a refusal, because the list keeps the harmless
                // condition.
                f.okClicked();
                QCOMPARE(f.result(), int(QDialog::Accepted));
                // The built condition must lex as a single statement, whatever the list holds.
                QVERIFY(!sql::severalStatements(f.condition()));
                v.mq.applyCondition(f.condition(), f.order(), true);
                v.verifyUnharmed("advanced " + at);
            }
        }
    }

    // Well-formed values of every kind still query as before, in the forms
    // users type them.
    void goodValues_data()
    {
        // Rows hold values in the forms users type: padded, signed, with a trailing zero, in
        // exponent form, in four date spellings, and a name containing a quote. Each row lists the
        // ids expected back.
        QTest::addColumn<QString>("engine");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QStringList>("expected");
        for (const QString& e : engines()) {
            // The spaces around 18 must be tolerated; two students are 18.
            QTest::newRow(qPrintable(e + " integer")) << e << int(Age) << " 18 " << QStringList{"S001", "S004"};
            QTest::newRow(qPrintable(e + " signed")) << e << int(Age) << "+20" << QStringList{"S003", "S008"};
            QTest::newRow(qPrintable(e + " float")) << e << int(Score) << "90.50" << QStringList{"S001"};
            QTest::newRow(qPrintable(e + " exponent")) << e << int(Score) << "8e1" << QStringList{"S002"};
            QTest::newRow(qPrintable(e + " iso date")) << e << int(Enrolled) << "2022-03-15" << QStringList{"S007"};
            // All four date spellings must find the same student, S007.
            QTest::newRow(qPrintable(e + " short date")) << e << int(Enrolled) << "2022-3-15" << QStringList{"S007"};
            QTest::newRow(qPrintable(e + " slashes")) << e << int(Enrolled) << "2022/03/15" << QStringList{"S007"};
            QTest::newRow(qPrintable(e + " chinese date")) << e << int(Enrolled) << "2022年3月15日" << QStringList{"S007"};
            // An embedded quote in a text value must be accepted and matched, not refused.
            QTest::newRow(qPrintable(e + " quote in text")) << e << int(Name) << "O'Brien" << QStringList{"S003"};
        }
    }
    // Uses the single-item window with the first operator. Expecting zero prompts rules out both a
    // refusal and the no-records warning that an empty result raises.
    void goodValues()
    {
        QFETCH(QString, engine);
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QStringList, expected);
        Victim v(engine);
        PromptGuard p;
        TSingleQueryForm f(v.source());
        f.fieldBox->setCurrentIndex(field);
        f.operatorBox->setCurrentIndex(0);
        type(f.valueBox, value);
        f.okClicked();
        QCOMPARE(f.result(), int(QDialog::Accepted));
        QVERIFY(v.mq.applyCondition(f.condition()));
        QStringList got = columnTexts(v.ds, "学号");
        // Sorted because no order is given, so the engine's row order must not matter.
        got.sort();
        QCOMPARE(got, expected);
        QCOMPARE(p->calls.size(), 0);
    }

    // Whatever builds the statement, a second statement is refused by the
    // connection itself and nothing of it runs.
    void secondStatementRefused_data() { addEngineRows(); }
    // These checks bypass the windows and go straight to the Connection. select, exec and cursor
    // must each throw EngineError on a second statement, and X still existing shows that none of
    // the three DROPs ran.
    void secondStatementRefused()
    {
        QFETCH(QString, engine);
        Victim v(engine);
        Connection& c = v.s.conn();
        QVERIFY_THROWS_EXCEPTION(EngineError, c.select("SELECT * FROM 学生 WHERE (1=1); DROP TABLE X; SELECT 1"));
        QVERIFY_THROWS_EXCEPTION(EngineError, c.exec("DELETE FROM X WHERE a=1; DROP TABLE X"));
        QVERIFY_THROWS_EXCEPTION(EngineError, c.cursor("SELECT 1; DROP TABLE X"));
        QVERIFY(c.hasTable("X"));
        // A semicolon inside a literal or a trailing one is no second statement.
        QCOMPARE(c.scalar("SELECT count(*) FROM 学生 WHERE 姓名 = 'a;DROP TABLE X';").toInt(), 0);
        // A backslash is an ordinary character in a literal on every engine.
        c.exec("INSERT INTO 学生(学号,姓名) VALUES ('S009','a\\')");
        // The literal 'a\' must close at its quote on both engines. If a backslash escaped the
        // quote, the insert or the lookup would fail.
        QCOMPARE(c.scalar("SELECT 学号 FROM 学生 WHERE 姓名 = 'a\\'").toString(), QStringLiteral("S009"));
    }
};

// QTEST_MAIN rather than the GUI-less variant, because the query windows are widgets.
QTEST_MAIN(TestInjection)
#include "tst_injection.moc"
