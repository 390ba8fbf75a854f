/*
 * Helpers the rule code shares for building statements. Names are checked before they are spliced
 * into SQL text. Record values are converted either to another field kind or to number text
 * written with ".".
 */
#include "runtime/rules/rulesql.h"

#include "common/dataset.h"
#include "common/sqltext.h"

#include <QLocale>

namespace tess::rules {

QString bareName(const QString& name)
{
    QString why;
    if (!sql::isBareIdentifier(name.trimmed(), &why))
        throw Error(QStringLiteral("“%1”不能用作表名或字段名：%2  ").arg(name, why));
    // The trimmed name is returned, so " Qty " becomes "Qty".
    return name.trimmed();
}

ColumnInfo columnOf(Connection& c, const QString& table, const QString& column)
{
    for (const ColumnInfo& col : c.columns(table))
        if (col.name.compare(column.trimmed(), Qt::CaseInsensitive) == 0)
            return col;
    throw Error(QStringLiteral("表“%1”中没有字段“%2”！  ").arg(table, column));
}

QVariant valueAs(const DataSet& ds, int field, FieldKind kind)
{
    const QVariant v = ds.value(field);
    if (v.isNull())
        return {};
    // The value passes unchanged when the kinds are the same, or when a number goes to a number
    // kind that is not an integer; an integer target always goes through the text.
    if (ds.fieldKind(field) == kind || (isNumericKind(kind) && isNumericKind(ds.fieldKind(field)) && !isIntegerKind(kind)))
        return v;
    if (isTextKind(kind))
        return ds.text(field);
    return DataSet::convertText(ds.text(field), kind);
}

QString numberText(const QVariant& v, const QString& field)
{
    if (v.isNull() || !v.isValid())
        return QStringLiteral("0");
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::LongLong: case QMetaType::UInt: case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double: case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        break;
    }
    const QString t = v.toString().trimmed();
    if (t.isEmpty())
        return QStringLiteral("0");
    bool ok = false;
    // "1,5" is rejected, not read as 1.5.
    const double d = t.toDouble(&ok);   // the C locale: "." only
    if (!ok)
        throw Error(QStringLiteral("字段“%1”的值“%2”不是数字！  ").arg(field, t));
    return QString::number(d, 'g', QLocale::FloatingPointShortest);
}

QString numberText(const DataSet& ds, int field)
{
    return numberText(ds.value(field), ds.fieldName(field));
}

QString numberMark()
{
    // The value is bound as text, and the cast makes the engine read it as an exact decimal with 8
    // places after the point.
    return QStringLiteral("CAST(? AS DECIMAL(28,8))");
}

} // namespace tess::rules
