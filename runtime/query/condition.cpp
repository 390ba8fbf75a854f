/*
 * Supplies the condition vocabulary the filtering windows share. Operator captions map by position
 * onto SQL tokens. A typed value is checked (valueProblem), turned into a bindable value
 * (typedValue) or written as SQL text (sqlValue) by the field's kind. Fragments are then joined
 * into WHERE and ORDER BY text. Value lists come either from a SELECT DISTINCT on the connection
 * or from a scan of an open data set, capped at kValueListMax.
 */
#include "runtime/query/condition.h"

#include "common/connection.h"
#include "common/dataset.h"
#include "common/definitions.h"
#include "common/prompts.h"
#include "common/sqltext.h"

#include <QCoreApplication>

#include <QDateTime>
#include <QRegularExpression>
#include <QSet>

namespace tess::query {

// ---- query field lists ------------------------------------------------------

void QueryFields::add(const QString& name, const QString& caption, FieldKind kind)
{
    // The three lists grow together so that one index always names, captions and types the same
    // field.
    names << name;
    captions << caption;
    kinds << kind;
}

int QueryFields::indexOf(const QString& name) const
{
    // Linear search; with two names differing only in case, the first one wins.
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QueryFields QueryFields::fromDefinition(const FieldDefinition& def)
{
    QueryFields f;
    for (int i = 0; i < def.count(); ++i) {
        // value() with defaults tolerates kind or caption lists shorter than the name list: a
        // missing kind counts as ftString and a missing caption as empty.
        const FieldKind k = def.kinds.value(i, ftString);
        if (k == ftMemo || isBlobKind(k))
            continue;
        const QString caption = def.captions.value(i).trimmed();
        f.add(def.names.at(i), caption.isEmpty() ? def.names.at(i) : caption, k);
    }
    return f;
}

QueryFields QueryFields::allOf(const DataSet& ds)
{
    QueryFields f;
    for (int i = 0; i < ds.fieldCount(); ++i)
        f.add(ds.fieldName(i), ds.fieldName(i), ds.fieldKind(i));
    return f;
}

QueryFields QueryFields::namesAsCaptions() const
{
    // A copy, so the original keeps its captions.
    QueryFields f = *this;
    f.captions = names;
    return f;
}

// ---- value classes and operators ----------------------------------------------

ValueClass valueClass(FieldKind kind)
{
    // ftWideString counts as text here, yet usesTextOperators() accepts only ftString. A
    // wide-string field is quoted like text but gets the general operator list without 模糊匹配.
    if (kind == ftString || kind == ftWideString)
        return ValueClass::Text;
    if (isDateKind(kind))
        return ValueClass::DateTime;
    return ValueClass::Other;
}

const QStringList& textOperatorCaptions()
{
    // The order must match the text array in operatorToken(): position 6 is "like", 7 and 8 are
    // the null tests.
    static const QStringList list{QStringLiteral("等于"),   QStringLiteral("不等于"),   QStringLiteral("大于"),
                                  QStringLiteral("小于"),   QStringLiteral("大于等于"), QStringLiteral("小于等于"),
                                  QStringLiteral("模糊匹配"), QStringLiteral("空值"),     QStringLiteral("非空值")};
    return list;
}

const QStringList& generalOperatorCaptions()
{
    static const QStringList list{QStringLiteral("等于"),   QStringLiteral("不等于"),   QStringLiteral("大于"),
                                  QStringLiteral("小于"),   QStringLiteral("大于等于"), QStringLiteral("小于等于"),
                                  QStringLiteral("空值"),   QStringLiteral("非空值")};
    return list;
}

bool usesTextOperators(FieldKind kind)
{
    return kind == ftString;
}

const QStringList& operatorCaptions(FieldKind kind)
{
    return usesTextOperators(kind) ? textOperatorCaptions() : generalOperatorCaptions();
}

QString operatorToken(FieldKind kind, int position)
{
    // The bounds 9 and 8 below are the sizes of these arrays and of the two caption lists; all
    // four must change together.
    static const char* text[] = {"=", "<>", ">", "<", ">=", "<=", "like", "is null", "is not null"};
    static const char* general[] = {"=", "<>", ">", "<", ">=", "<=", "is null", "is not null"};
    if (usesTextOperators(kind))
        return position >= 0 && position < 9 ? QString::fromLatin1(text[position]) : QString();
    return position >= 0 && position < 8 ? QString::fromLatin1(general[position]) : QString();
}

bool operatorTakesValue(FieldKind kind, int position)
{
    const QString t = operatorToken(kind, position);
    // A position outside the list yields an empty token, which is neither null test, so it reports
    // that a value is taken.
    return t != QLatin1String("is null") && t != QLatin1String("is not null");
}

// ---- fragments ------------------------------------------------------------------

namespace {

bool isNumberText(const QString& v)
{
    // Accepts an optional sign, digits with an optional fraction or a bare fraction, and an
    // exponent of one to three digits. "+.5", "12." and "1e10" pass; "1,000", "0x1F" and "" fail.
    static const QRegularExpression re(QStringLiteral("^[+-]?([0-9]+(\\.[0-9]*)?|\\.[0-9]+)([eE][+-]?[0-9]{1,3})?$"));
    return re.match(v).hasMatch();
}

// 1/0, true/false, 是/否 …; -1 for anything else.
int booleanValue(const QString& v)
{
    // toLower() leaves the Chinese words unchanged, so they match only as written; "TRUE" and
    // "Yes" match after lowering.
    const QString s = v.toLower();
    if (s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("t") || s == QLatin1String("yes")
        || s == QStringLiteral("是") || s == QStringLiteral("真"))
        return 1;
    if (s == QLatin1String("0") || s == QLatin1String("false") || s == QLatin1String("f") || s == QLatin1String("no")
        || s == QStringLiteral("否") || s == QStringLiteral("假"))
        return 0;
    return -1;
}

// "2024-3-5", "2024/03/05", "2024.3.5", "2024年3月5日", each optionally
// followed by a time of day "8:30" or "08:30:15".
bool parseDateValue(const QString& v, QDate* date, QTime* time, bool* hasTime)
{
    // The separators may be mixed, e.g. "2024/3.5". The time may follow one or more blanks or a
    // "T", as in "2024-03-05T08:30".
    static const QRegularExpression re(QStringLiteral(
        "^([0-9]{4})(?:-|/|\\.|年)([0-9]{1,2})(?:-|/|\\.|月)([0-9]{1,2})日?"
        "(?:[ T]+([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?)?$"));
    const QRegularExpressionMatch m = re.match(v);
    // The outputs are left untouched when the text does not match.
    if (!m.hasMatch())
        return false;
    *date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    *hasTime = m.capturedLength(4) > 0;
    *time = *hasTime ? QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt()) : QTime(0, 0);
    // The pattern admits impossible dates and times, such as "2024-2-30" or "25:00", and validity
    // catches them. A missing seconds group converts to 0, so "8:30" becomes 08:30:00.
    return date->isValid() && time->isValid();
}

bool parseTimeValue(const QString& v)
{
    static const QRegularExpression re(QStringLiteral("^([0-9]{1,2}):([0-9]{1,2})(?::([0-9]{1,2}))?$"));
    const QRegularExpressionMatch m = re.match(v);
    // An absent seconds group gives toInt() of an empty string, which is 0, so "8:30" passes as
    // 08:30:00 and "8:75" fails.
    return m.hasMatch() && QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()).isValid();
}

} // namespace

QString valueProblem(FieldKind kind, const QString& raw, const QString& what)
{
    // Every check uses the trimmed text, so surrounding blanks never cause a refusal.
    const QString v = raw.trimmed();
    if (kind == ftBoolean)
        return booleanValue(v) < 0 ? what + QStringLiteral("必须是1（是）或0（否）！  ") : QString();
    // A time field accepts only a time of day, not a date with a time.
    if (kind == ftTime)
        return parseTimeValue(v) ? QString() : what + QStringLiteral("必须是时间（如08:30:00）！  ");
    if (isDateKind(kind)) {
        QDate d;
        QTime t;
        bool hasTime = false;
        return parseDateValue(v, &d, &t, &hasTime) ? QString() : what + QStringLiteral("必须是日期（如2024-03-05）！  ");
    }
    // Text kinds reach the end without a check, so any text, the empty one included, is accepted
    // for them.
    if (valueClass(kind) == ValueClass::Other)
        return isNumberText(v) ? QString() : what + QStringLiteral("必须是数字！  ");
    return {};
}

QVariant typedValue(FieldKind kind, const QString& raw)
{
    // The same checks as valueProblem() decide validity, so an invalid QVariant here always has a
    // message there.
    if (!valueProblem(kind, raw).isEmpty())
        return {};
    const QString v = raw.trimmed();
    if (kind == ftBoolean)
        return booleanValue(v) == 1;
    if (kind == ftTime) {
        const QStringList p = v.split(QLatin1Char(':'));
        // A missing seconds part gives 0: "8:30" becomes 08:30:00.
        return QTime(p.value(0).toInt(), p.value(1).toInt(), p.value(2).toInt());
    }
    if (isDateKind(kind)) {
        QDate d;
        QTime t;
        bool hasTime = false;
        parseDateValue(v, &d, &t, &hasTime);
        // A date field keeps only the date; a time typed with it is dropped.
        if (kind == ftDate)
            return d;
        // Other date kinds get a date-time; without a typed time the time is midnight.
        return QDateTime(d, t);
    }
    if (valueClass(kind) == ValueClass::Other) {
        if (isIntegerKind(kind)) {
            bool ok = false;
            // For an integer kind, "42" becomes the integer 42. "1.5" or "1e3" fails here and
            // falls through to a double, 1.5 or 1000.0.
            const qlonglong n = v.toLongLong(&ok);
            if (ok)
                return n;
        }
        return v.toDouble();
    }
    // Text is bound untrimmed, exactly as typed.
    return raw;
}

QString sqlValue(FieldKind kind, const QString& value)
{
    const QString v = value.trimmed();
    if (kind == ftBoolean) {
        const int b = booleanValue(v);
        // Booleans are written quoted: "是" becomes '1'. An unrecognized value is quoted whole,
        // untrimmed.
        return b < 0 ? sql::quoted(value) : QStringLiteral("'%1'").arg(b);
    }
    // Only ftDate and ftDateTime are reformatted; other date kinds fall through and are quoted as
    // typed.
    if (kind == ftDate || kind == ftDateTime) {
        QDate d;
        QTime t;
        bool hasTime = false;
        if (!parseDateValue(v, &d, &t, &hasTime))
            return sql::quoted(value);
        // A date-time at exactly midnight is written as a date alone: "2024-3-5 0:00" becomes
        // '2024-03-05'. "2024-3-5 8:30" becomes '2024-03-05 08:30:00'.
        if (kind == ftDate || t == QTime(0, 0))
            return sql::quoted(d.toString(QStringLiteral("yyyy-MM-dd")));
        return sql::quoted(QDateTime(d, t).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }
    // Only text that passes isNumberText() is written bare; anything else becomes a quoted
    // literal, so it cannot become SQL.
    if (valueClass(kind) == ValueClass::Other)
        return isNumberText(v) ? v : sql::quoted(value);
    return sql::quoted(value);
}

QString fragment(const QString& field, FieldKind kind, const QString& token, const QString& value)
{
    // "like" ignores the kind and always wraps the value in % on both sides.
    if (token == QLatin1String("like"))
        return fuzzyFragment(field, value);
    if (token == QLatin1String("is null") || token == QLatin1String("is not null"))
        return field + QLatin1Char(' ') + token;
    // For example, field "age", kind integer, token ">=", value "18" gives "age >= 18". A text
    // field with value "O'Neil" is quoted through sqlValue().
    return field + QLatin1Char(' ') + token + QLatin1Char(' ') + sqlValue(kind, value);
}

QString fragmentAt(const QString& field, FieldKind kind, int position, const QString& value)
{
    return fragment(field, kind, operatorToken(kind, position), value);
}

QString equalityFragment(const QString& field, FieldKind kind, const QString& value)
{
    return field + QStringLiteral(" = ") + sqlValue(kind, value);
}

QString fuzzyFragment(const QString& field, const QString& value)
{
    return field + QStringLiteral(" like '%") + sql::escaped(value) + QStringLiteral("%'");
}

QString rangeFragment(const QString& field, FieldKind kind, const QString& from, const QString& to)
{
    // Both ends are inclusive: from "1", to "9" on a number field gives "F>=1 and F<=9".
    return field + QStringLiteral(">=") + sqlValue(kind, from) + QStringLiteral(" and ") + field
        + QStringLiteral("<=") + sqlValue(kind, to);
}

// ---- joining ------------------------------------------------------------------------

QString joinAnd(const QStringList& fragments)
{
    // An empty list gives empty text; one fragment is returned alone.
    return fragments.join(QStringLiteral(" and "));
}

const QStringList& logicalCaptions()
{
    static const QStringList list{QStringLiteral("并且"), QStringLiteral("或者")};
    return list;
}

QString logicalWord(int captionIndex)
{
    // Indexes match logicalCaptions(); any other index gives an empty word.
    switch (captionIndex) {
    case 0: return QStringLiteral("and");
    case 1: return QStringLiteral("or");
    default: return {};
    }
}

QString withLogicalWord(int captionIndex, const QString& fragment)
{
    // With an unknown index the result starts with a blank and has no word.
    return logicalWord(captionIndex) + QLatin1Char(' ') + fragment;
}

QString joinPrefixed(const QStringList& fragments)
{
    // The fragments already carry their own "and"/"or", so only a blank separates them.
    return fragments.join(QLatin1Char(' '));
}

// ---- order clause -------------------------------------------------------------------

const QStringList& directionCaptions()
{
    static const QStringList list{QStringLiteral("升序"), QStringLiteral("降序")};
    return list;
}

QString orderClause(const QList<SortKey>& keys)
{
    QStringList parts;
    // A key with an empty field is skipped, so all-empty keys give an empty clause.
    for (const SortKey& k : keys)
        if (!k.field.isEmpty())
            parts << (k.descending ? k.field + QStringLiteral(" DESC") : k.field);
    return parts.join(QLatin1Char(','));
}

// ---- value lists ----------------------------------------------------------------------

QString valueListSql(const QString& field, const QString& source)
{
    // The field and source are placed into the text as given, not quoted.
    return QStringLiteral("Select Distinct(") + field + QStringLiteral(")\nFrom ") + source;
}

QStringList valueList(Connection& c, const QString& field, const QString& source, const QString& prefix)
{
    QStringList out;
    // A lost connection still proceeds, letting the cursor call raise the error that the catch
    // below reports.
    if (field.isEmpty() || source.isEmpty() || (!c.connected() && !c.lostConnection()))
        return out;
    try {
        // A box shows the first values only; the engine stops there.
        QString text = valueListSql(field, source);
        QVariantList binds;
        if (!prefix.isEmpty()) {
            // The backslash is escaped first so that the escapes added for % and _ are not
            // doubled. Prefix "5%_a" binds as "5\%\_a%" and matches only values that start with it
            // literally.
            QString pattern = prefix;
            pattern.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
            pattern.replace(QLatin1Char('%'), QLatin1String("\\%"));
            pattern.replace(QLatin1Char('_'), QLatin1String("\\_"));
            text += QStringLiteral("\nWhere ") + field + QStringLiteral(" Like ? Escape '\\'");
            binds << pattern + QLatin1Char('%');
        }
        // Two more than shown: the empty text and NULL are read but not offered.
        if (c.kind() == EngineKind::SQLite || c.kind() == EngineKind::PostgreSQL)
            text += QStringLiteral("\nLimit %1").arg(kValueListMax + 2);
        // Engines other than SQLite and PostgreSQL get no LIMIT, so their rows are read until the
        // loop stops.
        auto cur = c.cursor(text, binds);
        const QList<ColumnInfo> cols = cur->columns();
        // A result without columns is treated as text.
        const FieldKind kind = cols.isEmpty() ? ftString : cols.first().kind;
        // The loop counts only kept values: empty texts and NULLs are skipped and do not use up
        // the kValueListMax slots.
        while (out.size() < kValueListMax && cur->next()) {
            const QString t = DataSet::displayText(Connection::fromEngine(cur->value(0), kind), kind);
            if (!t.isEmpty())
                out << t;
        }
    } catch (const EngineError& e) {
        // The source has no such field: the box offers nothing to pick.
        // Anything else (the server lost, say) is said.
        out.clear();
        // Only a missing-column error is silent; every other engine error is shown, and the list
        // is returned empty.
        if (!e.text().startsWith(engineSentence(QStringLiteral("no such column"))))
            message(nullptr, e.text(), QCoreApplication::applicationName(), Buttons::Ok, Icon::Error);
    }
    return out;
}

QStringList valueList(DataSet& ds, const QString& field, const QString& prefix)
{
    QStringList out;
    // A closed data set or an unknown field gives an empty list.
    const int f = ds.active() ? ds.fieldIndex(field) : -1;
    if (f < 0)
        return out;
    // Duplicates are judged by display text, so values that display alike appear once, at their
    // first row.
    QSet<QString> seen;
    const FieldKind kind = ds.fieldKind(f);
    ds.scan({f}, [&](int, const QVector<QVariant>& v) {
        const QString t = DataSet::displayText(v.at(0), kind);
        // An empty prefix matches every value, because startsWith("") is true.
        if (!t.isEmpty() && !seen.contains(t) && t.startsWith(prefix, Qt::CaseInsensitive)) {
            seen.insert(t);
            out << t;
        }
        // Returning false stops the scan once the cap is reached.
        return out.size() < kValueListMax;
    });
    return out;
}

} // namespace tess::query
