/*
 * Builds a new table from chosen fields of an existing one, in the order the user arranges them,
 * with or without its records, and gives it a definition table. TNewTableForm gathers the source
 * system and table, the fields, the target system and the new name. The two system boxes come from
 * [SysName], the table box from [system + "Table"], and the field list from the chosen table's
 * columns, all checked at first. okClicked checks the inputs and hands them to copyTableStructure,
 * which runs the statements under the new table's write lock and then lists the table in the data
 * directory's sys.ini.
 */
#include "runtime/exchange/newtableform.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/connection.h"
#include "common/definitions.h"
#include "common/errors.h"
#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "common/sqltext.h"
#include "runtime/exchange/fieldchooser.h"

namespace tess {


void copyTableStructure(Connection& c, const QString& source, const QString& name, const QStringList& fields,
                        bool copyRecords, const QString& targetSystem)
{
    // Empty input returns without creating anything and without an error, so the dialog has to
    // refuse such input itself.
    if (source.isEmpty() || name.isEmpty() || fields.isEmpty())
        return;
    // Every name is checked to be a bare identifier before it is pasted into the statement text
    // below.
    checkBareName(source);
    checkBareName(name);
    for (const QString& f : fields)
        checkBareName(f);
    if (c.hasTable(name) || c.hasTable(name + QLatin1Char('b')))
        throw Error(QStringLiteral("此数据库表名已存在！  "));
    const QString list = fields.join(QLatin1Char(','));
    // One FName test per field, joined with OR below; it picks only those fields' rows from the
    // source definition table.
    QStringList filter;
    for (const QString& f : fields)
        filter << QStringLiteral("(FName=") + sql::quoted(f) + QLatin1Char(')');
    const Connection::LongWork longWork(c);   // the records may be copied too
    c.withWriteLock(name, [&] {
        QString create = QStringLiteral("SELECT ") + list + QStringLiteral(" INTO ") + name + QStringLiteral(" FROM ") + source;
        // The condition can never be true, so the SELECT INTO creates the columns but copies no
        // rows; for first field X it reads "WHERE X IS NULL AND X IS NOT NULL".
        if (!copyRecords)
            create += QStringLiteral(" WHERE ") + fields.first() + QStringLiteral(" IS NULL AND ") + fields.first()
                      + QStringLiteral(" IS NOT NULL");
        c.exec(create);
        // If the source has no definition table, one is built from the columns the new table
        // actually got.
        if (c.hasTable(source + QLatin1Char('b'))) {
            c.exec(QStringLiteral("SELECT *  INTO ") + name + QStringLiteral("b FROM ") + source + QStringLiteral("b WHERE ")
                   + filter.join(QStringLiteral(" OR ")));
            // The rows follow the new column order.
            for (int i = 0; i < fields.size(); ++i)
                c.exec(QStringLiteral("UPDATE ") + name + QStringLiteral("b SET ID = ? WHERE FName = ?"), {i + 1, fields.at(i)});
        } else {
            regenerateDefinition(c, name, c.columns(name));
        }
    });
    // This runs only if the database work did not throw, so a failed copy never reaches sys.ini;
    // the key and the value are both the table name.
    dataIni().writeString(targetSystem + QStringLiteral("Table"), name, name);
}

TNewTableForm::TNewTableForm(Connection* c, QWidget* parent) : QDialog(parent), conn(c)
{
    setWindowTitle(QStringLiteral("复制创建数据库表"));
    auto* v = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    ComboBox1 = new QComboBox;
    ComboBox2 = new QComboBox;
    ComboBox3 = new QComboBox;
    Edit1 = new QLineEdit;
    form->addRow(QStringLiteral("原数据库表所在信息系统"), ComboBox1);
    form->addRow(QStringLiteral("原数据库表名称"), ComboBox2);
    form->addRow(QStringLiteral("新数据库表纳入的信息系统"), ComboBox3);
    form->addRow(QStringLiteral("新数据库表名称"), Edit1);
    v->addLayout(form);
    v->addWidget(new QLabel(QStringLiteral("选择新表需要的字段")));
    auto* h = new QHBoxLayout;
    CheckListBox1 = new QListWidget;
    h->addWidget(CheckListBox1, 1);
    auto* moves = new QVBoxLayout;
    upButton = new QPushButton(QStringLiteral("向上移动"));
    downButton = new QPushButton(QStringLiteral("向下移动"));
    moves->addWidget(upButton);
    moves->addWidget(downButton);
    moves->addStretch();
    h->addLayout(moves);
    v->addLayout(h);
    auto* group = new QGroupBox(QStringLiteral("是否复制数据"));
    auto* g = new QHBoxLayout(group);
    RadioButton1 = new QRadioButton(QStringLiteral("不复制"));
    RadioButton2 = new QRadioButton(QStringLiteral("复制"));
    RadioButton1->setChecked(true);
    g->addWidget(RadioButton1);
    g->addWidget(RadioButton2);
    v->addWidget(group);
    auto* b = new QHBoxLayout;
    b->addStretch();
    okButton = new QPushButton(QStringLiteral("确定"));
    cancelButton = new QPushButton(QStringLiteral("取消"));
    b->addWidget(okButton);
    b->addWidget(cancelButton);
    v->addLayout(b);

    const QStringList systems = dataIni().readSection(QStringLiteral("SysName"));
    for (QComboBox* box : {ComboBox1, ComboBox3}) {
        box->addItems(systems);
        box->setCurrentIndex(-1);
    }
    // The signals are connected after the boxes are filled, so filling them does not run
    // systemChosen.
    connect(ComboBox1, &QComboBox::currentTextChanged, this, &TNewTableForm::systemChosen);
    connect(ComboBox2, &QComboBox::currentTextChanged, this, &TNewTableForm::tableChosen);
    connect(upButton, &QPushButton::clicked, this, [this] { move(-1); });
    connect(downButton, &QPushButton::clicked, this, [this] { move(1); });
    connect(okButton, &QPushButton::clicked, this, &TNewTableForm::okClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    applyWindowFont(this);
    resize(420, 480);
}

void TNewTableForm::systemChosen()
{
    // The blocker keeps clear and addItems from running tableChosen on a table the user did not
    // pick, so the field list is cleared by hand instead.
    const QSignalBlocker block(ComboBox2);
    ComboBox2->clear();
    ComboBox2->addItems(dataIni().readSection(ComboBox1->currentText() + QStringLiteral("Table")));
    ComboBox2->setCurrentIndex(-1);
    CheckListBox1->clear();
}

void TNewTableForm::tableChosen()
{
    CheckListBox1->clear();
    const QString t = ComboBox2->currentText();
    // A name that is not a bare identifier leaves the field list empty, so okClicked later finds
    // no fields.
    if (t.isEmpty() || !sql::isBareIdentifier(t))
        return;
    try {
        for (const ColumnInfo& col : conn->columns(t)) {
            auto* item = new QListWidgetItem(col.name, CheckListBox1);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(Qt::Checked);
        }
    } catch (const Error& e) {
        warning(this, e.text());
    }
}

void TNewTableForm::move(int by)
{
    // Swaps the current row with its neighbour. Row 0 moved by -1 gives j = -1, so nothing
    // happens; the item keeps its check state when it is taken and inserted.
    const int i = CheckListBox1->currentRow();
    const int j = i + by;
    if (i < 0 || j < 0 || j >= CheckListBox1->count())
        return;
    QListWidgetItem* item = CheckListBox1->takeItem(i);
    CheckListBox1->insertItem(j, item);
    // The moved item stays current, so repeated clicks keep moving it.
    CheckListBox1->setCurrentRow(j);
}

QStringList TNewTableForm::checkedFields() const
{
    return checkedTexts(CheckListBox1);
}

bool TNewTableForm::okClicked()
{
    const QString source = ComboBox2->currentText();
    const QString name = Edit1->text().trimmed();
    const QStringList fields = checkedFields();
    // Missing source, name or fields returns false with no message.
    if (source.isEmpty() || name.isEmpty() || fields.isEmpty())
        return false;
    if (ComboBox3->currentText().isEmpty()) {
        warning(this, QStringLiteral("新数据库表纳入的信息系统不能为空！  "), QStringLiteral("警告!   "));
        return false;
    }
    try {
        // copyTableStructure also checks this; checking here shows the warning with this dialog's
        // title.
        if (conn->hasTable(name) || conn->hasTable(name + QLatin1Char('b'))) {
            warning(this, QStringLiteral("此数据库表名已存在！  "), QStringLiteral("警告!   "));
            return false;
        }
        copyTableStructure(*conn, source, name, fields, RadioButton2->isChecked(), ComboBox3->currentText());
    } catch (const Error& e) {
        message(this, e.text(), QStringLiteral("警告!   "), Buttons::Ok, Icon::Error);
        return false;
    }
    // The dialog closes only after the copy succeeds; every failure leaves it open.
    accept();
    return true;
}

} // namespace tess
