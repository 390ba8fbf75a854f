/*
 * Connects the program to a database engine (a SQLite file, a PostgreSQL server or an ODBC source)
 * and runs statements written in one SQL dialect on it. open or openFile picks the engine and
 * fills the Dialect d, translate() rewrites each statement for that engine, and exec, select,
 * prepare and the cursors run it. fail() turns engine errors into an EngineError or a
 * ConnectionLost that carries a readable sentence. On a server, guarded() and reconnect() reopen a
 * lost connection and repeat a read, while the Watchdog shuts the socket of a statement that
 * outlives its Deadline. PostgreSQL rows outside a transaction come through PgCursor, which
 * registers itself in reader so that database() drains it before another statement uses the
 * connection. fromEngine and toEngine convert values by FieldKind, and the column and key caches
 * are cleared by close and by any exec that is not an INSERT, UPDATE or DELETE.
 */
#include "common/connection.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QCursor>
#include <QGuiApplication>
#include <QThread>
#include <QTimer>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <QUrl>
#include <QUuid>
#include <QVarLengthArray>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <sys/socket.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "common/childprocess.h"
#include "common/prompts.h"
#include "common/sqllex.h"
#include "common/sqltext.h"

namespace tess {

using sql::Token;

// Picks a sentence for the user by searching the engine's lower-cased message for known phrases.
// The first group that matches wins, so the order of the tests decides. For example "UNIQUE
// constraint failed: t.id" passes the lock, read-only, type and length groups and stops at
// "unique", giving the duplicate-data sentence. A message matching no group gets the general
// sentence at the end.
QString engineSentence(const QString& engineText)
{
    const QString t = engineText.toLower();
    auto has = [&t](const char* s) { return t.contains(QLatin1String(s)); };
    if (has("database is locked") || has("database table is locked") || has("sqlite_busy") || has("lock timeout")
        || has("could not obtain lock") || has("deadlock"))
        return QStringLiteral("数据库正被其他用户使用，等待后仍未释放，请稍后再试。");
    if (has("readonly database") || has("read-only"))
        return QStringLiteral("数据库是只读的，不能写入。");
    if (has("invalid input syntax") || has("invalid input value") || has("date/time field value out of range")
        || has("out of range") || has("datatype mismatch"))
        return QStringLiteral("输入的值与字段的类型不符，数据库不能接受。");
    if (has("value too long") || has("string data, right truncat"))
        return QStringLiteral("输入的文字超过了字段的长度。");
    if (has("unique") || has("duplicate key"))
        return QStringLiteral("数据重复，违反了唯一性约束。");
    if (has("not null") || has("null value"))
        return QStringLiteral("必须填写的字段没有值。");
    if (has("no such table") || has("no such column") || has("does not exist") || has("undefined"))
        return QStringLiteral("数据库中没有语句所用的表或字段。");
    if (has("syntax error") || has("incomplete input") || has("unrecognized token"))
        return QStringLiteral("SQL语句有语法错误。");
    if (has("disk") || has("no space") || has("i/o error") || has("malformed") || has("not a database"))
        return QStringLiteral("数据库文件不能读写或已损坏。");
    if (has("statement timeout"))
        return QStringLiteral("数据库服务器在规定的时间内没有完成语句，已取消。");
    if (has("connect") || has("connection") || has("server closed") || has("terminat"))
        return QStringLiteral("与数据库服务器的连接出错。");
    return QStringLiteral("数据库执行语句时出错。");
}

// Builds the error the user sees: the sentence from engineSentence, a line break, then the
// engine's trimmed text, so both the plain reason and the original detail reach the message. Blank
// engine text gets only the generic database-error words.
EngineError EngineError::fromEngine(const QString& engineText)
{
    const QString text = engineText.trimmed();
    if (text.isEmpty())
        return EngineError(QStringLiteral("数据库错误"));
    return EngineError(engineSentence(text) + QLatin1Char('\n') + text);
}

namespace {

// ---- waiting for a locked SQLite database -----------------------------------

// While another program holds the database's write lock the engine waits
// here, up to ten seconds, with the busy cursor showing; the operation that
// waited takes the cursor down again when it returns (BusyScope).
constexpr int kBusyWaitMs = 10000;
// Length of each sleep in busyWait. With kBusyWaitMs at 10000 the handler gives up on the call
// whose count is 500, because 500 × 20 reaches 10000.
constexpr int kBusyStepMs = 20;
// Shared by busyWait, BusyScope and reconnect, so the override cursor is pushed once and popped
// once, however many lock waits happen within one operation.
bool busyCursorShown = false;

// True only in the parent process, in an application with a GUI, on the thread that owns the
// application object. Cursor calls are made only there, because the child and worker threads must
// not touch the GUI.
bool onGuiThread()
{
    return !inChildProcess() && qobject_cast<QGuiApplication*>(QCoreApplication::instance())
        && QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Placed on the stack by the operations that run statements. On leaving scope it takes down a
// cursor that busyWait put up, and it does nothing if no wait happened.
struct BusyScope {
    ~BusyScope()
    {
        if (busyCursorShown && onGuiThread()) {
            busyCursorShown = false;
            QGuiApplication::restoreOverrideCursor();
        }
    }
};

// SQLite's busy handler. count is how many times it has already been called for this lock.
// Returning 1 makes SQLite try the lock again after the sleep, and returning 0 makes the statement
// fail as busy. Calls with counts 0 to 499 each sleep 20 ms, and the call with count 500 gives up.
int busyWait(void*, int count)
{
    if (count * kBusyStepMs >= kBusyWaitMs)
        return 0;
    if (!busyCursorShown && onGuiThread()) {
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
        busyCursorShown = true;
        // Statements run outside this class end their wait when the event
        // loop runs again.
        QTimer::singleShot(0, QCoreApplication::instance(), [] { BusyScope(); });
    }
    QThread::msleep(kBusyStepMs);
    return 1;
}

// ---- a server that stops answering --------------------------------------

// A statement sent to a server that no longer answers (its process
// suspended, the network gone without a reset) would wait for ever: the
// watchdog shuts the connection's socket down when a statement outlives its
// deadline, the wait ends with an error and the connection counts as lost.
class Watchdog {
public:
    // Created on first use as a function-local static, so its creation is thread-safe, and its
    // thread starts at that moment. The same object serves every connection.
    static Watchdog& instance()
    {
        static Watchdog w;
        return w;
    }
    // Registers a socket with a deadline ms milliseconds from now and returns an id for disarm.
    // Ids start at 1, so 0 can stand for no watch. Only the watch that makes the list non-empty
    // notifies, because only then is loop() waiting without a timeout.
    quint64 arm(int fd, int ms)
    {
        std::lock_guard lock(m);
        const quint64 id = nextId++;
        watches.push_back({id, fd, std::chrono::steady_clock::now() + std::chrono::milliseconds(ms)});
        if (watches.size() == 1)
            cv.notify_one();
        return id;
    }
    // Removes the watch with that id. An id the loop has already removed after firing, or an
    // unknown id, is ignored.
    void disarm(quint64 id)
    {
        std::lock_guard lock(m);
        for (auto it = watches.begin(); it != watches.end(); ++it)
            if (it->id == id) {
                watches.erase(it);
                return;
            }
    }
    // Sets stop under the mutex and wakes the loop, then joins the thread, so the thread never
    // outlives the fields it reads.
    ~Watchdog()
    {
        {
            std::lock_guard lock(m);
            stop = true;
        }
        cv.notify_one();
        thread.join();
    }

private:
    struct Watch {
        quint64 id;
        int fd;
        std::chrono::steady_clock::time_point at;
    };
    // The thread starts in the constructor. thread is the last member declared, so m, cv, watches
    // and stop are already built when loop() first runs.
    Watchdog() : thread([this] { loop(); }) {}
    // Runs on the watchdog's thread for the whole life of the object. With no watches it sleeps
    // until arm or the destructor notifies it. Otherwise it shuts the socket of every watch past
    // its time, removes that watch, and checks again within 250 ms.
    void loop()
    {
        std::unique_lock lock(m);
        while (!stop) {
            if (watches.empty()) {
                cv.wait(lock);
                continue;
            }
            const auto now = std::chrono::steady_clock::now();
            for (auto it = watches.begin(); it != watches.end();) {
                // Shutting the socket down in both directions makes the libpq read blocked on the
                // statement's thread return with an error, which is then taken as a lost
                // connection. The descriptor itself stays open for libpq to close.
                if (it->at <= now) {
                    ::shutdown(it->fd, SHUT_RDWR);
                    it = watches.erase(it);
                } else {
                    ++it;
                }
            }
            // Arming does not wake the thread: deadlines are met to a quarter second.
            cv.wait_for(lock, std::chrono::milliseconds(250));
        }
    }
    std::mutex m;
    std::condition_variable cv;
    // Pending watches, searched linearly. Like nextId and stop, they are guarded by m.
    std::vector<Watch> watches;
    quint64 nextId = 1;
    bool stop = false;
    std::thread thread;
};

// A statement's deadline on a server connection (none for a limit of 0).
struct Deadline {
    // Arms a watch only for a non-null PostgreSQL handle that has an open socket and a positive
    // limit. Every other engine passes a null handle, which leaves id at 0 and nothing to disarm.
    Deadline(PGconn* pg, int seconds)
    {
        if (pg && seconds > 0 && PQsocket(pg) >= 0)
            id = Watchdog::instance().arm(PQsocket(pg), seconds * 1000);
    }
    ~Deadline()
    {
        if (id)
            Watchdog::instance().disarm(id);
    }
    // Not copyable: two copies would disarm the same id, and the watch must last exactly as long
    // as the one statement it covers.
    Deadline(const Deadline&) = delete;
    Deadline& operator=(const Deadline&) = delete;
    quint64 id = 0;
};

// Declared here because Connection methods above its definition need it.
PGconn* postgresHandle(const QSqlDatabase& db);

// The connection is gone: SQLSTATE class 08, the server shutting down or
// crashed (57P01-57P03), or libpq says so.
bool pgGone(PGconn* pg, const QString& sqlstate)
{
    // For example, SQLSTATE 08006 starts with 08 and counts as lost, while 57P01 to 57P03 are
    // matched exactly. Any other state counts as lost only when no handle is given or libpq
    // reports the connection as bad.
    if (sqlstate.startsWith(QLatin1String("08")) || sqlstate == QLatin1String("57P01") || sqlstate == QLatin1String("57P02")
        || sqlstate == QLatin1String("57P03"))
        return true;
    return !pg || PQstatus(pg) == CONNECTION_BAD;
}

// A statement that only reads and may be run again.
bool readsOnly(const QString& text)
{
    // Only a statement whose first significant token is SELECT, and which is not a SELECT ...
    // INTO, qualifies. SELECT INTO creates a table, so running it twice would do more than read. A
    // WITH, a VALUES or any other statement counts as a write.
    const QList<Token> t = sql::lex(text);
    const int i = sql::nextSignificant(t, 0);
    if (i < 0 || !t.at(i).is("select"))
        return false;
    QString cols, target, rest;
    return !splitSelectInto(text, &cols, &target, &rest);
}

// Messages for notice() and ConnectionLost: reconnecting, restored, still lost, unable to connect,
// and the two outcomes of an interrupted operation (not done, unknown).
const QString kReconnecting = QStringLiteral("与数据库服务器的连接已中断，正在重新连接…");
const QString kRestored = QStringLiteral("与数据库服务器的连接已恢复。");
const QString kStillLost = QStringLiteral("与数据库服务器的连接已中断。");
const QString kUnable = QStringLiteral("无法连接数据库服务器，请检查网络或服务器后重试。");
const QString kNotDone = QStringLiteral("与数据库服务器的连接曾中断，现已重新连接。刚才的操作没有完成，数据库中什么也没有改变，请再做一次。");
const QString kUnknown = QStringLiteral("与数据库服务器的连接在写入时中断，现已重新连接。不能确定刚才的写入是否已经完成，请查看后再决定是否重做。");


// ---- SQLite functions that SQL Server has and SQLite lacks ----------------

// Year, month or day of an ISO date text ("2024-03-05", "2024-03-05 10:00:00").
void datePart(sqlite3_context* ctx, int, sqlite3_value** argv, int part)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // Reads the leading year, month and day numbers with sscanf, and ignores any time of day after
    // them. A text that does not start with a number gives NULL. A text holding only a year gives
    // 0 for month and day, because m and d keep their starting values.
    const char* t = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    int y = 0, m = 0, d = 0;
    if (!t || std::sscanf(t, "%d-%d-%d", &y, &m, &d) < 1) {
        sqlite3_result_null(ctx);
        return;
    }
    // part chooses the number returned: 0 gives the year, 1 the month and anything else the day,
    // as fnYear, fnMonth and fnDay pass them.
    sqlite3_result_int(ctx, part == 0 ? y : part == 1 ? m : d);
}
void fnYear(sqlite3_context* c, int n, sqlite3_value** v) { datePart(c, n, v, 0); }
void fnMonth(sqlite3_context* c, int n, sqlite3_value** v) { datePart(c, n, v, 1); }
void fnDay(sqlite3_context* c, int n, sqlite3_value** v) { datePart(c, n, v, 2); }

// STR(number [, length [, decimals]]): the number rounded to the decimals and
// right-aligned in length characters (default 10 and 0); stars when it does
// not fit.
void fnStr(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const double x = sqlite3_value_double(argv[0]);
    // The length defaults to 10 and the decimals to 0. Decimals are clamped to 0..16 before
    // formatting.
    const int len = argc > 1 ? sqlite3_value_int(argv[1]) : 10;
    const int dec = argc > 2 ? std::clamp(sqlite3_value_int(argv[2]), 0, 16) : 0;
    QString s = QString::number(x, 'f', dec);
    if (len <= 0) {
        sqlite3_result_null(ctx);
        return;
    }
    // Worked example: STR(12345.6, 4) rounds to "12346", which is five characters for a width of
    // 4, so the result is "****". STR(3.14159, 6, 2) gives "3.14", padded on the left to "  3.14".
    if (s.size() > len)
        s = QString(len, QLatin1Char('*'));
    s = s.rightJustified(len, QLatin1Char(' '));
    const QByteArray b = s.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because b is destroyed when
    // this function returns.
    sqlite3_result_text(ctx, b.constData(), b.size(), SQLITE_TRANSIENT);
}

// Reaches the sqlite3 handle under Qt's SQLite driver. The variant's type name is checked, so a
// driver for another engine gives null instead of a wrong cast.
sqlite3* sqliteHandle(const QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3*") == 0)
        return *static_cast<sqlite3* const*>(v.data());
    return nullptr;
}

// Does the same for the prepared statement behind a query. The result is null when the query has
// no result yet or does not come from the SQLite driver.
sqlite3_stmt* sqliteStatement(const QSqlQuery& q)
{
    const QVariant v = q.result() ? q.result()->handle() : QVariant();
    if (v.isValid() && qstrcmp(v.typeName(), "sqlite3_stmt*") == 0)
        return *static_cast<sqlite3_stmt* const*>(v.data());
    return nullptr;
}

// Column types SQL Server statements name, as PostgreSQL spells them.
QHash<QString, QString> postgresTypes()
{
    // Looked up by the lower-cased type word in mapTypeAt. A replacement that carries a
    // parenthesis, such as numeric(19,4) or timestamp(0), replaces any size the statement gave.
    return {
        {QStringLiteral("float"), QStringLiteral("double precision")},
        {QStringLiteral("money"), QStringLiteral("numeric(19,4)")},
        {QStringLiteral("smallmoney"), QStringLiteral("numeric(10,4)")},
        {QStringLiteral("datetime"), QStringLiteral("timestamp(0)")},
        {QStringLiteral("smalldatetime"), QStringLiteral("timestamp(0)")},
        {QStringLiteral("image"), QStringLiteral("bytea")},
        {QStringLiteral("varbinary"), QStringLiteral("bytea")},
        {QStringLiteral("binary"), QStringLiteral("bytea")},
        {QStringLiteral("bit"), QStringLiteral("boolean")},
        {QStringLiteral("tinyint"), QStringLiteral("smallint")},
        {QStringLiteral("nvarchar"), QStringLiteral("varchar")},
        {QStringLiteral("nchar"), QStringLiteral("char")},
        {QStringLiteral("ntext"), QStringLiteral("text")},
        {QStringLiteral("memo"), QStringLiteral("text")},
    };
}

// Index of the token closing the parenthesis opened at i.
int matchingParen(const QList<Token>& t, int i)
{
    // Counts depth from i, which must be an opening parenthesis, and returns the token where the
    // depth falls back to 0. Returns -1 when the text ends first.
    int depth = 0;
    for (int j = i; j < t.size(); ++j) {
        if (t.at(j).isPunct('('))
            ++depth;
        else if (t.at(j).isPunct(')') && --depth == 0)
            return j;
    }
    return -1;
}

// Replaces the type word at index i when the dialect names it differently;
// a replacement that carries its own size swallows a following "(n)".
void mapTypeAt(QList<Token>& t, int i, const QHash<QString, QString>& types)
{
    // Leaves the tokens alone when i is out of range (nextSignificant gives -1 at the end), when
    // the token is not a plain word, or when the word has no mapping.
    if (i < 0 || i >= t.size() || t.at(i).type != Token::Word)
        return;
    auto it = types.constFind(t.at(i).text.toLower());
    if (it == types.constEnd())
        return;
    // FLOAT(n) keeps no precision where it becomes "double precision".
    const bool dropsPrecision = it->contains(QLatin1Char('(')) || t.at(i).is("float");
    t[i].text = *it;
    // For example, "float(24)" becomes "double precision" and its "(24)" is erased, and
    // "money(10,2)" becomes "numeric(19,4)" the same way. "nvarchar(50)" becomes "varchar" and
    // keeps its "(50)".
    if (dropsPrecision) {
        const int j = sql::nextSignificant(t, i + 1);
        if (j > 0 && t.at(j).isPunct('(')) {
            const int k = matchingParen(t, j);
            // The erase runs from i+1 through the closing parenthesis, so spaces or comments
            // between the type and its parenthesis go too.
            if (k > 0)
                t.erase(t.begin() + i + 1, t.begin() + k + 1);
        }
    }
}

// Positions of the column names in a CREATE TABLE column list whose
// opening parenthesis is at open.
QList<int> columnNames(const QList<Token>& t, int open)
{
    // Example: for "(id int, name varchar(20), price money)" the positions of id, name and price
    // are returned. The comma inside "(20)" is at depth 1 and is ignored, and the ")" at depth 0
    // ends the scan.
    QList<int> out;
    // True at the start of the list and after each top-level comma. The next significant token at
    // that point is taken as a column name.
    bool expectName = true;
    int depth = 0;
    for (int j = open + 1; j < t.size(); ++j) {
        const Token& k = t.at(j);
        if (k.type == Token::Space || k.type == Token::Comment)
            continue;
        if (k.isPunct('(')) {
            ++depth;
        } else if (k.isPunct(')')) {
            // depth-- == 0 means that this parenthesis closes the column list itself.
            if (depth-- == 0)
                break;
        } else if (depth == 0 && k.isPunct(',')) {
            expectName = true;
        } else if (depth == 0 && expectName) {
            expectName = false;
            out << j;
        }
    }
    return out;
}

// Only ASCII A to Z counts; other letters are not examined.
bool hasUpper(const QString& s)
{
    for (QChar c : s)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            return true;
    return false;
}

// Strips the first and last character of a quoted identifier token. Anything inside is kept as it
// stands.
QString bare(const Token& t)
{
    if (t.type == Token::QuotedIdent)
        return t.text.mid(1, t.text.size() - 2);
    return t.text;
}

} // namespace

// Splits "SELECT a, b INTO t FROM s WHERE x" into cols "a, b", target "t" and rest "FROM s WHERE
// x". It returns false, leaving the outputs untouched, in these cases: a FROM comes at top level
// before any INTO, an INTO appears only inside parentheses, or the target is not a name.
bool splitSelectInto(const QString& text, QString* cols, QString* target, QString* rest)
{
    const QList<Token> t = sql::lex(text);
    int i = sql::nextSignificant(t, 0);
    if (i < 0 || !t.at(i).is("select"))
        return false;
    int depth = 0;
    int into = -1;
    for (int j = i + 1; j < t.size(); ++j) {
        if (t.at(j).isPunct('('))
            ++depth;
        else if (t.at(j).isPunct(')'))
            --depth;
        else if (depth == 0 && t.at(j).is("from"))
            return false;
        else if (depth == 0 && t.at(j).is("into")) {
            into = j;
            break;
        }
    }
    if (into < 0)
        return false;
    const int name = sql::nextSignificant(t, into + 1);
    if (name < 0 || (t.at(name).type != Token::Word && t.at(name).type != Token::QuotedIdent))
        return false;
    *cols = sql::join(t.mid(i + 1, into - i - 1)).trimmed();
    *target = bare(t.at(name));
    *rest = sql::join(t.mid(name + 1)).trimmed();
    return true;
}

// Each connection registers under its own generated name in Qt's global connection list, so two
// Connection objects never share a QSqlDatabase.
Connection::Connection(QObject* parent)
    : QObject(parent), name(QStringLiteral("tess-") + QUuid::createUuid().toString(QUuid::WithoutBraces))
{
}

// A pending PostgreSQL reader is drained first, so that close() finds the connection idle.
Connection::~Connection()
{
    if (reader)
        finishReader();
    close();
}

// Decides whether an error means the connection itself is gone. A SQLite file is never taken as
// lost, so only server engines reach reconnect through this test.
bool Connection::gone(const QString& sqlstate) const
{
    if (d.kind == EngineKind::PostgreSQL)
        return pgGone(postgresHandle(database()), sqlstate);
    if (d.kind == EngineKind::ODBC)
        return sqlstate.startsWith(QLatin1String("08"));
    return false;
}

// A server that closed the connection while it stood idle (a restart, a
// shutdown) is noticed before the next statement is sent, so that the
// statement goes to a new connection instead of failing.
void Connection::probe()
{
    // Applies only to PostgreSQL, outside a withWriteLock transaction and outside a reconnect in
    // progress. A reconnect inside a transaction would leave the statements before it on the old
    // session.
    if (d.kind != EngineKind::PostgreSQL || lockDepth > 0 || recovering)
        return;
    PGconn* h = postgresHandle(database());
    // A handle still busy with a statement is left alone.
    if (!h || PQisBusy(h))
        return;
    // A server going down sends its farewell and then closes: the first
    // read may get the message, the second the end.
    if (PQstatus(h) == CONNECTION_BAD || !PQconsumeInput(h) || !PQconsumeInput(h) || PQstatus(h) == CONNECTION_BAD)
        reconnect(EngineError::fromEngine(QString::fromUtf8(PQerrorMessage(h))).text());
}

// The connection is replaced, not closed: a cursor still reading from the
// old one ends with an error instead of reading freed memory.
void Connection::openAgain()
{
    // The old name is retired instead of removed. close() removes the retired names, so their
    // driver objects live until then.
    if (QSqlDatabase::contains(name))
        retired << name;
    name = QStringLiteral("tess-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // These are the parameters as first given, before any URL parts were applied; open() works
    // those parts out again.
    const ConnectionParams again = logon;
    // While it stays lost the connection keeps its engine's dialect:
    // statements are still built for it.
    const Dialect was = d;
    // open() starts with close(), which resets d. On failure the old dialect is put back before
    // the error goes on.
    try {
        open(again);
    } catch (...) {
        d = was;
        throw;
    }
}

// Opens the connection again with the same parameters and sends notices as it goes. Each round
// makes reconnectTries attempts (at least one). The waits before them are 0, 500, 1000, 2000 and
// 3000 ms, then 5000 ms for every further try, so three tries wait 1.5 s in all. Off the GUI
// thread one round is all; on it the user is asked to retry or cancel. It returns only on success
// and otherwise throws ConnectionLost.
void Connection::reconnect(const QString& engineText)
{
    lost = true;
    // Reconnects do not nest: a loss reported while one is in progress fails at once.
    if (recovering)
        throw ConnectionLost(kUnable + QLatin1Char('\n') + engineText, false, ConnectionLost::Work::Read);
    recovering = true;
    // Clears recovering on every way out, whether by return or by throw.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{recovering};
    // Decided once, before the loop: only the GUI thread may show the retry prompt.
    const bool gui = onGuiThread();
    emit notice(kReconnecting);
    QString err = engineText;
    static const int delays[] = {0, 500, 1000, 2000, 3000, 5000};
    for (;;) {
        for (int i = 0; i < std::max(1, logon.reconnectTries); ++i) {
            QThread::msleep(delays[std::min(i, 5)]);
            try {
                openAgain();
                lost = false;
                emit notice(kRestored);
                return;
            } catch (const EngineError& e) {
                err = e.text();
            }
        }
        if (!gui)
            break;
        // The wait cursor is taken down before the prompt so the user gets the normal pointer in
        // the dialog. busyCursorShown is cleared so that no BusyScope pops the cursor a second
        // time.
        if (busyCursorShown) {
            busyCursorShown = false;
            QGuiApplication::restoreOverrideCursor();
        }
        const Answer a = prompts().box(nullptr, kUnable + QStringLiteral("\n\n") + err, QCoreApplication::applicationName(),
                                       Buttons::RetryCancel, Icon::Warning);
        if (a != Answer::Retry)
            break;
        emit notice(kReconnecting);
    }
    lost = true;   // a failed open() cleared it
    emit notice(kStillLost);
    throw ConnectionLost(kUnable + QLatin1Char('\n') + err, false, ConnectionLost::Work::Read);
}

// Runs a statement on a connection that may have been lost since the last
// one: it is opened again first; a read that meets the loss is run once
// more, a write is not (its outcome is unknown).
template <class F>
auto Connection::guarded(const QString& text, F&& run) -> decltype(run())
{
    // A connection already known to be lost is reopened before the statement runs. A connection
    // never opened, or a loss met during a recovery, is an error instead.
    if (!connected()) {
        if (!lost || recovering)
            throw EngineError(QStringLiteral("数据库没有连接"));
        reconnect(QString());
    }
    // probe() may reconnect first when the server closed the idle connection, so that the
    // statement goes to the new one.
    probe();
    // Inside a transaction, a rerun would lack the work done before it, and during a recovery a
    // second recovery is refused. Either way the statement runs once and any loss goes to the
    // caller.
    if (lockDepth > 0 || recovering)
        return run();
    try {
        return run();
    } catch (const ConnectionLost& e) {
        // Decided before reconnecting, from the original text rather than the translated one.
        const bool read = readsOnly(text);
        reconnect(e.text());
        // A write may or may not have reached the server before the loss, so it is not run again,
        // and the user is told to check (kUnknown).
        if (!read)
            throw ConnectionLost(kUnknown + QLatin1Char('\n') + e.text(), true, ConnectionLost::Work::Unknown);
        // A read is repeated once on the new connection; a second loss there goes to the caller.
        return run();
    }
}

// Needs both a chosen engine (close() resets d.kind) and an open registered database. Passing
// false to QSqlDatabase::database keeps it from trying to open the database.
bool Connection::connected() const
{
    return d.kind != EngineKind::None && QSqlDatabase::database(name, false).isOpen();
}

// Every statement gets its database here. A PostgreSQL reader still holding the connection has its
// remaining rows read into memory first, leaving libpq free for the new statement.
QSqlDatabase Connection::database() const
{
    if (reader)
        finishReader();
    return QSqlDatabase::database(name, false);
}

// Forgets cached columns and keys, removes the retired names and the current one, and resets the
// dialect, so connected() is false afterwards.
void Connection::close()
{
    columnCache.clear();
    keyCache.clear();
    for (const QString& old : std::as_const(retired))
        QSqlDatabase::removeDatabase(old);
    retired.clear();
    if (QSqlDatabase::contains(name)) {
        {
            QSqlDatabase db = QSqlDatabase::database(name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    d = Dialect();
}

// Never returns. It throws ConnectionLost when gone() reads the error's native code as a lost
// connection, and EngineError otherwise. The database's own text is preferred to Qt's combined
// text, and stmt is not used.
void Connection::fail(const QSqlError& e, const QString& stmt) const
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.text().trimmed();
    Q_UNUSED(stmt);
    if (gone(e.nativeErrorCode()))
        throw ConnectionLost(EngineError::fromEngine(text).text(), false, ConnectionLost::Work::Read);
    throw EngineError::fromEngine(text);
}

void Connection::open(const ConnectionParams& params)
{
    close();
    // p holds the parameters in effect, with URL parts applied, while logon keeps them as given
    // for reconnect.
    p = params;
    logon = params;
    lost = false;
    const QString server = params.server.trimmed();
    const QString lower = server.toLower();
    if (server.isEmpty())
        throw EngineError(QStringLiteral("没有服务器名"));
    if (lower == QLatin1String("local")) {
        openSqlite(QDir(params.dataDir).filePath(params.databaseName + QStringLiteral(".sqlite")), params.create, false);
    } else if (lower.startsWith(QLatin1String("postgres://")) || lower.startsWith(QLatin1String("postgresql://"))) {
        const QUrl url(server);
        if (!url.userName().isEmpty())
            p.userName = url.userName();
        if (!url.password().isEmpty())
            p.password = url.password();
        // A path longer than "/" names the database: "/sales" gives "sales".
        if (url.path().size() > 1)
            p.databaseName = url.path().mid(1);
        openPostgres(url.host(), url.port(5432));
    } else if (lower.startsWith(QLatin1String("pg:"))) {
        // For example, "pg:db1" gives host db1 and port 5432, and "pg::5433" gives localhost and
        // 5433. A port that is not a number becomes 0 through toInt.
        const QStringList hp = server.mid(3).split(QLatin1Char(':'));
        openPostgres(hp.value(0).isEmpty() ? QStringLiteral("localhost") : hp.value(0),
                     hp.size() > 1 ? hp.value(1).toInt() : 5432);
    } else if (lower.startsWith(QLatin1String("odbc:"))) {
        openOdbc(server.mid(5));
    } else {
        const QFileInfo fi(server);
        // A trailing slash counts as a directory even when no such directory exists.
        if (fi.isDir() || server.endsWith(QLatin1Char('/')))
            openSqlite(QDir(server).filePath(params.databaseName + QStringLiteral(".sqlite")), params.create, false);
        else if (QStringList{QStringLiteral("sqlite"), QStringLiteral("sqlite3"), QStringLiteral("db")}.contains(fi.suffix().toLower()))
            openSqlite(server, params.create, false);
        else
            throw EngineError(QStringLiteral("无法连接服务器“%1”").arg(server));
    }
}

// Opens a file the user picked, read-only and without creating it. The suffixes mdb, dbi and accdb
// are refused with a message, and every other file is tried as SQLite.
void Connection::openFile(const QString& path, const QString& password)
{
    close();
    p = ConnectionParams();
    p.server = path;
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (!QFileInfo::exists(path))
        throw EngineError(QStringLiteral("文件“%1”不存在").arg(path));
    if (suffix == QLatin1String("mdb") || suffix == QLatin1String("dbi") || suffix == QLatin1String("accdb")) {
        // The MDBTools ODBC driver cannot serve Qt's ODBC layer (no static
        // cursors, and reading a table's record crashes inside the driver):
        // Access files are read through a copy made with libmdb instead.
        Q_UNUSED(password);
        throw EngineError(QStringLiteral("Access文件“%1”要先转成本系统能读的副本").arg(path));
    } else {
        openSqlite(path, false, true);
    }
}

// Opens a configured database; on failure the connection is removed again
// and the engine's message thrown.
void Connection::openOrFail(QSqlDatabase& db)
{
    if (db.open())
        return;
    const QSqlError e = db.lastError();
    // The local handle is dropped before removeDatabase so that the name is no longer in use;
    // fail() then throws the saved error.
    db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    fail(e);
}

// Without create, a missing file is an error rather than a new empty database.
void Connection::openSqlite(const QString& file, bool create, bool readOnly)
{
    if (!create && !QFileInfo::exists(file))
        throw EngineError(QStringLiteral("数据库文件“%1”不存在").arg(file));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    db.setDatabaseName(file);
    QString opts = QStringLiteral("QSQLITE_BUSY_TIMEOUT=10000");
    if (readOnly)
        opts += QStringLiteral(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(opts);
    openOrFail(db);
    // sqlite3_busy_handler replaces the busy timeout the driver set. Waits then go through
    // busyWait, which gives up after the same ten seconds and shows the wait cursor.
    if (sqlite3* h = sqliteHandle(db))
        sqlite3_busy_handler(h, busyWait, nullptr);
    // SQLite has no SELECT ... INTO (exec rewrites it) and uses rowid as the row id.
    d.kind = EngineKind::SQLite;
    d.rowId = QStringLiteral("rowid");
    d.selectInto = false;
    prepareSqlite();
    if (!readOnly) {
        QSqlQuery q(db);
        q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        q.exec(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
}

// Adds YEAR, MONTH, DAY and STR as SQL functions on this connection's handle. They exist only on
// the handle they are registered on, so each open must call this. STR is registered once each for
// 1, 2 and 3 arguments, because SQLite matches functions by argument count.
void Connection::prepareSqlite()
{
    sqlite3* h = sqliteHandle(database());
    if (!h)
        return;
    // SQLITE_DETERMINISTIC declares that equal arguments give equal results, which lets SQLite use
    // the functions where it requires that.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    sqlite3_create_function_v2(h, "YEAR", 1, flags, nullptr, fnYear, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "MONTH", 1, flags, nullptr, fnMonth, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(h, "DAY", 1, flags, nullptr, fnDay, nullptr, nullptr, nullptr);
    for (int n = 1; n <= 3; ++n)
        sqlite3_create_function_v2(h, "STR", n, flags, nullptr, fnStr, nullptr, nullptr, nullptr);
}

void Connection::openPostgres(const QString& host, int port)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
    db.setHostName(host);
    db.setPort(port);
    db.setDatabaseName(p.databaseName);
    db.setUserName(p.userName);
    db.setPassword(p.password);
    // A dead peer is noticed by TCP keepalives and unacknowledged data; a
    // server that answers nothing at all by the watchdog (see Deadline).
    QString opts = QStringLiteral("connect_timeout=10");
    // Example: keepAlive 60 gives keepalives_idle=60, keepalives_interval=30 and a count of 3, so
    // a silent peer is dropped about 150 s after the last traffic. keepAlive 1 keeps the interval
    // at 1.
    if (p.keepAlive > 0)
        opts += QStringLiteral(";keepalives=1;keepalives_idle=%1;keepalives_interval=%2;keepalives_count=3")
                    .arg(p.keepAlive)
                    .arg(std::max(1, p.keepAlive / 2));
    // tcp_user_timeout is given in milliseconds: a statementTimeout of 30 becomes 30000.
    if (p.statementTimeout > 0)
        opts += QStringLiteral(";tcp_user_timeout=%1").arg(p.statementTimeout * 1000);
    db.setConnectOptions(opts);
    openOrFail(db);
    // PostgreSQL supports SELECT ... INTO, folds unquoted names to lower case, and has ILIKE for
    // the case-insensitive LIKE that translate() writes.
    d.kind = EngineKind::PostgreSQL;
    d.rowId = QStringLiteral("ctid");
    d.selectInto = true;
    d.foldsCase = true;
    d.likeOperator = QStringLiteral("ILIKE");
    d.types = postgresTypes();
    preparePostgres();
}

// The server ends a statement a little before the watchdog would take the
// connection for lost, so a long statement on a live server is an ordinary
// error.
void Connection::setServerTimeLimit()
{
    if (d.kind != EngineKind::PostgreSQL || p.statementTimeout <= 0)
        return;
    // Example: a statementTimeout of 30 gives max(29000, 15000) = 29000 ms, one second under the
    // 30 s. A statementTimeout of 1 gives max(0, 500) = 500. When timeLimit() gives 0 the setting
    // is 0, which the server takes as no limit.
    const int ms = timeLimit() > 0 ? std::max(p.statementTimeout * 1000 - 1000, p.statementTimeout * 500) : 0;
    QSqlQuery q(database());
    q.exec(QStringLiteral("SET statement_timeout TO %1").arg(ms));
}

// Nested LongWork scopes are counted in longWork. Only the first one entered and the last one left
// send a new server limit, which setServerTimeLimit works out from timeLimit().
Connection::LongWork::LongWork(Connection& conn) : c(conn)
{
    if (c.longWork++ == 0 && c.connected())
        c.setServerTimeLimit();
}

Connection::LongWork::~LongWork()
{
    if (--c.longWork == 0 && c.connected())
        c.setServerTimeLimit();
}

void Connection::preparePostgres()
{
    // Runs on each new session, because SET lasts only for the session. The results of these
    // statements are not checked.
    QSqlQuery q(database());
    // A backslash in a text value is an ordinary character; with the old
    // escaping it could end the literal early.
    q.exec(QStringLiteral("SET standard_conforming_strings TO on"));
    q.exec(QStringLiteral("SET client_min_messages TO warning"));
    // Unordered reads page through a table with OFFSET; they must see the
    // rows in the same order every time.
    q.exec(QStringLiteral("SET synchronize_seqscans TO off"));
    setServerTimeLimit();
    // Nine date functions (year, month and day for timestamp, date and text) plus str make ten.
    // When ten or more functions with these names already exist in the current schema, creating
    // them again is skipped.
    q.exec(QStringLiteral("SELECT count(*) FROM pg_proc p JOIN pg_namespace n ON n.oid = p.pronamespace "
                          "WHERE n.nspname = current_schema() AND p.proname IN ('year','month','day','str')"));
    if (q.next() && q.value(0).toInt() >= 10)
        return;
    const char* parts[] = {"year", "month", "day"};
    for (const char* part : parts) {
        for (const char* type : {"timestamp", "date", "text"}) {
            // The text version casts its argument to timestamp, so year() also works on a text
            // column; the others pass $1 through.
            const QString arg = QLatin1String(type) == QLatin1String("text") ? QStringLiteral("$1::timestamp") : QStringLiteral("$1");
            q.exec(QStringLiteral("CREATE OR REPLACE FUNCTION %1(%2) RETURNS integer LANGUAGE sql IMMUTABLE "
                                  "AS 'SELECT extract(%1 FROM %3)::integer'")
                       .arg(QLatin1String(part), QLatin1String(type), arg));
        }
    }
    // str does what fnStr does: NULL for a length of 0 or less, stars when the rounded number is
    // longer than the length, and otherwise the number left-padded to the length.
    q.exec(QStringLiteral(
        "CREATE OR REPLACE FUNCTION str(double precision, integer DEFAULT 10, integer DEFAULT 0) "
        "RETURNS text LANGUAGE sql IMMUTABLE AS $$ SELECT CASE WHEN $2 <= 0 THEN NULL "
        "WHEN length(round($1::numeric, $3)::text) > $2 THEN repeat('*', $2) "
        "ELSE lpad(round($1::numeric, $3)::text, $2) END $$"));
}

// The text after "odbc:" goes to the ODBC driver as its connect string. The user name and password
// are set only when given.
void Connection::openOdbc(const QString& connect)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name);
    db.setDatabaseName(connect);
    if (!p.userName.isEmpty())
        db.setUserName(p.userName);
    if (!p.password.isEmpty())
        db.setPassword(p.password);
    openOrFail(db);
    d.kind = EngineKind::ODBC;
}

// SQL Server joins texts with "+"; SQLite and PostgreSQL write "||" ("+"
// adds numbers on SQLite and fails for two texts on PostgreSQL). A "+" joins
// texts when one of its operands is a text literal, a call of a function
// that gives text, a bracket whose content is a joined text, or a neighbour
// in a chain of "+" that already joins texts. A "+" between columns alone
// stays an addition: their types are not known here.
static void plusToConcat(QList<Token>& t)
{
    static const QStringList textFunctions{"ltrim", "rtrim", "trim", "str", "left", "right", "substring", "upper",
                                           "lower", "replace", "char", "nchar", "space", "concat"};
    // Index of the nearest significant token before i, or -1 when there is none.
    auto prev = [&](int i) {
        for (--i; i >= 0; --i)
            if (t.at(i).type != Token::Space && t.at(i).type != Token::Comment)
                return i;
        return -1;
    };
    // A word before "(" names a function unless it is a keyword ("SELECT (a+b)").
    static const QStringList keywords{"select", "where", "and", "or", "not", "on", "by", "in", "as", "when", "then",
                                      "else", "case", "from", "having", "exists", "values", "distinct", "like"};
    auto isCall = [&](int name) {
        return name >= 0 && t.at(name).type == Token::Word && !keywords.contains(t.at(name).text.toLower());
    };
    auto isConcat = [&](int i) { return i >= 0 && t.at(i).type == Token::Punct && t.at(i).text == QLatin1String("||"); };
    // Operand ending at j (left of an operator): its first token index and whether it is text.
    auto textCall = [&](int name, int open, int close) {
        if (name < 0 || t.at(name).type != Token::Word)
            return false;
        const QString f = t.at(name).text.toLower();
        if (textFunctions.contains(f))
            return true;
        if (f == QLatin1String("cast") || f == QLatin1String("convert"))
            for (int k = open; k < close; ++k)
                if (t.at(k).type == Token::Word
                    && QStringList{"varchar", "char", "text", "nvarchar", "nchar"}.contains(t.at(k).text.toLower()))
                    return true;
        return false;
    };
    // A parenthesized group counts as text when it holds a top-level "||" or is a single string
    // literal, as in "('a')".
    auto groupJoins = [&](int open, int close) {
        int depth = 0;
        for (int k = open + 1; k < close; ++k) {
            if (t.at(k).isPunct('('))
                ++depth;
            else if (t.at(k).isPunct(')'))
                --depth;
            else if (depth == 0 && isConcat(k))
                return true;
        }
        const int a = sql::nextSignificant(t, open + 1);
        return a >= 0 && a == prev(close) && t.at(a).type == Token::String;
    };
    // Walks left from a ')' to its matching '('; -1 when it is unmatched.
    auto matchBack = [&](int close) {
        int depth = 0;
        for (int k = close; k >= 0; --k) {
            if (t.at(k).isPunct(')'))
                ++depth;
            else if (t.at(k).isPunct('(') && --depth == 0)
                return k;
        }
        return -1;
    };
    // Repeats until a pass changes nothing, because a "+" can become text only after a neighbour
    // did. In "b + c + 'd'", the first pass leaves the first "+" alone, since it sees only
    // columns, and turns the second into "||" for its literal. The second pass turns the first
    // into "||", because its right operand is now followed by "||".
    for (bool changed = true; changed;) {
        changed = false;
        for (int i = 0; i < t.size(); ++i) {
            if (!t.at(i).isPunct('+'))
                continue;
            bool text = false;
            int l = prev(i);
            // A text left operand is a string literal, or a call or group that gives text, ending
            // just before the "+". A "||" just left of that operand also counts.
            if (l >= 0) {
                if (t.at(l).type == Token::String)
                    text = true;
                else if (t.at(l).isPunct(')')) {
                    const int open = matchBack(l);
                    if (open >= 0) {
                        const int name = prev(open);
                        text = isCall(name) ? textCall(name, open, l) : groupJoins(open, l);
                        // l moves to the start of the operand, so the test for a "||" before it
                        // looks past the whole call or group.
                        l = isCall(name) ? name : open;
                    }
                }
                text = text || isConcat(prev(l));
            }
            int r = sql::nextSignificant(t, i + 1);
            // The right side is examined only when the left did not decide. A call is a
            // non-keyword word followed by '(', so "AND (x)" counts as a group.
            if (!text && r >= 0) {
                int end = r;
                if (t.at(r).type == Token::String)
                    text = true;
                else if (t.at(r).isPunct('(') || (isCall(r) && sql::nextSignificant(t, r + 1) >= 0
                                                  && t.at(sql::nextSignificant(t, r + 1)).isPunct('('))) {
                    const int open = t.at(r).isPunct('(') ? r : sql::nextSignificant(t, r + 1);
                    int depth = 0;
                    int close = -1;
                    for (int k = open; k < t.size() && close < 0; ++k) {
                        if (t.at(k).isPunct('('))
                            ++depth;
                        else if (t.at(k).isPunct(')') && --depth == 0)
                            close = k;
                    }
                    if (close > 0) {
                        text = open == r ? groupJoins(open, close) : textCall(r, open, close);
                        end = close;
                    }
                }
                // end is the operand's last token, so a "||" following a group or call is found.
                text = text || isConcat(sql::nextSignificant(t, end + 1));
            }
            if (text) {
                t[i].text = QStringLiteral("||");
                changed = true;
            }
        }
    }
}

// Rewrites a statement for the engine. SQLite gets only the "+" to "||" rewriting, and only when
// the text holds a "+". PostgreSQL gets column types mapped in CREATE TABLE and ALTER TABLE ...
// ADD, every LIKE turned into d.likeOperator, and the "+" rewriting. Other engines get the text
// unchanged.
QString Connection::translate(const QString& text) const
{
    if (d.kind == EngineKind::SQLite && text.contains(QLatin1Char('+'))) {
        QList<Token> t = sql::lex(text);
        plusToConcat(t);
        return sql::join(t);
    }
    if (d.kind != EngineKind::PostgreSQL)
        return text;
    QList<Token> t = sql::lex(text);
    const int first = sql::nextSignificant(t, 0);
    // A text holding only spaces and comments is returned as given.
    if (first < 0)
        return text;
    // Column types of CREATE TABLE and ALTER TABLE ... ADD.
    if (t.at(first).is("create")) {
        const int tbl = sql::nextSignificant(t, first + 1);
        // The first '(' after TABLE opens the column list, and the token after each column name is
        // its type.
        if (tbl > 0 && t.at(tbl).is("table")) {
            int open = -1;
            for (int j = tbl + 1; j < t.size() && open < 0; ++j)
                if (t.at(j).isPunct('('))
                    open = j;
            // Back to front: a mapped type may swallow the tokens after it.
            const QList<int> names = open > 0 ? columnNames(t, open) : QList<int>();
            for (auto it = names.rbegin(); it != names.rend(); ++it)
                mapTypeAt(t, sql::nextSignificant(t, *it + 1), d.types);
        }
    } else if (t.at(first).is("alter")) {
        for (int j = first + 1; j < t.size(); ++j) {
            // Only the first ADD is handled. An optional COLUMN keyword is skipped, the next token
            // is the column and the one after it is the type.
            if (t.at(j).is("add")) {
                int n = sql::nextSignificant(t, j + 1);
                if (n > 0 && t.at(n).is("column"))
                    n = sql::nextSignificant(t, n + 1);
                if (n > 0)
                    mapTypeAt(t, sql::nextSignificant(t, n + 1), d.types);
                break;
            }
        }
    }
    // SQL Server compares text case-insensitively.
    for (Token& k : t)
        if (k.is("like"))
            k.text = d.likeOperator;
    plusToConcat(t);
    return sql::join(t);
}

// Statements are built from pieces that include what users type; a text
// holding a second statement never reaches the engine.
static void refuseSeveralStatements(const QString& text, const QVariantList& binds)
{
    // Only texts without bound values are checked; sql::severalStatements decides from the text.
    if (binds.isEmpty() && sql::severalStatements(text))
        throw EngineError(QStringLiteral("一次只能执行一条SQL语句"));
}

// Runs a statement that returns no rows and gives the affected row count. A lost connection is let
// through here, because guarded() reopens it.
int Connection::exec(const QString& text, const QVariantList& binds)
{
    if (!connected() && !lost)
        throw EngineError(QStringLiteral("数据库没有连接"));
    // A statement that may change a table's columns forgets what was known of them.
    {
        // Finds the first letter and compares six characters. Only statements starting with
        // INSERT, UPDATE or DELETE keep the column and key caches; CREATE, ALTER, DROP, SELECT
        // INTO and all others clear them.
        int i = 0;
        while (i < text.size() && !text.at(i).isLetter())
            ++i;
        const QStringView first = QStringView(text).mid(i, 6);
        if (first.compare(QLatin1String("insert"), Qt::CaseInsensitive) != 0
            && first.compare(QLatin1String("update"), Qt::CaseInsensitive) != 0
            && first.compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0)
            forgetColumns();
    }
    refuseSeveralStatements(text, binds);
    // Takes the wait cursor down when exec returns, if busyWait put it up for a locked SQLite
    // database.
    BusyScope busy;
    QString cols, target, rest;
    // When the dialect lacks SELECT ... INTO (SQLite sets selectInto false) and no values are
    // bound, the statement is rebuilt as CREATE TABLE plus INSERT.
    if (!d.selectInto && binds.isEmpty() && splitSelectInto(text, &cols, &target, &rest))
        return selectIntoSqlite(cols, target, rest);
    // The translated text is what runs, but guarded() gets the original, because it decides
    // between read and write from it.
    const int n = guarded(text, [&] { return execTranslated(translate(text), binds); });
    // Runs only after success: it keeps the original spelling of new names as comments on
    // PostgreSQL.
    if (d.foldsCase)
        rememberCase(text);
    return n;
}

// Runs a statement as it stands, with positional values when there are any.
static bool run(QSqlQuery& q, const QString& text, const QVariantList& binds)
{
    // Without values the text goes straight to exec. With values it is prepared and the values
    // bound by position, in order, to the "?" marks.
    if (binds.isEmpty())
        return q.exec(text);
    if (!q.prepare(text))
        return false;
    for (const QVariant& b : binds)
        q.addBindValue(b);
    return q.exec();
}

// The Deadline lives until the function returns, so it covers the whole exec. numRowsAffected is
// what the driver reports, and -1 when the driver cannot tell.
int Connection::execTranslated(const QString& text, const QVariantList& binds)
{
    QSqlQuery q(database());
    Deadline deadline(d.kind == EngineKind::PostgreSQL ? postgresHandle(database()) : nullptr, timeLimit());
    if (!run(q, text, binds))
        fail(q.lastError(), text);
    return q.numRowsAffected();
}

// SQLite has no SELECT ... INTO, and CREATE TABLE ... AS SELECT would lose
// the declared column types (Varchar, Money, DateTime). The new table takes
// the declared types of the columns the query reads.
int Connection::selectIntoSqlite(const QString& cols, const QString& target, const QString& rest)
{
    // The SELECT without its INTO part, rebuilt from cols and rest.
    const QString select = QStringLiteral("SELECT ") + cols + QLatin1Char(' ') + rest;
    sqlite3* h = sqliteHandle(database());
    sqlite3_stmt* st = nullptr;
    const QByteArray utf8 = select.toUtf8();
    // Prepared only to learn the result's columns; it is never stepped.
    if (sqlite3_prepare_v2(h, utf8.constData(), utf8.size(), &st, nullptr) != SQLITE_OK) {
        const QString msg = QString::fromUtf8(sqlite3_errmsg(h));
        sqlite3_finalize(st);
        throw EngineError::fromEngine(msg);
    }
    QStringList defs;
    for (int i = 0; i < sqlite3_column_count(st); ++i) {
        // Names are quoted with inner quotes doubled, so a column named a"b is written "a""b". A
        // column from an expression has no declared type and gets none in the new table.
        QString col = QString::fromUtf8(sqlite3_column_name(st, i));
        col.replace(QLatin1Char('"'), QLatin1String("\"\""));
        const char* decl = sqlite3_column_decltype(st, i);
        defs << QLatin1Char('"') + col + QLatin1Char('"') + (decl ? QLatin1Char(' ') + QString::fromUtf8(decl) : QString());
    }
    sqlite3_finalize(st);
    QSqlQuery q(database());
    // The savepoint makes CREATE and INSERT one unit, whether or not a transaction surrounds them:
    // a failed INSERT rolls the new table back too.
    if (!q.exec(QStringLiteral("SAVEPOINT select_into")))
        fail(q.lastError());
    try {
        execTranslated(QStringLiteral("CREATE TABLE ") + target + QLatin1Char('(') + defs.join(QLatin1Char(',')) + QLatin1Char(')'), {});
        const int n = execTranslated(QStringLiteral("INSERT INTO ") + target + QLatin1Char(' ') + select, {});
        q.exec(QStringLiteral("RELEASE select_into"));
        return n;
    } catch (...) {
        // After ROLLBACK TO the savepoint still exists, so RELEASE is needed to end it.
        q.exec(QStringLiteral("ROLLBACK TO select_into"));
        q.exec(QStringLiteral("RELEASE select_into"));
        throw;
    }
}

// PostgreSQL folds unquoted names to lower case. The spelling a table or
// column was created with is kept as its comment, so that listings give the
// names exactly as created.
void Connection::rememberCase(const QString& text)
{
    const QList<Token> t = sql::lex(text);
    const int first = sql::nextSignificant(t, 0);
    if (first < 0)
        return;
    // The results of COMMENT are not checked. The unquoted name is passed, so the server folds it
    // and finds the stored object.
    auto comment = [&](const QString& what, const QString& original) {
        QSqlQuery q(database());
        q.exec(QStringLiteral("COMMENT ON %1 IS %2").arg(what, sql::quoted(original)));
    };
    QString cols, target, rest;
    if (t.at(first).is("create")) {
        const int tbl = sql::nextSignificant(t, first + 1);
        if (tbl < 0 || !t.at(tbl).is("table"))
            return;
        const int nameAt = sql::nextSignificant(t, tbl + 1);
        // Only unquoted names are handled: a quoted name keeps its case on the server and needs no
        // comment.
        if (nameAt < 0 || t.at(nameAt).type != Token::Word)
            return;
        const QString table = t.at(nameAt).text;
        if (hasUpper(table))
            comment(QStringLiteral("TABLE ") + table, table);
        const int open = sql::nextSignificant(t, nameAt + 1);
        if (open < 0 || !t.at(open).isPunct('('))
            return;
        // Example: CREATE TABLE Orders (Id int, total money) records "Orders" for the table and
        // "Id" for its column. total has no capital letter and gets no comment.
        for (int j : columnNames(t, open)) {
            const Token& k = t.at(j);
            if (k.type == Token::Word && hasUpper(k.text))
                comment(QStringLiteral("COLUMN ") + table + QLatin1Char('.') + k.text, k.text);
        }
    } else if (t.at(first).is("alter")) {
        int j = sql::nextSignificant(t, first + 1);
        if (j < 0 || !t.at(j).is("table"))
            return;
        const int nameAt = sql::nextSignificant(t, j + 1);
        // The ADD must directly follow the table name; otherwise nothing is recorded.
        const int add = nameAt < 0 ? -1 : sql::nextSignificant(t, nameAt + 1);
        if (add < 0 || !t.at(add).is("add"))
            return;
        int col = sql::nextSignificant(t, add + 1);
        if (col > 0 && t.at(col).is("column"))
            col = sql::nextSignificant(t, col + 1);
        if (col > 0 && t.at(col).type == Token::Word && hasUpper(t.at(col).text))
            comment(QStringLiteral("COLUMN ") + t.at(nameAt).text + QLatin1Char('.') + t.at(col).text, t.at(col).text);
    } else if (splitSelectInto(text, &cols, &target, &rest)) {
        if (hasUpper(target))
            comment(QStringLiteral("TABLE ") + target, target);
        // Column spellings follow the source table's.
        const QList<Token> r = sql::lex(rest);
        // The first significant token of rest is FROM and the next is the source table. Its
        // columns are read (and cached), and each name spelled with capitals becomes the comment
        // of the same column in the new table.
        const int src = sql::nextSignificant(r, sql::nextSignificant(r, 0) + 1);
        if (src < 0 || r.at(src).type != Token::Word)
            return;
        const QList<ColumnInfo> srcCols = columns(r.at(src).text);
        for (const ColumnInfo& c : srcCols)
            if (hasUpper(c.name))
                comment(QStringLiteral("COLUMN ") + target + QLatin1Char('.') + sql::foldCase(c.name), c.name);
    }
}

// Runs a statement that returns rows and hands back a forward-only query positioned before the
// first row.
QSqlQuery Connection::select(const QString& text, const QVariantList& binds)
{
    if (!connected() && !lost)
        throw EngineError(QStringLiteral("数据库没有连接"));
    refuseSeveralStatements(text, binds);
    BusyScope busy;
    // Translated once, outside guarded(), so a rerun after a reconnect sends the same text.
    const QString t = translate(text);
    return guarded(text, [&] {
        QSqlQuery q(database());
        // Forward-only lets the driver drop rows once they are read instead of keeping them for
        // scrolling.
        q.setForwardOnly(true);
        Deadline deadline(d.kind == EngineKind::PostgreSQL ? postgresHandle(database()) : nullptr, timeLimit());
        if (!run(q, t, binds))
            fail(q.lastError(), t);
        return q;
    });
}

// Prepares without running and without guarded(). A connection lost in between shows up only when
// runPrepared executes the statement, through fail().
QSqlQuery Connection::prepare(const QString& text)
{
    if (!connected())
        throw EngineError(QStringLiteral("数据库没有连接"));
    refuseSeveralStatements(text, {});
    QSqlQuery q(database());
    q.setForwardOnly(true);
    const QString t = translate(text);
    if (!q.prepare(t))
        fail(q.lastError(), t);
    return q;
}

// Runs a statement from prepare() with the given values in order. It returns the rowid of the last
// insert on SQLite and 0 on other engines.
qint64 Connection::runPrepared(QSqlQuery& q, const QVariantList& binds)
{
    // SQLite: the values go straight to the prepared statement (the driver's
    // own binding names and copies every value, which an import of a
    // million rows pays for a million times).
    if (sqlite3_stmt* st = d.kind == EngineKind::SQLite ? sqliteStatement(q) : nullptr) {
        // Reset first, so that a statement an earlier error left in the middle of a run can be
        // bound again.
        sqlite3_reset(st);
        const int count = sqlite3_bind_parameter_count(st);
        const int n = std::min<int>(int(binds.size()), count);
        // With fewer values than markers the old bindings are cleared, so the remaining markers
        // are NULL rather than the previous row's values. Values beyond the markers are ignored.
        if (n < count)
            sqlite3_clear_bindings(st);
        // Texts go as UTF-8, kept here until the statement has run.
        QVarLengthArray<QByteArray, 16> texts;
        for (int i = 0; i < n; ++i) {
            const QVariant& v = binds.at(i);
            int rc = SQLITE_OK;
            // A null variant of any type binds NULL.
            switch (v.isNull() ? QMetaType::UnknownType : v.typeId()) {
            case QMetaType::UnknownType:
                rc = sqlite3_bind_null(st, i + 1);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::Bool:
            case QMetaType::Short:
            case QMetaType::UShort:
            case QMetaType::Long:
                rc = sqlite3_bind_int64(st, i + 1, v.toLongLong());
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(st, i + 1, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray& b = *static_cast<const QByteArray*>(v.constData());
                // SQLITE_STATIC is used because the bytes belong to the variant in binds, which
                // stays alive for the whole call, including the steps below.
                rc = sqlite3_bind_blob(st, i + 1, b.constData(), int(b.size()), SQLITE_STATIC);
                break;
            }
            default: {
                // As the driver writes them: times with milliseconds, the rest as their text.
                if (v.typeId() == QMetaType::QString)
                    texts.append(static_cast<const QString*>(v.constData())->toUtf8());
                else if (v.typeId() == QMetaType::QDateTime)
                    texts.append(v.toDateTime().toString(Qt::ISODateWithMs).toUtf8());
                else if (v.typeId() == QMetaType::QTime)
                    texts.append(v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toUtf8());
                else
                    texts.append(v.toString().toUtf8());
                const QByteArray& t = texts.last();
                rc = sqlite3_bind_text(st, i + 1, t.constData(), int(t.size()), SQLITE_STATIC);
                break;
            }
            }
            // A bind error ends the call through fail(); the statement is reset at the start of
            // the next call.
            if (rc != SQLITE_OK)
                fail(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st))),
                               QSqlError::StatementError, QString::number(rc)),
                     q.lastQuery());
        }
        int rc;
        // Steps until the statement is done. Any rows it returns are read and discarded.
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        }
        // On error the statement is reset before fail() throws, so it can be run again.
        if (rc != SQLITE_DONE) {
            const QString text = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(st)));
            sqlite3_reset(st);
            fail(QSqlError(QString(), text, QSqlError::StatementError, QString::number(rc)), q.lastQuery());
        }
        // The value is read from the connection, so a statement that inserts nothing returns the
        // connection's earlier last insert.
        const qint64 id = sqlite3_last_insert_rowid(sqlite3_db_handle(st));
        sqlite3_reset(st);
        return id;
    }
    // Other engines bind through Qt by position.
    for (int i = 0; i < binds.size(); ++i)
        q.bindValue(i, binds.at(i));
    if (!q.exec())
        fail(q.lastError(), q.lastQuery());
    return 0;
}

// Runs fn inside one transaction, committed when fn returns and rolled back when it throws. On
// PostgreSQL it also takes a transaction-level advisory lock keyed by the lower-cased table name,
// so two clients writing the same table take turns. SQLite begins IMMEDIATE, taking the file's
// write lock at the start. Nested calls join the outer transaction.
void Connection::withWriteLock(const QString& table, const std::function<void()>& fn)
{
    // Nested call: the outer call owns BEGIN and COMMIT. Here only the table's lock is taken, held
    // until the outer transaction ends, and the depth is counted around fn.
    if (lockDepth > 0) {
        if (d.kind == EngineKind::PostgreSQL)
            execTranslated(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"), {table.toLower()});
        ++lockDepth;
        try {
            fn();
        } catch (...) {
            --lockDepth;
            throw;
        }
        --lockDepth;
        return;
    }
    // IMMEDIATE takes the write lock at BEGIN, so a busy database is waited for here, before fn
    // has done anything.
    const QString begin = d.kind == EngineKind::SQLite ? QStringLiteral("BEGIN IMMEDIATE") : QStringLiteral("BEGIN");
    auto statement = [this](const QString& text) {
        QSqlQuery q(database());
        Deadline deadline(d.kind == EngineKind::PostgreSQL ? postgresHandle(database()) : nullptr, timeLimit());
        if (!q.exec(text))
            fail(q.lastError(), text);
    };
    // ODBC goes through the driver's transaction calls instead of SQL text.
    auto start = [&] {
        if (d.kind != EngineKind::ODBC)
            statement(begin);
        else if (!database().transaction())
            fail(database().lastError(), begin);
    };
    if (!connected()) {
        if (!lost)
            throw EngineError(QStringLiteral("数据库没有连接"));
        reconnect(QString());
    }
    probe();
    // Nothing is done before the transaction begins: a BEGIN that meets a
    // lost connection is sent again on the new one.
    try {
        start();
    } catch (const ConnectionLost& e) {
        if (recovering)
            throw;
        // A second loss after reconnecting is not caught and goes to the caller.
        reconnect(e.text());
        start();
    }
    // From here on statements see lockDepth 1, so guarded() does not retry them and rawCursor uses
    // QueryCursor.
    lockDepth = 1;
    bool committing = false;
    try {
        if (d.kind == EngineKind::PostgreSQL)
            execTranslated(QStringLiteral("SELECT pg_advisory_xact_lock(hashtext(?))"), {table.toLower()});
        fn();
        // A statement that failed inside fn and was not reported has
        // aborted the transaction: its COMMIT would quietly roll back.
        if (d.kind == EngineKind::PostgreSQL)
            if (PGconn* h = postgresHandle(database()); h && PQtransactionStatus(h) == PQTRANS_INERROR)
                throw EngineError(QStringLiteral("写入没有完成：事务中有语句出错，已全部撤销。"));
        // Marks the point after which a loss leaves the outcome unknown.
        committing = true;
        if (d.kind != EngineKind::ODBC)
            statement(QStringLiteral("COMMIT"));
        else if (!database().commit())
            fail(database().lastError(), QStringLiteral("COMMIT"));
        lockDepth = 0;
    } catch (const ConnectionLost& e) {
        // The server drops a transaction whose connection is gone: what
        // fn wrote is not stored, unless the loss came with the COMMIT.
        lockDepth = 0;
        // Example: a loss while fn runs gives NotDone and kNotDone, and a loss during COMMIT gives
        // Unknown and kUnknown.
        const auto work = committing ? ConnectionLost::Work::Unknown : ConnectionLost::Work::NotDone;
        // During a recovery no further reconnect is tried.
        if (recovering)
            throw ConnectionLost(e.text(), false, work);
        try {
            reconnect(e.text());
        } catch (const ConnectionLost& still) {
            throw ConnectionLost(still.text(), false, work);
        }
        throw ConnectionLost((committing ? kUnknown : kNotDone) + QLatin1Char('\n') + e.text(), true, work);
    } catch (...) {
        lockDepth = 0;
        if (d.kind == EngineKind::ODBC) {
            database().rollback();
        } else {
            QSqlQuery q(database());
            q.exec(QStringLiteral("ROLLBACK"));
        }
        throw;
    }
}

// Gives the first column of the first row, or an invalid QVariant when there is no row.
QVariant Connection::scalar(const QString& text, const QVariantList& binds)
{
    QSqlQuery q = select(text, binds);
    return q.next() ? q.value(0) : QVariant();
}

namespace {

// Reads rows straight from a sqlite3 statement without going through Qt's driver. The statement is
// prepared and bound in the constructor and finalized in the destructor.
class SqliteCursor final : public Cursor {
public:
    SqliteCursor(sqlite3* h, const QString& text, const QVariantList& binds)
    {
        const QByteArray utf8 = text.toUtf8();
        // On a prepare error the message is taken before finalize and then thrown. st is set to
        // null, so the destructor's finalize does nothing.
        if (sqlite3_prepare_v2(h, utf8.constData(), int(utf8.size()), &st, nullptr) != SQLITE_OK) {
            const QString msg = QString::fromUtf8(sqlite3_errmsg(h));
            sqlite3_finalize(st);
            st = nullptr;
            throw EngineError::fromEngine(msg);
        }
        for (int i = 0; i < binds.size(); ++i) {
            const QVariant& v = binds.at(i);
            const int at = i + 1;
            if (!v.isValid() || v.isNull()) {
                sqlite3_bind_null(st, at);
                continue;
            }
            switch (v.typeId()) {
            case QMetaType::Bool: case QMetaType::Int: case QMetaType::UInt:
            case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Short:
                sqlite3_bind_int64(st, at, v.toLongLong());
                break;
            case QMetaType::Double: case QMetaType::Float:
                sqlite3_bind_double(st, at, v.toDouble());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // SQLITE_TRANSIENT is used because b is a temporary, so SQLite copies it.
                sqlite3_bind_blob64(st, at, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray b = v.toString().toUtf8();
                sqlite3_bind_text64(st, at, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            }
        }
        // handle is set only after preparing and binding have gone through; next() uses it for
        // error messages.
        handle = h;
    }
    ~SqliteCursor() override { sqlite3_finalize(st); }

    // Each step gets its own BusyScope, because a step may wait on a lock through busyWait.
    bool next() override
    {
        BusyScope busy;
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            return true;
        // An error while stepping is thrown. A SQLite file is never taken as lost, so there is no
        // retry.
        if (rc != SQLITE_DONE)
            throw EngineError::fromEngine(QString::fromUtf8(sqlite3_errmsg(handle)));
        return false;
    }

    QVariant value(int i) override
    {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: return qlonglong(sqlite3_column_int64(st, i));
        case SQLITE_FLOAT: return sqlite3_column_double(st, i);
        case SQLITE_TEXT: {
            const char* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            return QString::fromUtf8(t, sqlite3_column_bytes(st, i));
        }
        case SQLITE_BLOB: {
            const char* b = static_cast<const char*>(sqlite3_column_blob(st, i));
            return QByteArray(b, sqlite3_column_bytes(st, i));
        }
        default: return QVariant();
        }
    }

    // Text points into SQLite's own buffer and stays valid only until the next step. Blobs give
    // false so the caller falls back to value().
    bool raw(int i, Raw* out) override
    {
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER: out->type = Raw::Integer; out->i = sqlite3_column_int64(st, i); return true;
        case SQLITE_FLOAT: out->type = Raw::Real; out->d = sqlite3_column_double(st, i); return true;
        case SQLITE_TEXT:
            out->type = Raw::Text;
            out->text = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            out->size = sqlite3_column_bytes(st, i);
            return true;
        case SQLITE_NULL: out->type = Raw::Null; return true;
        default: return false;
        }
    }

    QList<ColumnInfo> columns() override
    {
        QList<ColumnInfo> out;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            ColumnInfo c;
            c.name = QString::fromUtf8(sqlite3_column_name(st, i));
            const char* decl = sqlite3_column_decltype(st, i);
            if (decl) {
                c.declType = QString::fromUtf8(decl);
                c.kind = Connection::kindFromDecl(c.declType, &c.size);
            } else {
                // An expression: the kind follows the first value's type.
                switch (sqlite3_column_type(st, i)) {
                case SQLITE_INTEGER: c.kind = ftInteger; break;
                case SQLITE_FLOAT: c.kind = ftFloat; break;
                case SQLITE_BLOB: c.kind = ftBlob; break;
                // NULL and text both give ftString.
                default: c.kind = ftString; break;
                }
            }
            out << c;
        }
        return out;
    }

private:
    sqlite3* handle = nullptr;
    sqlite3_stmt* st = nullptr;
};

// Wraps a QSqlQuery from select() for the cases the other cursors do not serve; column kinds come
// from the connection. conn is not owned, so the cursor must not outlive its connection.
class QueryCursor final : public Cursor {
public:
    QueryCursor(Connection* c, QSqlQuery query, const QString& text) : conn(c), q(std::move(query)), sql(text) {}
    bool next() override { return q.next(); }
    QVariant value(int i) override { return q.value(i); }
    QList<ColumnInfo> columns() override { return conn->resultColumns(q, sql); }

private:
    Connection* conn;
    QSqlQuery q;
    QString sql;
};

// Gives null for any other driver.
PGconn* postgresHandle(const QSqlDatabase& db)
{
    const QVariant v = db.driver()->handle();
    // The driver's handle is named by the typedef or by the struct behind
    // it, depending on how Qt was built ("PGconn*" or "pg_conn*").
    if (v.isValid() && (qstrcmp(v.typeName(), "PGconn*") == 0 || qstrcmp(v.typeName(), "pg_conn*") == 0))
        return *static_cast<PGconn* const*>(v.data());
    return nullptr;
}

// The field kind of a PostgreSQL column type (by its type number); money is
// numeric(19,4). Character columns and anything unknown are text.
FieldKind postgresKind(int typeId, bool money)
{
    switch (typeId) {
    case 16: return ftBoolean;
    case 20: return ftLargeint;
    case 21: return ftSmallint;
    case 23: return ftInteger;
    case 25: return ftMemo;
    case 700: case 701: return ftFloat;
    case 790: return ftCurrency;
    case 1700: return money ? ftCurrency : ftBCD;
    case 1082: return ftDate;
    case 1083: case 1266: return ftTime;
    case 1114: case 1184: return ftDateTime;
    case 17: return ftBlob;
    default: return ftString;
    }
}

// Reads a statement's rows straight from libpq, one row at a time, as text:
// no conversion beyond the one the data set makes by field kind (the driver
// would turn every date-time into local time, asking the system's time zone
// file each time).
class PgCursor final : public Cursor {
public:
    // While rows are coming, *holder points at this reader (see drain()).
    // A whole result comes in one reply instead of one reply a row.
    PgCursor(PGconn* c, const QString& text, const QVariantList& binds, int timeout, Cursor** holder, bool wholeResult = false)
        : pg(c), seconds(timeout), slot(holder), whole(wholeResult)
    {
        // "?" marks become $1, $2 ... outside quotes.
        QString sql;
        // Example: "a = ? AND b = '?'" with one value becomes "a = $1 AND b = '?'". The quoted
        // mark stays, and marks beyond the number of values stay "?".
        sql.reserve(text.size() + 8);
        int n = 0;
        QChar quote;
        for (const QChar ch : text) {
            if (!quote.isNull()) {
                if (ch == quote)
                    quote = QChar();
            } else if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
                quote = ch;
            } else if (ch == QLatin1Char('?') && n < binds.size()) {
                sql += QLatin1Char('$') + QString::number(++n);
                continue;
            }
            sql += ch;
        }
        // held owns the text of every value until PQsendQueryParams has sent it; values and
        // lengths point into it. A null pointer sends SQL NULL.
        std::vector<QByteArray> held(binds.size());
        std::vector<const char*> values(binds.size(), nullptr);
        std::vector<int> lengths(binds.size(), 0), formats(binds.size(), 0);
        for (int i = 0; i < binds.size(); ++i) {
            const QVariant& v = binds.at(i);
            if (!v.isValid() || v.isNull())
                continue;
            switch (v.typeId()) {
            case QMetaType::Bool: held[i] = v.toBool() ? "t" : "f"; break;
            // Seventeen significant digits give back exactly the same double.
            case QMetaType::Double: case QMetaType::Float: held[i] = QByteArray::number(v.toDouble(), 'g', 17); break;
            // Byte arrays go in binary format (format 1), so they need no escaping.
            case QMetaType::QByteArray: held[i] = v.toByteArray(); formats[i] = 1; break;
            case QMetaType::QDate: held[i] = v.toDate().toString(Qt::ISODate).toLatin1(); break;
            // Date-times are sent without a zone, as the plain timestamp text the server reads.
            case QMetaType::QDateTime: held[i] = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz")).toLatin1(); break;
            case QMetaType::QTime: held[i] = v.toTime().toString(QStringLiteral("hh:mm:ss.zzz")).toLatin1(); break;
            default: held[i] = v.toString().toUtf8(); break;
            }
            values[i] = held[i].constData();
            lengths[i] = int(held[i].size());
        }
        const QByteArray utf8 = sql.toUtf8();
        // Parameter types are left null for the server to infer, and results come as text (the
        // last argument, 0).
        if (!PQsendQueryParams(pg, utf8.constData(), int(binds.size()), nullptr, values.data(), lengths.data(),
                               formats.data(), 0)) {
            const QString text = EngineError::fromEngine(QString::fromUtf8(PQerrorMessage(pg)).trimmed()).text();
            if (pgGone(pg, QString()))
                throw ConnectionLost(text, false, ConnectionLost::Work::Read);
            throw EngineError(text);
        }
        // Single-row mode has to be set right after sending and before any result is read. Each
        // row then arrives as its own result.
        if (!whole)
            PQsetSingleRowMode(pg);
        // From here on the connection is busy with this statement. The connection's reader slot
        // points here, and database() drains the rest before any other statement.
        busy = true;
        *slot = this;
    }
    ~PgCursor() override
    {
        release();
        if (ahead)
            PQclear(ahead);
        if (r)
            PQclear(r);
        if (last)
            PQclear(last);
        for (PGresult* x : queued)
            PQclear(x);
        // After drain() every result is in memory and has been cleared above, so the connection is
        // idle.
        if (drained)
            return;
        // Nothing to cancel on a connection that is gone.
        if (busy && PQstatus(pg) == CONNECTION_BAD)
            busy = false;
        // PQconsumeInput reads what the socket holds without blocking. While PQisBusy is false,
        // PQgetResult returns at once, so up to 256 results that have already arrived are
        // discarded without waiting.
        if (busy && PQconsumeInput(pg)) {
            // What has arrived already is read; more than a page left is cancelled.
            for (int n = 0; busy && n < 256 && !PQisBusy(pg); ++n) {
                PGresult* x = PQgetResult(pg);
                if (!x)
                    busy = false;
                else
                    PQclear(x);
            }
        }
        // Results still to come are cancelled on the server, then read until null, so the
        // connection is ready for the next statement.
        if (busy) {
            // Rows nobody reads are not fetched.
            if (PGcancel* c = PQgetCancel(pg)) {
                char err[256];
                // PQcancel sends its request on a separate connection; its outcome and err are not
                // used.
                PQcancel(c, err, sizeof err);
                PQfreeCancel(c);
            }
            while (PGresult* x = PQgetResult(pg))
                PQclear(x);
        }
    }

    // Someone else needs the connection: the rest of the rows are read now
    // and handed out from memory afterwards.
    void drain()
    {
        // Releases first so the connection no longer points here; the database() call that led
        // here then does not drain a second time.
        release();
        if (!busy || drained)
            return;
        drained = true;
        // Each batch of up to 4096 results has its own Deadline. A long result is therefore cut
        // off only when one batch takes longer than the limit, not when the whole read does.
        for (bool more = true; more;) {
            Deadline deadline(pg, seconds);
            for (int n = 0; n < 4096; ++n) {
                PGresult* x = PQgetResult(pg);
                if (!x) {
                    more = false;
                    break;
                }
                queued.push_back(x);
            }
        }
    }

    // The connection no longer waits on this reader, whoever asks.
    void release()
    {
        // Clears the connection's slot only if it still points at this cursor. slot is then
        // dropped, so later calls do nothing.
        if (slot && *slot == this)
            *slot = nullptr;
        slot = nullptr;
    }

    // In whole mode one result holds every row and is walked by row. In streaming mode each row is
    // its own result, cleared when the next one is fetched; ahead, then the queue after drain(),
    // then the connection supplies the next.
    bool next() override
    {
        // A whole result: its rows one after the other.
        if (whole && r) {
            if (++row < PQntuples(r))
                return true;
            // The finished result is kept in last so that columns() can still describe it.
            if (!last)
                last = r;
            else
                PQclear(r);
            r = nullptr;
            return false;
        }
        // busy false means every result of the statement has been read.
        if (!busy)
            return false;
        if (r)
            PQclear(r);
        if (ahead) {
            r = ahead;
            ahead = nullptr;
        } else if (drained) {
            r = take();
        } else if (PQisBusy(pg)) {
            // The next row has not arrived: wait for it within the deadline.
            Deadline deadline(pg, seconds);
            r = PQgetResult(pg);
        } else {
            r = PQgetResult(pg);
        }
        if (!r) {
            busy = false;
            release();
            return false;
        }
        const ExecStatusType st = PQresultStatus(r);
        // A streamed row: row stays 0, the only row of a single-row result.
        if (st == PGRES_SINGLE_TUPLE)
            return true;
        // Whole mode's single result: the null after it is read so the connection is free, then
        // its rows are walked from row 0.
        if (whole && st == PGRES_TUPLES_OK) {
            while (PGresult* x = take())
                PQclear(x);
            busy = false;
            release();
            row = 0;
            if (PQntuples(r) > 0)
                return true;
            last = r;
            r = nullptr;
            return false;
        }
        // The end of the rows (kept for the columns), or an error.
        QString error, state;
        // PGRES_TUPLES_OK ends a row stream, and its zero-row result still describes the columns.
        // PGRES_COMMAND_OK is a statement without rows. Anything else is an error.
        if (st != PGRES_TUPLES_OK && st != PGRES_COMMAND_OK) {
            error = QString::fromUtf8(PQresultErrorMessage(r)).trimmed();
            state = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
            if (error.isEmpty())
                error = QString::fromUtf8(PQerrorMessage(pg)).trimmed();
        }
        // Read up to the final null, so that the connection is idle even after an error.
        while (PGresult* x = take())
            PQclear(x);
        busy = false;
        release();
        // Example: SQLSTATE 57P01 after a server shutdown throws ConnectionLost, which RetryCursor
        // may answer with a rerun, while a syntax error throws EngineError.
        if (!error.isEmpty() || st == PGRES_FATAL_ERROR) {
            PQclear(r);
            r = nullptr;
            const QString text = EngineError::fromEngine(error).text();
            if (pgGone(pg, state))
                throw ConnectionLost(text, false, ConnectionLost::Work::Read);
            throw EngineError(text);
        }
        if (!last)
            last = r;
        else
            PQclear(r);
        r = nullptr;
        return false;
    }

    // Converts the text form by the column's type number. Booleans come from 't', whole and
    // fractional numbers are parsed, and byte data is unescaped. Everything else, dates included,
    // stays text for fromEngine to convert by field kind.
    QVariant value(int i) override
    {
        // With no current result (before the first next() or after the end) every value reads as
        // NULL.
        if (!r || PQgetisnull(r, row, i))
            return QVariant();
        const char* t = PQgetvalue(r, row, i);
        const int len = PQgetlength(r, row, i);
        switch (PQftype(r, i)) {
        case 16: return t[0] == 't';
        case 20: return QByteArray::fromRawData(t, len).toLongLong();
        case 21: case 23: return QByteArray::fromRawData(t, len).toInt();
        case 700: case 701: case 1700: return QByteArray::fromRawData(t, len).toDouble();
        case 17: {
            size_t n = 0;
            unsigned char* b = PQunescapeBytea(reinterpret_cast<const unsigned char*>(t), &n);
            const QByteArray out(reinterpret_cast<const char*>(b), qsizetype(n));
            PQfreemem(b);
            return out;
        }
        default: return QString::fromUtf8(t, len);
        }
    }

    // Works like value() but without allocating. Text points into the current result and stays
    // valid only until the next call of next(). Byte data gives false so the caller uses value().
    bool raw(int i, Raw* out) override
    {
        if (!r || PQgetisnull(r, row, i)) {
            out->type = Raw::Null;
            return true;
        }
        const char* t = PQgetvalue(r, row, i);
        const int len = PQgetlength(r, row, i);
        switch (PQftype(r, i)) {
        case 16: out->type = Raw::Bool; out->i = t[0] == 't'; return true;
        case 20: case 21: case 23: out->type = Raw::Integer; out->i = QByteArray::fromRawData(t, len).toLongLong(); return true;
        case 700: case 701: case 1700: out->type = Raw::Real; out->d = QByteArray::fromRawData(t, len).toDouble(); return true;
        case 17: return false;
        default: out->type = Raw::Text; out->text = t; out->size = len; return true;
        }
    }

    QList<ColumnInfo> columns() override
    {
        // Asked before the first row: the first result is read ahead.
        if (!r && !last && !ahead && busy) {
            // After drain() the result is already in memory, so no deadline is needed.
            Deadline deadline(pg, drained ? 0 : seconds);
            ahead = take();
        }
        const PGresult* res = r ? r : ahead ? ahead : last;
        QList<ColumnInfo> out;
        if (!res)
            return out;
        for (int i = 0; i < PQnfields(res); ++i) {
            ColumnInfo c;
            c.name = QString::fromUtf8(PQfname(res, i));
            const int mod = PQfmod(res, i);
            const int type = int(PQftype(res, i));
            // A column counts as money when its modifier equals ((19 << 16) | 4) + 4, that is
            // 1245192, the modifier PostgreSQL gives numeric(19,4).
            c.kind = postgresKind(type, mod == ((19 << 16) | 4) + 4);
            // For type numbers 1042 and 1043 the modifier less 4 is the size, so a modifier of 24
            // gives 20. A modifier of 4 or less gives 0.
            if (type == 1042 || type == 1043)
                c.size = mod > 4 ? mod - 4 : 0;
            out << c;
        }
        return out;
    }

private:
    // Before drain(), results come from the connection and block until they arrive. After it they
    // come from the queue, with null when it is empty, just as libpq signals the end.
    PGresult* take()
    {
        if (!drained)
            return PQgetResult(pg);
        if (queued.empty())
            return nullptr;
        PGresult* x = queued.front();
        queued.pop_front();
        return x;
    }

    PGconn* pg;
    int seconds = 0;
    // Points at the connection's reader member and is cleared through release().
    Cursor** slot = nullptr;
    // Result being read; in streaming mode it holds one row.
    PGresult* r = nullptr;
    // Final result, kept for columns() once the rows have run out.
    PGresult* last = nullptr;
    PGresult* ahead = nullptr;   // read by columns() before next()
    // True while the connection still owes results for this statement.
    bool busy = false;
    bool drained = false;        // the rest read into queued
    std::deque<PGresult*> queued;
    bool whole = false;          // the rows come in one result, not one result a row
    int row = 0;                 // the row of r being read

public:
    PgCursor(const PgCursor&) = delete;
    PgCursor& operator=(const PgCursor&) = delete;
};

} // namespace

// A read from a server: when the connection turns out lost before the first
// row arrives, the statement is sent once more on the reopened connection.
class RetryCursor final : public Cursor {
public:
    // The first send happens in the constructor. A loss there reaches the guarded() in cursor(),
    // which reconnects and builds the cursor again.
    RetryCursor(Connection* c, const QString& t, const QVariantList& b, bool few) : conn(c), text(t), binds(b), fewRows(few)
    {
        inner = conn->rawCursor(text, binds, fewRows);
    }
    bool next() override
    {
        // Once a row has been handed out a rerun would deliver it twice, so later losses go to the
        // caller.
        if (started)
            return inner->next();
        try {
            const bool row = inner->next();
            started = true;
            return row;
        } catch (const ConnectionLost& e) {
            // No rerun inside a transaction or during a recovery.
            if (conn->recovering || conn->lockDepth > 0)
                throw;
            // The old cursor is destroyed before reconnecting, so it is not left pointing at the
            // replaced connection.
            inner.reset();
            conn->reconnect(e.text());
            inner = conn->rawCursor(text, binds, fewRows);
            started = true;
            return inner->next();
        }
    }
    QVariant value(int i) override { return inner->value(i); }
    bool raw(int i, Raw* out) override { return inner->raw(i, out); }
    QList<ColumnInfo> columns() override { return inner->columns(); }

private:
    Connection* conn;
    QString text;
    QVariantList binds;
    bool fewRows = false;
    std::unique_ptr<Cursor> inner;
    bool started = false;
};

// reader holds the PgCursor that registered itself through its slot. drain() reads its remaining
// rows and releases the slot. The method is const because database() is const.
void Connection::finishReader() const
{
    static_cast<PgCursor*>(reader)->drain();
}

std::unique_ptr<Cursor> Connection::rawCursor(const QString& text, const QVariantList& binds, bool fewRows)
{
    // Rows from a server are read by libpq directly, except inside a
    // transaction (where statements between rows are the rule).
    if (d.kind == EngineKind::PostgreSQL && lockDepth == 0)
        if (PGconn* h = postgresHandle(database()))
            return std::make_unique<PgCursor>(h, translate(text), binds, timeLimit(), &reader, fewRows);
    // Other engines, a transaction, or a missing libpq handle get rows through select() and
    // QueryCursor.
    return std::make_unique<QueryCursor>(this, select(text, binds), text);
}

// Chooses the reader. SQLite statements go to SqliteCursor and are never retried, because a file
// is not taken as lost. On a server, a read outside a transaction gets a RetryCursor that may
// rerun it once; writes, and reads inside withWriteLock, run once through guarded().
std::unique_ptr<Cursor> Connection::cursor(const QString& text, const QVariantList& binds, bool fewRows)
{
    if (d.kind == EngineKind::SQLite) {
        refuseSeveralStatements(text, binds);
        if (sqlite3* h = sqliteHandle(database()))
            return std::make_unique<SqliteCursor>(h, translate(text), binds);
    }
    // SQLite arriving here had no handle. Kind None on a connection not lost lets select() throw
    // the not-connected error.
    if (d.kind == EngineKind::SQLite || (d.kind == EngineKind::None && !lost))
        return std::make_unique<QueryCursor>(this, select(text, binds), text);
    refuseSeveralStatements(text, binds);
    if (lockDepth > 0 || !readsOnly(text))
        return guarded(text, [&] { return rawCursor(text, binds, fewRows); });
    return guarded(text, [&]() -> std::unique_ptr<Cursor> { return std::make_unique<RetryCursor>(this, text, binds, fewRows); });
}

// Lists tables and views by name, sorted by name on SQLite and PostgreSQL.
QStringList Connection::tableNames()
{
    QStringList out;
    switch (d.kind) {
    case EngineKind::SQLite: {
        QSqlQuery q = select(QStringLiteral("SELECT name FROM sqlite_master WHERE type IN ('table','view') "
                                            "AND name NOT LIKE 'sqlite_%' ORDER BY name"));
        while (q.next())
            out << q.value(0).toString();
        break;
    }
    case EngineKind::PostgreSQL: {
        QSqlQuery q = select(QStringLiteral(
            "SELECT c.relname, obj_description(c.oid, 'pg_class') FROM pg_class c "
            "JOIN pg_namespace n ON n.oid = c.relnamespace "
            "WHERE c.relkind IN ('r','v','p') AND n.nspname = current_schema() ORDER BY c.relname"));
        while (q.next()) {
            const QString rel = q.value(0).toString();
            const QString orig = q.value(1).toString();
            // The comment from rememberCase gives the spelling only when it folds to the stored
            // name. A comment "Orders" on table orders lists "Orders", while a comment that no
            // longer matches is ignored.
            out << (!orig.isEmpty() && sql::foldCase(orig) == rel ? orig : rel);
        }
        break;
    }
    default:
        out = database().tables(QSql::Tables) + database().tables(QSql::Views);
        break;
    }
    return out;
}

// Compares case-sensitively against the listed spellings, so on PostgreSQL "Orders" matches only
// when its comment kept that spelling.
bool Connection::hasTable(const QString& table)
{
    return tableNames().contains(table, Qt::CaseSensitive);
}

// Works out a field kind by searching the upper-cased declaration in a fixed order, where earlier
// tests win. "TINYINT" and "SMALLINT" are caught before "INT", "DATETIME" before "DATE", and
// "NUMERIC(19,4)" is currency before the general "NUM". An empty declaration is a string.
FieldKind Connection::kindFromDecl(const QString& declIn, int* size)
{
    const QString decl = declIn.toUpper().trimmed();
    if (size) {
        *size = 0;
        const int open = decl.indexOf(QLatin1Char('('));
        // A size is taken only for character types: "VARCHAR(50)" gives 50, and "character
        // varying(20)" from PostgreSQL gives 20. Any other declaration leaves 0.
        if (open > 0 && (decl.contains(QLatin1String("CHAR")) || decl.contains(QLatin1String("STRING")))) {
            int end = open + 1;
            while (end < decl.size() && decl.at(end).isDigit())
                ++end;
            *size = decl.mid(open + 1, end - open - 1).toInt();
        }
    }
    if (decl.isEmpty())
        return ftString;
    if (decl.contains(QLatin1String("CHAR")) || decl.contains(QLatin1String("STRING")))
        return ftString;
    if (decl.contains(QLatin1String("TEXT")) || decl.contains(QLatin1String("CLOB")) || decl.contains(QLatin1String("MEMO")))
        return ftMemo;
    if (decl.contains(QLatin1String("DATETIME")) || decl.contains(QLatin1String("TIMESTAMP")))
        return ftDateTime;
    // A declaration that merely contains DATE further in is not a date.
    if (decl.startsWith(QLatin1String("DATE")))
        return ftDate;
    if (decl.startsWith(QLatin1String("TIME")))
        return ftTime;
    if (decl.contains(QLatin1String("BOOL")) || decl == QLatin1String("BIT") || decl.contains(QLatin1String("LOGICAL")))
        return ftBoolean;
    if (decl.contains(QLatin1String("SMALLINT")))
        return ftSmallint;
    if (decl.contains(QLatin1String("TINYINT")))
        return ftWord;
    if (decl.contains(QLatin1String("BIGINT")) || decl.contains(QLatin1String("INT8")))
        return ftLargeint;
    if (decl.contains(QLatin1String("INT")))
        return ftInteger;
    if (decl.contains(QLatin1String("MONEY")) || decl.contains(QLatin1String("CURRENCY")) || decl == QLatin1String("NUMERIC(19,4)"))
        return ftCurrency;
    if (decl.contains(QLatin1String("REAL")) || decl.contains(QLatin1String("FLOA")) || decl.contains(QLatin1String("DOUB")))
        return ftFloat;
    if (decl.contains(QLatin1String("DEC")) || decl.contains(QLatin1String("NUM")))
        return ftBCD;
    if (decl.contains(QLatin1String("BLOB")) || decl.contains(QLatin1String("IMAGE")) || decl.contains(QLatin1String("BINARY"))
        || decl.contains(QLatin1String("BYTEA")) || decl.contains(QLatin1String("OLE")))
        return ftBlob;
    return ftString;
}

// Cached by lower-cased table name until forgetColumns or close. The first request reads from the
// engine, and a missing table throws, so nothing is cached for it.
QList<ColumnInfo> Connection::columns(const QString& table)
{
    const QString key = table.toLower();
    auto known = columnCache.constFind(key);
    if (known != columnCache.constEnd())
        return *known;
    QList<ColumnInfo> out = readColumns(table);
    columnCache.insert(key, out);
    return out;
}

void Connection::forgetColumns()
{
    columnCache.clear();
    keyCache.clear();
}

// Engines other than PostgreSQL give an empty list.
QStringList Connection::keyColumns(const QString& table)
{
    if (d.kind != EngineKind::PostgreSQL)
        return {};
    const QString key = table.toLower();
    auto known = keyCache.constFind(key);
    if (known != keyCache.constEnd())
        return *known;
    // The primary key, else the first unique index on plain columns that
    // are all NOT NULL.
    QSqlQuery q = select(QStringLiteral(
        "SELECT i.indexrelid, a.attname, a.attnotnull FROM pg_index i "
        "JOIN LATERAL unnest(i.indkey::int2[]) WITH ORDINALITY AS k(attnum, n) ON true "
        "JOIN pg_attribute a ON a.attrelid = i.indrelid AND a.attnum = k.attnum "
        "WHERE i.indrelid = to_regclass(?) AND i.indisunique AND i.indisvalid AND i.indpred IS NULL "
        "AND i.indexprs IS NULL ORDER BY i.indisprimary DESC, i.indexrelid, k.n"), {table});
    // Rows come grouped by index, primary key first. cols gathers one index, usable records
    // whether all its columns are NOT NULL, and done() keeps the first usable index. Example: with
    // no primary key, a unique (a, b) where b is nullable, then a unique (c) with c NOT NULL, the
    // answer is [c].
    QStringList out, cols;
    QVariant index;
    bool usable = true;
    auto done = [&] {
        if (out.isEmpty() && usable && !cols.isEmpty())
            out = cols;
    };
    while (q.next()) {
        if (q.value(0) != index) {
            done();
            index = q.value(0);
            cols.clear();
            usable = true;
        }
        cols << q.value(1).toString();
        usable = usable && q.value(2).toBool();
    }
    done();
    // An empty answer is cached too, including for an unknown table, which to_regclass turns into
    // no rows.
    keyCache.insert(key, out);
    return out;
}

QList<ColumnInfo> Connection::readColumns(const QString& table)
{
    QList<ColumnInfo> out;
    switch (d.kind) {
    case EngineKind::SQLite: {
        // Rows of table_info: name in column 1, declared type in 2, primary-key position in 5.
        QSqlQuery q = select(QStringLiteral("PRAGMA table_info(%1)").arg(sql::quoted(table)));
        while (q.next()) {
            ColumnInfo c;
            c.name = q.value(1).toString();
            c.declType = q.value(2).toString();
            c.kind = kindFromDecl(c.declType, &c.size);
            // A column at primary-key position 1 declared exactly INTEGER is taken as
            // auto-numbered.
            if (q.value(5).toInt() == 1 && c.declType.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                c.kind = ftAutoInc;
            out << c;
        }
        break;
    }
    case EngineKind::PostgreSQL: {
        // The table name is folded to match how PostgreSQL stored an unquoted name.
        // col_description gives back the spelling rememberCase kept.
        QSqlQuery q = select(QStringLiteral(
            "SELECT a.attname, format_type(a.atttypid, a.atttypmod), col_description(a.attrelid, a.attnum), "
            "a.attidentity, pg_get_expr(ad.adbin, ad.adrelid) "
            "FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
            "JOIN pg_namespace n ON n.oid = c.relnamespace "
            "LEFT JOIN pg_attrdef ad ON ad.adrelid = a.attrelid AND ad.adnum = a.attnum "
            "WHERE n.nspname = current_schema() AND c.relname = ? AND a.attnum > 0 AND NOT a.attisdropped "
            "ORDER BY a.attnum"),
            {sql::foldCase(table)});
        while (q.next()) {
            ColumnInfo c;
            const QString att = q.value(0).toString();
            const QString orig = q.value(2).toString();
            c.name = !orig.isEmpty() && sql::foldCase(orig) == att ? orig : att;
            c.declType = q.value(1).toString();
            c.kind = kindFromDecl(c.declType, &c.size);
            // Identity columns, and columns whose default starts with nextval(, count as
            // auto-numbered.
            if (!q.value(3).toString().isEmpty() || q.value(4).toString().startsWith(QLatin1String("nextval(")))
                c.kind = ftAutoInc;
            out << c;
        }
        break;
    }
    default: {
        const QSqlRecord r = database().record(table);
        for (int i = 0; i < r.count(); ++i) {
            ColumnInfo c;
            c.name = r.fieldName(i);
            const QSqlField f = r.field(i);
            switch (f.metaType().id()) {
            case QMetaType::Int: case QMetaType::UInt: c.kind = ftInteger; break;
            case QMetaType::Short: case QMetaType::UShort: c.kind = ftSmallint; break;
            case QMetaType::LongLong: case QMetaType::ULongLong: c.kind = ftLargeint; break;
            case QMetaType::Bool: c.kind = ftBoolean; break;
            // Doubles with a precision under 15 are taken as fixed decimals (BCD).
            case QMetaType::Double: c.kind = f.precision() > 0 && f.precision() < 15 ? ftBCD : ftFloat; break;
            case QMetaType::QDate: c.kind = ftDate; break;
            case QMetaType::QTime: c.kind = ftTime; break;
            case QMetaType::QDateTime: c.kind = ftDateTime; break;
            case QMetaType::QByteArray: c.kind = ftBlob; break;
            // Texts shorter than 8000 characters are strings; longer or unknown lengths are memo.
            default: c.kind = f.length() > 0 && f.length() < 8000 ? ftString : ftMemo; break;
            }
            if (f.isAutoValue())
                c.kind = ftAutoInc;
            c.size = c.kind == ftString ? std::max(0, f.length()) : 0;
            out << c;
        }
        break;
    }
    }
    // No columns at all means the table was not found.
    if (out.isEmpty())
        throw EngineError(QStringLiteral("对象名“%1”无效。").arg(table));
    return out;
}

// Gives column kinds for a QSqlQuery. SQLite uses the declared type, or the value's type for
// expressions. PostgreSQL uses the type number, with money recognised by length 19 and precision
// 4. Other engines make every column a string.
QList<ColumnInfo> Connection::resultColumns(const QSqlQuery& q, const QString& /*sql*/)
{
    QList<ColumnInfo> out;
    const QSqlRecord r = q.record();
    sqlite3_stmt* st = d.kind == EngineKind::SQLite ? sqliteStatement(q) : nullptr;
    for (int i = 0; i < r.count(); ++i) {
        ColumnInfo c;
        c.name = r.fieldName(i);
        const QSqlField f = r.field(i);
        if (st) {
            const char* decl = sqlite3_column_decltype(st, i);
            c.declType = decl ? QString::fromUtf8(decl) : QString();
            if (decl) {
                c.kind = kindFromDecl(c.declType, &c.size);
            } else {
                // An expression: its kind follows the value type.
                switch (f.metaType().id()) {
                case QMetaType::Int: case QMetaType::LongLong: c.kind = ftInteger; break;
                case QMetaType::Double: c.kind = ftFloat; break;
                case QMetaType::QByteArray: c.kind = ftBlob; break;
                default: c.kind = ftString; break;
                }
            }
        } else if (d.kind == EngineKind::PostgreSQL) {
            c.kind = postgresKind(f.typeID(), f.length() == 19 && f.precision() == 4);
            if (f.typeID() == 1042 || f.typeID() == 1043)
                c.size = std::max(0, f.length());
        } else {
            c.kind = ftString;
        }
        out << c;
    }
    return out;
}

namespace {

// "yyyy-MM-dd", "yyyy-MM-dd hh:mm:ss[.zzz]" or "yyyy-MM-ddThh:mm:ss" without
// going through the general date parser (this runs for every date read).
bool parseIso(const QString& s, QDate* date, QTime* time)
{
    // Reads len digits starting at from. A position past the end reads as a non-digit, so a short
    // text fails instead of reading out of range.
    auto num = [&](int from, int len, int* out) {
        int v = 0;
        for (int i = from; i < from + len; ++i) {
            const char16_t c = i < s.size() ? s.at(i).unicode() : u'x';
            if (c < u'0' || c > u'9')
                return false;
            v = v * 10 + (c - u'0');
        }
        *out = v;
        return true;
    };
    int y, m, d;
    if (s.size() < 10 || s.at(4) != QLatin1Char('-') || s.at(7) != QLatin1Char('-') || !num(0, 4, &y) || !num(5, 2, &m)
        || !num(8, 2, &d))
        return false;
    *date = QDate(y, m, d);
    *time = QTime(0, 0);
    // Seconds are at positions 17 and 18, and anything after them, such as milliseconds, is not
    // read. A text shorter than 19 characters is a date at midnight.
    if (s.size() >= 19 && (s.at(10) == QLatin1Char(' ') || s.at(10) == QLatin1Char('T'))) {
        int h, mi, se;
        if (!num(11, 2, &h) || !num(14, 2, &mi) || !num(17, 2, &se))
            return false;
        *time = QTime(h, mi, se);
    }
    // Out-of-range parts such as month 13 or hour 25 make invalid objects, so the result is false.
    return date->isValid() && time->isValid();
}

} // namespace

// Converts a value read from the engine to the type its field kind expects. A null is checked only
// after the fast paths, which pass it through unchanged.
QVariant Connection::fromEngine(const QVariant& v, FieldKind kind)
{
    const int type = v.typeId();
    // Text read into a text field needs nothing (the common case).
    if (type == QMetaType::QString && (kind == ftString || kind == ftMemo || kind == ftWideString))
        return v;
    // So are whole numbers in whole-number fields and doubles in fractional ones.
    if (type == QMetaType::LongLong
        && (kind == ftSmallint || kind == ftInteger || kind == ftWord || kind == ftLargeint || kind == ftAutoInc))
        return v;
    if (type == QMetaType::Double && (kind == ftFloat || kind == ftCurrency || kind == ftBCD))
        return v;
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (kind) {
    case ftDate:
    case ftDateTime: {
        QDate date;
        QTime time(0, 0);
        if (v.typeId() == QMetaType::QDateTime) {
            date = v.toDateTime().date();
            time = v.toDateTime().time();
        } else if (v.typeId() == QMetaType::QDate) {
            date = v.toDate();
        } else {
            // Text is tried by fixed positions first, then by Qt's ISO parser; text that neither
            // accepts is returned unchanged.
            const QString s = v.toString().trimmed();
            if (!parseIso(s, &date, &time)) {
                const QDateTime dt = QDateTime::fromString(s, Qt::ISODateWithMs);
                if (!dt.isValid())
                    return s;
                date = dt.date();
                time = dt.time();
            }
        }
        // A value without a time of day is a QDate, also in a date-time field.
        if (kind == ftDate || time == QTime(0, 0))
            return date;
        return QDateTime(date, time);
    }
    case ftTime: {
        if (v.typeId() == QMetaType::QTime)
            return v;
        const QTime t = QTime::fromString(v.toString().trimmed(), Qt::ISODate);
        return t.isValid() ? QVariant(t) : QVariant(v.toString());
    }
    case ftBoolean:
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed().toLower();
            // Only "1", "true", "t" and "yes" are true; any other text is false.
            return s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("t") || s == QLatin1String("yes");
        }
        return v.toBool();
    case ftFloat:
    case ftCurrency:
    case ftBCD: {
        bool ok = false;
        const double x = v.toDouble(&ok);
        return ok ? QVariant(x) : v;
    }
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftLargeint:
    case ftAutoInc: {
        // SQLite gives an expression (SUM, AVG) the kind of its first value:
        // a later value with a fraction is kept, not rounded.
        if (type == QMetaType::Double) {
            const double f = v.toDouble();
            if (std::isfinite(f) && f != std::trunc(f))
                return f;
        }
        bool ok = false;
        const qlonglong x = v.toLongLong(&ok);
        if (ok)
            return x;
        // Text such as "12.5" fails the whole-number conversion and is rounded half away from
        // zero, giving 13.
        const double f = v.toDouble(&ok);
        return ok ? QVariant(static_cast<qlonglong>(std::llround(f))) : v;
    }
    case ftString:
    case ftWideString:
    case ftMemo:
        // Byte arrays are read as UTF-8 text.
        if (v.typeId() == QMetaType::QByteArray)
            return QString::fromUtf8(v.toByteArray());
        return v.toString();
    case ftBlob:
    case ftGraphic:
        return v.toByteArray();
    default:
        return v;
    }
}

// Converts a field's value for binding; a null stays null for every kind.
QVariant Connection::toEngine(const QVariant& v, FieldKind kind) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    switch (kind) {
    case ftDate:
    case ftDateTime: {
        // Dates travel as ISO text; a date without a time of day is written
        // as the date alone, so that "= '2024-03-05'" finds it.
        QDateTime dt;
        if (v.typeId() == QMetaType::QDate)
            dt = v.toDate().startOfDay();
        else if (v.typeId() == QMetaType::QDateTime)
            dt = v.toDateTime();
        else
            return v.toString();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(Qt::ISODate);
        // Seconds are the finest unit written, so milliseconds are dropped.
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case ftTime:
        if (v.typeId() == QMetaType::QTime)
            return v.toTime().toString(QStringLiteral("hh:mm:ss"));
        return v.toString();
    case ftBoolean:
        // SQLite gets booleans as 1 and 0.
        if (d.kind == EngineKind::SQLite)
            return v.toBool() ? 1 : 0;
        return v.toBool();
    case ftBlob:
    case ftGraphic:
        return v.toByteArray();
    default:
        return v;
    }
}

// Packs a row id into one number. SQLite's rowid stays as it is, and PostgreSQL's ctid
// "(block,offset)" becomes the block shifted left 16 bits plus the offset. Example: "(3,7)" gives
// 3 × 65536 + 7 = 196615.
qint64 Connection::packRowId(const QVariant& v) const
{
    if (d.kind == EngineKind::PostgreSQL) {
        // "(block,offset)"
        const QString s = v.toString();
        const int comma = s.indexOf(QLatin1Char(','));
        const qint64 block = s.mid(1, comma - 1).toLongLong();
        const qint64 off = s.mid(comma + 1, s.size() - comma - 2).toLongLong();
        // The offset sits in the low 16 bits, which rowIdLiteral and rowIdList take apart again.
        return (block << 16) | off;
    }
    return v.toLongLong();
}

// The inverse of packRowId: 196615 gives '(3,7)' on PostgreSQL, and elsewhere the number itself.
QString Connection::rowIdLiteral(qint64 id) const
{
    if (d.kind == EngineKind::PostgreSQL)
        return QStringLiteral("'(%1,%2)'").arg(id >> 16).arg(id & 0xFFFF);
    return QString::number(id);
}

// Builds the test that matches several rows: on PostgreSQL "ctid = ANY
// ('{"(3,7)","(0,1)"}'::tid[])", elsewhere "rowid IN (1,2)". d.rowId supplies the column.
QString Connection::rowIdList(const QList<qint64>& ids) const
{
    QStringList parts;
    parts.reserve(ids.size());
    if (d.kind == EngineKind::PostgreSQL) {
        for (qint64 id : ids)
            parts << QStringLiteral("\"(%1,%2)\"").arg(id >> 16).arg(id & 0xFFFF);
        return d.rowId + QStringLiteral(" = ANY ('{") + parts.join(QLatin1Char(',')) + QStringLiteral("}'::tid[])");
    }
    for (qint64 id : ids)
        parts << QString::number(id);
    return d.rowId + QStringLiteral(" IN (") + parts.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace tess
