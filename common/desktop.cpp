#include "common/desktop.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>

namespace tess {

namespace {

bool openThroughDesktop(const QUrl& url)
{
    // QDesktopServices only says whether xdg-open was started, not whether
    // it found a program: wait a moment for its answer. A program that was
    // found keeps it running, which counts as opened.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty())
        return QDesktopServices::openUrl(url);
    auto* p = new QProcess;
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
    p->start(xdgOpen, {url.toString(QUrl::FullyEncoded)});
    if (!p->waitForStarted(3000)) {
        delete p;
        return false;
    }
    QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    const bool ended = p->waitForFinished(2000);
    QGuiApplication::restoreOverrideCursor();
    if (!ended) {
        // Still running: it found its program. Let it go on by itself.
        QObject::disconnect(p, nullptr, nullptr, nullptr);
        p->setParent(nullptr);
        QObject::connect(p, &QProcess::finished, p, &QObject::deleteLater);
        return true;
    }
    const bool ok = p->exitStatus() == QProcess::NormalExit && p->exitCode() == 0;
    p->deleteLater();
    return ok;
}

DesktopOpener& opener()
{
    static DesktopOpener open = openThroughDesktop;
    return open;
}

} // namespace

bool openWithDesktop(const QUrl& url)
{
    return opener()(url);
}

DesktopOpener setDesktopOpener(DesktopOpener next)
{
    DesktopOpener previous = std::move(opener());
    opener() = std::move(next);
    return previous;
}

} // namespace tess
