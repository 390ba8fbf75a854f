#pragma once
// Driving the relation and rule editors as a person does: choosing by
// typing into a chooser, clicking buttons and list lines.
#include <QComboBox>
#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

#include "common/definitions.h"
#include "platformworld.h"

namespace tess::test {

// Chooses an item with the keyboard: Home, then Down to the item.
inline bool pick(QComboBox* box, const QString& text)
{
    box->setFocus();
    const int index = box->findText(text);
    if (index >= 0) {
        QTest::keyClick(box, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(box, Qt::Key_Down);
    }
    if (box->currentText() != text)
        qWarning("chooser shows \"%s\", not \"%s\"", qPrintable(box->currentText()), qPrintable(text));
    return box->currentText() == text;
}

// Types into an edit box as a person does: ASCII with key presses, other
// characters as an input method commits them.
inline void typeText(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        if (c.unicode() < 128) {
            QTest::keyClick(w, c.toLatin1());
        } else {
            QInputMethodEvent e;
            e.setCommitString(QString(c));
            QCoreApplication::sendEvent(w, &e);
        }
    }
}

inline QStringList itemsOf(const QComboBox* box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

inline QStringList linesOf(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

inline void click(QPushButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton);
}

// Clicks the line with that text.
inline bool clickLine(QListWidget* list, const QString& text)
{
    const auto found = list->findItems(text, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    list->scrollToItem(found.first());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
    return list->currentItem() == found.first() && found.first()->isSelected();
}

// The sales system the editors work on: 订单 with its lines, goods, stock
// and an issue note; a view and a virtual table defined by SQL statements.
inline void makeSalesSystem(PlatformWorld& w)
{
    Connection& c = w.conn();
    c.exec("Create Table 订单(订单号 Varchar(20),客户 Varchar(20),总金额 Money,备注 Text,照片 Image,条件 Varchar(200))");
    c.exec("Create Table 订单明细(序号 Integer,订单号 Varchar(20),商品编号 Varchar(10),商品名称 Varchar(20),"
           "数量 Integer,单价 Float,金额 Money,日期 DateTime)");
    c.exec("Create Table 商品(编号 Varchar(10),名称 Varchar(20),售价 Float)");
    c.exec("Create Table 库存(商品编号 Varchar(10),商品名称 Varchar(20),库存数量 Integer)");
    c.exec("Create Table 出库明细(单号 Varchar(10),商品编号 Varchar(10),商品名称 Varchar(20),数量 Integer,出库日期 Date)");
    IniFile ini = dataIni();
    ini.writeString("SysName", "销售", "订单");
    for (const char* t : {"订单", "订单明细", "商品", "库存", "出库明细"})
        ini.writeString("销售Table", QString::fromUtf8(t), QString::fromUtf8(t));
    ini.writeString("销售Table", "视图", "False");
    ini.writeString("销售Table", "虚表", "True");
    ini.writeString("SysName", "人事", "职工");
    ini.writeString("人事Table", "职工", "职工");
}

// Definition rows: name, type, computation type.
inline void defineFields(PlatformWorld& w, const QString& table, const QList<QStringList>& rows)
{
    Connection& c = w.conn();
    c.exec(definitionTableSql(table));
    for (int i = 0; i < rows.size(); ++i)
        c.exec("INSERT INTO " + table + "b(ID,FName,DType,FSize,CType,FAlias,FStyle) VALUES (?,?,?,20,?,?,'文本框')",
               {i + 1, rows[i][0], rows[i][1], rows[i][2], rows[i][0]});
}

} // namespace tess::test
