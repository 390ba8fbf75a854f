/*
 * Lets the user choose the [OrderField] order of a table. Choosing a system lists its ordinary
 * tables. Choosing a table fills two parallel check lists with one row per column kept: the left
 * marks a field to order by, the right marks it ascending. okClicked pairs the lists row by row,
 * turns the checked rows into OrderChoice values and writes orderText's result under the table's
 * key.
 */
#include "runtime/rules/setorderform.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "common/connection.h"
#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "runtime/rules/duplicates.h"

namespace tess::rules {

TSetOrderForm::TSetOrderForm(Connection* connection, QWidget* parent) : QDialog(parent), conn(connection)
{
    applyWindowFont(this);
    setWindowTitle(QStringLiteral("设置排序字段"));
    ComboBox1 = new QComboBox;
    ComboBox2 = new QComboBox;
    CheckListBox1 = new QListWidget;
    CheckListBox2 = new QListWidget;
    okButton = new QPushButton(QStringLiteral("确定"));
    closeButton = new QPushButton(QStringLiteral("关闭"));
    for (QListWidget* l : {CheckListBox1, CheckListBox2})
        l->setMinimumSize(150, 200);

    auto* grid = new QGridLayout(this);
    grid->addWidget(new QLabel(QStringLiteral("信息系统")), 0, 0);
    grid->addWidget(ComboBox1, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("数据库表")), 1, 0);
    grid->addWidget(ComboBox2, 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("排序字段")), 2, 0);
    grid->addWidget(new QLabel(QStringLiteral("排序方式（升序）")), 2, 1);
    grid->addWidget(CheckListBox1, 3, 0);
    grid->addWidget(CheckListBox2, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(closeButton);
    grid->addLayout(buttons, 4, 0, 1, 2);

    ComboBox1->addItems(dataIni().readSection(QStringLiteral("SysName")));
    ComboBox1->setCurrentIndex(-1);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TSetOrderForm::systemChosen);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TSetOrderForm::tableChosen);
    // A field checked in 排序字段 starts ascending; the marks of the other
    // fields (descending ones too) stay as the user set them.
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
        // Both lists are filled in the same order, so a row names the same field in each; checking
        // a field sets its ascending mark to match, and unchecking clears it.
        if (QListWidgetItem* other = CheckListBox2->item(CheckListBox1->row(it)))
            other->setCheckState(it->checkState());
    });
    connect(okButton, &QPushButton::clicked, this, &TSetOrderForm::okClicked);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TSetOrderForm::systemChosen()
{
    const IniFile ini = dataIni();
    const QString section = ComboBox1->currentText() + QStringLiteral("Table");
    // Blocking ComboBox2 keeps tableChosen from running while the list is rebuilt; the check lists
    // are cleared directly below.
    const QSignalBlocker block(ComboBox2);
    ComboBox2->clear();
    // Ordinary tables only: SQL-defined ones are marked "True" or "False".
    for (const QString& key : ini.readSection(section)) {
        const QString value = ini.readString(section, key, QString());
        // The combo takes the key's value, not the key, as the table name.
        if (value != QLatin1String("True") && value != QLatin1String("False"))
            ComboBox2->addItem(value);
    }
    ComboBox2->setCurrentIndex(-1);
    CheckListBox1->clear();
    CheckListBox2->clear();
}

void TSetOrderForm::tableChosen()
{
    CheckListBox1->clear();
    CheckListBox2->clear();
    const QString table = ComboBox2->currentText();
    if (table.isEmpty() || !conn)
        return;
    QList<ColumnInfo> columns;
    try {
        columns = conn->columns(table);
    } catch (const Error&) {
        return;   // a table that is gone offers no fields
    }
    // Blocking CheckListBox1 keeps itemChanged from firing for each new item as its check state is
    // set.
    const QSignalBlocker block(CheckListBox1);
    for (const ColumnInfo& c : columns) {
        // Pictures, memos and blobs are left out of both lists.
        if (c.kind == ftGraphic || c.kind == ftMemo || c.kind == ftBlob)
            continue;
        for (QListWidget* l : {CheckListBox1, CheckListBox2}) {
            auto* it = new QListWidgetItem(c.name, l);
            it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            it->setCheckState(Qt::Unchecked);
        }
    }
}

void TSetOrderForm::okClicked()
{
    const QString table = ComboBox2->currentText();
    // Without a table nothing is written.
    if (table.isEmpty())
        return;
    QList<OrderChoice> choices;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        if (CheckListBox1->item(i)->checkState() == Qt::Checked)
            choices.append({CheckListBox1->item(i)->text(), CheckListBox2->item(i)->checkState() == Qt::Checked});
    // With nothing checked, orderText gets an empty list, and its result replaces any earlier
    // order.
    dataIni().writeString(QStringLiteral("OrderField"), table, orderText(choices));
    warning(this, QStringLiteral("设置完毕！  "), QStringLiteral("警告  "));
}

} // namespace tess::rules
