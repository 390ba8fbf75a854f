/*
 * Shows one record as a page of boxes inside a scroll area. The page is either generated from the
 * field definition as label and line-edit pairs, or laid out from an interface template with its
 * own labels, boxes, memos and pictures. build or showTemplate creates the widgets, and bind
 * attaches a FieldLink to each widget tied to a field; if a data set is already bound, a rebuild
 * binds it again. Entering a box places some of a fixed set of shared overlay widgets over it,
 * chosen by field kind and style, and hideOverlays writes their value back before they go. The
 * layout calls read and write the shared LayoutSettings, and while a template is shown they do
 * nothing or only resize the area.
 */
#include "runtime/shell/pageview.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeEdit>
#include <QToolButton>

#include "common/datamodule.h"
#include "common/datebox.h"
#include "common/fieldlink.h"
#include "common/prompts.h"
#include "runtime/shell/interfacetemplate.h"

namespace tess {

namespace {
// Height of a generated box. Each label is 4 pixels shorter and 3 lower, so it sits centred
// against its box: at row y 40 the box spans 40–61 and the label 43–60.
constexpr int kBoxHeight = 21;

// A caption that does not fit its label is cut visibly at the end ("参加工作…")
// and shown whole as the label's tooltip.
void showCaption(QLabel* label, const QString& caption)
{
    // The full caption is kept as a property so refitCaption can cut it again after the label's
    // width or font changes. The tooltip is cleared when the caption fits.
    label->setProperty("caption", caption);
    const QString fits = label->fontMetrics().elidedText(caption, Qt::ElideRight, label->width());
    label->setText(fits);
    label->setToolTip(fits == caption ? QString() : caption);
}

void refitCaption(QLabel* label)
{
    showCaption(label, label->property("caption").toString());
}

} // namespace

// The overlays are created once, hidden, as children of panel, so they move with the page. The
// event filter on them handles Enter and double-click. Because the widget is not resizable,
// fitContent alone sizes content.
PageView::PageView(QScrollArea* a, LayoutSettings* s, QObject* parent) : QObject(parent), area(a), settings(s)
{
    content = new QWidget;
    content->setObjectName(QStringLiteral("PageContent"));
    panel = new QWidget(content);
    panel->setObjectName(QStringLiteral("PagePanel"));
    area->setWidget(content);
    area->setWidgetResizable(false);
    panel->move(settings->LeftMargin, settings->TopMargin);

    comboBox = new QComboBox(panel);
    comboBox->setEditable(true);
    comboBox->hide();
    listButton = new QToolButton(panel);
    listButton->setArrowType(Qt::DownArrow);
    listButton->hide();
    optionList = new QListWidget(panel);
    optionList->hide();
    dateEdit = new DateBox(ftDate, panel);
    dateEdit->hide();
    dateTimeEdit = new DateBox(ftDateTime, panel);
    dateTimeEdit->hide();
    // A pick is reported only while an overlay field is set; hideOverlays resets overlayField to
    // -1.
    for (DateBox* b : {dateEdit, dateTimeEdit})
        connect(b, &DateBox::picked, this, [this] {
            if (overlayField >= 0)
                emit picked(overlayField);
        });
    timePicker = new QTimeEdit(panel);
    timePicker->setDisplayFormat(QStringLiteral("hh:mm:ss"));
    timePicker->hide();
    ellipsis = new QToolButton(panel);
    ellipsis->setText(QStringLiteral("…"));
    ellipsis->hide();
    pictureBox = new QLabel(panel);
    pictureBox->setScaledContents(true);
    pictureBox->setFrameShape(QFrame::Box);
    pictureBox->setToolTip(QStringLiteral("双击放大显示"));
    pictureBox->setAutoFillBackground(true);
    pictureBox->setBackgroundRole(QPalette::Base);
    pictureBox->hide();
    memoBox = new QPlainTextEdit(panel);
    memoBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memoBox->setToolTip(QStringLiteral("双击放大显示"));
    memoBox->hide();
    for (QWidget* w : {static_cast<QWidget*>(pictureBox), static_cast<QWidget*>(memoBox->viewport()),
                       static_cast<QWidget*>(timePicker), static_cast<QWidget*>(comboBox),
                       static_cast<QWidget*>(dateEdit), static_cast<QWidget*>(dateTimeEdit)})
        w->installEventFilter(this);

    // A second click on the button hides the list. Each time the list opens, its options are read
    // again from the connection and empty ones are dropped. The optionList helper places the list
    // from the box, the row count and the visible range.
    connect(listButton, &QToolButton::clicked, this, [this] {
        if (overlayField < 0)
            return;
        if (optionList->isVisible()) {
            optionList->hide();
            return;
        }
        const QStringList opts = dropDownOptions(*ds->connection(), ds->tableName(), defs.names.at(overlayField));
        optionList->clear();
        for (const QString& o : opts)
            if (!o.isEmpty())
                optionList->addItem(o);
        const int rowHeight = optionList->fontMetrics().height() + 2;
        optionList->setGeometry(tess::optionList(boxRect(overlayBox), optionList->count(), rowHeight, visibleTop(), visibleBottom()));
        optionList->show();
        optionList->raise();
        optionList->setFocus();
    });
    connect(optionList, &QListWidget::itemClicked, this, [this](QListWidgetItem* it) { pickOption(it->text()); });
    connect(ellipsis, &QToolButton::clicked, this, [this] {
        if (overlayField >= 0)
            emit ellipsisClicked(overlayField);
    });
    // A change of time writes into the record at once (see timePicked).
    connect(timePicker, &QTimeEdit::timeChanged, this, [this] { timePicked(); });
}

PageView::~PageView() = default;

QList<QWidget*> PageView::overlays() const
{
    return {comboBox, listButton, optionList, dateEdit, dateTimeEdit, timePicker, ellipsis, pictureBox, memoBox};
}

// hideOverlays runs first, so a pending overlay value is stored while its widgets still exist. ds
// and mode are kept, so build and showTemplate can bind again. currentIndex -1 means no box.
void PageView::clearPairs()
{
    hideOverlays();
    qDeleteAll(links);
    links.clear();
    qDeleteAll(labels);
    qDeleteAll(edits);
    qDeleteAll(memos);
    qDeleteAll(pictures);
    labels.clear();
    edits.clear();
    boxFields.clear();
    memos.clear();
    pictures.clear();
    memoFields.clear();
    pictureFields.clear();
    currentIndex = -1;
}

// A template colours the whole page area; the generated page shows the
// area's own colour.
void PageView::setTemplated(bool on, const QColor& areaColor)
{
    // templateChanged is emitted only on a real switch. Turning the fill off is enough to drop the
    // template colour, so the palette is set only when turning on.
    const bool changed = templated != on;
    templated = on;
    content->setAutoFillBackground(on);
    if (on) {
        QPalette p = content->palette();
        p.setColor(QPalette::Window, areaColor);
        content->setPalette(p);
    }
    if (changed)
        emit templateChanged(on);
}

// Row i starts at firstRow + i*RowInterval: with row0 10 and RowInterval 30 the third pair sits at
// y 70 and its label at 73. boxFields maps box i to field i, and singleColumn then moves the pairs
// to their places.
void PageView::build(const FieldDefinition& d, bool definitionsInUse, int row0)
{
    clearPairs();
    setTemplated(false);
    defs = d;
    inUse = definitionsInUse;
    firstRow = row0;
    panel->hide();
    panel->move(settings->LeftMargin, settings->TopMargin);
    for (int i = 0; i < defs.count(); ++i) {
        const int y = firstRow + i * settings->RowInterval;
        auto* label = new QLabel(defs.names.at(i), panel);
        label->setObjectName(QStringLiteral("Label_") + defs.names.at(i));
        label->setGeometry(0, y + 3, settings->LabelWidth, kBoxHeight - 4);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(QStringLiteral("Edit_") + defs.names.at(i));
        edit->setGeometry(settings->LabelWidth + settings->LabelEditInte, y, settings->EditWidth, kBoxHeight);
        edit->setFrame(true);
        const FieldKind k = defs.kinds.at(i);
        edit->setReadOnly(k == ftMemo || k == ftGraphic || k == ftBlob);
        edit->installEventFilter(this);
        showCaption(label, defs.captions.at(i));
        label->show();
        edit->show();
        labels << label;
        edits << edit;
        boxFields << i;
    }
    // Pairs made after the overlays would stack above them, so the overlays are raised again.
    for (QWidget* o : overlays())
        o->raise();
    // The stored look, not only when it is changed.
    setEdit3D(settings->Edit3D);
    applyPlacement(singleColumn(int(edits.size()), *settings));
    panel->show();
    // A rebuild binds the data set already in use again, so the page stays connected.
    if (ds)
        bind(ds, mode);
}

namespace {

QFont templateFont(const TemplateElement& e)
{
    QFont f(e.fontName);
    f.setPointSize(e.fontSize);
    f.setBold(e.bold);
    f.setItalic(e.italic);
    f.setUnderline(e.underline);
    return f;
}

void setTextColor(QWidget* w, QPalette::ColorRole role, int stored)
{
    QPalette p = w->palette();
    p.setColor(role, colorOf(stored));
    w->setPalette(p);
}

} // namespace

// The panel is placed at 0,0 at the template's size. Fields are matched by name, ignoring case,
// and a missing or empty name gives -1. boxFields, memoFields and pictureFields run parallel to
// edits, memos and pictures.
void PageView::showTemplate(const InterfaceTemplate& t, const FieldDefinition& d, bool definitionsInUse)
{
    clearPairs();
    defs = d;
    inUse = definitionsInUse;
    firstRow = 0;
    panel->hide();
    panel->move(0, 0);
    panel->resize(t.width, t.height);
    setTemplated(true, colorOf(t.color));
    auto fieldIndex = [this](const QString& name) {
        if (name.isEmpty())
            return -1;
        for (int i = 0; i < defs.count(); ++i)
            if (defs.names.at(i).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        return -1;
    };
    for (const TemplateElement& e : t.labels) {
        auto* label = new QLabel(panel);
        // Shown as written: a caption like "<b>" is no markup.
        label->setTextFormat(Qt::PlainText);
        label->setText(e.text);
        label->setObjectName(QStringLiteral("Template_") + e.name);
        label->setGeometry(e.rect);
        label->setFont(templateFont(e));
        setTextColor(label, QPalette::WindowText, e.fontColor);
        // Alignment 1 is centred, 2 is right, and any other value is left.
        const Qt::Alignment h = e.alignment == 1 ? Qt::AlignHCenter : e.alignment == 2 ? Qt::AlignRight : Qt::AlignLeft;
        label->setAlignment(h | Qt::AlignTop);
        label->show();
        labels << label;
    }
    for (const TemplateElement& e : t.edits) {
        auto* edit = new QLineEdit(panel);
        edit->setObjectName(QStringLiteral("Template_") + e.name);
        edit->setFont(templateFont(e));
        setTextColor(edit, QPalette::Text, e.fontColor);
        edit->setGeometry(e.rect);
        // autoSize keeps the template's width but takes the box's natural height.
        if (e.autoSize)
            edit->resize(e.rect.width(), edit->sizeHint().height());
        const int f = fieldIndex(e.fieldName);
        // Boxes that match no field stay editable and are never bound.
        if (f >= 0) {
            const FieldKind k = defs.kinds.at(f);
            edit->setReadOnly(k == ftMemo || k == ftGraphic || k == ftBlob);
        }
        edit->installEventFilter(this);
        edit->show();
        edits << edit;
        boxFields << f;
    }
    for (const TemplateElement& e : t.memos) {
        auto* memo = new QPlainTextEdit(panel);
        memo->setObjectName(QStringLiteral("Template_") + e.name);
        memo->setGeometry(e.rect);
        memo->setFont(templateFont(e));
        setTextColor(memo, QPalette::Text, e.fontColor);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setToolTip(QStringLiteral("双击放大显示"));
        memo->viewport()->installEventFilter(this);
        memo->show();
        memos << memo;
        memoFields << fieldIndex(e.fieldName);
    }
    for (const TemplateElement& e : t.images) {
        auto* picture = new QLabel(panel);
        picture->setObjectName(QStringLiteral("Template_") + e.name);
        picture->setGeometry(e.rect);
        picture->setScaledContents(true);
        picture->setFrameShape(QFrame::Box);
        picture->setToolTip(QStringLiteral("双击放大显示"));
        picture->installEventFilter(this);
        picture->show();
        pictures << picture;
        pictureFields << fieldIndex(e.fieldName);
    }
    for (QWidget* o : overlays())
        o->raise();
    setEdit3D(settings->Edit3D);
    fitContent();
    panel->show();
    if (ds)
        bind(ds, mode);
}

// The links of the previous data set go first. A null data set leaves the page unbound. Memo,
// graphic and blob fields are set read-only on the link as well.
void PageView::bind(DataSet* d, int subsystem)
{
    hideOverlays();
    qDeleteAll(links);
    links.clear();
    ds = d;
    mode = subsystem;
    if (!ds)
        return;
    for (int i = 0; i < edits.size(); ++i) {
        const int f = fieldOf(i);
        if (f < 0)
            continue;
        auto* link = new FieldLink(edits.at(i), ds, defs.names.at(f));
        const FieldKind k = defs.kinds.at(f);
        link->setReadOnly(k == ftMemo || k == ftGraphic || k == ftBlob);
        links << link;
    }
    for (int i = 0; i < memos.size(); ++i)
        if (memoFields.at(i) >= 0)
            links << new FieldLink(memos.at(i), ds, defs.names.at(memoFields.at(i)));
    for (int i = 0; i < pictures.size(); ++i)
        if (pictureFields.at(i) >= 0)
            links << new FieldLink(pictures.at(i), ds, defs.names.at(pictureFields.at(i)));
}

// The content is at least as large as the viewport. A generated page gets margins right and below
// that match its left and top offset. A template adds 1 because QRect::right() is width minus 1: a
// 600-wide panel at 0 gives 600.
void PageView::fitContent()
{
    const QRect r = panel->geometry();
    const int right = templated ? r.right() + 1 : r.right() + settings->LeftMargin;
    const int bottom = templated ? r.bottom() + 1 : r.bottom() + settings->TopMargin;
    content->resize(std::max(right, area->viewport()->width()), std::max(bottom, area->viewport()->height()));
}

// Pairs are moved by index, up to the shorter of the two lists. The panel width is written back
// into settings, and the height is at least one box.
void PageView::applyPlacement(const PagePlacement& p)
{
    if (templated)
        return;
    for (int i = 0; i < edits.size() && i < p.edits.size(); ++i) {
        labels.at(i)->move(p.labels.at(i));
        edits.at(i)->move(p.edits.at(i));
    }
    settings->PanelWidth = p.panelWidth;
    panel->resize(p.panelWidth, std::max(p.panelHeight, kBoxHeight));
    fitContent();
}

// If reflowFixed returns no places, the pairs fall back to a single column. Otherwise they flow
// down the area's height from the panel's y.
void PageView::reflow(bool fixedColumns)
{
    hideOverlays();
    // A template keeps its places; only the area around it follows.
    if (templated) {
        fitContent();
        return;
    }
    panel->move(settings->LeftMargin, settings->TopMargin);
    const int n = int(edits.size());
    if (fixedColumns) {
        const PagePlacement p = reflowFixed(n, *settings);
        applyPlacement(p.edits.isEmpty() ? singleColumn(n, *settings) : p);
    } else {
        applyPlacement(tess::reflowByHeight(n, area->height(), panel->y(), *settings, firstRow));
    }
}

void PageView::reflowByHeight(int height)
{
    if (templated)
        return;
    applyPlacement(tess::reflowByHeight(int(edits.size()), height, panel->y(), *settings, firstRow));
}

// Here boxes sit 10 pixels after the labels, whatever LabelEditInte is. With LabelWidth 80 and
// EditWidth 200, a box goes to x 90 and the panel becomes 300 wide.
void PageView::applyLabelWidth()
{
    if (templated)
        return;
    // Labels back at 0 and boxes right after them: the next reflow spreads
    // the pairs out again.
    for (int i = 0; i < edits.size(); ++i) {
        labels.at(i)->setGeometry(0, labels.at(i)->y(), settings->LabelWidth, labels.at(i)->height());
        refitCaption(labels.at(i));
        edits.at(i)->move(settings->LabelWidth + 10, edits.at(i)->y());
    }
    panel->resize(settings->EditWidth + settings->LabelWidth + 20, panel->height());
}

// Each box is kept at its label's x plus LabelWidth plus LabelEditInte, so pairs stay in their
// columns.
void PageView::applyEditGeometry()
{
    if (templated)
        return;
    for (int i = 0; i < edits.size(); ++i) {
        edits.at(i)->resize(settings->EditWidth, edits.at(i)->height());
        edits.at(i)->move(labels.at(i)->x() + settings->LabelWidth + settings->LabelEditInte, edits.at(i)->y());
    }
}

// Restacks the pairs into rows and keeps each x. The panel height comes from singleColumnHeight.
void PageView::applyRowInterval()
{
    if (templated)
        return;
    for (int i = 0; i < edits.size(); ++i) {
        const int y = firstRow + i * settings->RowInterval;
        labels.at(i)->move(labels.at(i)->x(), y + 3);
        edits.at(i)->move(edits.at(i)->x(), y);
    }
    panel->resize(panel->width(), singleColumnHeight(int(edits.size()), *settings));
}

// Labels take the font's height so a larger font is not clipped. The caption is cut again for the
// new text width.
void PageView::setLabelFont(const QFont& f)
{
    const int h = QFontMetrics(f).height();
    for (QLabel* l : labels) {
        l->setFont(f);
        l->resize(l->width(), h);
        refitCaption(l);
    }
}

void PageView::setEditFont(const QFont& f)
{
    for (QLineEdit* e : edits)
        e->setFont(f);
}

void PageView::setEditColor(const QColor& c)
{
    for (QLineEdit* e : edits) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, c);
        e->setPalette(p);
    }
}

// With Edit3D an empty style sheet gives the style's own frame. Without it, boxes get a flat
// 1-pixel grey border. The date and combo overlays are always cleared.
void PageView::setEdit3D(bool on)
{
    for (QLineEdit* e : edits)
        e->setStyleSheet(on ? QString() : QStringLiteral("QLineEdit { border: 1px solid #7a7a7a; }"));
    for (QWidget* w : {static_cast<QWidget*>(dateEdit), static_cast<QWidget*>(comboBox)})
        w->setStyleSheet(QString());
}

QRect PageView::boxRect(int i) const
{
    return edits.at(i)->geometry();
}

// Gives the top of the view in panel coordinates: scrolled to 100 with the panel at y 20, this is
// 80. Popups use it to stay in view.
int PageView::visibleTop() const
{
    return area->verticalScrollBar()->value() - panel->y();
}

int PageView::visibleBottom() const
{
    return visibleTop() + area->viewport()->height();
}

// If the store fails, the record's value is loaded back into the overlay and the error is shown
// over it. The error is not thrown on, so hiding continues.
void PageView::flushOverlay()
{
    if (!overlayLink)
        return;
    try {
        overlayLink->store();
    } catch (const Error& e) {
        overlayLink->load();
        message(overlayLink->editor(), e.text(), QStringLiteral("错误   "), Buttons::Ok, Icon::Error);
    }
}

// The store happens before the widgets hide and their links are deleted. After this, no overlay
// stays bound to a field.
void PageView::hideOverlays()
{
    flushOverlay();
    for (QWidget* o : overlays())
        o->hide();
    delete overlayLink;
    overlayLink = nullptr;
    delete pictureLink;
    pictureLink = nullptr;
    delete memoLink;
    memoLink = nullptr;
    overlayField = -1;
    overlayBox = -1;
}

// Only one overlay link exists at a time; a new binding replaces the old one.
void PageView::bindOverlay(QWidget* w, int field)
{
    delete overlayLink;
    overlayLink = new FieldLink(w, ds, defs.names.at(field));
}

// currentIndex is set even for a template box with no field, and entered is sent before the
// overlay shows.
void PageView::enter(int b)
{
    hideOverlays();
    currentIndex = b;
    // A template box bound to no column is a plain box.
    if (fieldOf(b) < 0)
        return;
    emit entered(fieldOf(b));
    showOverlay(b);
}

// Entry requires mode 1 with definitions in use. Style 2 shows only the combo and returns; style 3
// adds the list button; date, datetime and time kinds get their pickers; reference or condition
// fields get the ellipsis. Outside entry only the blob ellipsis and the picture and memo previews
// appear.
void PageView::showOverlay(int b)
{
    const int i = fieldOf(b);
    if (!ds || !ds->active() || i < 0 || i >= defs.count())
        return;
    overlayField = i;
    overlayBox = b;
    const QRect box = boxRect(b);
    const FieldKind k = defs.kinds.at(i);
    const int style = defs.styles.at(i);
    const QString name = defs.names.at(i);
    const bool entry = mode == 1 && inUse;
    if (entry) {
        if (style == 2) {
            // Signals are blocked so that refilling the combo sends no change.
            const QSignalBlocker block(comboBox);
            comboBox->clear();
            comboBox->addItems(dropDownOptions(*ds->connection(), ds->tableName(), name));
            comboBox->setGeometry(box);
            bindOverlay(comboBox, i);
            comboBox->show();
            comboBox->setFocus();
            return;
        }
        if (style == 3)
            listButton->setGeometry(overSmallButton(box)), listButton->show();
        if (k == ftDate) {
            dateEdit->setGeometry(box);
            bindOverlay(dateEdit, i);
            dateEdit->show();
            dateEdit->setFocus();
        } else if (k == ftDateTime) {
            dateTimeEdit->setGeometry(box);
            // The datetime box widens to fullWidth when the field's box is narrower.
            dateTimeEdit->resize(std::max(box.width(), dateTimeEdit->fullWidth()), box.height());
            bindOverlay(dateTimeEdit, i);
            dateTimeEdit->show();
            dateTimeEdit->setFocus();
        } else if (k == ftTime) {
            // Blocked so that setting the starting time does not reach timePicked and write the
            // record. Empty or unreadable text starts at 00:00.
            const QSignalBlocker block(timePicker);
            const QTime t = QTime::fromString(ds->text(name), QStringLiteral("h:mm:ss"));
            timePicker->setTime(t.isValid() ? t : QTime(0, 0));
            // The time picker sits below the box, kBoxHeight + 2 pixels down, not over it.
            timePicker->setGeometry(timePickerBelow(box, kBoxHeight + 2));
            timePicker->show();
        }
        if ((hasReference && hasReference(name)) || (isConditionField && isConditionField(name)))
            ellipsis->setGeometry(overSmallButton(box)), ellipsis->show();
    }
    if (k == ftBlob && inUse)
        ellipsis->setGeometry(overSmallButton(box)), ellipsis->show();
    if (k == ftGraphic) {
        pictureBox->setGeometry(tess::pictureBox(box, settings->ImageHeight, visibleTop(), visibleBottom()));
        delete pictureLink;
        pictureLink = new FieldLink(pictureBox, ds, name);
        pictureBox->show();
    } else if (k == ftMemo) {
        memoBox->setGeometry(tess::memoBox(box, visibleBottom()));
        delete memoLink;
        memoLink = new FieldLink(memoBox, ds, name);
        memoBox->show();
    }
    // Only the overlays that are shown are raised above the boxes.
    for (QWidget* o : {static_cast<QWidget*>(listButton), static_cast<QWidget*>(ellipsis),
                       static_cast<QWidget*>(pictureBox), static_cast<QWidget*>(memoBox), static_cast<QWidget*>(timePicker)})
        if (o->isVisible())
            o->raise();
}

// Appends the option with "、" between: "A" then "B" gives "A、B", and an empty field takes the
// option alone. The record is edited and posted at once, and focus returns to the box.
void PageView::pickOption(const QString& option)
{
    const int f = overlayField;
    if (f < 0 || !ds)
        return;
    optionList->hide();
    ds->edit();
    const QString old = ds->text(defs.names.at(f));
    ds->setText(defs.names.at(f), old.isEmpty() ? option : old + QStringLiteral("、") + option);
    ds->post();
    emit optionAppended(f);
    if (overlayBox >= 0 && overlayBox < edits.size())
        edits.at(overlayBox)->setFocus();
}

// Writes only in mode 1, starting an edit if the record is browsing. The time is stored as
// hh:mm:ss.
void PageView::timePicked()
{
    const int f = overlayField;
    if (f < 0 || !ds || mode != 1)
        return;
    if (ds->state() == DataSetState::Browse)
        ds->edit();
    const QString name = defs.names.at(f);
    ds->setText(name, timePicker->time().toString(QStringLiteral("hh:mm:ss")));
    emit picked(f);
}

// Boxes are checked first. Focus-in enters a box unless it is already the overlaid one, so focus
// coming back from an overlay does not rebuild it. Double-clicks are consumed. Enter moves to the
// next box, and on the last box it passes through.
bool PageView::eventFilter(QObject* o, QEvent* e)
{
    const int i = edits.indexOf(qobject_cast<QLineEdit*>(o));
    if (i >= 0) {
        switch (e->type()) {
        case QEvent::FocusIn:
            if (overlayBox != i)
                enter(i);
            break;
        case QEvent::FocusOut:
            currentIndex = i;
            break;
        case QEvent::MouseButtonDblClick:
            if (fieldOf(i) >= 0)
                emit doubleClicked(fieldOf(i));
            return true;
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && i + 1 < edits.size()) {
                edits.at(i + 1)->setFocus();
                return true;
            }
            break;
        }
        default:
            break;
        }
        return false;
    }
    // Enter in the combo or a date overlay moves to the box after the overlaid one.
    if (e->type() == QEvent::KeyPress && (o == comboBox || o == dateEdit || o == dateTimeEdit)) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && overlayBox >= 0 && overlayBox + 1 < edits.size()) {
            edits.at(overlayBox + 1)->setFocus();
            return true;
        }
    }
    // A template's own pictures and memos are matched before the shared overlays. Those bound to
    // no field let the click through.
    if (e->type() == QEvent::MouseButtonDblClick) {
        // A template's own pictures and memos.
        for (int k = 0; k < pictures.size(); ++k)
            if (o == pictures.at(k) && pictureFields.at(k) >= 0) {
                emit pictureDoubleClicked(pictureFields.at(k));
                return true;
            }
        for (int k = 0; k < memos.size(); ++k)
            if (o == memos.at(k)->viewport() && memoFields.at(k) >= 0) {
                emit memoDoubleClicked(memoFields.at(k));
                return true;
            }
        if (o == pictureBox && overlayField >= 0) {
            emit pictureDoubleClicked(overlayField);
            return true;
        }
        if (o == memoBox->viewport() && overlayField >= 0) {
            emit memoDoubleClicked(overlayField);
            return true;
        }
    }
    // The time picker hides when it loses focus; the event still passes on.
    if (o == timePicker && e->type() == QEvent::FocusOut)
        timePicker->hide();
    return false;
}

} // namespace tess
