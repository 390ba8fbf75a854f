#pragma once
// The preview of every report: one page at a time (drawn when shown, so a
// report of any length opens at once), page navigation, zoom, "打印" and
// "导出PDF".
#include <QDialog>

#include "runtime/reports/reportpage.h"

class QComboBox;
class QLabel;
class QPrinter;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace tess::reports {

class ReportPreview : public QDialog {
    Q_OBJECT
public:
    ReportPreview(PageSource& source, const QString& title, QWidget* parent = nullptr);

    int currentPage() const { return pageIndex; }
    void showPage(int index);       // 0-based; clamped to the pages there are
    void firstPage() { showPage(0); }
    void priorPage() { showPage(pageIndex - 1); }
    void nextPage() { showPage(pageIndex + 1); }
    void lastPage();
    // Zoom in percent of the paper's real size; 0 fits the page width.
    void setZoom(int percent);

    // "打印": the print dialog, then every page to the chosen printer.
    void printClicked();
    // "导出PDF": asks for a file name, writes the PDF; returns its path.
    QString exportPdfClicked();
    // Every page to a printer that is set up already; false when stopped.
    bool printTo(QPrinter& printer);
    bool exportPdf(const QString& path);

    QLabel* pageLabel() const { return picture; }
    QString pageText() const;       // "第 n 页 / 共 m 页"

signals:
    // A page (0-based) has been put on screen.
    void pageShown(int index);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    PageSource& src;
    QString title;
    int pageIndex = 0;
    int zoom = 0;
    QScrollArea* area;
    QLabel* picture;
    QLabel* pageInfo;
    QSpinBox* pageBox;
    QComboBox* zoomBox;
    void render();
};

} // namespace tess::reports
