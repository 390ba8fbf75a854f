#pragma once
// A connection for a benchmark: an SQLite file in a folder, or the database
// of the server TESS_PG_URL names (no statement time limit).
#include <QString>
#include <QUrl>
#include <memory>

#include "common/connection.h"

namespace tess::bench {

inline bool postgresAvailable()
{
    return !qEnvironmentVariableIsEmpty("TESS_PG_URL");
}

inline std::unique_ptr<Connection> openConnection(bool postgres, const QString& folder)
{
    auto c = std::make_unique<Connection>();
    ConnectionParams p;
    if (postgres) {
        const QUrl url(qEnvironmentVariable("TESS_PG_URL"));
        p.server = QStringLiteral("pg:%1:%2").arg(url.host()).arg(url.port(5432));
        p.userName = url.userName();
        p.password = url.password();
        p.databaseName = url.path().mid(1);
        p.statementTimeout = 0;
    } else {
        p.server = QStringLiteral("local");
        p.dataDir = folder;
        p.create = true;
    }
    c->open(p);
    return c;
}

} // namespace tess::bench
