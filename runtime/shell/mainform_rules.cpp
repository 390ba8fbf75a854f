// The field rules on the main window's table slots: numbering on 增加 and
// when a new record is written; the duplicate check, add/subtract and the
// summation in the write of a record; formulas when a result field is
// entered; the summation when a detail column is left; the reference pick and
// the homology copy; the reminders at start-up, and the rule settings of the
// "系统设置" menu.
#include <optional>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <QTimer>

#include "common/busycursor.h"
#include "common/datamodule.h"
#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "runtime/rules/clock.h"
#include "runtime/rules/formulas.h"
#include "runtime/rules/reference.h"
#include "runtime/rules/summation.h"
#include "runtime/rules/reminderforms.h"
#include "runtime/rules/reminders.h"
#include "runtime/rules/setorderform.h"
#include "runtime/shell/adddataform.h"
#include "runtime/shell/mainform.h"
#include "runtime/shell/pageview.h"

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
        if (ds == ADOTable1 || ds == ADOTable2 || ds == ADOTable3) {
            const QString table = slotTable(slot);
            fieldRules.addSubtract.load(ds, currentSystem, table, ini);
            fieldRules.formulas.insert(slot, rules::formulaKeys(ini, currentSystem + table + QStringLiteral("Formula")));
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

    // When a record is written, inside its transaction and in order: the
    // duplicate check (its warning shown once the write is over), add, then
    // subtract, then the summation into the master.
    for (DataSet* ds : {ADOTable1, ADOQuery1, ADOTable2, ADOTable3})
        ds->onWritten([this](DataSet& d) { fieldRules.afterWrite.run(slotOf(&d), &d); });
    fieldRules.afterWrite.add(rules::AfterWrite::DuplicateCheck, [this](const QString& slot, DataSet* ds) {
        if (slot == QLatin1String("Table3") || ds == ADOQuery2)
            return;
        const QStringList repeated = fieldRules.duplicates.repeated(*ds);
        fieldRules.afterWrite.tell([this, repeated] {
            for (const QString& field : repeated)
                message(this, QStringLiteral("'") + field + QStringLiteral("' 字段值重复!  "), QStringLiteral("提示信息   "));
        });
    });
    fieldRules.afterWrite.add(rules::AfterWrite::AddSubtract, [this](const QString&, DataSet* ds) {
        if (subsystemMode == 1)
            fieldRules.addSubtract.apply(*ds, dataIni());
    });
    fieldRules.afterWrite.add(rules::AfterWrite::Summation, [this](const QString& slot, DataSet* ds) {
        if (subsystemMode != 1 || relationMode != 1)
            return;
        if (ds == ADOTable2 && ADOTable1->active())
            rules::summarize(dataIni(), currentSystem, detailTable, currentTable, *ADOTable1);
        else if (ds == ADOTable3 && ADOTable2->active() && ADOTable1->active())
            rules::summarize(dataIni(), currentSystem, subDetailTable, detailTable, *ADOTable2);
    });
    connect(this, &TMainForm::recordWritten, this, [this] { fieldRules.afterWrite.flush(); });

    // Leaving a column of a detail grid sums the detail into its master; in
    // the sub-detail grid only a column that is not a result field.
    connect(this, &TMainForm::columnLeft, this, [this](const QString& slot, DataSet* ds, int column) {
        if (subsystemMode != 1 || relationMode != 1 || !ADOTable1->active() || !ds->active())
            return;
        if (ds == ADOTable2) {
            runRule([this] { rules::summarize(dataIni(), currentSystem, detailTable, currentTable, *ADOTable1); });
        } else if (ds == ADOTable3 && ADOTable2->active()) {
            if (column < fieldDef3.ctypes.size() && fieldDef3.ctypes.at(column) == QStringLiteral("结果型"))
                return;
            runRule([this] { rules::summarize(dataIni(), currentSystem, subDetailTable, detailTable, *ADOTable2); });
        }
    });

    // Entering a result field evaluates the slot's formulas; in the
    // sub-detail the summation into the detail follows.
    connect(this, &TMainForm::resultFieldEntered, this, [this](const QString& slot, DataSet* ds, int) {
        const QStringList keys = fieldRules.formulas.value(slot);
        if (subsystemMode != 1 || keys.isEmpty() || !ds || !ds->active())
            return;
        // Once the grid or box that was entered is done with its event.
        QMetaObject::invokeMethod(this, [this, slot, ds, keys] {
            if (subsystemMode != 1 || !ds->active())
                return;
            const QString table = slotTable(slot);
            const bool ok = runRule([&] {
                rules::evaluateFormulas(*ds, table, keys, dataIni(), currentSystem + table + QStringLiteral("Formula"));
            }, true);
            if (ok && ds == ADOTable3 && ADOTable2->active() && ADOTable1->active())
                runRule([this] { rules::summarize(dataIni(), currentSystem, subDetailTable, detailTable, *ADOTable2); });
        }, Qt::QueuedConnection);
    });

    // A detail record added or inserted takes its master's homology fields.
    connect(this, &TMainForm::homologyRequested, this, [this](const QString& slot, DataSet* ds) {
        const bool sub = slot == QLatin1String("Table3");
        DataSet* masterSet = sub ? ADOTable2 : ADOTable1;
        const QStringList keys = sub ? subDetailHomology : detailHomology;
        if (keys.isEmpty() || !masterSet->active())
            return;
        runRule([&] { rules::copyHomology(dataIni(), currentSystem, slotTable(slot), keys, *masterSet, *ds); });
    });

    // "…" of a reference field opens the pick window on its object table.
    pageView->hasReference = [this](const QString& field) {
        return subsystemMode == 1 && !rules::referenceTable(dataIni(), currentSystem, currentTable, field).isEmpty();
    };
    connect(this, &TMainForm::referenceRequested, this, &TMainForm::pickReference);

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

QString TMainForm::slotTable(const QString& slot) const
{
    if (slot == QLatin1String("Table2"))
        return detailTable;
    if (slot == QLatin1String("Table3"))
        return subDetailTable;
    return currentTable;
}

bool TMainForm::runRule(const std::function<void()>& rule, bool busy)
{
    std::optional<BusyCursor> hourglass;
    if (busy)
        hourglass.emplace();
    QString failure;
    try {
        rule();
    } catch (const Abort&) {
        failure.clear();
    } catch (const Error& e) {
        failure = e.text();
    }
    hourglass.reset();
    if (!failure.isEmpty())
        message(this, failure, QApplication::applicationName(), Buttons::Ok, Icon::Error);
    return failure.isEmpty();
}

void TMainForm::pickReference(const QString& slot, DataSet* ds, const QString& field)
{
    if (subsystemMode != 1 || !ds || !ds->active())
        return;
    const QString subject = slotTable(slot);
    const QString object = rules::referenceTable(dataIni(), currentSystem, subject, field);
    if (object.isEmpty())
        return;
    runRule([&] {
        TAddDataForm f(&db(), ds, subject, object, currentSystem, this);
        runModal(f);
    });
    // A cell editor left open shows the picked value, not the one it was opened with.
    QTableView* g = gridOf(slot);
    if (QWidget* ed = g->indexWidget(g->currentIndex()))
        g->itemDelegate()->setEditorData(ed, g->currentIndex());
    if (ds->state() != DataSetState::Browse)
        setWriteEnabled(true);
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
