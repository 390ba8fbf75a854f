#pragma once
#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace tess::test {

// Types text into a widget key by key, as a person does; characters beyond
// ASCII come as key presses that carry their text, as an input method
// delivers Chinese (QTest::keyClicks takes ASCII only).
inline void typeText(QWidget* w, const QString& text)
{
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(w, &release);
    }
}

} // namespace tess::test
