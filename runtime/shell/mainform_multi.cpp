// 多表操作 ▸ 利用旧表创建新表, 从它表中导入数据, 转移记录到它表, and
// 文件 ▸ 数据表另存为: structure and records between tables.
#include <QAction>

#include "common/busycursor.h"
#include "common/datamodule.h"
#include "common/inifile.h"
#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "runtime/exchange/multitable.h"
#include "runtime/exchange/newtableform.h"
#include "runtime/query/advancedqueryform.h"
#include "runtime/query/querycommands.h"
#include "runtime/shell/mainform.h"

namespace tess {

void TMainForm::connectMultiTable()
{
    rewire("利用旧表创建新表", this, &TMainForm::copyCreateTable);
    rewire("从它表中导入数据", this, &TMainForm::importFromTable);
    rewire("转移记录到它表", this, &TMainForm::transferRecord);
    rewire("数据表另存为", this, &TMainForm::saveTableAs);
}

void TMainForm::copyCreateTable()
{
    // Pending edits are resolved before the window opens.
    if (!resolvePending())
        return;
    TNewTableForm f(&db(), this);
    runModal(f);
}

void TMainForm::importFromTable()
{
    // Needs entry mode, a table of kind 0 and an open entry table.
    if (subsystemMode != 1 || tableKind != 0 || !ADOTable1->active() || !resolvePending())
        return;
    ImportFromInput in;
    in.connection = &db();
    in.table = ADOTable1->tableName();
    in.names = fieldDef.names;
    in.kinds = fieldDef.kinds;
    // A 自动型 first field the engine does not number is numbered as 增加 does.
    if (!fieldDef.kinds.isEmpty() && fieldDef.kinds.first() == ftAutoInc && ADOTable1->fieldCount() > 0
        && ADOTable1->fieldKind(0) != ftAutoInc)
        in.numberField = ADOTable1->fieldName(0);
    // Builds a query source from the source table's fields, using names as captions, and runs the
    // advanced query window. It returns false when that window is cancelled; otherwise the
    // condition and order go back through the pointers.
    in.askCondition = [this](QWidget* parent, const QString& source, const QStringList& names, const QList<FieldKind>& kinds,
                             QString* condition, QString* order) {
        query::QuerySource src;
        for (int i = 0; i < names.size(); ++i)
            src.fields.add(names.at(i), names.at(i), kinds.value(i, ftString));
        src.table = source;
        src.connection = &db();
        query::AdvancedQuery q(src);
        if (!q.execute(parent))
            return false;
        *condition = q.condition;
        *order = q.order;
        return true;
    };
    TImportTableForm f(in, this);
    runModal(f);
    // The view is reopened only for a count of zero or more; a negative count leaves it untouched.
    if (f.imported >= 0)
        reopenAfterBatch();
}

void TMainForm::transferRecord()
{
    if (subsystemMode != 1 || tableKind != 0 || !ADOTable1->active() || !resolvePending() || ADOTable1->isEmpty())
        return;
    // The target systems are allowedSystems, or the SysName section of the data ini when that list
    // is empty and started is false.
    QStringList systems = allowedSystems;
    if (systems.isEmpty() && !started)
        systems = dataIni().readSection(QStringLiteral("SysName"));
    TTransferForm f(systems, ADOTable1->tableName(), this);
    if (runModal(f) != QDialog::Accepted || f.chosenTable().isEmpty())
        return;
    try {
        const BusyCursor busy;
        tess::transferRecord(db(), *ADOTable1, f.chosenTable());
    } catch (const Error& e) {
        message(this, e.text(), QStringLiteral("警告  "), Buttons::Ok, Icon::Error);
    }
    // The count and the record text are refreshed whether or not the transfer failed.
    showCount(QStringLiteral("当前记录总数为"));
    updateCurrentRecordText();
}

void TMainForm::saveTableAs()
{
    if (!master() || !resolvePending())
        return;
    TSaveAsForm f(currentTable, this);
    if (runModal(f) != QDialog::Accepted)
        return;
    const QString name = f.name();
    Connection& c = db();
    // What is shown: the table, the SQL-defined table's statement, or in the
    // query subsystem the result with its condition and order.
    QString rest, definitions;
    if (subsystemMode == 2 && queryCommands->held().multiTable) {
        // A joined query is wrapped as a derived table named tess_saved, so its full statement
        // becomes the source of the copy.
        rest = QStringLiteral("FROM (") + ADOQuery1->sql() + QStringLiteral(") tess_saved");
    } else if (subsystemMode == 2) {
        const query::HeldQuery& h = queryCommands->held();
        rest = QStringLiteral("FROM ") + h.source;
        if (!h.condition.trimmed().isEmpty())
            rest += QStringLiteral("\nWHERE ") + h.condition;
        if (!h.order.trimmed().isEmpty())
            rest += QStringLiteral("\norder by ") + h.order;
    } else if (tableKind != 0) {
        rest = QStringLiteral("FROM (") + sqlStatement + QStringLiteral(") tess_saved");
    } else {
        rest = QStringLiteral("FROM ") + currentTable;
    }
    // Field definitions are copied only from a plain table and never from a join. For example,
    // table "Goods" has its definitions in "Goodsb".
    if (tableKind == 0 && !(subsystemMode == 2 && queryCommands->held().multiTable))
        definitions = currentTable + QStringLiteral("b");
    try {
        // Declining to overwrite an existing table returns without a message and without touching
        // the ini files.
        if (c.hasTable(name)
            && message(this, QStringLiteral("数据库表已经存在，是否要覆盖?  "), QStringLiteral("警告  "), Buttons::OkCancel,
                       Icon::Warning)
                   != Answer::Ok)
            return;
        const BusyCursor busy;
        tess::saveTableAs(c, name, rest, definitions);
    } catch (const Error& e) {
        message(this, e.text(), QStringLiteral("警告  "), Buttons::Ok, Icon::Error);
        return;
    }
    // The new table is listed under the chosen system's Table section. Its cyclostyle entry points
    // at name plus "b", matching the definitions naming used above.
    dataIni().writeString(f.system() + QStringLiteral("Table"), name, name);
    exeIni().writeString(QStringLiteral("cyclostyle"), name, name + QStringLiteral("b"));
    warning(this, QStringLiteral("保存完毕！  "));
}

} // namespace tess
