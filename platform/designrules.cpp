/*
 * Checks and conversions used while designing information systems. RowValidation::check walks the
 * rows of a table definition in order and keeps counters across calls, so that key fields come
 * first and stay together. The name checks reject table, template, field, system and configuration
 * names that SQL or sys.ini could not carry. createTableSql and convertToTemplate turn definition
 * rows or existing columns into a table, or into a definition table named with a trailing b.
 */
#include "platform/designrules.h"

#include "common/definitions.h"
#include "common/paths.h"
#include "common/sqltext.h"

namespace tess {

namespace {

const QString kMemo = QStringLiteral("备注型");
const QString kGraphic = QStringLiteral("图像型");
const QString kFile = QStringLiteral("文件型");
const QString kString = QStringLiteral("字符型");
const QString kKey = QStringLiteral("是");

// Blank means invalid, null, or only whitespace once converted to text.
bool blank(const QVariant& v)
{
    return !v.isValid() || v.isNull() || v.toString().trimmed().isEmpty();
}

// The longest field name the definition table's FName column holds.
constexpr int kFieldNameChars = 30;

} // namespace

// Must be called once per row in order, with the names of the rows before it; returns an empty
// text when the row passes. validated counts the rows passed so far plus the current one.
QString RowValidation::check(const DefinitionRow& row, const QStringList& earlierNames)
{
    ++validated;
    // A row that fails an ordinary check has not been validated: counting it
    // would make the key rule misjudge the row once it is corrected.
    auto fail = [this](const QString& text) {
        --validated;
        return text;
    };
    const QString name = row.fname.trimmed();
    const QString dtype = row.dtype.trimmed();
    const QString style = row.fstyle.trimmed();
    if (blank(row.id))
        return fail(QStringLiteral("序号不能为空！  "));
    if (name.isEmpty())
        return fail(QStringLiteral("字段名称不能为空！  "));
    const QString why = fieldNameProblem(name);
    if (!why.isEmpty())
        return fail(why);
    // Names are compared trimmed and without regard to case, so "Name" and "name " clash.
    for (const QString& other : earlierNames)
        if (other.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return fail(QStringLiteral("字段名称“%1”重复！  ").arg(name));
    if (dtype.isEmpty())
        return fail(QStringLiteral("数据类型不能为空！  "));
    // An fsize that is not a number converts to 0 and is rejected for 字符型.
    if (dtype == kString && row.fsize.toInt() <= 0)
        return fail(QStringLiteral("字符型字段大小不能为空！  "));
    if (row.ctype.trimmed().isEmpty())
        return fail(QStringLiteral("计算类型不能为空！  "));
    // Memo, picture and file fields may leave the input box style empty.
    if (dtype != kMemo && dtype != kGraphic && dtype != kFile && style.isEmpty())
        return fail(QStringLiteral("输入框样式不能为空！  "));
    if ((style == QStringLiteral("单选下拉框") || style == QStringLiteral("多选下拉框")) && row.fselect.trimmed().isEmpty())
        return fail(QStringLiteral("输入框样式为下拉框时下拉框内容不能为空！  "));
    const bool key = row.fkey.trimmed() == kKey;
    // The first key must be the first row that passed. For example, with a normal row followed by
    // a key row, validated is 2 and keys is 0, so the error is returned.
    if (key && keys == 0 && validated != 1) {
        reset();
        return QStringLiteral("关键字段必须放在第一个字段位置！  ");
    }
    // For rows key, normal, key, the third row finds keys 1 and lastWasKey false, so it is
    // rejected.
    if (key && keys > 0 && !lastWasKey) {
        reset();
        return QStringLiteral("关键字段位置必须连续放在一起！  ");
    }
    if (key)
        ++keys;
    lastWasKey = key;
    return {};
}

// Each column is the trimmed name followed by the type columnTypeFor gives for dtype and size, in
// row order. The table name is inserted as given.
QString createTableSql(const QString& table, const QList<DefinitionRow>& rows)
{
    QStringList columns;
    for (const DefinitionRow& r : rows)
        columns << r.fname.trimmed() + QLatin1Char(' ') + columnTypeFor(r.dtype, r.fsize.toInt());
    return QStringLiteral("Create Table ") + table + QLatin1Char('(') + columns.join(QLatin1Char(',')) + QLatin1Char(')');
}

namespace {

// Every form must be a bare identifier; the first one that is not gives the message, with the
// reason isBareIdentifier returned.
QString nameProblem(const QString& name, const QString& what, const QStringList& forms)
{
    for (const QString& form : forms) {
        QString why;
        if (!sql::isBareIdentifier(form, &why))
            return QStringLiteral("“%1”不能作为%2：%3！  ").arg(name, what, why);
    }
    return {};
}

} // namespace

QString tableNameProblem(const QString& name)
{
    // The name with a trailing b, the name of its definition table, is checked too, so both tables
    // can be created.
    return nameProblem(name, QStringLiteral("数据库表名称"), {name, name + QLatin1Char('b')});
}

QString templateNameProblem(const QString& name)
{
    return nameProblem(name, QStringLiteral("模板名称"), {name, name + QLatin1Char('b')});
}

QString fieldNameProblem(const QString& name)
{
    // Names longer than 30 QString characters are rejected before the identifier check.
    if (name.size() > kFieldNameChars)
        return QStringLiteral("“%1”不能作为字段名称：名称不能超过%2个字符！  ").arg(name).arg(kFieldNameChars);
    return nameProblem(name, QStringLiteral("字段名称"), {name});
}

namespace {

// The first sign of a name that sys.ini cannot carry in a section name or
// key: "换行" for a line break, ";" when the name starts with one.
QString badConfigSign(const QString& name)
{
    // A leading ";" would make the line read as a comment in an ini file.
    if (name.startsWith(QLatin1Char(';')))
        return QStringLiteral(";");
    // Stops at the first =, [, ], control character or line or paragraph separator. The last three
    // kinds are reported as 换行 and the others as the character itself, so "a=b" gives "=".
    for (const QChar c : name)
        if (c == QLatin1Char('=') || c == QLatin1Char('[') || c == QLatin1Char(']') || c.category() == QChar::Other_Control
            || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator
                ? QStringLiteral("换行")
                : QString(c);
    return {};
}

} // namespace

QString systemNameProblem(const QString& name)
{
    // The name becomes a key of [SysName] and the start of section names.
    const QString sign = badConfigSign(name);
    if (sign == QLatin1String(";"))
        return QStringLiteral("信息系统名称不能以“;”开头！  ");
    if (!sign.isEmpty())
        return QStringLiteral("信息系统名称中不能有“%1”！  ").arg(sign);
    return {};
}

QString configNameProblem(const QString& name)
{
    const QString sign = badConfigSign(name);
    if (sign == QLatin1String(";"))
        return QStringLiteral("名称“%1”不能以“;”开头！  ").arg(name);
    if (!sign.isEmpty())
        return QStringLiteral("名称“%1”中不能有“%2”！  ").arg(name, sign);
    return {};
}

QString defaultStyleFor(const QString& dtype)
{
    if (dtype == kMemo)
        return QStringLiteral("备注框");
    if (dtype == kGraphic)
        return QStringLiteral("图像框");
    // 文件型 and every other type not named here get a text box.
    return QStringLiteral("文本框");
}

void convertToTemplate(Connection& c, const QString& name, const QList<ColumnInfo>& columns)
{
    // Creates the definition table, then adds one row per column: ID counts from 1, the alias
    // repeats the name, and the calculation type is 普通型.
    c.exec(definitionTableSql(name));
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnInfo& col = columns.at(i);
        const QString dtype = typeOfKind(col.kind);
        c.exec(QStringLiteral("INSERT INTO ") + name
                   + QStringLiteral("b(ID,FName,DType,FSize,FAlias,CType,FStyle) VALUES (?,?,?,?,?,?,?)"),
               {i + 1, col.name, dtype, col.size, col.name, QStringLiteral("普通型"), defaultStyleFor(dtype)});
    }
    // Registers the template under [cyclostyle] of the program folder's ini, keyed by name with
    // its definition table name as value.
    exeIni().writeString(QStringLiteral("cyclostyle"), name, name + QLatin1Char('b'));
}

} // namespace tess
