#pragma once
// The editor of date and date-and-time values in the page view and the
// grids: a line edit the user types into ("2025-12-11", "2025/12/11",
// "20251211", with a time for date-and-time values), cleared to empty for
// no value, with a drop-down calendar that opens at the value or, when
// there is none, at today. Date-and-time boxes also have a time button that
// shows a time picker below the box (not for an empty box).
//
// Bound to a field through FieldLink like any line edit; the typed text is
// converted by the field kind when the record is updated.
#include <QLineEdit>

#include "common/fieldkind.h"

class QCalendarWidget;
class QFrame;
class QTimeEdit;

namespace tess {

class DateBox : public QLineEdit {
    Q_OBJECT
public:
    // kind is ftDate or ftDateTime.
    explicit DateBox(FieldKind kind, QWidget* parent = nullptr);

    FieldKind kind() const { return k; }
    // The width that shows a whole value beside the buttons.
    int fullWidth() const;
    // The date the text stands for (invalid when empty or not a date).
    QDate date() const;

    void showCalendar();
    void showTimePicker();
    // The popups' widgets (created on first use), for whoever drives them.
    QCalendarWidget* calendar();
    QTimeEdit* timePicker();
    QFrame* calendarPopup() const { return calPopup; }
    QFrame* timePopup() const { return timeFrame; }
    QAction* calendarAction() const { return calAction; }
    QAction* timeAction() const { return tmAction; }

signals:
    // A date or time was chosen in a popup; the text has changed as if
    // typed (textEdited was emitted first).
    void picked();

protected:
    void keyPressEvent(QKeyEvent* e) override;

private:
    void pickDate(const QDate& d);
    void pickTime(const QTime& t);
    void setPickedText(const QString& t);

    FieldKind k;
    QAction* calAction = nullptr;
    QAction* tmAction = nullptr;
    QFrame* calPopup = nullptr;
    QCalendarWidget* cal = nullptr;
    QFrame* timeFrame = nullptr;
    QTimeEdit* time = nullptr;
};

} // namespace tess
