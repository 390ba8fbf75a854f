// Custom interface templates: the .frm reader (encodings, defaults, files
// that must be refused), the page view showing a template in the main
// window (places, Enter order, the overlays typed into, no reflow, the "m"
// key, the height above relation tabs) and the switch window.
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStringDecoder>

#include <sys/stat.h>

#include "common/datebox.h"
#include "common/modal.h"
#include "runtime/shell/interfacetemplate.h"
#include "runtime/shell/mainform.h"
#include "runtime/shell/pageview.h"
#include "runtime/shell/usercustform.h"
#include "shellfixture.h"
#include "support/typing.h"

using namespace tess;
using namespace tess::test;

namespace {

QString dataFile(const QString& name)
{
    return qEnvironmentVariable("TESS_SOURCE_DIR") + QStringLiteral("/tests/runtime/shell/data/") + name;
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Puts a fixture beside the program under a template's name.
void install(const QString& fixture, const QString& name)
{
    QFile::remove(templateFile(name));
    QVERIFY(QFile::copy(dataFile(fixture), templateFile(name)));
}

// 员工: a drop-down, a date, a memo and a picture column.
void makeStaff(ShellWorld& w)
{
    Connection& c = w.db.conn();
    c.exec("Create Table 员工(编号 Varchar(10),姓名 Varchar(20),部门 Varchar(20),入职日期 DateTime,简历 Text,照片 Image)");
    c.exec(definitionTableSql("员工"));
    const QList<QStringList> rows{{"编号", "字符型", "文本框", ""},
                                  {"姓名", "字符型", "文本框", ""},
                                  {"部门", "字符型", "单选下拉框", "销售部\r\n财务部\r\n技术部"},
                                  {"入职日期", "日期型", "文本框", ""},
                                  {"简历", "备注型", "备注框", ""},
                                  {"照片", "图像型", "图像框", ""}};
    for (int i = 0; i < rows.size(); ++i)
        c.exec("INSERT INTO 员工b(ID,FName,DType,FSize,CType,FAlias,FStyle,FSelect,FKey) VALUES (?,?,?,?,?,?,?,?,?)",
               {i + 1, rows[i][0], rows[i][1], 20, "普通型", rows[i][0], rows[i][2], rows[i][3], "否"});
    c.exec("INSERT INTO 员工(编号,姓名,部门,入职日期,简历) VALUES ('E1','王五','销售部',?,'一九九九年入职')",
           {QDate(1999, 7, 1)});
    dataIni().writeString("人事Table", "员工", "员工");
}

// 员工 shown through the GB18030 fixture.
void useStaffTemplate()
{
    install("gb18030.frm", "员工");
    dataIni().writeString("Form", "员工", "员工");
}

struct Runtime {
    PromptGuard p;
    TMainForm f;
    Runtime()
    {
        f.resize(1100, 760);
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
    }
};

bool layoutMenuShown(TMainForm& f)
{
    return f.menu(QStringLiteral("界面调整"))->menuAction()->isVisible();
}

// The system the switch window last opened on.
QString openedOn;

// Runs the switch window when it opens: chooses the system, toggles the
// named tables with the space bar, presses 确定 and keeps the ticks after it.
void switchTemplates(const QString& system, const QStringList& toggle, QMap<QString, bool>* ticks)
{
    setModalRunner([=](QDialog& d) {
        auto* w = qobject_cast<TUserCustForm*>(&d);
        if (!w)
            return int(QDialog::Rejected);
        w->show();
        openedOn = w->ComboBox1->currentText();
        w->ComboBox1->setFocus();
        // Down through the systems until the one wanted is chosen.
        for (int i = 0; i < w->ComboBox1->count() && w->ComboBox1->currentText() != system; ++i)
            QTest::keyClick(w->ComboBox1, Qt::Key_Down);
        for (const QString& t : toggle) {
            const auto found = w->CheckListBox1->findItems(t, Qt::MatchExactly);
            if (found.isEmpty())
                continue;
            w->CheckListBox1->setFocus();
            w->CheckListBox1->setCurrentItem(found.first());
            QTest::keyClick(w->CheckListBox1->viewport(), Qt::Key_Space);
        }
        shot(w, "templates-switch");
        QTest::mouseClick(w->OkButton, Qt::LeftButton);
        for (int i = 0; i < w->CheckListBox1->count(); ++i)
            ticks->insert(w->CheckListBox1->item(i)->text(), w->CheckListBox1->item(i)->checkState() == Qt::Checked);
        return int(QDialog::Rejected);
    });
}

} // namespace

class TestTemplates : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { setModalRunner({}); }

    // The designer's GB18030 file and the same text in UTF-8 give the same page.
    void readsBothEncodings_data()
    {
        QTest::addColumn<QString>("encoding");
        QTest::newRow("GB18030") << "GB18030";
        QTest::newRow("UTF-8") << "UTF-8";
    }
    void readsBothEncodings()
    {
        QFETCH(QString, encoding);
        QTemporaryDir dir;
        const QString path = dir.filePath("员工.frm");
        QByteArray bytes = bytesOf(dataFile("gb18030.frm"));
        if (encoding == "UTF-8") {
            QStringDecoder gb("GB18030");
            const QString text = gb.decode(bytes);
            bytes = text.toUtf8();
        }
        writeBytes(path, bytes);
        const TemplateRead r = readTemplate(path, "员工");
        QVERIFY2(r.ok(), qPrintable(r.problem));
        const InterfaceTemplate& t = r.page;
        QCOMPARE(t.width, 520);
        QCOMPARE(t.height, 300);
        QCOMPARE(t.color, 15263976);
        QCOMPARE(t.labels.size(), 4);
        QCOMPARE(t.labels.at(0).text, QStringLiteral("员工卡片"));
        QCOMPARE(t.labels.at(0).name, QStringLiteral("标题"));
        QCOMPARE(t.labels.at(0).rect, QRect(10, 8, 500, 26));
        QCOMPARE(t.labels.at(0).fontSize, 14);
        QCOMPARE(t.labels.at(0).fontColor, 128);
        QVERIFY(t.labels.at(0).bold);
        QCOMPARE(t.labels.at(0).alignment, 1);
        QCOMPARE(t.labels.at(3).text, QStringLiteral("所在部门"));
        QStringList fields;
        for (const TemplateElement& e : t.edits)
            fields << e.fieldName;
        QCOMPARE(fields, (QStringList{"姓名", "入职日期", "部门", "", "编号"}));
        QCOMPARE(t.edits.at(0).name, QStringLiteral("姓名框"));
        QCOMPARE(t.edits.at(0).text, QStringLiteral("设计时的文字"));
        QCOMPARE(t.edits.at(0).tableName, QStringLiteral("员工"));
        QCOMPARE(t.edits.at(3).name, QStringLiteral("编辑框4"));
        QVERIFY(t.edits.at(4).italic);
        QCOMPARE(t.memos.at(0).fieldName, QStringLiteral("简历"));
        QCOMPARE(t.memos.at(0).rect, QRect(20, 180, 380, 100));
        QCOMPARE(t.images.at(0).fieldName, QStringLiteral("照片"));
    }

    // Every key left out takes its default.
    void missingKeysTakeDefaults()
    {
        const TemplateRead r = readTemplate(dataFile("keysmissing.frm"), "缺键");
        QVERIFY2(r.ok(), qPrintable(r.problem));
        const InterfaceTemplate& t = r.page;
        QCOMPARE(t.width, 620);
        QCOMPARE(t.height, 200);
        QCOMPARE(t.color, -16777201);
        const TemplateElement& label = t.labels.at(0);
        QCOMPARE(label.rect, QRect(30, 15, 70, 45));
        QCOMPARE(label.text, QStringLiteral("文本"));
        QCOMPARE(label.name, QStringLiteral("文本1"));
        QCOMPARE(label.fontName, QStringLiteral("宋体"));
        QCOMPARE(label.fontSize, 9);
        QCOMPARE(label.fontColor, 0);
        QCOMPARE(label.alignment, 0);
        QVERIFY(!label.bold && !label.italic && !label.underline);
        const TemplateElement& edit = t.edits.at(0);
        QCOMPARE(edit.rect, QRect(15, 15, 85, 45));
        QCOMPARE(edit.name, QStringLiteral("编辑框1"));
        QCOMPARE(edit.text, QString());
        QCOMPARE(edit.color, 16777215);
        QVERIFY(!edit.autoSize);
        QCOMPARE(edit.fieldName, QStringLiteral("姓名"));
        QCOMPARE(t.memos.at(0).name, QStringLiteral("多行编辑框1"));
        QCOMPARE(t.memos.at(0).fieldName, QString());
        QCOMPARE(t.images.at(0).rect, QRect(15, 15, 85, 75));
        QCOMPARE(t.images.at(0).name, QStringLiteral("文本1"));
    }

    // Files from outside that cannot be a template are refused with the
    // reason, at once; values beyond reason are brought back into range.
    void damagedFilesRefused_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");   // part of the problem; empty: the file is read
        QTest::newRow("cut off after its lists") << "cut" << "缺少[IEdit1]";
        QTest::newRow("binary") << "binary" << "不是文本文件";
        QTest::newRow("neither UTF-8 nor GB18030") << "garbage" << "不是文本文件";
        QTest::newRow("empty") << "empty" << "文件是空的";
        QTest::newRow("no template in it") << "prose" << "没有[员工Form]";
        QTest::newRow("too big") << "big" << "文件太大";
        QTest::newRow("a pipe") << "fifo" << "不是普通文件";
        QTest::newRow("a directory") << "directory" << "不是普通文件";
        QTest::newRow("too many elements") << "many" << "元素太多";
        QTest::newRow("absurd numbers") << "absurd" << "";
    }
    void damagedFilesRefused()
    {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString path = dir.filePath("员工.frm");
        if (kind == "cut") {
            writeBytes(path, "[员工Form]\nTempletWidth=300\n[IEditName]\na=\nb=\nc=\n[IEdit0]\nLeft=1\n");
        } else if (kind == "binary") {
            writeBytes(path, QByteArray("[IEditName]\na=\n", 15) + QByteArray(64, '\0'));
        } else if (kind == "garbage") {
            writeBytes(path, QByteArray("[IEditName]\n\x80\xFF\x80\xFF=1\n"));
        } else if (kind == "empty") {
            writeBytes(path, "\n\n");
        } else if (kind == "prose") {
            writeBytes(path, "这不是界面文件。\n");
        } else if (kind == "big") {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("[员工Form]\n");
            QVERIFY(f.resize(kTemplateMaxBytes + 1));
        } else if (kind == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (kind == "directory") {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == "many") {
            QByteArray b = "[IEditName]\n";
            for (int i = 0; i <= kTemplateMaxElements; ++i)
                b += "e" + QByteArray::number(i) + "=\n";
            writeBytes(path, b);
        } else if (kind == "absurd") {
            writeBytes(path, "[员工Form]\nTempletWidth=2147483647\nTempletHeight=-5\n[IEditName]\na=\n"
                             "[IEdit0]\nLeft=-99999999\nTop=abc\nRight=99999999\nBottom=0x7fffffff\nFontSize=100000\n"
                             "[ILabelName]\nb=\n[ILabel0]\nRight=-3\nFontSize=-4\nAlignment=9\n");
        }
        QElapsedTimer clock;
        clock.start();
        const TemplateRead r = readTemplate(path, "员工");
        QVERIFY(clock.elapsed() < 5000);
        if (reason.isEmpty()) {
            QVERIFY2(r.ok(), qPrintable(r.problem));
            QCOMPARE(r.page.width, kTemplateMaxCoordinate);
            QCOMPARE(r.page.height, 1);
            QCOMPARE(r.page.edits.at(0).rect, QRect(-kTemplateMaxCoordinate, 15, 2 * kTemplateMaxCoordinate, kTemplateMaxCoordinate - 15));
            QCOMPARE(r.page.edits.at(0).fontSize, 96);
            QCOMPARE(r.page.labels.at(0).rect.width(), 0);
            QCOMPARE(r.page.labels.at(0).fontSize, 1);
            QCOMPARE(r.page.labels.at(0).alignment, 2);
        } else {
            QVERIFY(!r.ok());
            QVERIFY2(r.problem.contains(reason), qPrintable(r.problem));
        }
    }

    // [Form] t, or t + "m" while the table is shown with its details.
    void templateChoice()
    {
        QTemporaryDir dir;
        IniFile ini(dir.filePath("sys.ini"));
        ini.writeString("Form", "订单", " 订单页 ");
        ini.writeString("Form", "订单m", "订单主从");
        QCOMPARE(chosenTemplate(ini, "订单", false), QStringLiteral("订单页"));
        QCOMPARE(chosenTemplate(ini, "订单", true), QStringLiteral("订单主从"));
        QCOMPARE(chosenTemplate(ini, "职工", false), QString());
        QCOMPARE(templateHostHeight(300), 300);
        QCOMPARE(templateHostHeight(409), 409);
        QCOMPARE(templateHostHeight(410), 400);
    }

    // The template replaces the generated page: its elements at their
    // places, bound by name, 界面调整 hidden, nothing laid out again; the
    // next table without a template gets the generated page back.
    void shownInsteadOfGeneratedPage_data() { addEngineRows(); }
    void shownInsteadOfGeneratedPage()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        makeStaff(w);
        useStaffTemplate();
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("员工", 0));
        PageView* p = f.pageView;
        QVERIFY(p->usesTemplate());
        QVERIFY(!layoutMenuShown(f));
        QCOMPARE(p->labels.size(), 4);
        QCOMPARE(p->labels.at(0)->text(), QStringLiteral("员工卡片"));
        QCOMPARE(p->labels.at(0)->geometry(), QRect(10, 8, 500, 26));
        QCOMPARE(p->labels.at(3)->text(), QStringLiteral("所在部门"));
        QCOMPARE(p->edits.size(), 5);
        QCOMPARE(p->edits.at(1)->geometry(), QRect(96, 78, 160, 22));
        QCOMPARE(p->boxFields, (QList<int>{1, 3, 2, -1, 0}));
        QCOMPARE(p->pagePanel()->geometry(), QRect(0, 0, 520, 300));
        QVERIFY(f.master()->locate("编号", "E1"));
        QCOMPARE(p->edits.at(0)->text(), QStringLiteral("王五"));
        QCOMPARE(p->edits.at(4)->text(), QStringLiteral("E1"));
        // The designer's text of a box is not shown; an unbound box is empty.
        QCOMPARE(p->edits.at(3)->text(), QString());
        QCOMPARE(p->memos.at(0)->toPlainText(), QStringLiteral("一九九九年入职"));
        QCOMPARE(p->pictures.size(), 1);
        shot(&f, "templates-page");

        // Nothing moves when the window or the layout settings change.
        const int panelWidth = f.layoutSettings.PanelWidth;
        f.resize(700, 500);
        f.arrange();
        QTest::qWait(20);
        QCOMPARE(p->edits.at(1)->geometry(), QRect(96, 78, 160, 22));
        QCOMPARE(p->pagePanel()->geometry(), QRect(0, 0, 520, 300));
        QCOMPARE(f.layoutSettings.PanelWidth, panelWidth);

        QVERIFY(f.openTable("职工", 0));
        QVERIFY(!p->usesTemplate());
        QVERIFY(layoutMenuShown(f));
        QCOMPARE(p->edits.size(), f.fieldDef.count());
        QCOMPARE(p->labels.at(2)->text(), QStringLiteral("所在部门"));
        QVERIFY(p->memos.isEmpty() && p->pictures.isEmpty());
        QVERIFY(r.p->calls.isEmpty());
    }

    // Typed by keys: the drop-down and the date editor lie over the
    // template's boxes, Enter follows the template's order, and what was
    // typed is stored (read back through a second connection).
    void overlaysTypedInTemplate_data() { addEngineRows(); }
    void overlaysTypedInTemplate()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        makeStaff(w);
        useStaffTemplate();
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("员工", 0));
        QCOMPARE(f.subsystemMode, 1);
        PageView* p = f.pageView;
        QVERIFY(f.master()->locate("编号", "E1"));

        // 姓名 first, Enter goes to the date box, the template's second.
        p->edits.at(0)->setFocus();
        QTRY_VERIFY(p->edits.at(0)->hasFocus());
        QTest::keyClick(p->edits.at(0), Qt::Key_Return);
        QCOMPARE(p->currentIndex, 1);
        QVERIFY(p->dateEdit->isVisible());
        QCOMPARE(p->dateEdit->geometry(), p->edits.at(1)->geometry());
        QVERIFY(p->dateEdit->hasFocus());
        QTest::keyClick(p->dateEdit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(p->dateEdit, "2024-03-05");
        QTest::keyClick(p->dateEdit, Qt::Key_Return);
        QCOMPARE(p->currentIndex, 2);

        // 部门: the drop-down over the box, an option typed in.
        QVERIFY(p->comboBox->isVisible());
        QCOMPARE(p->comboBox->geometry(), p->edits.at(2)->geometry());
        QVERIFY(p->comboBox->hasFocus());
        QCOMPARE(p->comboBox->findText("财务部") >= 0, true);
        QTest::keyClick(p->comboBox, Qt::Key_A, Qt::ControlModifier);
        typeText(p->comboBox, "财务部");
        shotWithPopup(&f, nullptr, "templates-dropdown");
        QTest::keyClick(p->comboBox, Qt::Key_Return);
        // On to the unbound box: a plain box, no overlay, no rule.
        QCOMPARE(p->currentIndex, 3);
        QVERIFY(!p->comboBox->isVisible() && !p->dateEdit->isVisible());
        QTest::keyClick(p->edits.at(3), Qt::Key_Return);
        QCOMPARE(p->currentIndex, 4);
        // The last box keeps the focus on Enter.
        QTest::keyClick(p->edits.at(4), Qt::Key_Return);
        QCOMPARE(p->currentIndex, 4);
        QVERIFY(p->edits.at(4)->hasFocus());

        f.ToolButton9Click();
        QVERIFY(r.p->calls.isEmpty());
        QCOMPARE(w.db.conn().scalar("Select 部门 From 员工 Where 编号='E1'").toString(), QStringLiteral("财务部"));
        QCOMPARE(w.db.conn().scalar("Select 入职日期 From 员工 Where 编号='E1'").toDateTime().date(), QDate(2024, 3, 5));
        QCOMPARE(p->edits.at(2)->text(), QStringLiteral("财务部"));
    }

    // Template boxes act as page boxes do: a file column's box loads a file
    // on a double click (the box is not the column's position), memo and
    // picture open their enlarged windows, and in the query subsystem the
    // page only shows.
    void boxesActLikePageBoxes()
    {
        ShellWorld w;
        makeStaff(w);
        Connection& c = w.db.conn();
        c.exec("ALTER TABLE 员工 ADD 附件 Blob");
        c.exec("INSERT INTO 员工b(ID,FName,DType,FSize,CType,FAlias,FStyle,FSelect,FKey) VALUES (7,'附件','文件型',0,'普通型','附件','文本框','','否')");
        writeBytes(templateFile("员工"), "[员工Form]\n[IEditName]\na=\nb=\n[IEdit0]\nFieldName=附件\n"
                                         "[IEdit1]\nTop=70\nBottom=92\nFieldName=简历\n"
                                         "[IMemoName]\nm=\n[IMemo0]\nTop=100\nBottom=160\nFieldName=简历\n"
                                         "[IImageName]\np=\n[IImage0]\nLeft=200\nRight=260\nFieldName=照片\n"
                                         "[ILabelName]\nl=\n[ILabel0]\nLeft=300\nRight=500\nText=<b>粗</b>\n");
        dataIni().writeString("Form", "员工", "员工");
        QStringList opened;
        setModalRunner([&](QDialog& d) {
            opened << d.metaObject()->className();
            return int(QDialog::Rejected);
        });
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("员工", 0));
        PageView* p = f.pageView;
        QCOMPARE(p->boxFields, (QList<int>{6, 4}));
        // A caption is shown as written, markup and all.
        const QFontMetrics fm(p->labels.at(0)->font());
        QVERIFY(p->labels.at(0)->sizeHint().width() >= fm.horizontalAdvance("<b>粗</b>") - 2);
        // A box bound to a memo column is read-only, its memo below on focus.
        p->edits.at(1)->setFocus();
        QTRY_VERIFY(p->memoBox->isVisible());
        QVERIFY(p->edits.at(1)->isReadOnly());
        QTest::mouseDClick(p->edits.at(0), Qt::LeftButton);
        QCOMPARE(r.p->calls.size(), 1);
        QCOMPARE(r.p->calls.first().kind, QStringLiteral("open"));
        QTest::mouseDClick(p->memos.at(0)->viewport(), Qt::LeftButton);
        QTest::mouseDClick(p->pictures.at(0), Qt::LeftButton);
        QCOMPARE(opened, (QStringList{"tess::TShowMemoForm", "tess::TShowImageForm"}));

        QVERIFY(f.enterQuery());
        QVERIFY(p->usesTemplate());
        QCOMPARE(p->memos.at(0)->toPlainText(), QStringLiteral("一九九九年入职"));
        QVERIFY(p->memos.at(0)->isReadOnly());
        QVERIFY(!layoutMenuShown(f));
    }

    // A key naming a template whose file is gone gives the generated page
    // without a word; a damaged file says why and gives the generated page.
    void missingOrDamagedFile_data() { addEngineRows(); }
    void missingOrDamagedFile()
    {
        QFETCH(QString, engine);
        ShellWorld w(engine);
        makeStaff(w);
        dataIni().writeString("Form", "员工", "员工");
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("员工", 0));
        QVERIFY(!f.pageView->usesTemplate());
        QVERIFY(r.p->calls.isEmpty());

        writeBytes(templateFile("员工"), "[员工Form]\n[IEditName]\na=\nb=\n[IEdit0]\nLeft=1\n");
        QVERIFY(f.openTable("员工", 0));
        QVERIFY(!f.pageView->usesTemplate());
        QVERIFY(layoutMenuShown(f));
        QCOMPARE(r.p->calls.size(), 1);
        QCOMPARE(r.p->lastCaption(), QStringLiteral("警告  "));
        QVERIFY2(r.p->lastText().contains("IEdit1"), qPrintable(r.p->lastText()));
        QVERIFY(r.p->lastText().endsWith("  "));
        // The window goes on working on the generated page.
        QVERIFY(f.master()->locate("编号", "E1"));
        QCOMPARE(f.pageView->edits.at(1)->text(), QStringLiteral("王五"));
    }

    // The "m" key serves the table shown with its details, the plain key the
    // table alone; above the tabs the template's height counts, up to 400.
    void masterDetailKey_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("host");
        QTest::newRow("low page") << 240 << 240;
        QTest::newRow("high page") << 500 << 400;
    }
    void masterDetailKey()
    {
        QFETCH(int, height);
        QFETCH(int, host);
        ShellWorld w;
        auto page = [](const char* title, int h) {
            return QByteArray("[T Form]\nTempletHeight=") + QByteArray::number(h)
                + "\n[ILabelName]\na=\n[ILabel0]\nLeft=150\nRight=300\nText=" + title + "\n[IEditName]\na=\n[IEdit0]\nFieldName=订单号\n";
        };
        QByteArray one = page("单表页面", 200), two = page("主从页面", height);
        writeBytes(templateFile("订单页"), one.replace("T Form", "订单页Form"));
        writeBytes(templateFile("订单主从"), two.replace("T Form", "订单主从Form"));
        dataIni().writeString("Form", "订单", "订单页");
        dataIni().writeString("Form", "订单m", "订单主从");
        Runtime r;
        TMainForm& f = r.f;
        f.resize(1100, 900);
        // The system opens 订单 with its lines.
        f.chooseSystem("销售管理");
        QCOMPARE(f.currentTable, QStringLiteral("订单"));
        QCOMPARE(f.relationMode, 1);
        QCOMPARE(f.PageControl1->tabText(0), QStringLiteral("订单明细"));
        QVERIFY(f.pageView->usesTemplate());
        QCOMPARE(f.pageView->labels.at(0)->text(), QStringLiteral("主从页面"));
        QCOMPARE(f.pageView->edits.at(0)->text(), QStringLiteral("DD1"));
        QTRY_COMPARE(f.PageHost->height(), host);
        shot(&f, "templates-masterdetail");
        // The plain table item: the table alone.
        f.tableItemClicked("订单");
        QCOMPARE(f.relationMode, 0);
        QCOMPARE(f.pageView->labels.at(0)->text(), QStringLiteral("单表页面"));
    }

    // The switch window: a ticked table with its file gets its key, one
    // without a file is unticked and keeps an empty key, an unticked one
    // loses its key; the page follows at the next opening.
    void switchedOffAndOn()
    {
        ShellWorld w;
        makeStaff(w);
        useStaffTemplate();
        Runtime r;
        TMainForm& f = r.f;
        QVERIFY(f.openTable("员工", 0));
        QVERIFY(f.pageView->usesTemplate());

        // Off, and 职工 (no file) ticked.
        QMap<QString, bool> ticks;
        switchTemplates("人事", {"员工", "职工"}, &ticks);
        f.item("使用自定义界面")->trigger();
        QCOMPARE(openedOn, QStringLiteral("人事"));
        QCOMPARE(ticks.value("员工"), false);
        QCOMPARE(ticks.value("职工"), false);
        QCOMPARE(r.p->lastText(), QStringLiteral("设置完毕！  "));
        QCOMPARE(r.p->lastCaption(), QStringLiteral("警告  "));
        QCOMPARE(dataIni().readString("Form", "员工", "x"), QString());
        QCOMPARE(dataIni().readString("Form", "职工"), QString());
        // Not before the table is opened again.
        QVERIFY(f.pageView->usesTemplate());
        QVERIFY(f.openTable("员工", 0));
        QVERIFY(!f.pageView->usesTemplate());
        QVERIFY(layoutMenuShown(f));

        // On again.
        ticks.clear();
        switchTemplates("人事", {"员工"}, &ticks);
        f.item("使用自定义界面")->trigger();
        QCOMPARE(ticks.value("员工"), true);
        QCOMPARE(dataIni().readString("Form", "员工"), QStringLiteral("员工"));
        QVERIFY(f.openTable("员工", 0));
        QVERIFY(f.pageView->usesTemplate());
        QVERIFY(!layoutMenuShown(f));
    }

    // The window opens with each table ticked as it is used now, so 确定
    // alone changes nothing.
    void switchWindowShowsStoredChoice()
    {
        ShellWorld w;
        makeStaff(w);
        useStaffTemplate();
        const QByteArray before = bytesOf(dataIni().fileName());
        PromptGuard p;
        QMap<QString, bool> ticks;
        switchTemplates("人事", {}, &ticks);
        TUserCustForm win;
        runModal(win);
        QCOMPARE(openedOn, QString());
        QCOMPARE(ticks.value("员工"), true);
        QCOMPARE(ticks.value("职工"), false);
        QCOMPARE(bytesOf(dataIni().fileName()), before);
    }
};

QTEST_MAIN(TestTemplates)
#include "tst_templates.moc"
