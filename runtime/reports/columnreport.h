#pragma once
// Column-list reports: a title, a column header on every page, one band per
// row, an optional linked sub-detail band per row, a sign-off summary and a
// page footer with the page number. Bands are laid onto pages of the shared
// page model (reportpage.h) and drawn by its painter, so preview, printer and
// PDF show the same pages.
//
// Positions and sizes are report pixels (1/96 inch); margins millimetres.
#include <QFont>
#include <QList>
#include <QStringList>
#include <functional>
#include <memory>

#include "runtime/reports/reportpage.h"

namespace tess {
class Connection;
class DataSet;
}

namespace tess::reports {

// ---- positions ---------------------------------------------------------------

// Left edges of the printed columns of a row band: the record number (when
// shown) at 5, the first field at 5 without it, every further column one
// gap after the previous one's right edge.
struct ColumnPositions {
    int numberLeft = -1;        // -1 when the record number is not printed
    QList<int> lefts;           // one per field column
};
ColumnPositions rowBandPositions(bool number, int numberWidth, const QList<int>& widths, int gap);
// The detail columns of the master-detail report: X starts at 60; the first
// column at X + gap + 55 with the record number, at 55 without it; then one
// gap after the previous column.
QList<int> detailBandPositions(bool number, const QList<int>& widths, int gap);

// At most this many columns are printed.
constexpr int kMaxPrintColumns = 17;

// ---- options --------------------------------------------------------------------

struct BandText {
    QString text;
    int height = 30;
    int alignment = Qt::AlignHCenter;   // left, centre or right
    QFont font{QStringLiteral("宋体"), 9};
};

struct ColumnReportOptions {
    PageFormat page;
    bool recordNumber = true;
    int numberWidth = 50;
    BandText title{QStringLiteral("数据表"), 40, Qt::AlignHCenter, QFont(QStringLiteral("宋体"), 16)};
    BandText signOff{QString(), 30};
    bool pageNumber = false;
    BandText pageNumberText{QString(), 30, Qt::AlignHCenter};
    int headerHeight = 30;
    QFont headerFont{QStringLiteral("宋体"), 9};
    int rowHeight = 50;
    QFont rowFont{QStringLiteral("宋体"), 9};
    int gap = 5;
    // Texts at the top and bottom of every page (left, centre, right); a
    // double line runs under the page header.
    QStringList pageHeader, pageFooter;
    QFont pageHeaderFont{QStringLiteral("宋体"), 12}, pageFooterFont{QStringLiteral("宋体"), 9};
    int pageHeaderHeight() const;
    int pageFooterHeight() const;
};

struct PrintColumn {
    QString caption;
    int field = 0;      // position in the row values handed to the report
    int width = 100;
};

// Rows for a report, read in stretches.
class RowReader {
public:
    virtual ~RowReader() = default;
    virtual int count() = 0;
    // Display texts of rows first .. first + n - 1 (fewer at the end), one
    // text per column the reader was made for.
    virtual QList<QStringList> rows(int first, int n) = 0;
};

// The rows of an open data set, reading only the given fields. Stretches of
// rows come from one forward read each, so walking the whole set reads it
// once in long stretches and a preview page costs one short read.
std::unique_ptr<RowReader> dataSetRows(DataSet* ds, const QStringList& fields);
// Rows of a plain list (tests, the summary grid).
std::unique_ptr<RowReader> listRows(QList<QStringList> rows);
// Another reader's rows followed by one more (a totals row).
std::unique_ptr<RowReader> withLastRow(std::unique_ptr<RowReader> rows, QStringList last);

// ---- the ordinary report ---------------------------------------------------------

class ColumnReport : public PageSource {
public:
    ColumnReport(const ColumnReportOptions& options, const QList<PrintColumn>& columns, std::unique_ptr<RowReader> rows);

    PageFormat format() const override { return opt.page; }
    int pageCount() override;
    ReportPage page(int i) override;

    // Rows on the first page and on every further page.
    int rowsOnFirstPage() const;
    int rowsPerPage() const;
    const ColumnPositions& positions() const { return pos; }

private:
    ColumnReportOptions opt;
    QList<PrintColumn> cols;
    std::unique_ptr<RowReader> reader;
    ColumnPositions pos;
    int rowCount = -1;
    int rows();
    int footerHeight() const;
    bool signOffOnOwnPage();
};

// ---- the master-detail report ------------------------------------------------------

// Detail rows of one master row.
using DetailReader = std::function<QList<QStringList>(const QStringList& masterRow)>;

class MasterDetailReport : public PageSource {
public:
    // The master reader yields the printed master columns' texts followed by
    // any link values; `detailRows` gets that whole row.
    MasterDetailReport(const ColumnReportOptions& options, const QList<PrintColumn>& masterColumns,
                       const QList<PrintColumn>& detailColumns, std::unique_ptr<RowReader> masters,
                       DetailReader detailRows);

    PageFormat format() const override { return opt.page; }
    int pageCount() override { return done ? int(starts.size()) : -1; }
    bool hasPage(int i) override;
    ReportPage page(int i) override;
    bool layoutAll(const std::function<bool(int)>& progress) override;

private:
    struct Mark {
        int master = 0;     // master row where the page starts
        int detail = -1;    // -1: its band; else the detail row to go on with
    };
    ColumnReportOptions opt;
    QList<PrintColumn> mcols, dcols;
    std::unique_ptr<RowReader> masters;
    DetailReader details;
    ColumnPositions mpos;
    QList<int> dpos;
    QList<Mark> starts{Mark{}};
    bool done = false;
    int masterCount = -1;
    // Cache of the detail rows of one master.
    int cachedMaster = -1;
    QList<QStringList> cachedDetails;
    QStringList cachedRow;
    const QList<QStringList>& detailsOf(int master, const QStringList& row);
    // Lays page i out from its start mark; returns where the next page starts
    // (master == count when everything is placed).
    Mark layPage(int i, ReportPage* out);
    int detailHeight() const;
};

} // namespace tess::reports
