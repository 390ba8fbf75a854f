/*
 * Implements a line edit for date or date-time fields, with trailing buttons that open popups. A
 * calendar button is always added, and date-time boxes also get a time picker. The popups are
 * built on first use and placed by `placeBelow`. Picks are written back through `setPickedText`,
 * which also emits `textEdited`, so listeners see a pick the same way as typing. The box's text is
 * parsed with `DataSet::convertText`, and an empty or unparsable text counts as no date.
 */
#include "common/datebox.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "common/dataset.h"

namespace tess {

namespace {

// A small drawn icon, so that the buttons look the same under every style.
QIcon drawnIcon(bool clock)
{
    // The icon is a 14×14 transparent pixmap. The clock is a circle with two hands; the calendar
    // is an outline with a filled top band and a 2×3 grid of day squares.
    QPixmap pm(14, 14);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    if (clock) {
        p.drawEllipse(QRectF(1.5, 1.5, 11, 11));
        p.drawLine(QPointF(7, 7), QPointF(7, 3.5));
        p.drawLine(QPointF(7, 7), QPointF(10, 7));
    } else {
        p.drawRect(QRectF(1.5, 2.5, 11, 10));
        p.fillRect(QRectF(1.5, 2.5, 11, 3), QColor(60, 60, 60));
        for (int r = 0; r < 2; ++r)
            for (int c = 0; c < 3; ++c)
                p.fillRect(QRectF(3 + c * 3, 7 + r * 3, 2, 2), QColor(60, 60, 60));
    }
    return QIcon(pm);
}

QFrame* popupFrame(QWidget* owner)
{
    // `Qt::Popup` makes a top-level frame that closes when the user clicks outside it; parenting
    // it to the box ties its lifetime to the box.
    auto* f = new QFrame(owner, Qt::Popup);
    f->setFrameShape(QFrame::Box);
    auto* l = new QVBoxLayout(f);
    l->setContentsMargins(1, 1, 1, 1);
    return f;
}

// Below the box, or above it when the screen has no room below.
void placeBelow(QWidget* popup, QWidget* box)
{
    popup->adjustSize();
    QPoint at = box->mapToGlobal(QPoint(0, box->height()));
    if (const QScreen* s = box->screen()) {
        const QRect avail = s->availableGeometry();
        // When the popup would pass the bottom of the screen's available area, its bottom edge is
        // placed at the box's top instead.
        if (at.y() + popup->height() > avail.bottom())
            at.setY(box->mapToGlobal(QPoint(0, 0)).y() - popup->height());
        // The x position is clamped so the right edge stays on screen. The `max` keeps the clamp's
        // bounds ordered when the popup is wider than the screen.
        at.setX(std::clamp(at.x(), avail.left(), std::max(avail.left(), avail.right() - popup->width())));
    }
    popup->move(at);
}

} // namespace

DateBox::DateBox(FieldKind kind, QWidget* parent) : QLineEdit(parent), k(kind)
{
    setObjectName(QStringLiteral("DateBox"));
    calAction = addAction(drawnIcon(false), QLineEdit::TrailingPosition);
    calAction->setToolTip(QStringLiteral("选择日期"));
    connect(calAction, &QAction::triggered, this, &DateBox::showCalendar);
    if (k == ftDateTime) {
        tmAction = addAction(drawnIcon(true), QLineEdit::TrailingPosition);
        tmAction->setToolTip(QStringLiteral("选择时间"));
        connect(tmAction, &QAction::triggered, this, &DateBox::showTimePicker);
    }
}

int DateBox::fullWidth() const
{
    // Eights stand in for the digits of the widest text. Each button is taken as square: the box
    // height, at least 20, or 20 before the box has a height. For example, a date box 24 high is
    // text width + 24 + 20.
    const QString sample = k == ftDateTime ? QStringLiteral("8888-88-88 88:88:88") : QStringLiteral("8888-88-88");
    const int buttons = k == ftDateTime ? 2 : 1;
    return fontMetrics().horizontalAdvance(sample) + buttons * (height() > 0 ? std::max(height(), 20) : 20) + 20;
}

QDate DateBox::date() const
{
    if (text().trimmed().isEmpty())
        return {};
    try {
        // A date-time box parses its text as `ftDateTime` so the time part is accepted; a parse
        // error gives an invalid date.
        const QVariant v = DataSet::convertText(text(), k == ftDateTime ? ftDateTime : ftDate);
        return v.toDate();
    } catch (const Error&) {
        return {};
    }
}

QCalendarWidget* DateBox::calendar()
{
    if (!cal) {
        calPopup = popupFrame(this);
        cal = new QCalendarWidget(calPopup);
        cal->setObjectName(QStringLiteral("DateBoxCalendar"));
        cal->setGridVisible(true);
        calPopup->layout()->addWidget(cal);
        connect(cal, &QCalendarWidget::clicked, this, &DateBox::pickDate);
        connect(cal, &QCalendarWidget::activated, this, &DateBox::pickDate);
    }
    return cal;
}

QTimeEdit* DateBox::timePicker()
{
    if (!time) {
        timeFrame = popupFrame(this);
        time = new QTimeEdit(timeFrame);
        time->setObjectName(QStringLiteral("DateBoxTime"));
        time->setDisplayFormat(QStringLiteral("hh:mm:ss"));
        timeFrame->layout()->addWidget(time);
        connect(time, &QTimeEdit::timeChanged, this, [this](const QTime& t) {
            // `timeChanged` also fires while the picker is being set up; the visibility check,
            // with the signal blocker in `showTimePicker`, keeps setup from writing text.
            if (timeFrame->isVisible())
                pickTime(t);
        });
    }
    return time;
}

void DateBox::showCalendar()
{
    if (isReadOnly())
        return;
    QCalendarWidget* c = calendar();
    const QDate d = date();
    const QDate at = d.isValid() ? d : QDate::currentDate();
    {
        // The signal blocker keeps setting the starting date from reaching the box.
        const QSignalBlocker block(c);
        c->setSelectedDate(at);
    }
    c->setCurrentPage(at.year(), at.month());
    placeBelow(calPopup, this);
    calPopup->show();
    c->setFocus();
}

void DateBox::showTimePicker()
{
    // An empty box has no date to put the time on.
    if (isReadOnly() || !date().isValid())
        return;
    QTimeEdit* t = timePicker();
    QTime now;
    try {
        // A text with no readable time leaves `now` invalid, and the picker starts at 00:00.
        now = DataSet::convertText(text(), ftDateTime).toDateTime().time();
    } catch (const Error&) {
    }
    {
        const QSignalBlocker block(t);
        t->setTime(now.isValid() ? now : QTime(0, 0));
    }
    // The frame is sized before placing, so `placeBelow` works with its real height. Its width is
    // set again afterwards because `adjustSize` may have shrunk it.
    timeFrame->resize(std::max(width(), 100), t->sizeHint().height() + 2);
    placeBelow(timeFrame, this);
    timeFrame->resize(std::max(width(), 100), timeFrame->height());
    timeFrame->show();
    t->setFocus();
}

void DateBox::setPickedText(const QString& t)
{
    setText(t);
    // The same path as typing, so that a bound field sees the change.
    emit textEdited(t);
    emit picked();
}

void DateBox::pickDate(const QDate& d)
{
    if (calPopup)
        calPopup->hide();
    QString t = d.toString(QStringLiteral("yyyy-MM-dd"));
    if (k == ftDateTime) {
        // A new day keeps the time of day already there.
        try {
            const QTime tm = DataSet::convertText(text(), ftDateTime).toDateTime().time();
            // A time of exactly 00:00:00 is dropped, so the text becomes the date alone.
            if (tm.isValid() && tm != QTime(0, 0))
                t += QLatin1Char(' ') + tm.toString(QStringLiteral("hh:mm:ss"));
        } catch (const Error&) {
        }
    }
    setPickedText(t);
    setFocus();
}

void DateBox::pickTime(const QTime& tm)
{
    const QDate d = date();
    if (!d.isValid())
        return;
    // The box's current date is joined with the picked time, for example with " 14:30:05".
    setPickedText(d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + tm.toString(QStringLiteral("hh:mm:ss")));
}

void DateBox::keyPressEvent(QKeyEvent* e)
{
    // F4 or Alt+Down opens the calendar; all other keys go to the line edit.
    if (e->key() == Qt::Key_F4 || (e->key() == Qt::Key_Down && (e->modifiers() & Qt::AltModifier))) {
        showCalendar();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

} // namespace tess
