/*
 * Sets up the Qt application every program starts with: its name and version, a 9-point font and a
 * Chinese locale with Qt's own Chinese translations. It also overrides event delivery so that an
 * exception escaping an event handler becomes an error message and the program keeps running.
 */
#include "common/application.h"

#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "common/errors.h"
#include "common/prompts.h"

namespace tess {

Application::Application(int& argc, char** argv, const QString& name) : QApplication(argc, argv)
{
    setApplicationName(name);
    setApplicationVersion(QStringLiteral(TESS_VERSION));
    // Chinese text everywhere: "宋体" 9 pt, which fontconfig maps to an
    // installed CJK font.
    setFont(QFont(QStringLiteral("宋体"), 9));
    useChineseLocale();
}

// The default locale is set on every call, but the translator is loaded only once. The static
// pointer makes later calls return true without loading again. A failed load deletes the
// translator and leaves the pointer null, so a later call tries again. The translator's parent is
// qApp, which therefore owns it.
bool useChineseLocale()
{
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    static QTranslator* qt = nullptr;
    if (qt)
        return true;
    auto* t = new QTranslator(qApp);
    // qtbase_zh_CN.qm from Debian's qt6-translations-l10n.
    if (!t->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    qt = t;
    return true;
}

void showError(const QString& text)
{
    message(QApplication::activeWindow(), text, QApplication::applicationName(), Buttons::Ok, Icon::Error);
}

// Abort is swallowed without any message. Error shows its own text, and any other std::exception
// shows what() in the local 8-bit encoding. After a caught exception, false is returned to mean
// the event was not handled.
bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const Abort&) {
    } catch (const Error& e) {
        showError(e.text());
    } catch (const std::exception& e) {
        showError(QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace tess
