#pragma once
// Drives the multi-table query window as a person does.
#include <QComboBox>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QTest>

#include "runtime/query/joinqueryform.h"

namespace tess::test {

// What a person does in the window, one step a string:
// "T:name" picks a table in the table box, "F:name" clicks a field in the
// field list, ">" ">>" "<" "<<" click those buttons, "C:n" clicks row n of
// the chosen fields, "D" drags something from outside the window onto the
// chosen list.
inline void act(query::TJoinQueryForm& f, const QString& step)
{
    if (step.startsWith("T:")) {
        const int i = f.tableBox->findText(step.mid(2));
        QVERIFY2(i >= 0, qPrintable(step));
        // Through the open list, as a click on an entry does (the same
        // entry picked again counts too).
        f.tableBox->showPopup();
        QAbstractItemView* v = f.tableBox->view();
        v->setCurrentIndex(v->model()->index(i, 0));
        QTest::keyClick(v, Qt::Key_Return);
        QTRY_VERIFY(!v->isVisible());
    } else if (step.startsWith("F:")) {
        const QList<QListWidgetItem*> hit = f.fieldList->findItems(step.mid(2), Qt::MatchExactly);
        QVERIFY2(!hit.isEmpty(), qPrintable(step));
        QTest::mouseClick(f.fieldList->viewport(), Qt::LeftButton, {}, f.fieldList->visualItemRect(hit.first()).center());
    } else if (step.startsWith("C:")) {
        QListWidgetItem* it = f.chosenList->item(step.mid(2).toInt());
        QVERIFY(it);
        QTest::mouseClick(f.chosenList->viewport(), Qt::LeftButton, {}, f.chosenList->visualItemRect(it).center());
    } else if (step == "D") {
        // The drop a drag from the field list ends with.
        QMimeData mime;
        mime.setData("application/x-qabstractitemmodeldatalist", QByteArray());
        const QPoint at = f.chosenList->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        // Qt takes the drag's source from the running drag; without one the
        // list refuses, as it must for drags from elsewhere.
        QCoreApplication::sendEvent(f.chosenList->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
    } else {
        QPushButton* b = step == ">"    ? f.addButton
                         : step == ">>" ? f.addAllButton
                         : step == "<"  ? f.removeButton
                                        : f.removeAllButton;
        QTest::mouseClick(b, Qt::LeftButton);
    }
}


} // namespace tess::test
