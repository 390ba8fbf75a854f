#pragma once
// The page model every report of the runtime draws through: a page is a list
// of positioned items (texts with frames, lines, pictures) in report pixels
// (1/96 inch) measured from the paper's top-left corner. One painter draws a
// page on any device (preview widget, printer, PDF), so the preview, the
// printout and the PDF are the same drawing. Reports hand their pages out
// through a PageSource, one page at a time, so nothing holds a whole long
// report in memory.
#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QRectF>
#include <QString>
#include <functional>

class QPainter;
class QPagedPaintDevice;
class QPrinter;
class QWidget;

namespace tess::reports {

// Report pixels per millimetre.
constexpr double kPxPerMm = 96.0 / 25.4;

// Which sides of an item's rectangle carry a line.
enum Frame { FrameNone = 0, FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

struct ReportItem {
    enum Kind { Text, Line, Picture, Drawing };
    Kind kind = Text;
    QRectF rect;                 // report pixels on the page
    QString text;
    QFont font;
    int alignment = Qt::AlignLeft | Qt::AlignVCenter;
    int frame = FrameNone;
    qreal frameWidth = 1;
    QImage picture;              // Picture items
    bool wrap = false;           // text breaks at word boundaries within the rectangle
    // Text drawn exactly into its rectangle with the alignment flags as
    // given (no inner padding, nothing cut short), in `color`; lines in
    // `penStyle`.
    bool exact = false;
    QColor color{Qt::black};
    Qt::PenStyle penStyle = Qt::SolidLine;
    // Drawing items paint themselves into their rectangle (charts), as vectors.
    std::function<void(QPainter&, const QRectF&)> draw;
};

struct ReportPage {
    QList<ReportItem> items;
    void text(const QRectF& r, const QString& t, const QFont& f, int align, int frame = FrameNone)
    {
        ReportItem it;
        it.rect = r;
        it.text = t;
        it.font = f;
        it.alignment = align;
        it.frame = frame;
        items << it;
    }
    void line(const QPointF& a, const QPointF& b, qreal width = 1)
    {
        ReportItem it;
        it.kind = ReportItem::Line;
        it.rect = QRectF(a, b);
        it.frameWidth = width;
        items << it;
    }
};

// Paper, orientation and margins (millimetres).
struct PageFormat {
    QPageSize size{QPageSize::A4};
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF marginsMm{10, 10, 10, 10};

    QSizeF paperPx() const;          // the paper in report pixels, turned by the orientation
    QRectF printablePx() const;      // the paper inside the margins
    QPageLayout layout() const;      // margins 0: items carry their own positions
};

class PageSource {
public:
    virtual ~PageSource() = default;
    virtual PageFormat format() const = 0;
    // Pages in the report; a source that lays out lazily may give -1 until
    // it has reached the end.
    virtual int pageCount() = 0;
    // Whether page i (0-based) exists; may lay out up to it.
    virtual bool hasPage(int i) { return i >= 0 && (pageCount() < 0 || i < pageCount()); }
    virtual ReportPage page(int i) = 0;
    // Lays out to the end when needed; false when stopped by the callback
    // (which gets the pages laid out so far).
    virtual bool layoutAll(const std::function<bool(int)>& progress) { return pageCount() >= 0 || progress(0); }
};

// Draws a page with the painter's current transformation scaled so that one
// report pixel is `scale` device pixels. Fonts given in points are sized for
// report pixels, so they keep their size on every device.
void paintPage(QPainter& p, const ReportPage& page, qreal scale);

// Every page to a device (printer or PDF writer) opened on the painter.
// `progress` gets each page number and may stop the output (returns false).
bool paintAll(PageSource& src, QPagedPaintDevice& device, const std::function<bool(int, int)>& progress = {});
// A vector PDF (text stays text, fonts embedded). OfficeError-free: returns
// false when the file cannot be written or the user stopped it.
bool writePdf(PageSource& src, const QString& path, const std::function<bool(int, int)>& progress = {},
              const QString& title = {});
// One page as a picture at the given dots per inch (tests and thumbnails).
QImage renderPage(PageSource& src, int page, int dpi = 96);

} // namespace tess::reports
