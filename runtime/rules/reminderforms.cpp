/*
 * Builds the two reminder dialogs. TRemindForm only shows the lines it is given, read-only and
 * unwrapped. TSetRemindForm fills its combos in a cascade: choosing a system lists that system's
 * tables from the data ini, and choosing a table lists the table's columns from the connection.
 * okClicked checks the choices and writes them to [Awoke] and [<table>Awoke], the sections the
 * reminder loader reads.
 */
#include "runtime/rules/reminderforms.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/connection.h"
#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"

namespace tess::rules {

TRemindForm::TRemindForm(const QStringList& lines, QWidget* parent) : QDialog(parent)
{
    applyWindowFont(this);
    setWindowTitle(QStringLiteral("今日提醒"));
    Memo1 = new QPlainTextEdit;
    Memo1->setReadOnly(true);
    // Without wrapping each reminder stays on one line, and the scroll bars, always shown, let
    // long lines be read sideways.
    Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->addWidget(Memo1);
    resize(420, 260);
}

TSetRemindForm::TSetRemindForm(Connection* connection, QWidget* parent) : QDialog(parent), conn(connection)
{
    applyWindowFont(this);
    setWindowTitle(QStringLiteral("设置提醒"));
    ComboBox1 = new QComboBox;
    ComboBox2 = new QComboBox;
    ComboBox3 = new QComboBox;
    ComboBox4 = new QComboBox;
    ComboBox5 = new QComboBox;
    ComboBox6 = new QComboBox;
    // The day count is editable, so any number can be typed, not only 1 to 10; okClicked checks
    // that it is an integer.
    ComboBox6->setEditable(true);
    for (int i = 1; i <= 10; ++i)
        ComboBox6->addItem(QString::number(i));
    // Index -1 leaves the combo blank, so the user must pick or type a count.
    ComboBox6->setCurrentIndex(-1);
    okButton = new QPushButton(QStringLiteral("确定"));
    cancelButton = new QPushButton(QStringLiteral("取消"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("所在信息系统"), ComboBox1);
    form->addRow(QStringLiteral("所在数据库表"), ComboBox2);
    form->addRow(QStringLiteral("提醒日期字段"), ComboBox3);
    form->addRow(QStringLiteral("提醒主题字段"), ComboBox4);
    form->addRow(QStringLiteral("提醒内容字段"), ComboBox5);
    form->addRow(QStringLiteral("提前提醒天数"), ComboBox6);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addWidget(cancelButton);
    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
    for (QComboBox* b : {ComboBox1, ComboBox2, ComboBox3, ComboBox4, ComboBox5})
        b->setMinimumWidth(180);

    ComboBox1->addItems(dataIni().readSection(QStringLiteral("SysName")));
    // With no system picked at the start, the user's first choice fires currentIndexChanged and
    // fills the table list.
    ComboBox1->setCurrentIndex(-1);
    connect(ComboBox1, &QComboBox::currentIndexChanged, this, &TSetRemindForm::systemChosen);
    connect(ComboBox2, &QComboBox::currentIndexChanged, this, &TSetRemindForm::tableChosen);
    connect(okButton, &QPushButton::clicked, this, &TSetRemindForm::okClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
}

void TSetRemindForm::systemChosen()
{
    // Blocking ComboBox2 while it is refilled keeps tableChosen from running for each index
    // change; it is called once below, which clears the field combos.
    const QSignalBlocker block(ComboBox2);
    ComboBox2->clear();
    ComboBox2->addItems(dataIni().readSection(ComboBox1->currentText() + QStringLiteral("Table")));
    ComboBox2->setCurrentIndex(-1);
    tableChosen();
}

void TSetRemindForm::tableChosen()
{
    for (QComboBox* b : {ComboBox3, ComboBox4, ComboBox5})
        b->clear();
    const QString table = ComboBox2->currentText();
    // Without a table or a connection the field combos stay empty.
    if (table.isEmpty() || !conn)
        return;
    QList<ColumnInfo> columns;
    try {
        columns = conn->columns(table);
    } catch (const Error&) {
        return;
    }
    static const QList<FieldKind> shown{ftString, ftWideString, ftInteger, ftFloat, ftBCD, ftCurrency,
                                        ftDate,   ftTime,       ftDateTime, ftMemo};
    for (const ColumnInfo& c : columns) {
        // Only date and date-time columns can be the reminder date; the subject and content lists
        // take every kind in shown, dates among them.
        if (c.kind == ftDate || c.kind == ftDateTime)
            ComboBox3->addItem(c.name);
        if (shown.contains(c.kind)) {
            ComboBox4->addItem(c.name);
            ComboBox5->addItem(c.name);
        }
    }
    for (QComboBox* b : {ComboBox3, ComboBox4, ComboBox5})
        b->setCurrentIndex(-1);
}

void TSetRemindForm::okClicked()
{
    const QString table = ComboBox2->currentText(), date = ComboBox3->currentText(), subject = ComboBox4->currentText(),
                  content = ComboBox5->currentText(), day = ComboBox6->currentText().trimmed();
    // The day text is trimmed, so a count of only spaces counts as missing.
    if (table.isEmpty() || date.isEmpty() || subject.isEmpty() || content.isEmpty() || day.isEmpty()) {
        warning(this, QStringLiteral("请选择！  "), QStringLiteral("注意  "));
        return;
    }
    // A day count that is no number would stop the reminders at every start.
    bool ok = false;
    day.toInt(&ok);
    if (!ok) {
        warning(this, QStringLiteral("提前提醒天数必须是整数！  "), QStringLiteral("注意  "));
        return;
    }
    IniFile ini = dataIni();
    // [Awoke] maps the table to its date field and the rest goes to the table's own section;
    // saving the same table again overwrites its earlier reminder.
    ini.writeString(QStringLiteral("Awoke"), table, date);
    const QString section = table + QStringLiteral("Awoke");
    ini.writeString(section, QStringLiteral("Day"), day);
    ini.writeString(section, QStringLiteral("Caption"), subject);
    ini.writeString(section, QStringLiteral("Memo"), content);
    accept();
}

} // namespace tess::rules
