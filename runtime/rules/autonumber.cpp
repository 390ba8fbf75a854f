/*
 * Builds the numbers of the automatic numbering rule and gives them to new records. A rule is
 * split from the first key of the table's AutoID section into a prefix and a kind. nextNumber
 * derives a number from the greatest stored one, which greatestValue asks of the engine. Numbering
 * keeps one slot per data set: load reads the rule and indexes the field, number fills the field
 * when a record is added and remembers what it gave, and confirm, which attach hooks to the locked
 * insert, replaces that number if another record holds it by then. ensureFieldIndex creates the
 * indexes these lookups rely on.
 */
#include "runtime/rules/autonumber.h"

#include <QCryptographicHash>

#include "common/dataset.h"
#include "common/prompts.h"
#include "common/sqltext.h"
#include "runtime/rules/clock.h"

namespace tess::rules {

namespace {

const QString kWarn = QStringLiteral("警告  ");

// Identifiers from sys.ini go into statements bare: only names an engine
// takes bare.
void checkName(const QString& name)
{
    QString why;
    if (!sql::isBareIdentifier(name, &why))
        throw Error(QStringLiteral("“%1”不能用作表名或字段名：%2").arg(name, why));
}

// "SELECT <what> FROM <rest>" reduced to its first row.
QString firstRow(const Connection& c, const QString& what, const QString& rest)
{
    // ODBC engines get TOP 1 and the others LIMIT 1.
    if (c.kind() == EngineKind::ODBC)
        return QStringLiteral("SELECT TOP 1 ") + what + QStringLiteral(" FROM ") + rest;
    return QStringLiteral("SELECT ") + what + QStringLiteral(" FROM ") + rest + QStringLiteral(" LIMIT 1");
}

// Rightmost n characters (the whole text when it is shorter).
QString right(const QString& s, int n)
{
    return n >= s.size() ? s : s.right(n);
}

} // namespace

const QStringList& numberKindCaptions()
{
    // Order matters: a caption's position plus one is its kind number, and kinds 5 to 7 are the
    // ones whose counter restarts when the date part changes.
    static const QStringList captions{
        QStringLiteral("连续编号"),   QStringLiteral("年连续编号"),   QStringLiteral("年月连续编号"),
        QStringLiteral("年月日连续编号"), QStringLiteral("年分类编号"), QStringLiteral("年月分类编号"),
        QStringLiteral("年月日分类编号"),
    };
    return captions;
}

NumberRule parseNumberRule(const QString& field, const QString& value)
{
    NumberRule r;
    r.field = field;
    QString kindText = value;
    // Only the first '+' splits the value: "AB+连续编号" gives prefix "AB" and kind 1. Without a '+',
    // the whole value is the kind caption.
    const int plus = value.indexOf(QLatin1Char('+'));
    if (plus >= 0) {
        r.prefix = value.left(plus);
        kindText = value.mid(plus + 1);
    }
    r.kind = int(numberKindCaptions().indexOf(kindText)) + 1;   // 0 when none
    return r;
}

NumberRule loadNumberRule(const IniFile& ini, const QString& table)
{
    const QString section = table + QStringLiteral("AutoID");
    const QStringList keys = ini.readSection(section);
    // No key, or an empty first key, gives a default rule with an empty field, which active()
    // reports as no rule.
    if (keys.isEmpty() || keys.first().isEmpty())
        return {};
    return parseNumberRule(keys.first(), ini.readString(section, keys.first(), QString()));
}

// Kinds 2 and 5 use the year, 3 and 6 the year and month, and 4 and 7 the full date; kind 1 has no
// date part.
int datePartWidth(int kind)
{
    switch (kind) {
    case 2:
    case 5:
        return 4;
    case 3:
    case 6:
        return 6;
    case 4:
    case 7:
        return 8;
    default:
        return 0;
    }
}

QString datePart(int kind, const QDate& day)
{
    switch (datePartWidth(kind)) {
    case 4:
        return day.toString(QStringLiteral("yyyy"));
    case 6:
        return day.toString(QStringLiteral("yyyyMM"));
    case 8:
        return day.toString(QStringLiteral("yyyyMMdd"));
    default:
        return {};
    }
}

QString nextNumber(const NumberRule& rule, const QString& stored, const QDate& today)
{
    if (rule.kind < 1 || rule.kind > 7)
        return {};
    const int p = int(rule.prefix.size()), w = datePartWidth(rule.kind);
    // The prefix is dropped by position, whatever the stored text begins with.
    const QString storedDate = stored.mid(p, w);
    const QString counter = stored.mid(p + w);
    const QString date = datePart(rule.kind, today);
    const int width = int(counter.size());
    QString next;
    // Kinds 5 to 7 restart at 1 when the date part differs, padded to the stored counter's width,
    // so counter "007" restarts as "001".
    if (rule.kind >= 5 && date != storedDate) {
        next = right(QStringLiteral("000000000000000000001"), width);
    } else {
        bool ok = false;
        const qlonglong n = counter.toLongLong(&ok);
        // An empty or non-numeric counter, or one already at the largest qlonglong, cannot be
        // incremented.
        if (!ok || n == std::numeric_limits<qlonglong>::max())
            throw Error(QStringLiteral("“%1”不是有效的整数，无法由编号“%2”生成下一个编号。  ").arg(counter, stored));
        // The incremented counter is zero-padded and cut to the stored width, so "007" becomes
        // "008" and "999" becomes "000".
        next = right(QStringLiteral("00000000000000000000") + QString::number(n + 1), width);
    }
    return rule.prefix + date + next;
}

QString firstNumber(const NumberRule& rule, const QDate& today)
{
    if (rule.kind < 1 || rule.kind > 7)
        return {};
    return datePart(rule.kind, today) + QStringLiteral("000001");
}

std::optional<QString> greatestValue(Connection& c, const QString& table, const QString& field)
{
    checkName(table);
    checkName(field);
    // NULLs are filtered out, so a table whose rows all hold NULL returns nothing here even though
    // it has rows.
    const QVariant v = c.scalar(firstRow(c, field, table + QStringLiteral(" WHERE ") + field + QStringLiteral(" IS NOT NULL ORDER BY ")
                                                       + field + QStringLiteral(" DESC")));
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

bool tableIsEmpty(Connection& c, const QString& table)
{
    checkName(table);
    // Any row yields the constant 1; the code takes an invalid result to mean that no row came
    // back.
    return !c.scalar(firstRow(c, QStringLiteral("1"), table)).isValid();
}

bool valueTaken(Connection& c, const QString& table, const QString& field, const QString& value)
{
    checkName(table);
    checkName(field);
    return c.scalar(firstRow(c, QStringLiteral("1"), table + QStringLiteral(" WHERE ") + field + QStringLiteral("=?")), {value})
        .isValid();
}

QString fieldIndexName(const QString& table, const QString& field)
{
    // Table and field are lower-cased, joined by '.', hashed with MD5, and the first 16 hex digits
    // follow "tess_ix_", which gives a 24-character name that does not depend on letter case.
    const QByteArray key = (table.toLower() + QLatin1Char('.') + field.toLower()).toUtf8();
    return QStringLiteral("tess_ix_") + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Md5).toHex().left(16));
}

void ensureFieldIndex(Connection& c, const QString& table, const QString& field)
{
    // Only SQLite and PostgreSQL get indexes; every other engine returns at once.
    if (c.kind() != EngineKind::SQLite && c.kind() != EngineKind::PostgreSQL)
        return;
    // An Error from a refused name, the catalog query, the column list or CREATE INDEX is caught
    // below and ends the attempt quietly.
    try {
        checkName(table);
        checkName(field);
        // Asking the catalog first keeps a table that has its index from
        // being locked by CREATE INDEX at every open.
        const QString name = fieldIndexName(table, field);
        const QString known = c.kind() == EngineKind::SQLite
                                  ? QStringLiteral("SELECT 1 FROM sqlite_master WHERE type='index' AND name=?")
                                  : QStringLiteral("SELECT 1 FROM pg_class WHERE relname=?");
        if (c.scalar(known, {name}).isValid())
            return;
        // Short texts, numbers and dates only: an index refuses long values.
        bool indexable = false;
        // Every column is scanned and the last case-insensitive match decides. A text column
        // qualifies only when it is not a memo and has a declared size from 1 to 500.
        for (const ColumnInfo& col : c.columns(table))
            if (col.name.compare(field, Qt::CaseInsensitive) == 0)
                indexable = isTextKind(col.kind) ? col.kind != ftMemo && col.size > 0 && col.size <= 500
                                                 : isNumericKind(col.kind) || isDateKind(col.kind);
        if (!indexable)
            return;
        c.exec(QStringLiteral("CREATE INDEX IF NOT EXISTS ") + name + QStringLiteral(" ON ") + table
               + QLatin1Char('(') + field + QLatin1Char(')'));
    } catch (const Error&) {
        // Numbers stay right without it; the engine reads more to find them.
    }
}

void Numbering::attach(DataSet* ds)
{
    ds->onNewRecord([this](DataSet& d) {
        const auto it = held.find(&d);
        if (it != held.end())
            it->generated.reset();
    });
    ds->onLockedInsert([this](DataSet& d) { confirm(d); });
}

void Numbering::load(DataSet* ds, const QString& table, const IniFile& ini, bool detail)
{
    Slot s;
    s.table = table;
    s.detail = detail;
    s.rule = loadNumberRule(ini, table);
    // The index is made only for an active rule whose field exists in the set.
    if (s.rule.active() && ds->connection() && ds->fieldIndex(s.rule.field) >= 0)
        ensureFieldIndex(*ds->connection(), table, s.rule.field);
    held.insert(ds, s);
}

void Numbering::number(DataSet& ds, QWidget* parent)
{
    auto it = held.find(&ds);
    if (it == held.end() || !it->rule.active())
        return;
    // The previous generated number is dropped first, so an early return below leaves nothing for
    // confirm to check.
    it->generated.reset();
    const int f = ds.field(it->rule.field);
    if (it->rule.kind == 0) {
        ds.setValue(f, QVariant());   // a rule that names no kind empties the field
        return;
    }
    Connection& c = *ds.connection();
    const QDate today = currentDate();
    // The table, not the rows the set shows: a detail shows one master's rows.
    const std::optional<QString> greatest = greatestValue(c, it->table, it->rule.field);
    if (!greatest && tableIsEmpty(c, it->table)) {
        // A detail table gets only the warning and no number. A master table gets firstNumber in
        // the field, remembered as generated, followed by the warning.
        if (it->detail) {
            warning(parent, QStringLiteral("必须设置好第一个自动编号的初始值，如“0001”  "), kWarn);
            return;
        }
        const QString first = firstNumber(it->rule, today);
        ds.setValue(f, first);
        it->generated = first;
        warning(parent, QStringLiteral("必须设置好第一个自动编号的初始值!  "), kWarn);
        return;
    }
    const QString next = nextNumber(it->rule, greatest.value_or(QString()), today);
    ds.setValue(f, next);
    it->generated = next;
}

void Numbering::confirm(DataSet& ds)
{
    auto it = held.find(&ds);
    if (it == held.end() || !it->generated)
        return;
    const QString generated = *it->generated;
    it->generated.reset();
    const int f = ds.fieldIndex(it->rule.field);
    if (f < 0 || ds.value(f).toString() != generated)
        return;   // typed over: the duplicate warning speaks for it
    Connection& c = *ds.connection();
    // A generated number that is still free needs no change.
    if (!valueTaken(c, it->table, it->rule.field, generated))
        return;
    const QDate today = currentDate();
    // The next candidate follows the greatest stored number, or follows the generated one when no
    // stored value is found.
    QString candidate = nextNumber(it->rule, greatestValue(c, it->table, it->rule.field).value_or(generated), today);
    // A counter that wrapped (999 -> 000) may land on a stored number again.
    for (int tries = 0; valueTaken(c, it->table, it->rule.field, candidate); ++tries) {
        // If the 1001st candidate checked is also taken, the search gives up with an Error.
        if (tries == 1000)
            throw Error(QStringLiteral("没有可用的编号：编号“%1”之后的编号都已被使用。  ").arg(generated));
        candidate = nextNumber(it->rule, candidate, today);
    }
    ds.setValue(f, candidate);
    // The notice is optional; without one, the number changes with no message.
    if (notice)
        notice(QStringLiteral("编号%1已被其他用户使用，本记录的编号为%2").arg(generated, candidate));
}

} // namespace tess::rules
