/*
 * Lets the user pick an information system from the data file's SysName section, lists that
 * system's tables with a tick box each, and on 确定 writes each table's choice into the Form
 * section. The constructor fills the systems and, when the given system matches one, loads its
 * tables at once through systemChosen. OkClick then reads the ticks back and stores a table's own
 * name as its template only when the template file exists.
 */
#include "runtime/shell/usercustform.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/errors.h"
#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "runtime/shell/interfacetemplate.h"

namespace tess {

TUserCustForm::TUserCustForm(const QString& system, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("使用自定义界面与否"));
    applyWindowFont(this);
    resize(320, 360);
    ComboBox1 = new QComboBox;
    ComboBox1->addItems(dataIni().readSection(QStringLiteral("SysName")));
    // No system is chosen at first, so the table list stays empty until one is matched below or
    // picked by the user.
    ComboBox1->setCurrentIndex(-1);
    CheckListBox1 = new QListWidget;
    OkButton = new QPushButton(QStringLiteral("确定"));
    CloseButton = new QPushButton(QStringLiteral("关闭"));

    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("信息系统")));
    top->addWidget(ComboBox1, 1);
    v->addLayout(top);
    v->addWidget(new QLabel(QStringLiteral("使用自定义界面的数据库表")));
    v->addWidget(CheckListBox1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OkButton);
    buttons->addWidget(CloseButton);
    v->addLayout(buttons);

    connect(ComboBox1, &QComboBox::textActivated, this, &TUserCustForm::systemChosen);
    connect(OkButton, &QPushButton::clicked, this, &TUserCustForm::OkClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);
    // MatchFixedString compares the whole text without regard to case; an empty or unlisted system
    // gives -1 and leaves the list empty.
    const int current = ComboBox1->findText(system, Qt::MatchFixedString);
    if (current >= 0) {
        ComboBox1->setCurrentIndex(current);
        // Setting the index in code does not emit textActivated, so the tables are loaded by
        // calling systemChosen directly.
        systemChosen(ComboBox1->currentText());
    }
}

void TUserCustForm::systemChosen(const QString& system)
{
    // Clearing first keeps the previous system's tables from staying in the list.
    CheckListBox1->clear();
    const IniFile ini = dataIni();
    // For system S the tables come from section "STable"; a missing section gives an empty list.
    for (const QString& table : ini.readSection(system + QStringLiteral("Table"))) {
        auto* it = new QListWidgetItem(table, CheckListBox1);
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        // Ticked as the table is used now, so that 确定 changes only what
        // the user changed.
        it->setCheckState(ini.readString(QStringLiteral("Form"), table).trimmed().isEmpty() ? Qt::Unchecked : Qt::Checked);
    }
}

void TUserCustForm::OkClick()
{
    IniFile ini = dataIni();
    auto write = [&](const QString& table, const QString& value) {
        // An absent key means no template as much as an empty one does.
        if (ini.readString(QStringLiteral("Form"), table) != value)
            ini.writeString(QStringLiteral("Form"), table, value);
    };
    // A ticked table keeps a template only if its file exists now; otherwise it is stored empty
    // and unticked again, so the list shows what was written.
    try {
        for (int i = 0; i < CheckListBox1->count(); ++i) {
            QListWidgetItem* it = CheckListBox1->item(i);
            const QString table = it->text();
            if (it->checkState() != Qt::Checked) {
                write(table, QString());
            } else if (QFileInfo(templateFile(table)).isFile()) {
                write(table, table);
            } else {
                write(table, QString());
                it->setCheckState(Qt::Unchecked);
            }
        }
    } catch (const Error& e) {
        // An Error ends the loop: tables already written stay written, and the completion message
        // is not shown.
        warning(this, e.text());
        return;
    }
    warning(this, QStringLiteral("设置完毕！  "));
}

} // namespace tess
