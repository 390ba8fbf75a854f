/*
 * Checks editing in the runtime main form: automatic numbers on append, two writers on one record,
 * multi-select options, copy and multi-row delete, row markers, result cells, picture targets,
 * caption cutting, file and picture columns, the question about an unwritten record, stored layout
 * settings, and page reflow. Each test builds a ShellWorld, adds a table with its definition rows,
 * and drives TMainForm through its tool buttons, widgets and signals. It then reads the outcome
 * back through `w.db.conn()`. The PromptGuard holds every prompt raised (`calls`, `lastText`), and
 * `plan()` sets the answer the next prompt receives.
 */
#include <QBuffer>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QSet>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

#include "runtime/shell/fieldwindows.h"
#include "runtime/shell/mainform.h"
#include "runtime/shell/pageview.h"
#include "runtime/shell/showpageform.h"
#include "shellfixture.h"

using namespace tess;
using namespace tess::test;

namespace {

// 流水: a first column of type 自动型, a multi-select column, a file column.
void makeJournal(ShellWorld& w)
{
    Connection& c = w.db.conn();
    c.exec("Create Table 流水(序号 Integer,摘要 Varchar(40),标签 Varchar(60),附件 Image,日期 DateTime)");
    c.exec(definitionTableSql("流水"));
    // The columns are name, type, style and options. 序号 is 自动型 and 标签 a 多选下拉框 with three options.
    // The loop gives only row 1 (摘要) the CType 结果型; every other row is 普通型.
    const QList<QStringList> rows{{"序号", "自动型", "文本框", ""},
                                  {"摘要", "字符型", "文本框", ""},
                                  {"标签", "字符型", "多选下拉框", "甲\r\n乙\r\n丙"},
                                  {"附件", "文件型", "文本框", ""},
                                  {"日期", "日期型", "文本框", ""}};
    for (int i = 0; i < rows.size(); ++i)
        c.exec("INSERT INTO 流水b(ID,FName,DType,FSize,CType,FAlias,FStyle,FSelect,FKey) VALUES (?,?,?,?,?,?,?,?,?)",
               {i + 1, rows[i][0], rows[i][1], 40, i == 1 ? "结果型" : "普通型", rows[i][0], rows[i][2], rows[i][3], "否"});
    dataIni().writeString("人事Table", "流水", "流水");
}

// The form is shown and made active before a test drives it, as in the date tests. The PromptGuard
// is built first and destroyed last.
struct Runtime {
    PromptGuard p;
    TMainForm f;
    Runtime() { start(); }
    void start()
    {
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
    }
};

} // namespace

class TestEditing : public QObject {
    Q_OBJECT
private slots:
    void appendNumbersAndRuleMoments_data() { addEngineRows(); }
    void appendNumbersAndRuleMoments()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        makeJournal(w);
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("流水", 0));
        QCOMPARE(f.subsystemMode, 1);
        QSignalSpy started(&f, &TMainForm::recordStarted), written(&f, &TMainForm::recordWritten),
            numbered(&f, &TMainForm::numberRequested), edited(&f, &TMainForm::editStarted),
            result(&f, &TMainForm::resultFieldEntered);
        QVERIFY(!f.ToolButton9->isEnabled());
        // 增加 on an empty table sets 序号 to 1 without any message. The third argument of
        // numberRequested is true for this first append and false for the later one.
        f.ToolButton6Click();   // 增加 on an empty table: 1, no message
        QCOMPARE(f.master()->value("序号").toInt(), 1);
        QVERIFY(f.ToolButton9->isEnabled());
        QCOMPARE(started.count(), 1);
        QCOMPARE(numbered.count(), 1);
        QCOMPARE(numbered.at(0).at(2).toBool(), true);
        f.master()->setText("摘要", "第一笔");
        f.ToolButton9Click();   // 写入
        QVERIFY(!f.ToolButton9->isEnabled());
        QCOMPARE(written.count(), 1);
        QCOMPARE(f.StatusPanel2->text(), QStringLiteral("当前数据库记录总数为1个！   "));
        // Another connection stores 41. After the refresh, the next append takes the largest
        // number + 1, which is 42.
        w.db.conn().exec("INSERT INTO 流水(序号,摘要) VALUES (41,'外来')");
        f.master()->refresh();
        f.ToolButton6Click();
        QCOMPARE(f.master()->value("序号").toInt(), 42);
        QCOMPARE(numbered.at(1).at(2).toBool(), false);
        // another user stores 42 first: this record takes the next free number
        w.db.conn().exec("INSERT INTO 流水(序号,摘要) VALUES (42,'别人')");
        f.ToolButton9Click();
        QCOMPARE(w.db.conn().scalar("SELECT COUNT(*) FROM 流水 WHERE 序号=42").toInt(), 1);
        QCOMPARE(f.master()->value("序号").toInt(), 43);
        f.ToolButton6Click();
        // A number typed over the proposed one is written as given. The next append still proposes
        // 44, one past 43.
        f.master()->setValue("序号", 7);   // a number typed over is kept
        f.ToolButton9Click();
        QCOMPARE(w.db.conn().scalar("SELECT COUNT(*) FROM 流水 WHERE 序号=7").toInt(), 1);
        f.ToolButton6Click();
        QCOMPARE(f.master()->value("序号").toInt(), 44);
        f.master()->cancel();
        QVERIFY(r.p->calls.isEmpty());
        // typing puts the record into edit state
        f.pageView->edits.at(1)->setFocus();
        // 摘要 is the 结果型 column, so focusing its edit emits resultFieldEntered.
        QCOMPARE(result.count(), 1);   // 摘要 is a result field
        // `setText` does not emit `textEdited` in Qt, so the signal is emitted by hand to stand
        // for typing.
        f.pageView->edits.at(1)->setText("改");
        emit f.pageView->edits.at(1)->textEdited("改");
        QCOMPARE(f.master()->state(), DataSetState::Edit);
        QCOMPARE(edited.count(), 1);
        // Moving to another record writes the edited one. The written count is 4: the three 写入
        // above plus this move.
        f.master()->next();   // moving writes it
        QCOMPARE(written.count(), 4);
    }

    // Two users on one record: the one who writes second is told, keeps what
    // was typed, and writes it on the next 写入; nobody else's record changes.
    void secondWriterIsTold_data() { addEngineRows(); }
    void secondWriterIsTold()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        makeJournal(w);
        // `other` is the test's own connection. Whatever it changes happens behind the form's data
        // set.
        Connection& other = w.db.conn();
        for (int i = 1; i <= 3; ++i)
            other.exec("INSERT INTO 流水(序号,摘要) VALUES (?,?)", {i, QStringList{"甲", "乙", "丙"}.at(i - 1)});
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("流水", 0));
        // Rows are 甲, 乙 and 丙, so one `next()` from the first lands on 序号 2.
        f.master()->next();   // on 乙
        QCOMPARE(f.master()->value("摘要").toString(), QStringLiteral("乙"));
        other.exec("DELETE FROM 流水 WHERE 摘要='甲'");
        other.exec("UPDATE 流水 SET 摘要='乙改' WHERE 序号=2");
        QLineEdit* box = f.pageView->edits.at(1);
        box->setFocus();
        box->selectAll();
        // The apostrophe in the text also covers quoting in the write.
        QTest::keyClicks(box, "O'Brien");
        QCOMPARE(f.master()->state(), DataSetState::Edit);
        // The first 写入 fails with this Error because row 2 changed underneath. The box keeps
        // O'Brien, and the database still holds 乙改.
        try {
            f.ToolButton9Click();
            QFAIL("the second writer was not told");
        } catch (const Error& e) {
            QCOMPARE(e.text(), QStringLiteral("该记录已被其他用户修改或删除，已重新读取。  "));
        }
        QCOMPARE(box->text(), QStringLiteral("O'Brien"));
        QCOMPARE(other.scalar("SELECT 摘要 FROM 流水 WHERE 序号=2").toString(), QStringLiteral("乙改"));
        // The second 写入 overwrites 乙改. Row 3 is untouched, and the count is 2 because 甲 was
        // deleted.
        f.ToolButton9Click();   // written knowingly the second time
        QCOMPARE(other.scalar("SELECT 摘要 FROM 流水 WHERE 序号=2").toString(), QStringLiteral("O'Brien"));
        QCOMPARE(other.scalar("SELECT 摘要 FROM 流水 WHERE 序号=3").toString(), QStringLiteral("丙"));
        QCOMPARE(other.scalar("SELECT COUNT(*) FROM 流水").toInt(), 2);
    }

    void multiSelectCopyAndDelete_data() { addEngineRows(); }
    void multiSelectCopyAndDelete()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        makeJournal(w);
        Connection& c = w.db.conn();
        for (int i = 1; i <= 5; ++i)
            c.exec("INSERT INTO 流水(序号,摘要,标签) VALUES (?,?,?)", {i, QString("第%1笔").arg(i), i == 1 ? "甲" : ""});
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("流水", 0));
        // multi-select: 甲 then 乙 gives 甲、乙, written at once
        f.master()->first();
        f.pageView->edits.at(2)->setFocus();
        QVERIFY(f.pageView->listButton->isVisible());
        f.pageView->listButton->click();
        QCOMPARE(f.pageView->optionList->count(), 3);
        // Item 1 is 乙. A pick appends it after the existing 甲 with "、" and writes at once, so the
        // record is back in Browse.
        emit f.pageView->optionList->itemClicked(f.pageView->optionList->item(1));
        QCOMPARE(f.master()->state(), DataSetState::Browse);
        QCOMPARE(c.scalar("Select 标签 From 流水 Where 序号=1").toString(), QStringLiteral("甲、乙"));
        QCOMPARE(f.pageView->edits.at(2)->text(), QStringLiteral("甲、乙"));
        shot(&f, "page-multiselect");

        // copy: every column but the first, which the append rules fill
        f.activeSlot = "Table1";
        // The copy is a new record in Insert. Its 序号 comes from the append rule (5 rows, so 6),
        // and the other columns are copied.
        f.copyRecord();
        QCOMPARE(f.master()->state(), DataSetState::Insert);
        QCOMPARE(f.master()->value("序号").toInt(), 6);
        QCOMPARE(f.master()->text("摘要"), QStringLiteral("第1笔"));
        QCOMPARE(f.master()->text("标签"), QStringLiteral("甲、乙"));
        f.ToolButton9Click();
        QCOMPARE(c.scalar("Select count(*) From 流水").toInt(), 6);

        // delete three selected rows, not just the current one
        f.toggleMultiSelect();
        QVERIFY(f.item("选择多行")->isChecked());
        f.DBGrid1->clearSelection();
        // Rows 1, 2 and 4 of the grid are selected, and after the Ok answer all three are deleted.
        // The rows left have 序号 1, 4 and 6.
        for (int row : {1, 2, 4})
            f.DBGrid1->selectionModel()->select(f.DBGrid1->model()->index(row, 0),
                                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        r.p->plan(Answer::Ok);
        f.ToolButton10Click();
        QCOMPARE(r.p->lastText(), QStringLiteral("确实要删除吗?  "));
        QCOMPARE(c.scalar("Select count(*) From 流水").toInt(), 3);
        QSqlQuery q = c.select("Select 序号 From 流水 order by 序号");
        QList<int> left;
        while (q.next())
            left << q.value(0).toInt();
        QCOMPARE(left, (QList<int>{1, 4, 6}));
        QCOMPARE(f.StatusPanel2->text(), QStringLiteral("当前数据库记录总数为3个！   "));
        // Cancel deletes nothing
        f.toggleMultiSelect();
        r.p->plan(Answer::Cancel);
        f.ToolButton10Click();
        QCOMPARE(c.scalar("Select count(*) From 流水").toInt(), 3);
    }

    // The row header's markers are repainted when the record or its state
    // changes: one "▶", and "*" only while a new record is not written.
    void rowMarkers()
    {
        ShellWorld w;
        makeJournal(w);
        for (int i = 1; i <= 3; ++i)
            w.db.conn().exec("INSERT INTO 流水(序号,摘要) VALUES (?,?)", {i, QString("第%1笔").arg(i)});
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("流水", 0));
        QAbstractItemModel* m = f.DBGrid1->model();
        QSignalSpy repaint(m, &QAbstractItemModel::headerDataChanged);
        // Gathers the vertical header rows named in each headerDataChanged signal (orientation,
        // first, last) and clears the spy. Each call therefore reports only what was repainted
        // since the previous one.
        auto repainted = [&] {
            QSet<int> rows;
            for (const QList<QVariant>& a : repaint)
                if (a.at(0).value<Qt::Orientation>() == Qt::Vertical)
                    for (int x = a.at(1).toInt(); x <= a.at(2).toInt(); ++x)
                        rows << x;
            repaint.clear();
            return rows;
        };
        auto markers = [&] {
            QStringList out;
            for (int i = 0; i < m->rowCount(); ++i)
                out << m->headerData(i, Qt::Vertical).toString();
            return out;
        };
        f.master()->first();
        // Drops the repaints caused by opening the table and by `first()`.
        repainted();
        f.ToolButton3->trigger();   // 下一个
        // Moving from row 0 to row 1 must repaint both rows, the one losing "▶" and the one
        // gaining it.
        QVERIFY(repainted().contains(QSet<int>{0, 1}));
        QCOMPARE(markers(), (QStringList{"", "▶", ""}));
        f.ToolButton8Click();   // 修改
        f.master()->setText("摘要", "改过");
        f.ToolButton9Click();   // 写入
        f.ToolButton3->trigger();
        QVERIFY(repainted().contains(QSet<int>{1, 2}));
        QCOMPARE(markers(), (QStringList{"", "", "▶"}));
        f.ToolButton6Click();   // 增加
        // An appended record shows "*" on one row. After 写入 that row is repainted and no "*" is
        // left.
        QCOMPARE(markers().count("*"), 1);
        const int added = markers().indexOf("*");
        f.ToolButton9Click();
        QVERIFY(repainted().contains(added));
        QVERIFY(!markers().contains("*"));
        QCOMPARE(markers().count("▶"), 1);
    }

    // A multi-select cell's "…" opens the option list under the cell, as
    // wide as the cell + 2; a pick appends with "、" and writes at once.
    void gridMultiSelect_data() { addEngineRows(); }
    void gridMultiSelect()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        makeJournal(w);
        Connection& c = w.db.conn();
        c.exec("INSERT INTO 流水(序号,摘要,标签) VALUES (1,'一','甲')");
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("流水", 0));
        QTableView* g = f.DBGrid1;
        const QModelIndex idx = g->model()->index(0, 2);
        g->setFocus();
        g->setCurrentIndex(idx);
        QTest::keyClick(g, Qt::Key_F2);
        QWidget* editor = g->indexWidget(idx);
        QVERIFY(editor);
        auto* button = editor->findChild<QToolButton*>();
        QVERIFY(button);
        button->click();
        auto* list = editor->findChild<QListWidget*>("GridOptionList");
        QVERIFY(list && list->isVisible());
        QCOMPARE(list->count(), 3);
        // The list is 2 pixels wider than the cell's visual rectangle, and its top lies no more
        // than 1 pixel above the editor's bottom.
        QCOMPARE(list->width(), g->visualRect(idx).width() + 2);
        QVERIFY(list->mapToGlobal(QPoint(0, 0)).y() >= editor->mapToGlobal(QPoint(0, editor->height())).y() - 1);
        shotWithPopup(&f, list, "grid-multiselect");
        // A click on item 1 (乙) writes 甲、乙 at once and leaves the record in Browse.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(1)).center());
        QVERIFY(!list->isVisible() || list->isHidden());
        QCOMPARE(c.scalar("Select 标签 From 流水 Where 序号=1").toString(), QStringLiteral("甲、乙"));
        QCOMPARE(f.master()->state(), DataSetState::Browse);
    }

    // Clicking a 结果型 cell or pressing a key in it asks for its formula,
    // from the master grid as from the detail grids.
    void gridResultCell()
    {
        ShellWorld w;
        makeJournal(w);
        w.db.conn().exec("INSERT INTO 流水(序号,摘要) VALUES (1,'一')");
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("流水", 0));
        QSignalSpy result(&f, &TMainForm::resultFieldEntered);
        QTableView* g = f.DBGrid1;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 1)).center());
        QTRY_COMPARE(result.count(), 1);
        // The first argument names the slot, Table1 for the master grid; the third is the cell's
        // column, 1.
        QCOMPARE(result.at(0).at(0).toString(), QStringLiteral("Table1"));
        QCOMPARE(result.at(0).at(2).toInt(), 1);
        // Clicked again, the cell is entered again.
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 1)).center());
        QTRY_COMPARE(result.count(), 2);
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 0)).center());
        // A short wait leaves time for a late signal; clicking column 0 must not add one.
        QTest::qWait(20);
        QCOMPARE(result.count(), 2);   // not a result column
        // Moving into the result column with a key enters it.
        QTest::keyClick(g, Qt::Key_Right, Qt::NoModifier);
        QTRY_COMPARE(result.count(), 3);
        result.clear();
        // After setting the current cell on the result column, Right leaves it and Left comes
        // back. At least two entries are required across these steps.
        g->setCurrentIndex(g->model()->index(0, 1));
        QTest::keyClick(g, Qt::Key_Right, Qt::NoModifier);
        QTest::keyClick(g, Qt::Key_Left, Qt::NoModifier);
        QTRY_VERIFY(result.count() >= 2);
    }

    // "图片" loads into the picture column that last had the focus.
    void pictureTarget()
    {
        ShellWorld w;
        Connection& c = w.db.conn();
        c.exec("Create Table 相册(编号 Varchar(10),正面 Image,背面 Image)");
        c.exec(definitionTableSql("相册"));
        // 相册 has two 图像型 columns. The picture target starts on the first one, 正面.
        const char* rows[][2] = {{"编号", "字符型"}, {"正面", "图像型"}, {"背面", "图像型"}};
        for (int i = 0; i < 3; ++i)
            c.exec("INSERT INTO 相册b(ID,FName,DType,FSize,CType,FAlias,FStyle,FSelect,FKey) VALUES (?,?,?,10,'普通型',?,'文本框','','否')",
                   {i + 1, QString::fromUtf8(rows[i][0]), QString::fromUtf8(rows[i][1]), QString::fromUtf8(rows[i][0])});
        c.exec("INSERT INTO 相册(编号) VALUES ('P1')");
        dataIni().writeString("人事Table", "相册", "相册");
        QTemporaryDir tmp;
        QImage img(8, 6, QImage::Format_RGB32);
        img.fill(Qt::blue);
        QVERIFY(img.save(tmp.filePath("p.BMP"), "BMP"));
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("相册", 0));
        QCOMPARE(f.targetPictureField(), QStringLiteral("正面"));
        // the grid's second picture cell
        QTableView* g = f.DBGrid1;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(0, 2)).center());
        QCOMPARE(f.targetPictureField(), QStringLiteral("背面"));
        // The planned path answers the file question of 图片 (ToolButton11). After 写入 only 背面, the
        // last picture cell clicked, holds the picture.
        r.p->plan(tmp.filePath("p.BMP"));
        f.ToolButton11Click();
        f.ToolButton9Click();
        QVERIFY(!c.scalar("Select 背面 From 相册").isNull());
        QVERIFY(c.scalar("Select 正面 From 相册").isNull());
        // the page view's first picture box
        f.pageView->edits.at(1)->setFocus();
        QCOMPARE(f.targetPictureField(), QStringLiteral("正面"));
    }

    // A caption longer than the label is cut visibly at its end and shown
    // whole as the tooltip; a wider label shows it all.
    void longCaptions_data()
    {
        // With the default label width of 60, 参加工作日期 is cut and ends with "…". At 120 it fits
        // whole.
        QTest::addColumn<int>("labelWidth");
        QTest::addColumn<bool>("cut");
        QTest::newRow("default width") << 60 << true;
        QTest::newRow("wide") << 120 << false;
    }
    void longCaptions()
    {
        QFETCH(int, labelWidth);
        QFETCH(bool, cut);
        ShellWorld w;
        Connection& c = w.db.conn();
        c.exec("Create Table 履历(编号 Varchar(10),参加工作日期 DateTime)");
        c.exec(definitionTableSql("履历"));
        c.exec("INSERT INTO 履历b(ID,FName,DType,FSize,CType,FAlias,FStyle,FSelect,FKey) VALUES (1,'编号','字符型',10,'普通型','编号','文本框','','否')");
        c.exec("INSERT INTO 履历b(ID,FName,DType,FSize,CType,FAlias,FStyle,FSelect,FKey) VALUES (2,'参加工作日期','日期型',8,'普通型','参加工作日期','文本框','','否')");
        dataIni().writeString("人事Table", "履历", "履历");
        dataIni().writeInteger("Form", "LabelWidth", labelWidth);
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("履历", 0));
        QLabel* l = f.pageView->labels.at(1);
        if (cut) {
            QVERIFY2(l->text().startsWith("参加") && l->text().endsWith("…"), qPrintable(l->text()));
            QCOMPARE(l->toolTip(), QStringLiteral("参加工作日期"));
            // The cut text must still fit the label's width in the label's own font.
            QVERIFY(l->fontMetrics().horizontalAdvance(l->text()) <= l->width());
            shot(&f, "long-caption");
        } else {
            QCOMPARE(l->text(), QStringLiteral("参加工作日期"));
        }
        // 标题栏宽度 refits the captions
        r.p->plan(QString::number(cut ? 120 : 60));
        f.item("标题栏宽度")->trigger();
        QCOMPARE(l->text() == QStringLiteral("参加工作日期"), cut);
    }

    void filesAndPictures()
    {
        ShellWorld w;
        makeJournal(w);
        w.db.conn().exec("INSERT INTO 流水(序号,摘要) VALUES (1,'有附件')");
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("流水", 0));
        QTemporaryDir tmp;
        // a file column takes a file of 0 bytes and says it is saved
        QFile empty(tmp.filePath("empty.bin"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        r.p->plan(tmp.filePath("empty.bin"));
        // `fileColumn` asks for a path through the prompt. A 0-byte file still ends with "保存完毕！"
        // and an empty value, and the record is left in Browse.
        f.fileColumn(f.master(), "附件");
        QCOMPARE(r.p->lastText(), QStringLiteral("保存完毕！  "));
        QCOMPARE(f.master()->state(), DataSetState::Browse);
        QVERIFY(f.master()->value("附件").toByteArray().isEmpty());
        QFile doc(tmp.filePath("说明.txt"));
        QVERIFY(doc.open(QIODevice::WriteOnly));
        doc.write("内容");
        doc.close();
        r.p->plan(doc.fileName());
        f.fileColumn(f.master(), "附件");
        QCOMPARE(w.db.conn().scalar("Select 附件 From 流水").toByteArray(), QByteArray("内容"));

        // a JPEG becomes a bitmap in memory; nothing is left beside it
        QImage img(40, 30, QImage::Format_RGB32);
        img.fill(Qt::red);
        QVERIFY(img.save(tmp.filePath("photo.JPG"), "JPEG"));
        // A JPEG is turned into BMP bytes (the "BM" header) of the same 40×30 size without leaving
        // temp.bmp in its folder. A file that is not a picture gives empty bytes.
        const QByteArray bmp = pictureFileAsBitmap(tmp.filePath("photo.JPG"));
        QVERIFY(bmp.startsWith("BM"));
        QCOMPARE(pictureOf(bmp).size(), QSize(40, 30));
        QVERIFY(!QFile::exists(tmp.filePath("temp.bmp")));
        QVERIFY(pictureFileAsBitmap(tmp.filePath("说明.txt")).isEmpty());
        // pictures stored by others in other formats still show
        QByteArray png;
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        img.save(&buf, "PNG");
        QCOMPARE(pictureOf(png).size(), QSize(40, 30));

        // 图片 on a table with a picture column stores the bitmap with the record
        QVERIFY(f.openTable("职工", 0));
        f.ToolButton8Click();
        r.p->plan(tmp.filePath("photo.JPG"));
        f.ToolButton11Click();
        QCOMPARE(f.master()->state(), DataSetState::Edit);
        f.ToolButton9Click();
        const QByteArray stored = w.db.conn().scalar("Select 照片 From 职工 Where 编号='001'").toByteArray();
        QVERIFY(stored.startsWith("BM"));
        QCOMPARE(pictureOf(stored).size(), QSize(40, 30));
        // After `deletePicture` and 写入, the 照片 column is NULL.
        f.deletePicture();
        f.ToolButton9Click();
        QVERIFY(w.db.conn().scalar("Select 照片 From 职工 Where 编号='001'").isNull());
    }

    void pendingRecordQuestion()
    {
        ShellWorld w;
        makeJournal(w);
        Runtime r;
        TMainForm& f = r.f;
        // No table has been opened, so the master is the 职工 record the form starts on, edited here
        // without being written.
        DataSet* m = f.master();
        m->edit();
        m->setText("姓名", "改过");
        // Cancel: stay on the table, the record still being edited
        r.p->plan(Answer::Cancel);
        QVERIFY(!f.openTable("流水", 0));
        QCOMPARE(r.p->lastText(), QStringLiteral("当前记录已修改但尚未写入，是否写入？  "));
        QCOMPARE(f.currentTable, QStringLiteral("职工"));
        QCOMPARE(m->state(), DataSetState::Edit);
        // No: dropped
        r.p->plan(Answer::No);
        QVERIFY(f.enterQuery());
        QCOMPARE(w.db.conn().scalar("Select count(*) From 职工 Where 姓名='改过'").toInt(), 0);
        QVERIFY(f.enterEntry());
        // Yes: written
        f.master()->edit();
        f.master()->setText("姓名", "写入了");
        // Yes writes the change before 流水 is opened.
        r.p->plan(Answer::Yes);
        QVERIFY(f.openTable("流水", 0));
        QCOMPARE(w.db.conn().scalar("Select count(*) From 职工 Where 姓名='写入了'").toInt(), 1);
        // an untouched record goes without a question
        r.p->clear();
        // An appended record that nothing was typed into is left without a question.
        f.master()->append();
        QVERIFY(f.openTable("职工", 0));
        QVERIFY(r.p->calls.isEmpty());
    }

    void layoutSurvivesRestart()
    {
        ShellWorld w;
        {
            // The first form lives in its own scope and is closed there. The second Runtime
            // therefore reads the settings only from the data ini.
            Runtime r;
            r.p->plan(QColor(10, 20, 30));
            r.f.item("文本框颜色")->trigger();
            r.p->plan(QStringLiteral("30"));
            r.f.item("文本框行间距")->trigger();
            // A width that is not an integer is refused with a message, and EditWidth keeps 150.
            r.p->plan(QStringLiteral("abc"));
            r.f.item("文本框宽度")->trigger();
            QCOMPARE(r.p->lastText(), QStringLiteral("“abc”不是有效的整数值"));
            QCOMPARE(r.f.layoutSettings.EditWidth, 150);
            r.p->plan(QStringLiteral("80"));
            r.f.item("标题栏宽度")->trigger();
            // The edit starts at the label width plus 10 pixels: 80 + 10.
            QCOMPARE(r.f.pageView->edits.at(0)->x() - r.f.pageView->labels.at(0)->x(), 80 + 10);
            // The second prompt asks for the row interval and offers 23 as its preset.
            QCOMPARE(r.p->calls.at(1).caption, QStringLiteral("输入文本框行间距"));
            QCOMPARE(r.p->calls.at(1).text, QStringLiteral("文本框行间距"));
            QCOMPARE(r.p->calls.at(1).preset, QStringLiteral("23"));
            r.f.close();
        }
        // The colour (10, 20, 30) is stored as `colorToInt(0x0A141E)`, and the restarted form
        // reads it back along with 30 and 80.
        QCOMPARE(dataIni().readInteger("Form", "EditColor", 0), colorToInt(0x0A141E));
        Runtime again;
        QCOMPARE(again.f.layoutSettings.RowInterval, 30);
        QCOMPARE(again.f.layoutSettings.LabelWidth, 80);
        QCOMPARE(again.f.layoutSettings.EditColor, colorToInt(0x0A141E));
        // a stored colour of 0 is the button face
        dataIni().writeInteger("Form", "FormColor", 0);
        QCOMPARE(LayoutSettings::read(dataIni()).FormColor, LayoutSettings::clBtnFace);
    }

    void pageViewReflowsAndPopup()
    {
        ShellWorld w;
        Runtime r;
        TMainForm& f = r.f;
        f.resize(900, 300);
        // A short wait lets the resize take effect before the reflow is compared.
        QTest::qWait(1);
        f.reflowPage();
        // The six edits are placed by `reflowByHeight` for the scroll box's height. At 300 pixels
        // high they need more than one column.
        const PagePlacement expected = reflowByHeight(6, f.ScrollBox1->height(), f.layoutSettings.TopMargin, f.layoutSettings);
        QCOMPARE(f.pageView->edits.at(5)->pos(), expected.edits.at(5));
        QVERIFY(expected.columns > 1);
        // the drop-down column offers its options over the edit box
        f.pageView->edits.at(2)->setFocus();
        QVERIFY(f.pageView->comboBox->isVisible());
        QCOMPARE(f.pageView->comboBox->geometry(), f.pageView->edits.at(2)->geometry());
        QCOMPARE(f.pageView->comboBox->count(), 3);
        shot(&f, "page-dropdown");
        // the picture column shows its box below the edit box, in any subsystem
        f.pageView->edits.at(5)->setFocus();
        QVERIFY(f.pageView->pictureBox->isVisible());
        QCOMPARE(f.pageView->pictureBox->x(), f.pageView->edits.at(5)->x() + 25);
        // the grid shows the picture box below a picture cell
        f.DBGrid1->setFocus();
        f.DBGrid1->setCurrentIndex(f.DBGrid1->model()->index(0, 5));
        auto* gridPicture = f.DBGrid1->findChild<QLabel*>();
        QVERIFY(gridPicture && gridPicture->isVisible());
        // The grid's picture label sits 25 pixels right of the current cell's left edge in grid
        // coordinates. It is clamped between 0 and the grid width minus the label's width, and it
        // hides once the focus moves to the page view.
        QCOMPARE(gridPicture->x(), std::max(0, std::min(f.DBGrid1->visualRect(f.DBGrid1->currentIndex()).left() + f.DBGrid1->viewport()->x() + 25,
                                                        f.DBGrid1->width() - gridPicture->width())));
        f.pageView->edits.at(0)->setFocus();
        QVERIFY(!gridPicture->isVisible());
        // The popup page shows the master's current record under the table's name, with the first
        // edit at y 18.
        TShowPageForm page(f.master(), f.fieldDef, f.currentTable, 1, &f);
        page.show();
        QTest::qWait(1);
        QCOMPARE(page.windowTitle(), QStringLiteral("职工"));
        QCOMPARE(page.page->edits.size(), 6);
        QCOMPARE(page.page->edits.at(0)->text(), QStringLiteral("001"));
        QCOMPARE(page.page->edits.at(0)->y(), 18);
        shot(&page, "popup-page");
    }
};

QTEST_MAIN(TestEditing)
#include "tst_editing.moc"
