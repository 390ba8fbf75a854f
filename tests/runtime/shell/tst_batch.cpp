// Many records at once from the 编辑 menu, and 恢复系统配置: typed into the
// real windows, checked in the database, on both engines.
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTableWidget>

#include "common/modal.h"
#include "runtime/query/batchupdate.h"
#include "runtime/shell/mainform.h"
#include "shellfixture.h"
#include "support/modalscript.h"
#include "support/typing.h"

using namespace tess;
using namespace tess::test;

namespace {

// Unlike pick, this helper stops at the last entry when the caption is not found instead of
// failing; the caller checks currentText itself.
void pickField(QComboBox* box, const QString& caption)
{
    box->setFocus();
    while (box->currentText() != caption && box->currentIndex() < box->count() - 1)
        QTest::keyClick(box, Qt::Key_Down);
}

// where is pasted into the statement as it is, so callers pass only literal conditions of their
// own.
QString names(Connection& c, const QString& where = QStringLiteral("1=1"))
{
    QStringList out;
    QSqlQuery q = c.select("SELECT 姓名 FROM 职工 WHERE " + where + " ORDER BY 编号");
    while (q.next())
        out.append(q.value(0).toString());
    return out.join(QLatin1Char(','));
}

} // namespace

class TestBatch : public QObject {
    Q_OBJECT
private slots:
    // 字段 / 原值 / 新值 as a user fills them; what the table holds afterwards.
    void batchUpdate_data()
    {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("oldValue");
        QTest::addColumn<QString>("newValue");
        QTest::addColumn<QString>("question");   // asked first ("" none)
        QTest::addColumn<QString>("refusal");    // the window's message ("" none)
        QTest::addColumn<QString>("check");      // a query on 职工 and its answer
        QTest::addColumn<QString>("expected");
        // PostgreSQL rows are added only when a server can be reached.
        const QStringList engines = postgresAvailable() ? QStringList{"sqlite", "postgres"} : QStringList{"sqlite"};
        for (const QString& e : engines) {
            // An empty old value means every record, so a question with the count (3) is asked
            // before the change.
            QTest::newRow(qPrintable(e + "/text, every record")) << e << "姓名" << "" << "abc" << "将修改全部3个记录，是否继续？  " << ""
                                                       << "SELECT COUNT(*) FROM 职工 WHERE 姓名='abc'" << "3";
            // The field is chosen by its caption 所在部门 and changes column 部门; two of the three
            // staff are in 销售部.
            QTest::newRow(qPrintable(e + "/text with old value")) << e << "所在部门" << "销售部" << "市场部" << "" << ""
                                                        << "SELECT COUNT(*) FROM 职工 WHERE 部门='市场部'" << "2";
            // The new value is stored as text, character for character, and 职工 still exists
            // afterwards.
            QTest::newRow(qPrintable(e + "/quote and semicolon stay text")) << e << "姓名" << "李四" << "O'N'; DROP TABLE 职工" << "" << ""
                                                                  << "SELECT 姓名 FROM 职工 WHERE 编号='002'" << "O'N'; DROP TABLE 职工";
            // Old value 0 matches only 001, because 002 earns 0.5.
            QTest::newRow(qPrintable(e + "/number where it was 0")) << e << "工资" << "0" << "5" << "" << ""
                                                          << "SELECT 工资 FROM 职工 WHERE 编号='001'" << "5";
            // A new value that is not a number is refused with a message, and no salary becomes 5.
            QTest::newRow(qPrintable(e + "/number refused")) << e << "工资" << "" << "5 OR 1=1" << "" << "新值必须是数字！  "
                                                   << "SELECT COUNT(*) FROM 职工 WHERE 工资=5" << "0";
        }
    }
    void batchUpdate()
    {
        QFETCH(QString, engine);
        QFETCH(QString, field);
        QFETCH(QString, oldValue);
        QFETCH(QString, newValue);
        QFETCH(QString, question);
        QFETCH(QString, refusal);
        QFETCH(QString, check);
        QFETCH(QString, expected);
        ShellWorld w(engine);
        PromptGuard p;
        TMainForm f;
        f.show();
        QVERIFY(f.openTable("职工", 0));
        bool stayedOpen = false;
        {
            // ModalScript runs the lambda on the dialog that batchUpdate opens. The braces end the
            // script before the checks below.
            ModalScript script([&](QDialog& d) {
                auto& form = static_cast<query::TBatchUpForm&>(d);
                pickField(form.fieldBox, field);
                QCOMPARE(form.fieldBox->currentText(), field);
                typeText(form.oldBox->lineEdit(), oldValue);
                typeText(form.newEdit, newValue);
                shot(&form, "batchupform");
                QTest::mouseClick(form.okButton, Qt::LeftButton);
                // After a refusal the form stays open, so it is rejected to let batchUpdate
                // return.
                stayedOpen = form.isVisible();
                if (stayedOpen)
                    form.reject();
            });
            f.batchUpdate();
        }
        QCOMPARE(stayedOpen, !refusal.isEmpty());
        QStringList texts = p->texts();
        // Filtering on "." drops the empty columns, so the prompts shown must be exactly the
        // non-empty question and refusal, in that order.
        QCOMPARE(texts.join("|"), QStringList({question, refusal}).filter(QRegularExpression(".")).join("|"));
        QCOMPARE(w.db.conn().scalar(check).toString(), expected);
        QVERIFY(w.db.conn().hasTable("职工"));
        if (refusal.isEmpty())
            QCOMPARE(f.master()->recNo(), 1);
    }

    void declinedQuestionChangesNothing()
    {
        ShellWorld w;
        PromptGuard p;
        // The confirmation question is answered with Cancel.
        p->plan(Answer::Cancel);
        TMainForm f;
        f.show();
        QVERIFY(f.openTable("职工", 0));
        ModalScript script([&](QDialog& d) {
            auto& form = static_cast<query::TBatchUpForm&>(d);
            pickField(form.fieldBox, "姓名");
            QTest::keyClicks(form.newEdit, "x");
            QTest::mouseClick(form.okButton, Qt::LeftButton);
        });
        f.batchUpdate();
        QCOMPARE(p->lastText(), QStringLiteral("将修改全部3个记录，是否继续？  "));
        // All three names are unchanged, in 编号 order.
        QCOMPARE(names(w.db.conn()), QStringLiteral("张三,李四,O'Brien"));
    }

    // Ticks fill the 字段 column (and empty typed values); rows are assigned
    // by kind; a typed name that is not a field is refused.
    void advancedBatchUpdate_data() { addEngineRows(); }
    void advancedBatchUpdate()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        PromptGuard p;
        TMainForm f;
        f.show();
        QVERIFY(f.openTable("职工", 0));
        {
            ModalScript script([&](QDialog& d) {
                auto& form = static_cast<query::TGjBatchUpForm&>(d);
                auto tick = [&](const QString& caption) {
                    QListWidgetItem* it = form.fieldList->findItems(caption, Qt::MatchExactly).value(0);
                    QVERIFY(it);
                    it->setCheckState(Qt::Checked);
                };
                tick("姓名");
                QCOMPARE(form.grid->rowCount(), 1);
                // This value is typed before a second tick and is expected to disappear when the
                // grid is rebuilt.
                form.grid->setItem(0, 1, new QTableWidgetItem("typed"));
                tick("工资");
                QCOMPARE(form.grid->rowCount(), 2);
                QCOMPARE(form.grid->item(0, 0)->text(), QStringLiteral("姓名"));
                QCOMPARE(form.grid->item(1, 0)->text(), QStringLiteral("工资"));
                QVERIFY(!form.grid->item(0, 1));   // the typed value is gone
                form.grid->setItem(0, 1, new QTableWidgetItem("abc"));
                form.grid->setItem(1, 1, new QTableWidgetItem("12"));
                shot(&form, "gjbatchupform");
                // a field name typed over one of the rows
                form.grid->item(1, 0)->setText("工资=0,姓名");
                QTest::mouseClick(form.okButton, Qt::LeftButton);
                QVERIFY(form.isVisible());
                QCOMPARE(p->lastText(), QStringLiteral("“工资=0,姓名”不是可修改的字段！  "));
                form.grid->item(1, 0)->setText("工资");
                // The condition limits the change to 销售部, which is 001 and 003; 李四 in 财务部 keeps
                // its values.
                form.condition = "部门='销售部'";
                QTest::mouseClick(form.okButton, Qt::LeftButton);
                QVERIFY(!form.isVisible());
            });
            f.advancedBatchUpdate();
        }
        // 张三 and O'Brien, ordered by 编号, now have both the new name and the new salary.
        QCOMPARE(names(w.db.conn(), "工资=12"), QStringLiteral("abc,abc"));
        QCOMPARE(names(w.db.conn(), "部门='财务部'"), QStringLiteral("李四"));
    }

    // 全部删除 asks with the count; the detail keeps its records; the count
    // shown follows.
    void deleteAll_data() { addEngineRows(); }
    void deleteAll()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        PromptGuard p;
        TMainForm f;
        f.show();
        QVERIFY(f.openTable("职工", 0));
        // Cancel leaves all three records in place.
        p->plan(Answer::Cancel);
        f.deleteAll();
        QCOMPARE(p->lastText(), QStringLiteral("将删除全部3个记录，是否继续？  "));
        QCOMPARE(w.db.conn().scalar("SELECT COUNT(*) FROM 职工").toInt(), 3);
        p->plan(Answer::Ok);
        f.deleteAll();
        QCOMPARE(w.db.conn().scalar("SELECT COUNT(*) FROM 职工").toInt(), 0);
        // The row in 订单 is still there.
        QCOMPARE(w.db.conn().scalar("SELECT COUNT(*) FROM 订单").toInt(), 1);
        // The status bar is updated to the new count of 0.
        QCOMPARE(f.StatusPanel2->text(), QStringLiteral("当前记录总数为0个！   "));
        p->clear();
        f.deleteAll();   // an empty table: nothing asked
        QVERIFY(p->calls.isEmpty());
    }

    // SQL editing: the super-user only; one statement in a transaction.
    void sqlEdit_data() { addEngineRows(); }
    void sqlEdit()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        PromptGuard p;
        TMainForm f;
        f.show();
        QVERIFY(f.openTable("职工", 0));
        QString typed = "UPDATE 职工 SET 工资=7 WHERE 编号='003'";
        ModalScript script([&](QDialog& d) {
            auto& form = static_cast<query::TSQLUPForm&>(d);
            typeText(form.Memo1, typed);
            QTest::mouseClick(form.okButton, Qt::LeftButton);
        });
        // Without FType the user is refused, and the salary keeps its value.
        logonState().FType = false;
        f.sqlEdit();
        QCOMPARE(p->lastText(), QStringLiteral("只有具有超级用户权限的用户才能利用SQL编辑！  "));
        QCOMPARE(w.db.conn().scalar("SELECT 工资 FROM 职工 WHERE 编号='003'").toDouble(), 1234.567);
        logonState().FType = true;
        f.sqlEdit();
        QCOMPARE(w.db.conn().scalar("SELECT 工资 FROM 职工 WHERE 编号='003'").toDouble(), 7.0);
        // two statements are refused as a whole
        typed = "UPDATE 职工 SET 工资=8; DELETE FROM 职工";
        bool thrown = false;
        try {
            f.sqlEdit();
        } catch (const Error&) {
            thrown = true;
        }
        QVERIFY(thrown);
        QCOMPARE(w.db.conn().scalar("SELECT COUNT(*) FROM 职工 WHERE 工资=8").toInt(), 0);
        QCOMPARE(w.db.conn().scalar("SELECT COUNT(*) FROM 职工").toInt(), 3);
    }

    void restoreConfig()
    {
        ShellWorld w;
        PromptGuard p;
        TMainForm f;
        // A snapshot of the program's sys.ini, used to show that a failed restore leaves it byte
        // for byte unchanged.
        const QByteArray before = exeIni().contents();
        f.restoreConfig();
        // With no saved row in SysIni there is nothing to restore.
        QCOMPARE(p->lastText(), QStringLiteral("没有保存，不能恢复！  "));
        QCOMPARE(exeIni().contents(), before);
        const QByteArray saved = "[Form]\r\nServer=pg:saved\r\nSysName=已保存\r\n";
        // The saved copy is stored as bytes in FFile, under the name sys.ini.
        w.db.conn().exec("INSERT INTO SysIni(ID,FName,FFile) VALUES (1,'sys.ini',?)", {saved});
        f.restoreConfig();
        QCOMPARE(p->lastText(), QStringLiteral("恢复完毕！  "));
        // The program's sys.ini is replaced with exactly the saved bytes.
        QCOMPARE(exeIni().contents(), saved);
        // Restoring a second time gives the same file, and its values can be read back.
        f.restoreConfig();
        QCOMPARE(exeIni().contents(), saved);
        QCOMPARE(exeIni().readString("Form", "SysName", {}), QStringLiteral("已保存"));
    }
};

QTEST_MAIN(TestBatch)
#include "tst_batch.moc"
