#pragma once
// The two copies of sys.ini: the one beside the running program and the one
// in the data directory named by [Form] NetPath of the first.
#include <QString>

#include "common/inifile.h"

namespace tess {

// Directory of the running program, with a trailing '/'. Tests may point it
// elsewhere.
QString executableDir();
void setExecutableDir(const QString& dir);
// Full path of the running program (the default of NetPath).
QString executablePath();

// Where the executable directory's sys.ini and the files users keep beside
// it live, with a trailing '/'. Run from a build or a private copy, that is
// the executable directory itself; installed under a read-only prefix
// (<prefix>/bin beside <prefix>/share/tessaly), it is the user's
// configuration directory (~/.config/tessaly/), made when missing.
QString configDir();
// Another sys.ini named on the command line; its directory becomes the
// configuration directory. Empty goes back to the rule above.
void setConfigIni(const QString& path);
// True when the program runs from an installed prefix (or from a directory
// it may not write).
bool runsInstalled();
// <prefix>/share/tessaly/ of an installed program.
QString installedDataDir();
// A file shipped with the programs (help documents, the sys.ini template):
// beside the program, else in <prefix>/share/tessaly/. Returns the first
// candidate when neither exists.
QString bundledFile(const QString& name);

// Directory part of a path, up to and including the last '/' or '\'.
QString directoryPart(const QString& path);

// Reads [Form] NetPath of the executable directory's file and keeps it for
// the rest of the run; empty means the running program's own path.
void initNetPath();
void setNetPath(const QString& netPath);
QString netPath();
// Directory of the data-directory file, with a trailing separator.
QString dataDir();

IniFile exeIni();    // <configuration directory>/sys.ini (or the one named)
IniFile dataIni();   // <data directory>/sys.ini

// A user setting that the settings windows write beside the program (start
// subsystem, query way): read from the executable directory's file, and
// from the data directory's where the first does not have it.
int readUserSetting(const QString& section, const QString& key, int defaultValue);

} // namespace tess
