#pragma once
// A PostgreSQL server of a test's own, for tests that restart, stop or
// suspend it: the shared test server is never disturbed. Made with the
// binaries of the newest installed PostgreSQL (as scripts/pgserver.sh does),
// on a free port, in a temporary directory; run as the postgres user when the
// test runs as root. While it lives, TESS_PG_URL points at it, so TestDb and
// the shell fixture create their databases there.
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace tess::test {

class OwnServer {
public:
    OwnServer()
    {
        QStringList bins = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        std::sort(bins.begin(), bins.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        if (bins.isEmpty() || qEnvironmentVariableIsEmpty("TESS_PG_URL"))
            return;
        bin = QStringLiteral("/usr/lib/postgresql/%1/bin/").arg(bins.last());
        if (!tmp.isValid())
            return;
        dir = tmp.path();
        if (geteuid() == 0)
            QProcess::execute(QStringLiteral("chown"), {QStringLiteral("postgres:"), dir});
        port = freePort();
        user = geteuid() == 0 ? QStringLiteral("postgres") : qEnvironmentVariable("USER", QStringLiteral("postgres"));
        if (run(QStringLiteral("initdb"), {QStringLiteral("-D"), dir + QStringLiteral("/data"), QStringLiteral("-U"), user,
                                           QStringLiteral("-A"), QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                                           QStringLiteral("--locale=C.UTF-8"), QStringLiteral("--no-sync")})
            != 0)
            return;
        if (!start())
            return;
        previousUrl = qgetenv("TESS_PG_URL");
        qputenv("TESS_PG_URL", url().toUtf8());
        ok = true;
    }
    ~OwnServer()
    {
        if (!bin.isEmpty() && QFileInfo::exists(dir + QStringLiteral("/data/postmaster.pid")))
            ctl({QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("stop")});
        if (ok)
            qputenv("TESS_PG_URL", previousUrl);
    }

    bool isValid() const { return ok; }
    QString url() const { return QStringLiteral("postgres://%1@127.0.0.1:%2/postgres").arg(user).arg(port); }

    bool start()
    {
        return ctl({QStringLiteral("-o"),
                    QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=100").arg(port).arg(dir),
                    QStringLiteral("start")})
            == 0;
    }
    bool running() { return ctl({QStringLiteral("status")}) == 0; }
    // Brings the server back at the end of a scope (a test that failed
    // while it was stopped still drops its database).
    struct BackUp {
        OwnServer& s;
        ~BackUp()
        {
            if (s.ok && !s.running())
                s.start();
        }
    };
    // mode: smart, fast or immediate
    bool stop(const QString& mode = QStringLiteral("fast"))
    {
        return ctl({QStringLiteral("-m"), mode, QStringLiteral("stop")}) == 0;
    }
    bool restart(const QString& mode)
    {
        return ctl({QStringLiteral("-m"), mode, QStringLiteral("-o"),
                    QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=100").arg(port).arg(dir),
                    QStringLiteral("restart")})
            == 0;
    }
    // Suspends or resumes one backend process (SIGSTOP / SIGCONT).
    static bool signal(qint64 pid, int sig) { return pid > 0 && ::kill(pid_t(pid), sig) == 0; }

private:
    static int freePort()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        int port = 0;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
        ::close(fd);
        return port;
    }
    int ctl(QStringList args)
    {
        args = QStringList{QStringLiteral("-D"), dir + QStringLiteral("/data"), QStringLiteral("-l"), dir + QStringLiteral("/log"),
                           QStringLiteral("-w"), QStringLiteral("-t"), QStringLiteral("30")}
               + args;
        return run(QStringLiteral("pg_ctl"), args);
    }
    int run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        if (geteuid() == 0)
            p.start(QStringLiteral("runuser"), QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), bin + program} + args);
        else
            p.start(bin + program, args);
        if (!p.waitForFinished(60000))
            return -1;
        if (p.exitCode() != 0 && !args.contains(QStringLiteral("status")))
            qWarning("%s: %s", qPrintable(program), p.readAll().constData());
        return p.exitCode();
    }

    QTemporaryDir tmp{QDir::tempPath() + QStringLiteral("/tessownpg.XXXXXX")};
    QString bin, dir, user;
    int port = 0;
    bool ok = false;
    QByteArray previousUrl;
};

} // namespace tess::test
