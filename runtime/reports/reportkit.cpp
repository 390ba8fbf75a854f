/*
 * Shows report errors in the application's message box and drives a progress window that appears
 * only after a second of work. Also checks a chooser column's field choice for gaps and
 * duplicates, and maps alignment captions to Qt flags.
 */
#include "runtime/reports/reportkit.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QProgressDialog>

#include "common/errors.h"
#include "common/prompts.h"

namespace tess::reports {

void showReportError(QWidget* parent, const Error& e)
{
    message(parent, e.text(), QStringLiteral("错误   "), Buttons::Ok, Icon::Error);
}

Progress::Progress(QWidget* p, const QString& l, int max) : parent(p), label(l), maximum(max)
{
    clock.start();
}

Progress::~Progress()
{
    // The dialog is held by QPointer, so if its parent already destroyed it this deletes nothing.
    delete dialog;
}

void Progress::setLabel(const QString& text)
{
    label = text;
    if (dialog)
        dialog->setLabelText(text);
}

bool Progress::step(int value)
{
    if (stopped)
        return false;
    // Until a second has passed a step does nothing but report earlier cancels.
    if (!dialog && clock.elapsed() > 1000) {
        // A range of at least 0 to 1 keeps the bar usable when the maximum is 0.
        dialog = new QProgressDialog(label, QStringLiteral("取消"), 0, std::max(maximum, 1), parent);
        dialog->setWindowTitle(QStringLiteral("请稍候"));
        dialog->setWindowModality(Qt::WindowModal);
        dialog->setMinimumDuration(0);
        dialog->show();
    }
    if (dialog) {
        dialog->setValue(std::min(value, maximum));
        // Processing events here is what lets the cancel button be pressed while the work runs.
        QCoreApplication::processEvents();
        if (dialog->wasCanceled())
            stopped = true;
    }
    return !stopped;
}

} // namespace tess::reports

namespace tess::reports {

ChoiceCheck checkChoice(const QStringList& column, int row, const QString& alias)
{
    // With column {"A", "", "B"}, row 3 and alias "B", row 2 is empty above row 3, so GapAbove is
    // returned before "B" is reached.
    for (int r = 1; r <= column.size(); ++r) {
        const QString& t = column.at(r - 1);
        if (r < row && t.isEmpty())
            return ChoiceCheck::GapAbove;
        if (t == alias)
            return ChoiceCheck::AlreadySet;
    }
    return ChoiceCheck::Accepted;
}

const QStringList& alignmentCaptions()
{
    static const QStringList c{QStringLiteral("居中对齐"), QStringLiteral("左对齐"), QStringLiteral("右对齐")};
    return c;
}

int alignmentOf(const QString& caption)
{
    if (caption == QStringLiteral("左对齐"))
        return Qt::AlignLeft;
    if (caption == QStringLiteral("右对齐"))
        return Qt::AlignRight;
    // Any other caption gives centred.
    return Qt::AlignHCenter;
}

} // namespace tess::reports
