#pragma once
#include <QCoreApplication>
#include <QPainter>
#include <QWidget>

namespace tess::test {

// Saves a window's picture when TESS_SHOTS names a folder, after the
// window has laid itself out.
inline void shot(QWidget* w, const QString& name)
{
    const QString dir = qEnvironmentVariable("TESS_SHOTS");
    QCoreApplication::processEvents();
    if (!dir.isEmpty())
        w->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The same with an open popup (menu, calendar, list) drawn where it is on
// the screen: popups are windows of their own and not in the window's grab.
inline void shotWithPopup(QWidget* window, QWidget* popup, const QString& name)
{
    const QString dir = qEnvironmentVariable("TESS_SHOTS");
    QCoreApplication::processEvents();
    if (dir.isEmpty())
        return;
    QImage img = window->grab().toImage();
    if (popup && popup->isVisible()) {
        QPainter p(&img);
        p.drawPixmap(popup->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), popup->grab());
    }
    img.save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace tess::test
