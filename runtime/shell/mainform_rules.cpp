// The field rules on the main window's table slots: numbering on 增加 and
// when a new record is written, the checks after a record is written, the
// reminders at start-up, and the rule settings of the "系统设置" menu.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include "common/datamodule.h"
#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "runtime/rules/clock.h"
#include "runtime/rules/reminderforms.h"
#include "runtime/rules/reminders.h"
#include "runtime/rules/setorderform.h"
#include "runtime/shell/mainform.h"

namespace tess {

void TMainForm::connectRules()
{
    rules::Numbering& numbering = fieldRules.numbering;
    numbering.notice = [this](const QString& text) { StatusPanel3->setText(text); };
    for (DataSet* ds : {ADOTable1, ADOQuery1, ADOTable2})
        numbering.attach(ds);
    // Likewise the 自动型 value of an 增加 that was cancelled.
    for (DataSet* ds : {ADOTable1, ADOTable2, ADOTable3})
        ds->onNewRecord([this](DataSet& d) { generatedIdentity.remove(&d); });

    // Each slot's rules are read when its table opens.
    connect(this, &TMainForm::setOpened, this, [this](const QString& slot, DataSet* ds) {
        const IniFile ini = dataIni();
        if (slot == QLatin1String("Table1")) {
            const QString table = ds == ADOQuery1 ? currentTable : ds->tableName();
            fieldRules.numbering.load(ds, table, ini, false);
            fieldRules.duplicates.load(ds, table, ini);
        } else if (slot == QLatin1String("Table2") && ds == ADOTable2) {
            fieldRules.numbering.load(ds, ds->tableName(), ini, true);
            fieldRules.duplicates.load(ds, ds->tableName(), ini);
        }
    });

    // 增加 numbers the master and the detail; the sub-detail gets no number.
    connect(this, &TMainForm::numberRequested, this, [this](const QString& slot, DataSet* ds, bool) {
        if (slot == QLatin1String("Table3"))
            return;
        StatusPanel3->clear();
        try {
            fieldRules.numbering.number(*ds, this);
        } catch (const Error& e) {
            // The record stays appended without a number.
            message(this, e.text(), QApplication::applicationName(), Buttons::Ok, Icon::Error);
        }
    });

    // After a record is written, in order: the duplicate warning, then the
    // rules that change other records.
    fieldRules.afterWrite.add(rules::AfterWrite::DuplicateCheck, [this](const QString& slot, DataSet* ds) {
        if (slot == QLatin1String("Table3") || ds == ADOQuery2)
            return;
        try {
            fieldRules.duplicates.check(*ds, this);
        } catch (const Error& e) {
            // The record stays written.
            message(this, e.text(), QApplication::applicationName(), Buttons::Ok, Icon::Error);
        }
    });
    connect(this, &TMainForm::recordWritten, this,
            [this](const QString& slot, DataSet* ds) { fieldRules.afterWrite.run(slot, ds); });

    QAction* order = item(QStringLiteral("设置排序字段"));
    disconnect(order, &QAction::triggered, this, nullptr);
    connect(order, &QAction::triggered, this, [this] {
        rules::TSetOrderForm f(&db(), this);
        runModal(f);
    });
    QAction* remind = item(QStringLiteral("设置系统提醒"));
    disconnect(remind, &QAction::triggered, this, nullptr);
    connect(remind, &QAction::triggered, this, [this] {
        rules::TSetRemindForm f(&db(), this);
        runModal(f);
    });
}

void TMainForm::showReminders()
{
    QStringList errors;
    const QStringList lines = rules::reminderLines(db(), dataIni(), rules::currentDate(), &errors);
    for (const QString& e : errors)
        message(this, e, QApplication::applicationName(), Buttons::Ok, Icon::Error);
    if (lines.isEmpty())
        return;
    // The window opens over the main window once that is on screen (the
    // start-up sequence runs while the logon window is still up).
    QTimer::singleShot(0, this, [this, lines] {
        rules::TRemindForm f(lines, this);
        runModal(f);
    });
}

} // namespace tess
