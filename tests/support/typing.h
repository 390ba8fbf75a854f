#pragma once
// Typing into an editor as a person does: key presses for ASCII, the input
// method's commit for anything else (Chinese comes from an input method;
// QTest's key clicks take ASCII only).
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QTest>
#include <QWidget>

namespace tess::test {

inline void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            QTest::keyClick(w, Qt::Key_Return);
        } else if (c.unicode() < 0x80) {
            QTest::keyClicks(w, QString(c));
        } else {
            QInputMethodEvent ime;
            ime.setCommitString(QString(c));
            QCoreApplication::sendEvent(w, &ime);
        }
    }
}

} // namespace tess::test
