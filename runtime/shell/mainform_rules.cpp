// The field rules on the main window's table slots: numbering on 增加 and
// when a new record is written.
#include <QApplication>
#include <QLabel>

#include "common/paths.h"
#include "common/prompts.h"
#include "runtime/shell/mainform.h"

namespace tess {

void TMainForm::connectRules()
{
    rules::Numbering& numbering = fieldRules.numbering;
    numbering.notice = [this](const QString& text) { StatusPanel3->setText(text); };
    for (DataSet* ds : {ADOTable1, ADOQuery1, ADOTable2})
        ds->onLockedInsert([&numbering](DataSet& d) { numbering.confirm(d); });

    // Each slot's rules are read when its table opens.
    connect(this, &TMainForm::setOpened, this, [this](const QString& slot, DataSet* ds) {
        const IniFile ini = dataIni();
        if (slot == QLatin1String("Table1"))
            fieldRules.numbering.load(ds, ds == ADOQuery1 ? currentTable : ds->tableName(), ini, false);
        else if (slot == QLatin1String("Table2") && ds == ADOTable2)
            fieldRules.numbering.load(ds, ds->tableName(), ini, true);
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
}

} // namespace tess
