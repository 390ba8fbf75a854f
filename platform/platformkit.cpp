#include "platform/platformkit.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFileInfo>
#include <QSqlQuery>
#include <QUrl>

#include "common/datamodule.h"
#include "common/errors.h"
#include "common/fieldkind.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "common/sqltext.h"
#include "platform/designrules.h"

namespace tess {

void openPlatformHelp(QWidget* parent)
{
    QString doc = bundledFile(QStringLiteral("sys.html"));
    if (!QFileInfo::exists(doc))
        doc = bundledFile(QStringLiteral("sys.chm"));
    if (!QFileInfo::exists(doc)) {
        warning(parent, QStringLiteral("找不到帮助文件“%1”。  ").arg(doc));
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(doc)))
        warning(parent, QStringLiteral("没有能打开“%1”的程序。  ").arg(doc));
}

QStringList informationSystems()
{
    return dataIni().readSection(QStringLiteral("SysName"));
}

QStringList systemTables(const QString& system, bool ordinaryOnly)
{
    if (system.isEmpty())
        return {};
    const IniFile ini = dataIni();
    const QString section = system + QStringLiteral("Table");
    QStringList out;
    for (const QString& line : ini.readSectionValues(section)) {
        const int eq = line.indexOf(QLatin1Char('='));
        const QString key = eq < 0 ? line : line.left(eq);
        const QString value = eq < 0 ? QString() : line.mid(eq + 1);
        if (ordinaryOnly && (value == QLatin1String("True") || value == QLatin1String("False")))
            continue;
        out << key;
    }
    return out;
}

namespace {

bool offered(FieldKind k, ColumnFilter f)
{
    switch (f) {
    case ColumnFilter::Plain:
        return !isBlobKind(k) && k != ftMemo;
    case ColumnFilter::Numeric:
        return isNumericKind(k);
    case ColumnFilter::NumericOrDate:
        return isNumericKind(k) || isDateKind(k);
    }
    return false;
}

Connection* systemDatabase()
{
    TADODataModule* m = dataModule();
    return m && m->ADOConnection1 && m->ADOConnection1->connected() ? m->ADOConnection1 : nullptr;
}

} // namespace

QStringList tableColumns(QWidget* parent, const QString& table, ColumnFilter filter)
{
    Connection* c = systemDatabase();
    if (table.isEmpty() || !c)
        return {};
    QStringList out;
    try {
        QString why;
        if (!sql::isBareIdentifier(table, &why))
            throw Error(QStringLiteral("“%1”不能作为数据库表名称：%2！  ").arg(table, why));
        // Opening the table is what tells a missing table from an empty one.
        c->select(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE 1=0"));
        c->forgetColumns();
        for (const ColumnInfo& col : c->columns(table))
            if (offered(col.kind, filter))
                out << col.name;
    } catch (const Error& e) {
        message(parent, e.text(), QStringLiteral("注意  "), Buttons::Ok, Icon::Error);
        return {};
    }
    return out;
}

QList<DefinedField> definedFields(const QString& table)
{
    Connection* c = systemDatabase();
    QList<DefinedField> out;
    if (table.isEmpty() || !c || !sql::isBareIdentifier(table + QLatin1Char('b')))
        return out;
    try {
        QSqlQuery q = c->select(QStringLiteral("SELECT FName,DType,CType FROM ") + table + QStringLiteral("b ORDER BY ID"));
        while (q.next())
            out << DefinedField{q.value(0).toString().trimmed(), q.value(1).toString().trimmed(), q.value(2).toString().trimmed()};
    } catch (const Error&) {
        return {};
    }
    return out;
}

void refill(QComboBox* box, const QStringList& items)
{
    const QSignalBlocker block(box);
    box->clear();
    box->addItems(items);
    box->setCurrentIndex(-1);
}

bool configNamesOk(QWidget* parent, const QStringList& names)
{
    for (const QString& n : names) {
        const QString why = configNameProblem(n);
        if (!why.isEmpty()) {
            message(parent, why, QStringLiteral("注意  "));
            return false;
        }
    }
    return true;
}

} // namespace tess
