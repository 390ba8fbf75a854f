/*
 * Works out where the program, its configuration and its data live. The overrides for the
 * executable directory and the sys.ini path, and the NetPath read once, are kept in function-local
 * statics shared by every call. exeIni and dataIni build a fresh IniFile from those directories on
 * each call, and readUserSetting prefers the first file over the second.
 */
#include "common/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tess {

namespace {
QString& exeDirOverride()
{
    static QString d;
    return d;
}
QString& keptNetPath()
{
    static QString p;
    return p;
}
QString& configIniOverride()
{
    static QString p;
    return p;
}
QString withSlash(QString d)
{
    // Either separator counts, so a Windows-style directory is not given a second one.
    if (!d.endsWith(QLatin1Char('/')) && !d.endsWith(QLatin1Char('\\')))
        d += QLatin1Char('/');
    return d;
}
} // namespace

QString executableDir()
{
    if (!exeDirOverride().isEmpty())
        return exeDirOverride();
    return withSlash(QCoreApplication::applicationDirPath());
}

void setExecutableDir(const QString& dir)
{
    exeDirOverride() = dir.isEmpty() ? QString() : withSlash(dir);
}

QString executablePath()
{
    // With a named sys.ini or an installed program, the reported path lies in the configuration
    // directory rather than beside the real executable.
    if (!configIniOverride().isEmpty() || runsInstalled())
        return configDir() + QCoreApplication::applicationName();
    if (!exeDirOverride().isEmpty())
        return exeDirOverride() + QCoreApplication::applicationName();
    return QCoreApplication::applicationFilePath();
}

QString installedDataDir()
{
    return QDir::cleanPath(executableDir() + QStringLiteral("../share/tessaly")) + QLatin1Char('/');
}

bool runsInstalled()
{
    const QString exe = executableDir();
    return QFileInfo(installedDataDir()).isDir() || !QFileInfo(exe).isWritable();
}

QString configDir()
{
    if (!configIniOverride().isEmpty())
        return directoryPart(configIniOverride());
    if (!runsInstalled())
        return executableDir();
    const QString d = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/tessaly/");
    QDir().mkpath(d);
    return d;
}

void setConfigIni(const QString& path)
{
    configIniOverride() = path.isEmpty() ? QString() : QFileInfo(path).absoluteFilePath();
}

QString bundledFile(const QString& name)
{
    const QString beside = executableDir() + name;
    if (QFileInfo::exists(beside))
        return beside;
    const QString shared = installedDataDir() + name;
    return QFileInfo::exists(shared) ? shared : beside;
}

QString directoryPart(const QString& path)
{
    const int i = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return i < 0 ? QString() : path.left(i + 1);
}

void initNetPath()
{
    setNetPath(exeIni().readString(QStringLiteral("Form"), QStringLiteral("NetPath"), QString()));
}

void setNetPath(const QString& netPath)
{
    keptNetPath() = netPath.isEmpty() ? executablePath() : netPath;
}

QString netPath()
{
    // Read lazily when initNetPath was never called; after that the kept value is reused even if
    // sys.ini changes.
    if (keptNetPath().isEmpty())
        initNetPath();
    return keptNetPath();
}

QString dataDir()
{
    QString d = directoryPart(netPath());
    // A NetPath with no separator has no directory part, so the configuration directory is used
    // instead.
    return d.isEmpty() ? configDir() : d;
}

IniFile exeIni()
{
    if (!configIniOverride().isEmpty())
        return IniFile(configIniOverride());
    return IniFile(configDir() + QStringLiteral("sys.ini"));
}

IniFile dataIni()
{
    return IniFile(dataDir() + QStringLiteral("sys.ini"));
}

int readUserSetting(const QString& section, const QString& key, int defaultValue)
{
    const IniFile exe = exeIni();
    // Presence is tested first, so a key in the executable file with non-integer text gives the
    // default rather than the data file's value.
    if (exe.valueExists(section, key))
        return exe.readInteger(section, key, defaultValue);
    return dataIni().readInteger(section, key, defaultValue);
}

} // namespace tess
