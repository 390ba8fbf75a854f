/*
 * Holds one process-wide pointer to the data module constructed most recently, and builds logon
 * parameters from the executable's ini file and the user's settings. db() dereferences that
 * pointer, so a module must be constructed before db() is called. Logon state and the system title
 * are statics made on first use and shared by every caller.
 */
#include "common/datamodule.h"

#include "common/paths.h"

#include <algorithm>

namespace tess {

namespace {
TADODataModule*& instance()
{
    static TADODataModule* m = nullptr;
    return m;
}
} // namespace

TADODataModule::TADODataModule(QObject* parent)
    : QObject(parent), ADOConnection1(new Connection(this)), ADOConnection2(new Connection(this))
{
    instance() = this;
}

TADODataModule::~TADODataModule()
{
    // A later module may have taken the pointer over; only the module it still names clears it.
    if (instance() == this)
        instance() = nullptr;
}

ConnectionParams TADODataModule::logonParams(const QString& server)
{
    const IniFile ini = exeIni();
    ConnectionParams p;
    p.server = server;
    p.password = ini.readString(QStringLiteral("Form"), QStringLiteral("PassWord"), QString());
    p.userName = ini.readString(QStringLiteral("Form"), QStringLiteral("UserName"), QStringLiteral("sa"));
    p.databaseName = ini.readString(QStringLiteral("Form"), QStringLiteral("dataBaseName"), QStringLiteral("sysdb"));
    p.dataDir = dataDir();
    // Seconds a database server may leave a statement unanswered before the
    // connection is taken for lost, and of silence before keepalive probes.
    p.statementTimeout = std::max(0, readUserSetting(QStringLiteral("Form"), QStringLiteral("StatementTimeout"), 30));
    // Negative settings are raised to zero.
    p.keepAlive = std::max(0, readUserSetting(QStringLiteral("Form"), QStringLiteral("KeepAlive"), 10));
    return p;
}

TADODataModule* dataModule()
{
    return instance();
}

Connection& db()
{
    return *instance()->ADOConnection1;
}

LogonState& logonState()
{
    static LogonState s;
    return s;
}

QString& systemTitle()
{
    static QString t = QStringLiteral("Tessaly");
    return t;
}

} // namespace tess
