// 文件 ▸ 导出 ▸ 导出到Word中 / 导出到Excel中: the queried records, or the
// detail rows, to a Word document or an Excel workbook.
#include <QAction>

#include "common/modal.h"
#include "common/prompts.h"
#include "runtime/exchange/deriveform.h"
#include "runtime/query/querycommands.h"
#include "runtime/shell/mainform.h"

namespace tess {

void TMainForm::connectExport()
{
    for (const char* caption : {"导出到Word中", "导出到Excel中"})
        rewire(caption, this, &TMainForm::exportRecords);
}

void TMainForm::exportRecords()
{
    if (subsystemMode != 2 || !ADOQuery1->active()) {
        warning(this, QStringLiteral("查询状态才能导出！  "), QStringLiteral("警告  "));
        return;
    }
    DeriveSource src;
    src.captions = queryCommands->queryFields().captions;
    src.names = queryCommands->queryFields().names;
    src.rows = ADOQuery1;
    // A table with related tables: the main query or the rows of the tab.
    DataSet* detail = relationMode == 1 ? ADOQuery2 : relationMode == 2 ? ADOQuery21 : nullptr;
    if (detail && TAssoDBTypeForm::choose(relationMode == 1, this) == 1) {
        src = DeriveSource();
        src.rows = detail;
        for (int i = 0; detail->active() && i < detail->fieldCount(); ++i) {
            if (isBlobKind(detail->fieldKind(i)))
                continue;
            src.names << detail->fieldName(i);
            src.captions << detail->fieldName(i);
        }
    }
    TDeriveForm f(src, this);
    runModal(f);
}

} // namespace tess
