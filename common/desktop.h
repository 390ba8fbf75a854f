#pragma once
// Opening documents, web pages and mail with the desktop's default programs.
#include <QUrl>
#include <functional>

namespace tess {

// Opens url with the desktop's default program. False when the desktop has
// none for it: the opener reports failure, or gives up within a moment
// (xdg-open exits non-zero when no program is found).
bool openWithDesktop(const QUrl& url);

// Tests replace the opener; returns the previous one.
using DesktopOpener = std::function<bool(const QUrl&)>;
DesktopOpener setDesktopOpener(DesktopOpener opener);

} // namespace tess
