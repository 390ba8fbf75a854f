/*
 * Builds the preview dialog every report uses: a toolbar for paging, zoom, printing, PDF export
 * and closing over a scroll area that holds one rendered page. showPage is the only place the
 * shown page changes: it clamps the index to an existing page, updates the spin box and label,
 * renders and emits pageShown. Each render paints the current page into a fresh image at the zoom
 * scale, so no pages are kept. Printing and export go through paintAll under a Progress window
 * that can stop them.
 */
#include "runtime/reports/reportpreview.h"

#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include "common/modal.h"
#include "common/prompts.h"
#include "runtime/reports/reportkit.h"

namespace tess::reports {

ReportPreview::ReportPreview(PageSource& source, const QString& t, QWidget* parent)
    : QDialog(parent), src(source), title(t)
{
    setWindowTitle(t.isEmpty() ? QStringLiteral("打印预览") : t);
    applyWindowFont(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    auto* bar = new QHBoxLayout;
    auto button = [&](const QString& caption, auto fn) {
        auto* b = new QToolButton;
        b->setText(caption);
        // The object name equals the caption so subclasses can find and rename a button.
        b->setObjectName(caption);
        connect(b, &QToolButton::clicked, this, fn);
        bar->addWidget(b);
        return b;
    };
    button(QStringLiteral("首页"), [this] { firstPage(); });
    button(QStringLiteral("上页"), [this] { priorPage(); });
    pageBox = new QSpinBox;
    pageBox->setRange(1, 1);
    // Without keyboard tracking a typed number moves the page only when editing ends.
    pageBox->setKeyboardTracking(false);
    connect(pageBox, &QSpinBox::valueChanged, this, [this](int v) {
        // showPage sets the value under a signal blocker; this check keeps a value equal to the
        // shown page from rendering again.
        if (v - 1 != pageIndex)
            showPage(v - 1);
    });
    bar->addWidget(pageBox);
    button(QStringLiteral("下页"), [this] { nextPage(); });
    button(QStringLiteral("末页"), [this] { lastPage(); });
    pageInfo = new QLabel;
    bar->addWidget(pageInfo);
    bar->addSpacing(12);
    zoomBox = new QComboBox;
    zoomBox->addItems({QStringLiteral("页宽"), QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                       QStringLiteral("150%"), QStringLiteral("200%")});
    connect(zoomBox, &QComboBox::activated, this, [this](int i) {
        // Entries follow the combo box items; 0 means fit the page width.
        static const int z[] = {0, 50, 75, 100, 150, 200};
        setZoom(z[i]);
    });
    bar->addWidget(zoomBox);
    bar->addStretch();
    button(QStringLiteral("打印"), [this] { printClicked(); });
    button(QStringLiteral("导出PDF"), [this] { exportPdfClicked(); });
    button(QStringLiteral("关闭"), [this] { reject(); });

    picture = new QLabel;
    picture->setAlignment(Qt::AlignCenter);
    area = new QScrollArea;
    area->setWidget(picture);
    area->setWidgetResizable(true);
    area->setBackgroundRole(QPalette::Dark);
    auto* v = new QVBoxLayout(this);
    v->addLayout(bar);
    v->addWidget(area, 1);
    resize(860, 900);
    // Runs inside the base constructor, before any subclass can connect to pageShown.
    showPage(0);
}

QString ReportPreview::pageText() const
{
    const int n = src.pageCount();
    return n < 0 ? QStringLiteral("第 %1 页").arg(pageIndex + 1)
                 : QStringLiteral("第 %1 页 / 共 %2 页").arg(pageIndex + 1).arg(n);
}

void ReportPreview::showPage(int index)
{
    index = std::max(0, index);
    // An index past the end walks back to the last existing page; index 0 is kept even when the
    // source has none.
    while (index > 0 && !src.hasPage(index))
        --index;
    pageIndex = index;
    const int n = src.pageCount();
    {
        const QSignalBlocker b(pageBox);
        // With an unknown count the maximum stays at least one past the current page so the user
        // can step on: at index 4 the maximum becomes 6 or more.
        pageBox->setMaximum(n < 0 ? std::max(pageIndex + 2, pageBox->maximum()) : std::max(1, n));
        pageBox->setValue(pageIndex + 1);
    }
    pageInfo->setText(pageText());
    render();
    emit pageShown(pageIndex);
}

void ReportPreview::lastPage()
{
    if (src.pageCount() < 0) {
        Progress progress(this, QStringLiteral("正在排版…"), 0);
        if (!src.layoutAll([&](int pages) { return progress.step(pages); }))
            return showPage(pageIndex);
    }
    // After layout the count is known; a count of 0 asks for index -1, which showPage turns into
    // 0.
    showPage(src.pageCount() - 1);
}

void ReportPreview::setZoom(int percent)
{
    zoom = percent;
    render();
}

void ReportPreview::resizeEvent(QResizeEvent* e)
{
    QDialog::resizeEvent(e);
    // Only fit-width zoom depends on the window size.
    if (zoom == 0)
        render();
}

void ReportPreview::render()
{
    const QSizeF paper = src.format().paperPx();
    const qreal dpr = devicePixelRatioF();
    // Fitting leaves 24 px of room: a 1000 px viewport over A4 portrait (793.7 px) gives a scale
    // of about 1.23.
    qreal scale = zoom > 0 ? zoom / 100.0 : (area->viewport()->width() - 24) / paper.width();
    scale = std::clamp(scale, 0.2, 4.0);
    // The image is sized in device pixels and tagged with the ratio, so it stays sharp on
    // high-density screens.
    QImage img((paper * scale * dpr).toSize(), QImage::Format_RGB32);
    img.setDevicePixelRatio(dpr);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (src.hasPage(pageIndex) || pageIndex == 0)
            paintPage(p, src.page(pageIndex), scale);
    }
    picture->setPixmap(QPixmap::fromImage(img));
}

bool ReportPreview::printTo(QPrinter& printer)
{
    // An unknown count (-1) gives a maximum of 0.
    Progress progress(this, QStringLiteral("正在打印…"), std::max(0, src.pageCount()));
    return paintAll(src, printer, [&](int i, int) { return progress.step(i); });
}

void ReportPreview::printClicked()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(src.format().layout());
    QPrintDialog dlg(&printer, this);
    if (runModal(dlg) != QDialog::Accepted)
        return;
    printTo(printer);
}

bool ReportPreview::exportPdf(const QString& path)
{
    Progress progress(this, QStringLiteral("正在导出PDF…"), std::max(0, src.pageCount()));
    return writePdf(src, path, [&](int i, int) { return progress.step(i); }, title);
}

QString ReportPreview::exportPdfClicked()
{
    QString path = prompts().saveFile(this, QStringLiteral("导出PDF"), QStringLiteral("PDF文件(*.pdf)|*.pdf"), {},
                                      QStringLiteral("pdf"));
    if (path.isEmpty())
        return {};
    // A name without suffix gets ".pdf".
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".pdf");
    // A failed or stopped export returns an empty path, as a cancel does.
    if (!exportPdf(path))
        return {};
    return path;
}

} // namespace tess::reports
