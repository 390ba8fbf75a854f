/*
 * Converts page formats to report pixels and draws pages of positioned items onto any paint
 * device. paintPage draws one page; paintAll lays a PageSource out to its end, then drives a paged
 * device through every page; writePdf and renderPage prepare a PDF writer or an image and draw
 * through the same path. Within a page the painter's font and metrics change only when a Text
 * item's font differs from the previous one.
 */
#include "runtime/reports/reportpage.h"

#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QFontMetricsF>
#include <QScopeGuard>

namespace tess::reports {

QSizeF PageFormat::paperPx() const
{
    // A4 is 210×297 mm, landscape turns it to 297×210, and times 96/25.4 that is about
    // 1122.5×793.7 px.
    QSizeF mm = size.size(QPageSize::Millimeter);
    if (orientation == QPageLayout::Landscape)
        mm.transpose();
    return mm * kPxPerMm;
}

QRectF PageFormat::printablePx() const
{
    const QSizeF paper = paperPx();
    return QRectF(marginsMm.left() * kPxPerMm, marginsMm.top() * kPxPerMm,
                  paper.width() - (marginsMm.left() + marginsMm.right()) * kPxPerMm,
                  paper.height() - (marginsMm.top() + marginsMm.bottom()) * kPxPerMm);
}

QPageLayout PageFormat::layout() const
{
    // Zero margins put the device origin at the paper corner, where item positions are measured
    // from.
    return QPageLayout(size, orientation, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

static QFont reportFont(const QFont& f)
{
    QFont out = f;
    // Point sizes become pixel sizes at 96 per inch, so the painter's scale alone sets the size on
    // any device: 12 pt gives 16 px, and a font without point size counts as 9 pt.
    if (f.pixelSize() <= 0) {
        const qreal pt = f.pointSizeF() > 0 ? f.pointSizeF() : 9;
        out.setPixelSize(std::max(1, qRound(pt * 96.0 / 72.0)));
    }
    return out;
}

void paintPage(QPainter& p, const ReportPage& page, qreal scale)
{
    p.save();
    p.scale(scale, scale);
    p.setPen(Qt::black);
    QFont lastFont;
    bool fontSet = false;
    QFontMetricsF metrics(p.font());
    for (const ReportItem& it : page.items) {
        switch (it.kind) {
        case ReportItem::Line: {
            // Exact lines end flat at their endpoints; others get square caps reaching half the
            // pen width past them.
            p.setPen(QPen(it.color, it.frameWidth, it.penStyle, it.exact ? Qt::FlatCap : Qt::SquareCap));
            p.drawLine(it.rect.topLeft(), it.rect.bottomRight());
            p.setPen(Qt::black);
            break;
        }
        case ReportItem::Drawing:
            if (it.draw) {
                // Saving around the callback keeps its painter changes from reaching later items.
                p.save();
                it.draw(p, it.rect);
                p.restore();
            }
            break;
        case ReportItem::Picture:
            if (!it.picture.isNull())
                p.drawImage(it.rect, it.picture);
            break;
        case ReportItem::Text: {
            if (!it.text.isEmpty()) {
                // fontSet makes the first Text item always set its font, even one equal to a
                // default QFont.
                if (!fontSet || it.font != lastFont) {
                    lastFont = it.font;
                    fontSet = true;
                    p.setFont(reportFont(it.font));
                    metrics = QFontMetricsF(p.font());
                }
                // The break here also skips the frame, so exact items never get frame lines.
                if (it.exact) {
                    p.setPen(it.color);
                    p.drawText(it.rect, it.alignment, it.text);
                    p.setPen(Qt::black);
                    break;
                }
                // Two pixels of padding on each side keep text off the frame lines.
                const QRectF inner = it.rect.adjusted(2, 0, -2, 0);
                int flags = it.alignment;
                if (it.wrap)
                    flags |= Qt::TextWordWrap;
                // A text wider than its cell is cut short with "…" rather
                // than clipped: a clip per cell makes PDFs large and slow.
                QString text = it.text;
                // Only non-wrapping text is cut short; wrapped text is left to drawText.
                if (!it.wrap && metrics.horizontalAdvance(text) > inner.width())
                    text = metrics.elidedText(text, Qt::ElideRight, inner.width());
                p.drawText(inner, flags, text);
            }
            // Frames are drawn for empty texts too, so blank cells keep their grid.
            if (it.frame) {
                p.setPen(QPen(Qt::black, it.frameWidth));
                const auto restorePen = qScopeGuard([&] { p.setPen(Qt::black); });
                const QRectF r = it.rect;
                if (it.frame & FrameLeft)
                    p.drawLine(r.topLeft(), r.bottomLeft());
                if (it.frame & FrameTop)
                    p.drawLine(r.topLeft(), r.topRight());
                if (it.frame & FrameRight)
                    p.drawLine(r.topRight(), r.bottomRight());
                if (it.frame & FrameBottom)
                    p.drawLine(r.bottomLeft(), r.bottomRight());
            }
            break;
        }
        }
    }
    p.restore();
}

bool paintAll(PageSource& src, QPagedPaintDevice& device, const std::function<bool(int, int)>& progress)
{
    device.setPageLayout(src.format().layout());
    // Layout progress is passed with -1 as the total; stopping returns before the painter opens
    // the device.
    if (!src.layoutAll([&](int laidOut) { return progress ? progress(laidOut, -1) : true; }))
        return false;
    const int n = src.pageCount();
    QPainter p;
    if (!p.begin(&device))
        return false;
    // One scale from the horizontal resolution, since paintPage scales both axes alike.
    const qreal scale = device.logicalDpiX() / 96.0;
    for (int i = 0; i < n; ++i) {
        // Ending the painter on a stop closes the device's output before returning false.
        if (progress && !progress(i, n)) {
            p.end();
            return false;
        }
        // begin already opened the first page, so only later pages need newPage.
        if (i > 0)
            device.newPage();
        paintPage(p, src.page(i), scale);
    }
    return p.end();
}

bool writePdf(PageSource& src, const QString& path, const std::function<bool(int, int)>& progress, const QString& title)
{
    QPdfWriter pdf(path);
    // At 600 dpi a report pixel is 6.25 device pixels.
    pdf.setResolution(600);
    pdf.setCreator(QStringLiteral("Tessaly"));
    if (!title.isEmpty())
        pdf.setTitle(title);
    return paintAll(src, pdf, progress);
}

QImage renderPage(PageSource& src, int page, int dpi)
{
    const QSizeF paper = src.format().paperPx();
    const qreal scale = dpi / 96.0;
    // At the default 96 dpi one report pixel is one image pixel.
    QImage img((paper * scale).toSize(), QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    paintPage(p, src.page(page), scale);
    return img;
}

} // namespace tess::reports
