// The tools and help menus: plug-in libraries, the interface designer and
// the desktop's own programs.
#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QMenu>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

#include "common/desktop.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "runtime/shell/mainform.h"

namespace tess {

namespace {

// A library by its plain name: beside the program first, then wherever the
// system looks for libraries.
QString libraryPath(const QString& name)
{
    // Name "abc" looks for executableDir() + "libabc.so". If that file is missing, the bare name
    // goes to QLibrary, which tries its usual prefix and suffix forms on the system's search path.
    const QString local = executableDir() + QStringLiteral("lib") + name + QStringLiteral(".so");
    return QFileInfo::exists(local) ? local : name;
}

// This name is used only in the cannot-load message.
QString libraryFileName(const QString& name)
{
    return QStringLiteral("lib") + name + QStringLiteral(".so");
}

} // namespace

void TMainForm::buildToolMenu()
{
    QMenu* tools = menu(QStringLiteral("工具"));
    const QStringList keys = dataIni().readSection(QStringLiteral("ToolMenu"));
    // Each key goes in at position 4, so the last key comes first.
    for (const QString& key : keys) {
        const QList<QAction*> acts = tools->actions();
        auto* a = new QAction(key, tools);
        // With three or fewer actions the item is appended. With exactly three, that also puts it
        // at index 3.
        tools->insertAction(acts.size() > 3 ? acts.at(3) : nullptr, a);
        connect(a, &QAction::triggered, this, [this, key] { runPlugin(key); });
        pluginItems << a;
    }
}

void TMainForm::runPlugin(const QString& caption)
{
    // The value is split at its first dot: "report.Run" gives library "report" and function "Run",
    // while "a.b.c" gives function "b.c". A value with no dot, or with a dot at either end, is
    // refused.
    const QString value = dataIni().readString(QStringLiteral("ToolMenu"), caption, QString());
    const int dot = value.indexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == value.size() - 1) {
        warning(this, QStringLiteral("工具“%1”的设置“%2”不完整，应为“库名.函数名”。  ").arg(caption, value));
        return;
    }
    const QString lib = value.left(dot), fn = value.mid(dot + 1);
    // Loaded for good: a plug-in may leave windows of its own open.
    QLibrary library(libraryPath(lib));
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        message(this, QStringLiteral("不能加载") + libraryFileName(lib), QStringLiteral("错误   "), Buttons::Ok, Icon::Error);
        return;
    }
    using PluginFn = void (*)(qintptr, const char*);
    // resolve finds the export by its Latin-1 name only. It is then called as void(qintptr, const
    // char*), so the plug-in must export exactly that.
    auto f = reinterpret_cast<PluginFn>(library.resolve(fn.toLatin1().constData()));
    if (!f) {
        message(this, library.errorString(), QStringLiteral("错误   "), Buttons::Ok, Icon::Error);
        return;
    }
    // The bytes are kept in a local so the pointer stays valid for the whole call. The first
    // argument is the main window's native id.
    const QByteArray path = netPath().toLocal8Bit();
    f(static_cast<qintptr>(winId()), path.constData());
}

namespace {

// An outside designer library: loaded for good, its export called with the
// main window; a library that is not there is named by its file name.
void runDesignerLibrary(QWidget* window, const QString& name, const char* exportName)
{
    QLibrary library(libraryPath(name));
    library.setLoadHints(QLibrary::PreventUnloadHint);
    if (!library.load()) {
        message(window, QStringLiteral("不能加载") + libraryFileName(name), QStringLiteral("错误   "), Buttons::Ok,
                Icon::Error);
        return;
    }
    using ShowFn = void (*)(qintptr);
    // The designer export is called with the window id only, as void(qintptr).
    auto f = reinterpret_cast<ShowFn>(library.resolve(exportName));
    if (!f) {
        message(window, library.errorString(), QStringLiteral("错误   "), Buttons::Ok, Icon::Error);
        return;
    }
    f(static_cast<qintptr>(window->winId()));
}

} // namespace

void TMainForm::runDesigner()
{
    runDesignerLibrary(this, QStringLiteral("tessform"), "ShowBuildForm");
}

void TMainForm::runReportDesigner()
{
    runDesignerLibrary(this, QStringLiteral("tessprint"), "ShowBuildReportForm");
}

// Four captions are handled by URL or document. Any other caption takes the first program found on
// the path that starts detached. A caption not in the table has no candidates and goes straight to
// the warning.
void TMainForm::startProgram(const QString& what)
{
    // The desktop's counterparts of the tools the menu names.
    static const QMap<QString, QStringList> programs{
        {QStringLiteral("计算器"), {"gnome-calculator", "kcalc", "galculator", "mate-calc", "qalculate-gtk", "xcalc"}},
        {QStringLiteral("记事本"), {"gnome-text-editor", "gedit", "kate", "kwrite", "mousepad", "pluma", "xed", "leafpad"}},
        {QStringLiteral("画图"), {"kolourpaint", "pinta", "mtpaint", "gimp"}},
        {QStringLiteral("万年历"), {"gnome-calendar", "korganizer", "orage"}},
    };
    // Existence is checked first, so a missing file gets its own message rather than the
    // no-program one. An empty path names an empty file.
    auto openDoc = [this](const QString& path) {
        if (path.isEmpty() || !QFileInfo::exists(path)) {
            warning(this, QStringLiteral("找不到文件“%1”。  ").arg(path));
            return;
        }
        if (!openWithDesktop(QUrl::fromLocalFile(path)))
            warning(this, QStringLiteral("没有能打开此文件的程序，文件在：\n%1  ").arg(QDir::toNativeSeparators(path)));
    };
    if (what == QStringLiteral("上网")) {
        if (!openWithDesktop(QUrl(QStringLiteral("about:blank"))))
            warning(this, QStringLiteral("没有能打开网页的程序（浏览器）。  "));
        return;
    }
    if (what == QStringLiteral("发邮件")) {
        if (!openWithDesktop(QUrl(QStringLiteral("mailto:"))))
            warning(this, QStringLiteral("没有能发送邮件的程序。  "));
        return;
    }
    if (what == QStringLiteral("使用帮助")) {
        // user.html is preferred and user.chm is the fallback. If neither exists, the chm path is
        // the one reported.
        QString doc = bundledFile(QStringLiteral("user.html"));
        if (!QFileInfo::exists(doc))
            doc = bundledFile(QStringLiteral("user.chm"));
        openDoc(doc);
        return;
    }
    if (what == QStringLiteral("补充帮助")) {
        // Comes from the Help key of the Form section in the program's ini. If the key is empty,
        // nothing happens. A relative path is appended to configDir().
        const QString doc = exeIni().readString(QStringLiteral("Form"), QStringLiteral("Help"), QString());
        if (!doc.isEmpty())
            openDoc(QFileInfo(doc).isRelative() ? configDir() + doc : doc);
        return;
    }
    for (const QString& p : programs.value(what)) {
        const QString exe = QStandardPaths::findExecutable(p);
        // If a found program fails to start, the next candidate is tried.
        if (!exe.isEmpty() && QProcess::startDetached(exe, {}))
            return;
    }
    warning(this, QStringLiteral("本机没有安装“%1”程序。  ").arg(what));
}

} // namespace tess
