/*
 * Runs a piece of work in a forked child process and hands back the bytes it produces, so a crash,
 * runaway loop or memory blow-up in the work ends only the child. runInChild makes a close-on-exec
 * pipe and forks. The child resets signal handlers, sets core, CPU and address-space limits, runs
 * the work, writes one status byte followed by the result or error text, and then calls _exit. The
 * parent shows a wait cursor and reads the pipe until end of file or the deadline. It then reaps
 * the child and turns the status byte, exit code or terminating signal into a result or a thrown
 * Error.
 */
#include "common/childprocess.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tess {

namespace {

#if defined(__SANITIZE_ADDRESS__)
// GCC marks an address-sanitizer build with this macro; clang reports it through __has_feature.
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// What the child sends: one status byte, then the work's bytes or the
// error text in UTF-8.
enum : char { Done = 0, Failed = 1, OutOfMemory = 2 };

// Keeps writing until every byte has gone through, retrying on EINTR. A zero or negative result
// from write yields false.
bool writeAll(int fd, const char* data, qsizetype size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= n;
    }
    return true;
}

// Virtual size of this process now, from /proc; 0 when unknown.
qint64 currentAddressSpace()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    // The first field of statm is the total program size in pages. For example, 50,000 pages at
    // 4,096 bytes each is about 205 MB.
    const qint64 pages = f.readLine().split(' ').value(0).toLongLong();
    return pages * sysconf(_SC_PAGESIZE);
}

bool childProcess = false;

[[noreturn]] void childMain(int fd, const std::function<QByteArray()>& work, const ChildLimits& limits)
{
    childProcess = true;
    // The child works alone: no signal handler of the parent's (a crash
    // handler, a test harness, a sanitizer) runs here, and no core file is
    // written; a crash simply ends the child and the parent reports it.
    for (int sig : {SIGPIPE, SIGSEGV, SIGBUS, SIGABRT, SIGFPE, SIGILL})
        ::signal(sig, SIG_DFL);
    struct rlimit core{0, 0};
    ::setrlimit(RLIMIT_CORE, &core);
    // The soft CPU limit sends SIGXCPU one second past the allowed time, and the hard limit one
    // second later kills the process. The parent reports either signal as a timeout.
    const rlim_t cpu = rlim_t(limits.seconds) + 1;
    struct rlimit cpuLimit{cpu, cpu + 1};
    ::setrlimit(RLIMIT_CPU, &cpuLimit);
    // The address-space limit would stop the sanitizer's shadow memory.
    if (!kAddressSanitizer && limits.memoryBytes > 0) {
        // The limit is the child's present size plus the allowance, so the memory inherited
        // through fork does not count against memoryBytes.
        const rlim_t as = rlim_t(currentAddressSpace() + limits.memoryBytes);
        struct rlimit asLimit{as, as};
        ::setrlimit(RLIMIT_AS, &asLimit);
    }
    char status = Done;
    QByteArray out;
    try {
        out = work();
    } catch (const std::bad_alloc&) {
        status = OutOfMemory;
    } catch (const std::exception& e) {
        status = Failed;
        out = QByteArray(e.what());
    } catch (...) {
        status = Failed;
    }
    // The exit code is 0 only when the status byte and every result byte reached the pipe;
    // otherwise it is 3, which the parent reports as an exit-code error. _exit skips atexit
    // handlers and static destructors that belong to the parent.
    const bool ok = writeAll(fd, &status, 1) && writeAll(fd, out.constData(), out.size());
    ::close(fd);
    ::_exit(ok ? 0 : 3);
}

QString signalName(int sig)
{
    switch (sig) {
    case SIGSEGV: return QStringLiteral("访问了无效的内存");
    case SIGBUS: return QStringLiteral("总线错误");
    case SIGABRT: return QStringLiteral("程序中止");
    case SIGFPE: return QStringLiteral("算术错误");
    case SIGILL: return QStringLiteral("非法指令");
    case SIGKILL: return QStringLiteral("被强行结束");
    case SIGXCPU: return QStringLiteral("用完了处理器时间");
    default: return QStringLiteral("信号%1").arg(sig);
    }
}

// The busy cursor while the parent waits, in the GUI thread only.
struct WaitingCursor {
    bool shown = false;
    WaitingCursor()
    {
        // The cursor is touched only in the GUI thread of a QGuiApplication and never inside a
        // child, so nested or background calls leave it alone.
        if (!childProcess && qobject_cast<QGuiApplication*>(QCoreApplication::instance())
            && QThread::currentThread() == QCoreApplication::instance()->thread()) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
            shown = true;
        }
    }
    ~WaitingCursor()
    {
        if (shown)
            QGuiApplication::restoreOverrideCursor();
    }
};

} // namespace

bool inChildProcess()
{
    return childProcess;
}

QByteArray runInChild(const std::function<QByteArray()>& work, const ChildLimits& limits)
{
    int fds[2];
    // O_CLOEXEC keeps the pipe from leaking into programs that some other part of the process
    // starts with exec.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        throw Error(QStringLiteral("不能建立读文件的进程：%1").arg(QString::fromLocal8Bit(std::strerror(errno))));
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int e = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        throw Error(QStringLiteral("不能建立读文件的进程：%1").arg(QString::fromLocal8Bit(std::strerror(e))));
    }
    if (pid == 0) {
        ::close(fds[0]);
        childMain(fds[1], work, limits);
    }
    ::close(fds[1]);
    WaitingCursor cursor;

    QByteArray got;
    bool timedOut = false;
    const QDeadlineTimer deadline(qint64(limits.seconds) * 1000);
    char buf[65536];
    for (;;) {
        const qint64 left = deadline.remainingTime();
        if (left == 0) {
            timedOut = true;
            break;
        }
        pollfd p{fds[0], POLLIN, 0};
        // Each poll waits at most one second, so the remaining time is checked again at least once
        // a second.
        const int r = ::poll(&p, 1, int(qMin<qint64>(left, 1000)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0)
            continue;
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        // End of file, meaning the child closed the pipe, or a read error ends the collecting.
        if (n <= 0)
            break;
        got.append(buf, n);
    }
    ::close(fds[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    // The child is always reaped, including after SIGKILL, so no zombie process is left behind.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut)
        throw Error(QStringLiteral("读文件超过了%1秒，已经停止").arg(limits.seconds));
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        if (sig == SIGXCPU || sig == SIGKILL)
            throw Error(QStringLiteral("读文件超过了%1秒，已经停止").arg(limits.seconds));
        throw Error(QStringLiteral("读文件的进程出错停止了（%1）").arg(signalName(sig)));
    }
    // An empty pipe means the child died before it wrote its status byte.
    if (got.isEmpty() || (WIFEXITED(status) && WEXITSTATUS(status) != 0)) {
        throw Error(QStringLiteral("读文件的进程出错停止了（退出码%1）").arg(WIFEXITED(status) ? WEXITSTATUS(status) : -1));
    }
    switch (got.at(0)) {
    case Done: return got.mid(1);
    // The limit is shown in whole megabytes; for example, 256 << 20 bytes is shown as 256.
    case OutOfMemory: throw Error(QStringLiteral("读文件要用的内存超过了%1MB").arg(limits.memoryBytes >> 20));
    // Failed, or any other leading byte, carries the exception text when there is one, and a fixed
    // message otherwise.
    default: throw Error(got.size() > 1 ? QString::fromUtf8(got.mid(1)) : QStringLiteral("读文件时出错"));
    }
}

} // namespace tess
