// The import windows on the open master table of the entry subsystem.
#include "common/modal.h"
#include "runtime/exchange/loaddataform.h"
#include "runtime/exchange/loadexcelform.h"
#include "runtime/exchange/loadtextform.h"
#include "runtime/shell/mainform.h"

namespace tess {

// Kind 0 opens the text import, 1 the Excel import, and any other value the data import. The
// target is set only when master() is ADOTable1, and refuseOutsideEntry decides from that and from
// entry mode. Missing captions fall back to the field names, and missing kinds fall back to
// ftString.
void TMainForm::importFile(int kind)
{
    ImportTarget t;
    DataSet* ds = master();
    t.dataSet = ds == ADOTable1 ? ds : nullptr;
    t.entryMode = subsystemMode == 1 && t.dataSet;
    if (refuseOutsideEntry(this, t))
        return;
    const FieldDefinition& defs = fieldDef;
    for (int i = 0; i < defs.count(); ++i) {
        t.names << defs.names.at(i);
        t.aliases << defs.captions.value(i, defs.names.at(i));
        t.typeNames << fieldKindName(defs.kinds.value(i, ftString));
    }
    // A new record is numbered as 增加 numbers it.
    t.newRecord = [this, defs](DataSet& d) {
        if (!defs.kinds.isEmpty() && defs.kinds.first() == ftAutoInc && d.fieldCount() > 0) {
            d.setValue(0, nextIdentity(d.tableName(), d.fieldName(0)));
            generatedIdentity.insert(&d, d.value(0));
        }
        emit numberRequested(QStringLiteral("Table1"), &d, false);
    };
    if (kind == 0) {
        TLoadTextForm f(t, this);
        runModal(f);
    } else if (kind == 1) {
        TLoadExcelForm f(t, this);
        runModal(f);
    } else {
        TLoadDataForm f(t, this);
        runModal(f);
    }
    showCount(QStringLiteral("当前数据库记录总数为"));
}

} // namespace tess
