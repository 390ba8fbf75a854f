#pragma once
// "打印预览" of a special report: the shared preview with the report's own
// caption ("打印预览，共N页，现在是n页") and printing page by page, each
// page its own print job after a question, so the user can stop between
// pages. Pages are laid out from the counting pass's start marks whenever
// they are shown, printed or written: nothing is stored in files.
#include <memory>

#include "runtime/reports/reportpreview.h"
#include "runtime/reports/specialreport.h"

class QPrinter;

namespace tess {
class Connection;
class DataSet;
}

namespace tess::reports {

class TPrintReporForm : public ReportPreview {
    Q_OBJECT
public:
    TPrintReporForm(SpecialReport& report, QWidget* parent = nullptr);

    // "打印": the print dialog, then the pages one job each.
    void printPagesClicked();
    // Pages to a printer that is set up already, asking before each page;
    // returns the number of pages printed.
    int printPages(QPrinter& printer);

private:
    SpecialReport& rep;
    void updateCaption(int index);
};

// Opens report `name` (<data directory>/<name>.prn) over the rows of the
// main window's query: counts the pages under the progress window, then
// shows the preview. Problems are told to the user.
void openSpecialReport(QWidget* parent, Connection* connection, DataSet* masters, const QString& condition,
                       const QString& name);

} // namespace tess::reports
