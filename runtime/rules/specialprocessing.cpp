/*
 * Runs the named special-processing statements and prepares SQL-defined tables for the query
 * windows. openSpecial finds a definition by name, checks the input right, and shows TSpecialForm.
 * The form collects one typed value per parameter name, asks for confirmation, and passes the
 * values to runSpecial. runSpecial rejects empty or multi-statement text, binds the values and
 * executes under a write lock. For SQL-defined tables, sqlTableSource yields the statement and its
 * source table, derivedSource wraps the statement so it can be queried like a table, and
 * borrowedDefinitions matches result columns against the source's definition table.
 */
#include "runtime/rules/specialprocessing.h"

#include <QFormLayout>
#include <QHash>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QVBoxLayout>

#include "common/connection.h"
#include "common/datamodule.h"
#include "common/definitions.h"
#include "common/errors.h"
#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "common/sqllex.h"
#include "common/sqltext.h"

namespace tess::rules {

int runSpecial(Connection& c, const SpecialDef& def, const QMap<QString, QString>& values)
{
    // The check is on the trimmed text, so a statement of only spaces or line breaks is refused
    // before any lock is taken.
    if (def.FSQLMemo.trimmed().isEmpty())
        throw Error(QStringLiteral("“%1”没有设置SQL内容！  ").arg(def.FName));
    // Bound values never count as statements, the text itself must be one.
    if (sql::severalStatements(def.FSQLMemo))
        throw EngineError(QStringLiteral("一次只能执行一条SQL语句"));
    // The typed values travel in b.binds, separate from b.sql, so user text is never pasted into
    // the statement.
    const BoundStatement b = bindParameters(def.FSQLMemo, values);
    int n = 0;
    // The lock is keyed on FTableName, or on the item's own name when no table is set. An
    // exception from exec leaves n unset and propagates to the caller.
    c.withWriteLock(def.FTableName.isEmpty() ? def.FName : def.FTableName, [&] { n = c.exec(b.sql, b.binds); });
    return n;
}

// The constructor builds one label and one box per entry of names, in the same order, so
// edits.at(i) always holds the value for names.at(i).
TSpecialForm::TSpecialForm(Connection* connection, const SpecialDef& def, QWidget* parent)
    : QDialog(parent), conn(connection), item(def), names(specialParameterNames(def.FParam))
{
    setWindowTitle(QStringLiteral("特殊处理"));
    auto* v = new QVBoxLayout(this);
    auto* title = new QLabel(def.FName);
    title->setObjectName(QStringLiteral("ItemLabel"));
    v->addWidget(title);
    auto* form = new QFormLayout;
    for (int i = 0; i < names.size(); ++i) {
        auto* l = new QLabel(names.at(i));
        // Numbering starts at 1, so the first parameter gets Label1 and Edit1.
        l->setObjectName(QStringLiteral("Label%1").arg(i + 1));
        auto* e = new QLineEdit;
        e->setObjectName(QStringLiteral("Edit%1").arg(i + 1));
        // With the buddy set, a mnemonic on the label moves focus into its box.
        l->setBuddy(e);
        form->addRow(l, e);
        labels << l;
        edits << e;
    }
    v->addLayout(form);
    auto* h = new QHBoxLayout;
    h->addStretch();
    okButton = new QPushButton(QStringLiteral("确定"));
    cancelButton = new QPushButton(QStringLiteral("取消"));
    h->addWidget(okButton);
    h->addWidget(cancelButton);
    v->addLayout(h);
    connect(okButton, &QPushButton::clicked, this, &TSpecialForm::okClicked);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    applyWindowFont(this);
}

// Each box's text is keyed by its parameter name. A name listed twice keeps only the text of its
// later box, because QMap::insert replaces the earlier value.
void TSpecialForm::okClicked()
{
    QMap<QString, QString> values;
    for (int i = 0; i < names.size(); ++i)
        values.insert(names.at(i), edits.at(i)->text());
    // Any answer other than Ok leaves the dialog open with nothing run.
    if (prompts().box(this, QStringLiteral("确实要执行“%1”吗?  ").arg(item.FName), QStringLiteral("警告  "),
                      Buttons::OkCancel, Icon::Question)
        != Answer::Ok)
        return;
    try {
        // Only Error is caught here; any other exception leaves okClicked. On Error the dialog
        // stays open so the values can be corrected and run again.
        affected = runSpecial(*conn, item, values);
    } catch (const Error& e) {
        message(this, QStringLiteral("“%1”执行失败，没有改动任何记录。  \n%2").arg(item.FName, e.text()),
                QStringLiteral("警告  "), Buttons::Ok, Icon::Error);
        return;
    }
    // A negative count is shown as 0; for example, affected = -1 prints "共处理了0条记录".
    message(this, QStringLiteral("“%1”执行完毕，共处理了%2条记录！  ").arg(item.FName).arg(std::max(affected, 0)),
            QStringLiteral("提示信息  "));
    // Accepting makes runModal in openSpecial return Accepted, so openSpecial reports true.
    accept();
}

bool openSpecial(Connection& c, const QString& system, const QString& name, QWidget* parent)
{
    std::optional<SpecialDef> def;
    try {
        // The first definition whose FName equals name exactly is taken. An Error while reading
        // the store is shown and ends the call with false.
        for (const SpecialDef& d : SqlMemoStore().specialsOf(system))
            if (d.FName == name) {
                def = d;
                break;
            }
    } catch (const Error& e) {
        warning(parent, e.text());
        return false;
    }
    if (!def) {
        warning(parent, QStringLiteral("没有找到特殊处理“%1”的定义！  ").arg(name));
        return false;
    }
    // The right is checked only when FInput, trimmed, is "True" in any letter case, so " true "
    // also triggers it. Any other value skips the check.
    if (def->FInput.trimmed().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 && !logonState().FInput) {
        warning(parent, QStringLiteral("您没有录入权限，不能执行“%1”！  ").arg(name));
        return false;
    }
    // The dialog lives on the stack for the length of the modal run.
    TSpecialForm f(&c, *def, parent);
    return runModal(f) == QDialog::Accepted;
}

// ---- SQL-defined tables ------------------------------------------------------------

QString firstFromTable(const QString& statement)
{
    // The scan visits only significant tokens. When the token after a FROM is not a Word, the scan
    // moves on to a later FROM, such as one inside a subquery. It returns the first Word found
    // that way.
    const QList<sql::Token> t = sql::lex(statement);
    for (int i = sql::nextSignificant(t, 0); i >= 0; i = sql::nextSignificant(t, i + 1)) {
        if (!t.at(i).is("from"))
            continue;
        const int n = sql::nextSignificant(t, i + 1);
        if (n >= 0 && t.at(n).type == sql::Token::Word)
            return t.at(n).text;
    }
    return QString();
}

SqlTableSource sqlTableSource(const QString& system, const QString& table)
{
    SqlTableSource s;
    try {
        if (const auto d = SqlMemoStore().sqlTable(system, table))
            s.statement = d->FSQLMemo.trimmed();
    } catch (const Error&) {
        // A damaged store reads as no statement; the caller says so.
    }
    // Trailing semicolons are stripped, so "select * from T;;" becomes "select * from T". The
    // statement must not end in ';' once derivedSource puts it inside parentheses.
    while (s.statement.endsWith(QLatin1Char(';')))
        s.statement.chop(1);
    // Without a stored statement the table is read as it stands (a view of
    // that name, or a table).
    if (s.statement.isEmpty() && sql::isBareIdentifier(table, nullptr, 200))
        s.statement = QStringLiteral("Select * From ") + table;
    // A [SourceTable] entry for the table takes precedence over the table parsed from the
    // statement.
    s.sourceTable = dataIni().readString(QStringLiteral("SourceTable"), table, QString());
    if (s.sourceTable.isEmpty())
        s.sourceTable = firstFromTable(s.statement);
    return s;
}

// For example, "Select * From T" and "T" give "(Select * From T) T".
QString derivedSource(const QString& statement, const QString& table)
{
    return QLatin1Char('(') + statement + QStringLiteral(") ") + table;
}

FieldDefinition borrowedDefinitions(Connection& c, const QString& source, const QList<ColumnInfo>& columns)
{
    struct Row {
        QString dtype, ctype, alias, style;
    };
    QHash<QString, Row> rows;
    // The definition table is the source name with "b" appended; source "Goods" reads "Goodsb". It
    // is read only when the name passes isBareIdentifier and that table exists, because the name
    // is pasted into the query text.
    if (!source.isEmpty() && sql::isBareIdentifier(source, nullptr, 200) && c.hasTable(source + QLatin1Char('b'))) {
        try {
            QSqlQuery q = c.select(QStringLiteral("SELECT FName,DType,CType,FAlias,FStyle FROM ") + source + QStringLiteral("b"));
            // Names are stored in lower case so columns match without regard to case. A name
            // listed twice keeps its last row, since QHash::insert replaces the earlier one.
            while (q.next())
                rows.insert(q.value(0).toString().toLower(),
                            {q.value(1).toString(), q.value(2).toString(), q.value(3).toString(), q.value(4).toString()});
        } catch (const Error&) {
        }
    }
    FieldDefinition d;
    for (const ColumnInfo& col : columns) {
        const auto it = rows.constFind(col.name.toLower());
        d.names << col.name;
        // A column the source does not describe keeps its own kind and name, style 1 and "普通型".
        if (it == rows.constEnd()) {
            d.kinds << col.kind;
            d.captions << col.name;
            d.styles << 1;
            d.ctypes << QStringLiteral("普通型");
            continue;
        }
        // Each empty attribute of a matched row falls back on its own to the column's value or
        // default.
        d.kinds << (it->dtype.isEmpty() ? col.kind : kindOfType(it->dtype));
        d.captions << (it->alias.isEmpty() ? col.name : it->alias);
        d.styles << styleCode(it->style);
        d.ctypes << (it->ctype.isEmpty() ? QStringLiteral("普通型") : it->ctype);
        // Only the first column typed "图像型" becomes the picture field; later ones are ignored.
        if (it->dtype.trimmed() == QStringLiteral("图像型") && d.pictureField.isEmpty())
            d.pictureField = col.name;
        // The memo test uses the result column's own kind, not the borrowed one, and keeps the
        // first memo caption found.
        if (col.kind == ftMemo && d.memoCaption.isEmpty())
            d.memoCaption = d.captions.last();
    }
    // loaded is true when any definition row was read, even if no result column matched one.
    d.loaded = !rows.isEmpty();
    return d;
}

} // namespace tess::rules
