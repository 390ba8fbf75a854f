/*
 * Maps the designer's field type names to field kinds, column types and styles, and keeps each
 * table's definition table (the table's name plus "b") in step with its columns. loadDefinitions
 * reads the definition rows, matches them to the columns by name and builds a FieldDefinition of
 * names, captions, kinds, styles and computation types. When the definition table is missing,
 * unreadable or its names differ from the columns, it falls back to one built from the columns
 * alone, dropping a mismatched table first. openDefinitions then recreates a missing table with
 * regenerateDefinition and warns the user. dropDownOptions reads a column's option list from the
 * same table.
 */
#include "common/definitions.h"

#include <QHash>

#include "common/paths.h"
#include "common/prompts.h"

namespace tess {

// Built once on first call. Each entry holds a type name, its kind, its column type ("%1" takes
// the size) and its default style; lookups below take the first entry whose name matches.
const QList<TypeName>& typeNames()
{
    static const QList<TypeName> names{
        {QStringLiteral("自动型"), ftAutoInc, QStringLiteral("Integer"), QStringLiteral("文本框")},
        {QStringLiteral("字符型"), ftString, QStringLiteral("Varchar(%1)"), QStringLiteral("文本框")},
        {QStringLiteral("整数型"), ftInteger, QStringLiteral("Integer"), QStringLiteral("文本框")},
        {QStringLiteral("实数型"), ftFloat, QStringLiteral("Float"), QStringLiteral("文本框")},
        // Not offered by the designer; tables converted from outside keep it.
        {QStringLiteral("BCD数型"), ftBCD, QStringLiteral("Decimal(18,4)"), QStringLiteral("文本框")},
        {QStringLiteral("货币型"), ftCurrency, QStringLiteral("Money"), QStringLiteral("文本框")},
        {QStringLiteral("日期型"), ftDate, QStringLiteral("DateTime"), QStringLiteral("文本框")},
        {QStringLiteral("日期时间型"), ftDateTime, QStringLiteral("DateTime"), QStringLiteral("文本框")},
        {QStringLiteral("时间型"), ftTime, QStringLiteral("Varchar(20)"), QStringLiteral("文本框")},
        {QStringLiteral("备注型"), ftMemo, QStringLiteral("Text"), QStringLiteral("备注框")},
        {QStringLiteral("图像型"), ftGraphic, QStringLiteral("Image"), QStringLiteral("图像框")},
        {QStringLiteral("文件型"), ftBlob, QStringLiteral("Image"), QStringLiteral("文本框")},
    };
    return names;
}

// Every name except the BCD entry, in list order.
QStringList designerTypeNames()
{
    QStringList out;
    for (const TypeName& t : typeNames())
        if (t.kind != ftBCD)
            out << t.name;
    return out;
}

// Compares the trimmed name exactly; an unknown or empty name gives ftString. The mapping does not
// round-trip: typeOfKind(ftSmallint) gives the integer type name, which comes back as ftInteger.
FieldKind kindOfType(const QString& dtype)
{
    for (const TypeName& t : typeNames())
        if (t.name == dtype.trimmed())
            return t.kind;
    return ftString;
}

QString typeOfKind(FieldKind kind)
{
    switch (kind) {
    case ftAutoInc: return QStringLiteral("自动型");
    case ftSmallint: case ftInteger: case ftWord: case ftLargeint: return QStringLiteral("整数型");
    case ftFloat: return QStringLiteral("实数型");
    case ftBCD: return QStringLiteral("BCD数型");
    case ftCurrency: return QStringLiteral("货币型");
    case ftDate: return QStringLiteral("日期型");
    case ftDateTime: return QStringLiteral("日期时间型");
    case ftTime: return QStringLiteral("时间型");
    case ftMemo: return QStringLiteral("备注型");
    case ftGraphic: return QStringLiteral("图像型");
    case ftBlob: return QStringLiteral("文件型");
    default: return QStringLiteral("字符型");   // strings, booleans and anything else
    }
}

// Only the string entry has "%1": the string type with size 20 gives "Varchar(20)", as does an
// unknown name, while the integer type ignores the size.
QString columnTypeFor(const QString& dtype, int size)
{
    for (const TypeName& t : typeNames())
        if (t.name == dtype.trimmed())
            return t.columnType.contains(QLatin1String("%1")) ? t.columnType.arg(size) : t.columnType;
    return QStringLiteral("Varchar(%1)").arg(size);
}

// Only the two drop-down styles get 2 and 3; every other name, memo and picture styles included,
// gives 1.
int styleCode(const QString& fstyle)
{
    const QString s = fstyle.trimmed();
    if (s == QStringLiteral("单选下拉框"))
        return 2;
    if (s == QStringLiteral("多选下拉框"))
        return 3;
    return 1;
}

QStringList styleNames()
{
    return {QStringLiteral("文本框"), QStringLiteral("单选下拉框"), QStringLiteral("多选下拉框"),
            QStringLiteral("备注框"), QStringLiteral("图像框")};
}

QStringList computationTypes()
{
    return {QStringLiteral("普通型"), QStringLiteral("计算型"), QStringLiteral("结果型")};
}

// FSelect holds the drop-down options that dropDownOptions reads.
QString definitionTableSql(const QString& table)
{
    return QStringLiteral("Create Table ") + table
           + QStringLiteral("b(ID integer,FName varchar(30),DType varchar(30),FSize integer,CType varchar(10),"
                            "FAlias varchar(30),FStyle varchar(15),FSelect text,FKey varchar(15))");
}

// Case-insensitive linear search; caption() falls back to the name itself when it finds nothing.
int FieldDefinition::indexOf(const QString& name) const
{
    for (int i = 0; i < names.size(); ++i)
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString FieldDefinition::caption(const QString& name) const
{
    const int i = indexOf(name);
    return i < 0 ? name : captions.at(i);
}

namespace {

// One entry per column, captioned by its own name, with style 1 and the plain computation type.
// Unlike loadDefinitions, it never sets loaded, which is how openDefinitions tells the two apart.
FieldDefinition fallback(const QList<ColumnInfo>& columns)
{
    FieldDefinition d;
    for (const ColumnInfo& c : columns) {
        d.names << c.name;
        d.kinds << c.kind;
        d.captions << c.name;
        d.styles << 1;
        d.ctypes << QStringLiteral("普通型");
    }
    return d;
}

// Definition rows in column order. The rows are read by ID: an engine may
// return an updated row elsewhere in its natural order, and that must not
// make a definition look stale and lose its captions.
QString rowsSql(const QString& table)
{
    return QStringLiteral("SELECT ID,FName,DType,FSize,CType,FAlias,FStyle,FSelect,FKey FROM ") + table
           + QStringLiteral("b ORDER BY ID");
}

} // namespace

FieldDefinition loadDefinitions(Connection& c, const QString& table, const QList<ColumnInfo>& columns)
{
    // A missing definition table falls back here without dropping anything.
    if (!c.hasTable(table + QLatin1Char('b')))
        return fallback(columns);
    struct DefRow {
        QString name, dtype, ctype, alias, style;
    };
    QList<DefRow> rows;
    try {
        QSqlQuery q = c.select(rowsSql(table));
        while (q.next())
            rows.append({q.value(1).toString(), q.value(2).toString(), q.value(4).toString(), q.value(5).toString(),
                         q.value(6).toString()});
    } catch (const EngineError&) {
        return fallback(columns);
    }
    // Rows belong to columns by name: IDs out of column order (rows moved
    // without renumbering, a typed position, an older file) are no reason
    // to throw the captions and options away. The definition is stale only
    // when the names differ from the columns' names.
    bool stale = rows.size() != columns.size();
    if (!stale) {
        QHash<QString, int> byName;
        for (int i = 0; i < rows.size(); ++i)
            byName.insert(rows.at(i).name, i);
        QList<DefRow> ordered;
        ordered.reserve(rows.size());
        for (const ColumnInfo& col : columns) {
            const auto it = byName.constFind(col.name);
            if (it == byName.constEnd()) {
                stale = true;
                break;
            }
            ordered.append(rows.at(*it));
            byName.erase(it);   // a name listed twice leaves a column without its row
        }
        if (!stale)
            rows = ordered;
    }
    if (stale) {
        // A failed drop is ignored; the table then still exists, so openDefinitions warns without
        // regenerating it.
        try {
            c.exec(QStringLiteral("DROP Table ") + table + QLatin1Char('b'));
        } catch (const EngineError&) {
        }
        return fallback(columns);
    }
    FieldDefinition d;
    QString firstMemo;
    // The first memo column by the columns' own kinds, not by the definition's type names.
    for (const ColumnInfo& col : columns)
        if (col.kind == ftMemo) {
            firstMemo = col.name;
            break;
        }
    // Rows now follow column order, so row i belongs to column i. Kinds come from the definition's
    // type name, not from col.kind.
    for (int i = 0; i < rows.size(); ++i) {
        const DefRow& r = rows.at(i);
        d.names << columns.at(i).name;
        d.captions << r.alias;
        d.ctypes << r.ctype;
        d.kinds << kindOfType(r.dtype);
        d.styles << styleCode(r.style);
        // Only the first row with the picture type becomes the picture field.
        if (r.dtype.trimmed() == QStringLiteral("图像型") && d.pictureField.isEmpty())
            d.pictureField = r.name;
        if (!firstMemo.isEmpty() && r.name == firstMemo)
            d.memoCaption = r.alias;
    }
    // An empty alias shows the column name instead.
    for (int i = 0; i < d.captions.size(); ++i)
        if (d.captions.at(i).isEmpty())
            d.captions[i] = d.names.at(i);
    // With no memo column, memoCaption stays empty; with an unaliased one, it becomes that
    // column's name.
    if (d.memoCaption.isEmpty())
        d.memoCaption = firstMemo;
    d.loaded = true;
    return d;
}

// Writes one row per column with IDs from 1, captioned by the column name. The style follows the
// type name: memo and picture types get their own boxes, all others the text box. The table's
// definition table name is then recorded in the program's ini file under "cyclostyle".
void regenerateDefinition(Connection& c, const QString& table, const QList<ColumnInfo>& columns)
{
    c.exec(definitionTableSql(table));
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnInfo& col = columns.at(i);
        const QString dtype = typeOfKind(col.kind);
        QString style = QStringLiteral("文本框");
        if (dtype == QStringLiteral("备注型"))
            style = QStringLiteral("备注框");
        else if (dtype == QStringLiteral("图像型"))
            style = QStringLiteral("图像框");
        c.exec(QStringLiteral("INSERT INTO ") + table
                   + QStringLiteral("b(ID,FName,DType,FSize,FAlias,CType,FStyle) VALUES (?,?,?,?,?,?,?)"),
               {i + 1, col.name, dtype, col.size, col.name, QStringLiteral("普通型"), style});
    }
    exeIni().writeString(QStringLiteral("cyclostyle"), table, table + QLatin1Char('b'));
}

// When loading fails, the fallback definition is returned, and the warning is shown each time,
// whether or not a table was just regenerated.
FieldDefinition openDefinitions(Connection& c, const QString& table, const QList<ColumnInfo>& columns, QWidget* parent)
{
    FieldDefinition d = loadDefinitions(c, table, columns);
    if (d.loaded)
        return d;
    // A missing table, or one dropped above as stale, is made again.
    if (!c.hasTable(table + QLatin1Char('b')))
        regenerateDefinition(c, table, columns);
    warning(parent, QStringLiteral("若需要下拉框，请在“修改字段附加设置”界面中进行设置！  "));
    return d;
}

// Takes the first row by ID whose name begins with column, so a longer name with that prefix and a
// lower ID matches first. Example: "a\r\nb\r\n" gives "a","b". An empty FSelect, no matching row
// or an engine error gives an empty list.
QStringList dropDownOptions(Connection& c, const QString& table, const QString& column)
{
    try {
        QSqlQuery q = c.select(QStringLiteral("SELECT FName,FSelect FROM ") + table + QStringLiteral("b ORDER BY ID"));
        while (q.next()) {
            if (!q.value(0).toString().startsWith(column))
                continue;
            QString text = q.value(1).toString();
            text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
            if (text.isEmpty())
                return {};
            if (text.endsWith(QLatin1Char('\n')))
                text.chop(1);
            return text.split(QLatin1Char('\n'));
        }
    } catch (const EngineError&) {
    }
    return {};
}

} // namespace tess
