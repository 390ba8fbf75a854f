// Statistics and reports: 一般统计, 普通报表 (also 文件 ▸ 打印), 主从报表,
// 汇总报表, 图表分析 and the special reports. Each window gets what it needs from the main window
// and is shown modally.
#include <QAction>
#include <QMenu>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>

#include "common/datamodule.h"
#include "common/modal.h"
#include "common/prompts.h"
#include "common/paths.h"
#include "runtime/query/querycommands.h"
#include "runtime/reports/printforms.h"
#include "runtime/reports/printreporform.h"
#include "runtime/reports/statistics.h"
#include "runtime/reports/summary.h"
#include "runtime/shell/mainform.h"

namespace tess {

// Captions matching none of the branches do nothing. 一般统计, 普通报表/打印 and 主从报表 need subsystemMode 2
// and warn and return otherwise; 汇总报表 and 图表分析 open in any mode.
void TMainForm::reportCommand(const QString& caption)
{
    // c is null when there is no data module; it is passed to the windows as it is.
    Connection* c = dataModule() ? dataModule()->ADOConnection1 : nullptr;
    const bool query = subsystemMode == 2;
    if (caption == QStringLiteral("一般统计")) {
        if (!query) {
            warning(this, QStringLiteral("查询状态才能统计！  "));
            return;
        }
        reports::StatisticsInput in{fieldDef.names, fieldDef.captions, fieldDef.kinds, currentTable,
                                    queryCommands->held().condition};
        // A multi-table query is counted as it stands: the join, with every
        // condition on its WHERE line, read as a table of its own.
        if (multiTableQuery) {
            in.table = QStringLiteral("(") + query::joinStatement(ADOQuery1->sql(), QString(), QString())
                       + QStringLiteral(") tess_j");
            // The condition is already inside the join text, so keeping it would apply it twice.
            in.condition.clear();
        }
        reports::TComForm form(c, in, this);
        runModal(form);
    } else if (caption == QStringLiteral("普通报表") || caption == QStringLiteral("打印")) {
        if (!query) {
            warning(this, QStringLiteral("查询状态才能打印！  "));
            return;
        }
        reports::TPrintForm form(reports::PrintInput{fieldDef.names, fieldDef.captions, ADOQuery1}, this);
        runModal(form);
    } else if (caption == QStringLiteral("主从报表")) {
        // 主从报表 also needs relationMode 1, and that case shows the same printing warning.
        if (!query || relationMode != 1) {
            warning(this, QStringLiteral("查询状态才能打印！  "));
            return;
        }
        QStringList titles;
        // The titles are the detail query's visible columns in column order. With no active detail
        // query, or with every column hidden, no report opens and nothing is said.
        if (ADOQuery2->active())
            for (int i = 0; i < ADOQuery2->fieldCount(); ++i)
                if (!DBGrid2->isColumnHidden(i))
                    titles << ADOQuery2->fieldName(i);
        if (titles.isEmpty())
            return;
        reports::MasterDetailInput in;
        in.masterNames = fieldDef.names;
        in.masterAliases = fieldDef.captions;
        in.table = currentTable;
        in.detailCaption = PageControl1->tabText(PageControl1->currentIndex());
        in.detailTitles = titles;
        in.masters = ADOQuery1;
        in.masterLink = masterLink;
        // The values are captured by value, so later changes to the main window's members do not
        // reach the callback.
        const QString table = detailTable, link = detailLink;
        const int linkField = ADOQuery2->fieldIndex(link);
        // A link column missing from the detail query is treated as a string.
        const FieldKind linkKind = linkField >= 0 ? ADOQuery2->fieldKind(linkField) : ftString;
        // For one master's link value, returns the given fields of each detail row whose link
        // column equals it, as string rows. The value is bound as a parameter after conversion to
        // the link column's kind; the field, table and link names go into the SQL text. With no
        // connection the list is empty.
        in.detailRows = [c, table, link, linkKind](const QStringList& fields, const QString& value) {
            QList<QStringList> out;
            if (!c)
                return out;
            QSqlQuery q = c->select(QStringLiteral("SELECT ") + fields.join(QLatin1Char(',')) + QStringLiteral(" FROM ")
                                        + table + QStringLiteral(" WHERE ") + link + QStringLiteral(" = ?"),
                                    {c->toEngine(DataSet::convertText(value, linkKind), linkKind)});
            while (q.next()) {
                QStringList row;
                for (int i = 0; i < fields.size(); ++i)
                    row << q.value(i).toString();
                out << row;
            }
            return out;
        };
        reports::TPrintForm2 form(in, this);
        runModal(form);
    } else if (caption == QStringLiteral("汇总报表")) {
        reports::TSumRepForm form(c, currentSystem, this);
        runModal(form);
    } else if (caption == QStringLiteral("图表分析")) {
        reports::TDBChartForm form(c, currentSystem, this);
        runModal(form);
    }
}

void TMainForm::buildSpecialReportMenu()
{
    // Reads the section named after the current table plus "Report": table Staff reads
    // StaffReport. With no such menu nothing happens.
    QMenu* m = menu(QStringLiteral("特殊报表"));
    if (!m)
        return;
    for (QAction* a : m->actions())
        delete a;
    m->clear();
    for (const QString& name : dataIni().readSection(currentTable + QStringLiteral("Report")))
        m->addAction(name, this, [this, name] { openSpecialReport(name); });
}

void TMainForm::openSpecialReport(const QString& name)
{
    if (subsystemMode != 2) {
        warning(this, QStringLiteral("查询状态才能打印！  "));
        return;
    }
    Connection* c = dataModule() ? dataModule()->ADOConnection1 : nullptr;
    // The report gets the held query condition and the open query.
    reports::openSpecialReport(this, c, ADOQuery1, queryCommands->held().condition, name);
}

} // namespace tess
