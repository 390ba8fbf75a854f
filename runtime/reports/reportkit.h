#pragma once
// Small pieces every report window uses: the busy cursor, error messages and
// a progress window for work that takes longer than a second.
#include <QElapsedTimer>
#include <QPointer>
#include <QString>

#include "common/busycursor.h"

class QProgressDialog;
class QWidget;

namespace tess {
class Error;
namespace reports {

// An engine's (or any) error as the application shows it.
void showReportError(QWidget* parent, const Error& e);

// Progress of a long piece of work: nothing shows during the first second;
// then a progress window with "取消". step() returns false once the user
// cancelled.
class Progress {
public:
    Progress(QWidget* parent, const QString& label, int maximum);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;
    bool step(int value);
    // Another text for the window (from the next step on).
    void setLabel(const QString& text);
    bool cancelled() const { return stopped; }

private:
    QWidget* parent;
    QString label;
    int maximum;
    QElapsedTimer clock;
    QPointer<QProgressDialog> dialog;
    bool stopped = false;
};

} // namespace reports
} // namespace tess

namespace tess::reports {

// A field chosen in row `row` (1-based) of a chooser column whose rows hold
// `column` (row 1 first): refused silently when a row above is empty,
// refused with "此字段已被设置！  " when a row (the current one included)
// already holds it.
enum class ChoiceCheck { Accepted, GapAbove, AlreadySet };
ChoiceCheck checkChoice(const QStringList& column, int row, const QString& alias);

// "居中对齐", "左对齐", "右对齐" as alignment flags, and back.
const QStringList& alignmentCaptions();
int alignmentOf(const QString& caption);

} // namespace tess::reports
