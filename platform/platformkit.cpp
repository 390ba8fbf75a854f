/*
 * Opens the platform help with the desktop's viewer and warns when the file or a viewer is
 * missing.
 */
#include "platform/platformkit.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

#include "common/paths.h"
#include "common/prompts.h"

namespace tess {

void openPlatformHelp(QWidget* parent)
{
    // The HTML document is tried first, and the CHM is the fallback.
    QString doc = bundledFile(QStringLiteral("sys.html"));
    if (!QFileInfo::exists(doc))
        doc = bundledFile(QStringLiteral("sys.chm"));
    if (!QFileInfo::exists(doc)) {
        // The path named in the warning is the CHM one, the last one tried.
        warning(parent, QStringLiteral("找不到帮助文件“%1”。  ").arg(doc));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(doc)))
        warning(parent, QStringLiteral("没有能打开“%1”的程序。  ").arg(doc));
}

} // namespace tess
