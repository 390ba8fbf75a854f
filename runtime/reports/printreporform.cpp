/*
 * Adapts the shared preview window to a special report and opens such reports from the main
 * window's query. The constructor renames the preview's tool buttons, reroutes the print button to
 * a page-by-page loop and keeps the window title in step with the shown page through the pageShown
 * signal. openSpecialReport checks the report file and the query first, then reads the definition,
 * builds the data and report objects, lets the report count its pages under a Progress window and
 * runs the preview modally. printPages shows each page before asking about it, so the user sees
 * what is about to be printed.
 */
#include "runtime/reports/printreporform.h"

#include <QDir>
#include <algorithm>
#include <QFileInfo>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>

#include "common/dataset.h"
#include "common/errors.h"
#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "runtime/reports/reportkit.h"

namespace tess::reports {

TPrintReporForm::TPrintReporForm(SpecialReport& report, QWidget* parent)
    : ReportPreview(report, QStringLiteral("打印预览"), parent), rep(report)
{
    // Buttons are looked up by object name, which the preview sets to the original caption;
    // changing only the text keeps later lookups by that name working.
    setObjectName(QStringLiteral("TPrintReporForm"));
    // The report's own words on the shared buttons.
    const std::pair<const char*, const char*> names[] = {
        {"首页", "第一页"}, {"上页", "上一页"}, {"下页", "下一页"}, {"末页", "结尾页"}, {"关闭", "退出"}};
    for (const auto& [from, to] : names)
        if (auto* b = findChild<QToolButton*>(QString::fromUtf8(from)))
            b->setText(QString::fromUtf8(to));
    if (auto* b = findChild<QToolButton*>(QStringLiteral("打印"))) {
        // Dropping every clicked connection removes the preview's whole-report print handler, so
        // one press runs only the page-by-page loop.
        disconnect(b, &QToolButton::clicked, nullptr, nullptr);
        connect(b, &QToolButton::clicked, this, [this] { printPagesClicked(); });
    }
    connect(this, &ReportPreview::pageShown, this, &TPrintReporForm::updateCaption);
    // The base constructor already showed page 0 and emitted pageShown before this connection
    // existed, so the caption is set once here.
    updateCaption(currentPage());
    setWindowState(windowState() | Qt::WindowMaximized);
}

void TPrintReporForm::updateCaption(int index)
{
    setWindowTitle(QStringLiteral("打印预览，共%1页，现在是%2页").arg(rep.pageCount()).arg(index + 1));
}

void TPrintReporForm::printPagesClicked()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(rep.format().layout());
    QPrintDialog dlg(&printer, this);
    // A cancelled print dialog prints nothing.
    if (runModal(dlg) != QDialog::Accepted)
        return;
    printPages(printer);
}

int TPrintReporForm::printPages(QPrinter& printer)
{
    const int n = rep.pageCount();
    // Printing to a file: one file per job, numbered like the pages.
    const QString file = printer.outputFileName();
    const QFileInfo fi(file);
    int printed = 0;
    for (int i = 0; i < n; ++i) {
        showPage(i);
        // Any answer but Yes ends the loop; pages already sent stay printed and are counted.
        if (message(this, QStringLiteral("共%1页，现在要打印第%2页").arg(n).arg(i + 1), QStringLiteral("警告  "),
                    Buttons::YesNo, Icon::Question)
            != Answer::Yes)
            break;
        // With output file "/out/rep.pdf" and 3 pages, the jobs go to rep-1.pdf, rep-2.pdf and
        // rep-3.pdf; a one-page report keeps the chosen name, and a name without suffix gets no
        // dot.
        if (!file.isEmpty() && n > 1)
            printer.setOutputFileName(fi.path() + QLatin1Char('/') + fi.completeBaseName() + QLatin1Char('-')
                                      + QString::number(i + 1)
                                      + (fi.suffix().isEmpty() ? QString() : QLatin1Char('.') + fi.suffix()));
        printer.setDocName(QStringLiteral("%1 - %2").arg(QFileInfo(rep.definition().fileName).completeBaseName()).arg(i + 1));
        QPainter p;
        // A painter that cannot open ends the loop, so the return value counts only finished
        // pages.
        if (!p.begin(&printer)) {
            warning(this, QStringLiteral("不能打印第%1页！  ").arg(i + 1));
            break;
        }
        // paintPage scales both axes by sx, so the vertical axis is first corrected by sy/sx; at
        // 600×300 dpi a report pixel becomes 6.25 device pixels across and 3.125 down.
        const qreal sx = printer.logicalDpiX() / 96.0, sy = printer.logicalDpiY() / 96.0;
        p.scale(1.0, sy / sx);
        paintPage(p, rep.page(i), sx);
        p.end();
        ++printed;
    }
    // Restores the file name the user chose after the numbered names.
    if (!file.isEmpty())
        printer.setOutputFileName(file);
    return printed;
}

void openSpecialReport(QWidget* parent, Connection* connection, DataSet* masters, const QString& condition,
                       const QString& name)
{
    const QString path = dataDir() + name + QStringLiteral(".prn");
    if (!QFileInfo(path).isFile()) {
        warning(parent, QStringLiteral("找不到报表文件“%1”！  ").arg(QDir::toNativeSeparators(path)));
        return;
    }
    if (!connection || !masters || !masters->active()) {
        warning(parent, QStringLiteral("查询状态才能打印！  "));
        return;
    }
    const SpecialDefinition def = readSpecialReport(path);
    DataSetSpecialData data(connection, masters, def, condition, dataDir() + QStringLiteral("sys.ini"));
    SpecialReport report(def, data);
    bool ok;
    {
        BusyCursor busy;
        // The maximum is kept at 1 or more when there are no master rows.
        Progress progress(parent, QStringLiteral("正在生成报表，请稍后......"), std::max(1, data.masterCount()));
        // The bar follows the master index, not the page; returning false from step stops prepare.
        ok = report.prepare([&](int page, int master) {
            progress.setLabel(QStringLiteral("正在生成报表，请稍后... 第%1页").arg(page));
            return progress.step(master);
        });
        // A cancel closes silently; any other failure is reported below.
        if (!ok && progress.cancelled())
            return;
    }
    if (!ok) {
        warning(parent, report.problem());
        return;
    }
    // A problem noted on a successful build is only a warning and the preview still opens.
    if (!report.problem().isEmpty())
        warning(parent, report.problem());
    try {
        TPrintReporForm form(report, parent);
        runModal(form);
    } catch (const Error& e) {
        showReportError(parent, e);
    }
}

} // namespace tess::reports
