/*
 * Saves an office document under a unique, time-stamped name in the user's documents folder, or in
 * the temporary folder, and asks the desktop to open it. The opening function is kept in one
 * replaceable static; setFileOpener swaps it in and returns the one before.
 */
#include "runtime/exchange/officefile.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include "common/desktop.h"
#include "common/prompts.h"

namespace tess {

namespace {

FileOpener& opener()
{
    // The function-local static is set up on first use; by default it calls openWithDesktop.
    static FileOpener open = [](const QUrl& url) { return openWithDesktop(url); };
    return open;
}

} // namespace

FileOpener setFileOpener(FileOpener next)
{
    FileOpener previous = std::move(opener());
    opener() = std::move(next);
    return previous;
}

QString documentFolder()
{
    // mkpath creates the folder if it is missing. An empty, uncreatable or unwritable location
    // falls back to the temporary folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (!documents.isEmpty() && QDir().mkpath(documents) && QFileInfo(documents).isWritable())
        return documents;
    return QDir::tempPath();
}

QString documentPath(const QString& folder, const QString& title, const QString& suffix,
                     const QDateTime& at)
{
    // Characters that no file system or desktop likes in a name.
    QString name = title.trimmed();
    // For example, the title "a/b:c" becomes "a_b_c"; an empty title leaves only the time stamp as
    // the name.
    for (QChar& c : name)
        if (c.unicode() < 0x20 || QStringLiteral("/\\:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    if (!name.isEmpty())
        name += QLatin1Char(' ');
    name += at.toString(QStringLiteral("yyyy-MM-dd hhmmss"));
    const QDir dir(folder);
    QString path = dir.filePath(name + QLatin1Char('.') + suffix);
    // Taken names go on as "name (2).suffix", "name (3).suffix" and so on.
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1 (%2).%3").arg(name).arg(n).arg(suffix));
    return path;
}

QString handToUser(const OfficeFile& file, const QString& title, QWidget* parent)
{
    const QString path = documentPath(documentFolder(), title, file.suffix());
    file.save(path);
    // If nothing opens the file, the user is told where it was saved; the path is returned either
    // way.
    if (!opener()(QUrl::fromLocalFile(path)))
        message(parent,
                QStringLiteral("没有能打开此文件的程序，文件已保存在：\n%1").arg(QDir::toNativeSeparators(path)),
                QStringLiteral("提示"));
    return path;
}

} // namespace tess
