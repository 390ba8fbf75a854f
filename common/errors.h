#pragma once
#include <QString>
#include <exception>

namespace tess {

// An error with a text for the user. EngineError carries the database
// engine's own message.
class Error : public std::exception {
public:
    explicit Error(QString text) : msg(std::move(text)), utf8(msg.toUtf8()) {}
    const QString& text() const { return msg; }
    const char* what() const noexcept override { return utf8.constData(); }
private:
    QString msg;
    QByteArray utf8;
};

class EngineError : public Error {
public:
    using Error::Error;
    // An error raised by the engine: a Chinese sentence saying what went
    // wrong, then the engine's own text on the next line.
    static EngineError fromEngine(const QString& engineText);
};

// The connection to the database server was lost. restored: it has been
// opened again (with the logon's parameters); work: what became of the
// statement that met the loss.
class ConnectionLost : public EngineError {
public:
    enum class Work { Read, NotDone, Unknown };
    ConnectionLost(QString text, bool restored, Work work)
        : EngineError(std::move(text)), restoredFlag(restored), workDone(work) {}
    bool restored() const { return restoredFlag; }
    Work work() const { return workDone; }
private:
    bool restoredFlag;
    Work workDone;
};

// The sentence put before an engine's message ("数据库正被其他用户使用…").
QString engineSentence(const QString& engineText);

// Raised by a data-set event handler to stop the operation silently (the
// handler has already told the user why).
class Abort : public std::exception {
public:
    const char* what() const noexcept override { return "aborted"; }
};

} // namespace tess
