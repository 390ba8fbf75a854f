// Editing records: the toolbar and "编辑" commands, the fields that open
// windows, and the moments at which the field rules act.
#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QItemSelectionModel>
#include <QMenu>
#include <QTableView>
#include <QUrl>

#include "common/modal.h"
#include "common/datamodule.h"
#include "common/desktop.h"
#include "common/prompts.h"
#include "runtime/query/querycommands.h"
#include "runtime/shell/fieldwindows.h"
#include "runtime/shell/mainform.h"
#include "runtime/shell/pageview.h"
#include "runtime/shell/showpageform.h"

namespace tess {

namespace {
const QString kWarn = QStringLiteral("警告  ");
}

// The slot named by activeSlot picks the data set the toolbar acts on. "Table2" and "Table3" pick
// the detail tables; anything else picks master(), which may be null, so callers check master().
DataSet* TMainForm::target() const
{
    if (activeSlot == QLatin1String("Table2"))
        return ADOTable2;
    if (activeSlot == QLatin1String("Table3"))
        return ADOTable3;
    return master();
}

// Makes the same choice as target(), and the two must stay in step, or a command would read one
// table's definitions for another table's columns.
const FieldDefinition& TMainForm::targetDefinitions() const
{
    if (activeSlot == QLatin1String("Table2"))
        return fieldDef2;
    if (activeSlot == QLatin1String("Table3"))
        return fieldDef3;
    return fieldDef;
}

// Uses the same slot-to-grid mapping as target(), with DBGrid1 as the default.
QTableView* TMainForm::gridOf(const QString& slot) const
{
    if (slot == QLatin1String("Table2"))
        return DBGrid2;
    if (slot == QLatin1String("Table3"))
        return DBGrid3;
    return DBGrid1;
}

// The table and the query of a tier map to the same slot name. ADOQuery1 and any unknown data set
// fall to "Table1".
QString TMainForm::slotOf(DataSet* ds) const
{
    if (ds == ADOTable2 || ds == ADOQuery2)
        return QStringLiteral("Table2");
    if (ds == ADOTable3 || ds == ADOQuery3)
        return QStringLiteral("Table3");
    return QStringLiteral("Table1");
}

// Toolbar actions and menu items share the same handlers. 选择多行 is made checkable so its mark can
// follow toggleMultiSelect.
void TMainForm::connectEditing()
{
    connect(ToolButton6, &QAction::triggered, this, &TMainForm::ToolButton6Click);
    connect(ToolButton7, &QAction::triggered, this, &TMainForm::ToolButton7Click);
    connect(ToolButton8, &QAction::triggered, this, &TMainForm::ToolButton8Click);
    connect(ToolButton9, &QAction::triggered, this, &TMainForm::ToolButton9Click);
    connect(ToolButton10, &QAction::triggered, this, &TMainForm::ToolButton10Click);
    connect(ToolButton11, &QAction::triggered, this, &TMainForm::ToolButton11Click);
    rewire("增加", this, &TMainForm::ToolButton6Click);
    rewire("修改", this, &TMainForm::ToolButton8Click);
    rewire("写入", this, &TMainForm::ToolButton9Click);
    rewire("删除", this, &TMainForm::ToolButton10Click);
    rewire("插入图片", this, &TMainForm::ToolButton11Click);
    rewire("删除图片", this, &TMainForm::deletePicture);
    rewire("选择多行", this, &TMainForm::toggleMultiSelect);
    rewire("复制记录", this, &TMainForm::copyRecord);
    rewire("定位查找", this, &TMainForm::locateClick);
    item(QStringLiteral("选择多行"))->setCheckable(true);

    // The rule moments follow the data sets' own events.
    for (DataSet* ds : {ADOTable1, ADOQuery1, ADOTable2, ADOTable3}) {
        // Each data set event is re-emitted with the slot name, so listeners learn which tier the
        // data set belongs to.
        connect(ds, &DataSet::afterOpen, this, [this, ds] { emit setOpened(slotOf(ds), ds); });
        connect(ds, &DataSet::afterInsert, this, [this, ds] { emit recordStarted(slotOf(ds), ds); });
        connect(ds, &DataSet::afterEdit, this, [this, ds] { emit editStarted(slotOf(ds), ds); });
        connect(ds, &DataSet::afterPost, this, [this, ds] { emit recordWritten(slotOf(ds), ds); });
    }

    // The slot of the last grid or page box that had the focus.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
        // When focus moves to nothing, or to a widget outside the grids and page, the last slot is
        // kept, so a toolbar click still acts on the grid used last.
        if (!now)
            return;
        if (now == DBGrid2 || DBGrid2->isAncestorOf(now))
            activeSlot = QStringLiteral("Table2");
        else if (now == DBGrid3 || DBGrid3->isAncestorOf(now))
            activeSlot = QStringLiteral("Table3");
        else if (now == DBGrid1 || DBGrid1->isAncestorOf(now) || PagePanel->isAncestorOf(now))
            activeSlot = QStringLiteral("Table1");
    });
    // Entering a page box always makes Table1 active. A picture box becomes that slot's focused
    // picture, and a 结果型 box in entry mode signals resultFieldEntered. Kinds and ctypes are
    // bounds-checked separately because the two lists can differ in length.
    connect(pageView, &PageView::entered, this, [this](int field) {
        activeSlot = QStringLiteral("Table1");
        if (field < fieldDef.count() && fieldDef.kinds.at(field) == ftGraphic)
            focusedPicture[activeSlot] = fieldDef.names.at(field);
        if (field < fieldDef.ctypes.size() && fieldDef.ctypes.at(field) == QStringLiteral("结果型") && subsystemMode == 1)
            emit resultFieldEntered(activeSlot, DataSource1, field);
    });
    connect(pageView, &PageView::doubleClicked, this, &TMainForm::pageDoubleClicked);
    // A date or time picked on a written record can be written at once.
    connect(pageView, &PageView::picked, this, [this] {
        if (subsystemMode == 1)
            setWriteEnabled(true);
    });
    // Blob fields go to file handling. A field the page view's isConditionField callback accepts,
    // when the callback is set, requests a condition. Every other field requests a reference
    // lookup for Table1.
    connect(pageView, &PageView::ellipsisClicked, this, [this](int field) {
        const QString name = fieldDef.names.at(field);
        if (fieldDef.kinds.at(field) == ftBlob)
            fileColumn(DataSource1, name);
        else if (pageView->isConditionField && pageView->isConditionField(name))
            emit conditionRequested(name);
        else
            emit referenceRequested(QStringLiteral("Table1"), DataSource1, name);
    });
    connect(pageView, &PageView::pictureDoubleClicked, this, [this](int field) {
        TShowImageForm w(pictureOf(DataSource1->value(fieldDef.names.at(field))), this);
        runModal(w);
    });
    connect(pageView, &PageView::memoDoubleClicked, this, [this](int field) {
        // The memo window allows editing only in entry mode and only when the data source can be
        // modified.
        TShowMemoForm w(DataSource1, fieldDef.names.at(field), subsystemMode == 1 && DataSource1->canModify(), this);
        runModal(w);
    });
    for (QTableView* g : {DBGrid1, DBGrid2, DBGrid3}) {
        connect(g, &QTableView::doubleClicked, this, [this, g](const QModelIndex& i) { gridDoubleClicked(g, i); });
        // Entering a cell (its grid overlay says when), and any key in the
        // grid, re-apply the cell's rules.
        g->installEventFilter(this);
    }
    connectRules();
}

// Called when a cell is entered. Grids without a DataSetModel, negative columns and columns beyond
// the definitions are ignored, and in those cases the active slot does not change.
void TMainForm::gridCellEntered(QTableView* grid, int column)
{
    auto* m = qobject_cast<DataSetModel*>(grid->model());
    if (!m || column < 0)
        return;
    const QString slot = grid == DBGrid2 ? QStringLiteral("Table2") : grid == DBGrid3 ? QStringLiteral("Table3") : QStringLiteral("Table1");
    const FieldDefinition& defs = slot == QLatin1String("Table2") ? fieldDef2 : slot == QLatin1String("Table3") ? fieldDef3 : fieldDef;
    if (column >= defs.count())
        return;
    activeSlot = slot;
    if (defs.kinds.at(column) == ftGraphic)
        focusedPicture[slot] = defs.names.at(column);
    if (subsystemMode == 1 && defs.ctypes.at(column) == QStringLiteral("结果型"))
        emit resultFieldEntered(slot, m->dataSet(), column);
}

QString TMainForm::targetPictureField() const
{
    // The picture column whose box or cell last had the focus, else the first.
    const FieldDefinition& defs = targetDefinitions();
    const QString last = focusedPicture.value(activeSlot);
    // For example, a focused "Photo" that is still a picture column is returned. A name that is no
    // longer found (indexOf gives -1) or no longer a picture falls back to pictureField, which may
    // be empty; callers then do nothing.
    const int i = defs.names.indexOf(last);
    if (i >= 0 && defs.kinds.at(i) == ftGraphic)
        return last;
    return defs.pictureField;
}

// Only blob fields react to a double click on the page; all others are ignored.
void TMainForm::pageDoubleClicked(int field)
{
    if (field >= 0 && field < fieldDef.count() && fieldDef.kinds.at(field) == ftBlob)
        fileColumn(DataSource1, fieldDef.names.at(field));
}

// A blob column goes to file handling. Any other column opens the whole record in a page window.
void TMainForm::gridDoubleClicked(QTableView* grid, const QModelIndex& index)
{
    auto* m = qobject_cast<DataSetModel*>(grid->model());
    if (!m || !index.isValid())
        return;
    DataSet* ds = m->dataSet();
    const QString slot = grid == DBGrid2 ? QStringLiteral("Table2") : grid == DBGrid3 ? QStringLiteral("Table3") : QStringLiteral("Table1");
    const FieldDefinition& defs = slot == QLatin1String("Table2") ? fieldDef2 : slot == QLatin1String("Table3") ? fieldDef3 : fieldDef;
    const int col = index.column();
    // The definitions give the kind when they cover the column; otherwise the data set's own field
    // kind is used.
    const FieldKind k = col < defs.kinds.size() ? defs.kinds.at(col) : ds->fieldKind(col);
    if (k == ftBlob) {
        fileColumn(ds, ds->fieldName(col));
        return;
    }
    // The master grid's window is titled with the table name, and a detail grid's window with the
    // current tab's text.
    QString caption = currentTable;
    if (slot != QLatin1String("Table1"))
        caption = PageControl1->tabText(PageControl1->currentIndex());
    // The definitions are passed only when they match the data set's field count exactly.
    // Otherwise an empty definition is sent, so names and kinds are never paired with the wrong
    // columns.
    TShowPageForm f(ds, defs.count() == ds->fieldCount() ? defs : FieldDefinition(), caption, subsystemMode, this);
    runModal(f);
}

// Keeps the flag, the 写入 button and the 写入 menu item in step. The picture button also needs a
// picture field: on Table1 only the master's counts, while on the other slots any of the three
// definitions counts.
void TMainForm::setWriteEnabled(bool on)
{
    writeEnabled = on;
    ToolButton9->setEnabled(on);
    item(QStringLiteral("写入"))->setEnabled(on);
    bool picture = !fieldDef.pictureField.isEmpty();
    if (activeSlot != QLatin1String("Table1"))
        picture = picture || !fieldDef2.pictureField.isEmpty() || !fieldDef3.pictureField.isEmpty();
    ToolButton11->setEnabled(on && picture);
}

qlonglong TMainForm::nextIdentity(const QString& table, const QString& column)
{
    // The maximum is taken over the whole table, so for example a largest value of 41 gives 42,
    // and an empty table (NULL) gives 1. Two users can get the same number, which is why
    // renumberIdentity takes it again at write time.
    const QVariant v = db().scalar(QStringLiteral("SELECT MAX(") + column + QStringLiteral(") FROM ") + table);
    return v.isNull() ? 1 : v.toLongLong() + 1;
}

// The number given at 增加 is taken again when the record is written, under
// the table's write lock, unless the user typed over it: another user may
// have stored it meanwhile.
void TMainForm::renumberIdentity(DataSet& ds)
{
    // The entry is keyed by data set pointer and erased whether or not the number is retaken, so
    // each generated number is checked once.
    const auto it = generatedIdentity.constFind(&ds);
    if (it == generatedIdentity.cend())
        return;
    const QVariant generated = *it;
    generatedIdentity.erase(it);
    // The number is retaken only while column 0 still holds the generated value; a number the user
    // typed is kept.
    if (ds.fieldCount() > 0 && ds.value(0) == generated)
        ds.setValue(0, nextIdentity(ds.tableName(), ds.fieldName(0)));
}

// 增加 appends a record to the active tier, and only in entry mode (subsystemMode 1) with master and
// target open.
void TMainForm::ToolButton6Click()
{
    DataSet* ds = target();
    if (!master() || !ds || !ds->active() || subsystemMode != 1)
        return;
    const QString slot = activeSlot;
    const FieldDefinition& defs = targetDefinitions();
    // Emptiness is read before append() changes it, and it is passed on to numberRequested.
    const bool wasEmpty = ds->isEmpty();
    ds->append();
    // A first column of type 自动型 numbers itself (not in the sub-detail).
    if (slot != QLatin1String("Table3") && !defs.kinds.isEmpty() && defs.kinds.first() == ftAutoInc && ds->fieldCount() > 0) {
        // The table decides, not the rows shown: a detail shows one master's rows.
        ds->setValue(0, nextIdentity(ds->tableName(), ds->fieldName(0)));
        // The generated value is recorded so renumberIdentity can retake it when the record is
        // written.
        generatedIdentity.insert(ds, ds->value(0));
    }
    emit numberRequested(slot, ds, wasEmpty);
    // The detail and sub-detail tiers also announce the new record through homologyRequested.
    if (slot != QLatin1String("Table1"))
        emit homologyRequested(slot, ds);
    setWriteEnabled(true);
}

// Unlike 增加, this inserts at the current position, with no self-numbering and no numberRequested.
void TMainForm::ToolButton7Click()
{
    DataSet* ds = target();
    if (!master() || !ds || !ds->active() || subsystemMode != 1)
        return;
    const QString slot = activeSlot;
    ds->insert();
    if (slot != QLatin1String("Table1"))
        emit homologyRequested(slot, ds);
    setWriteEnabled(true);
}

void TMainForm::ToolButton8Click()
{
    DataSet* ds = target();
    if (!master() || !ds || !ds->active() || subsystemMode != 1)
        return;
    // An empty master cannot be edited; an empty detail goes on to editRecord, which warns and
    // then edits.
    if (ds == master() && ds->isEmpty())
        return;
    editRecord(ds);
    setWriteEnabled(true);
}

void TMainForm::editRecord(DataSet* ds)
{
    // An empty detail cannot be changed, only added to: say so; the data set
    // then goes on with a new record.
    if (ds == ADOTable2 && ds->state() == DataSetState::Browse && ds->isEmpty())
        warning(this, QStringLiteral("目前是空表应先单击“增加”按钮！  "), QStringLiteral("警告   "));
    ds->edit();
}

void TMainForm::ToolButton9Click()
{
    if (!master())
        return;
    // What is still in an open grid cell editor belongs to the record.
    for (QTableView* g : {DBGrid1, DBGrid2, DBGrid3})
        if (QWidget* ed = g->indexWidget(g->currentIndex()))
            QMetaObject::invokeMethod(g, "commitData", Q_ARG(QWidget*, ed));
    // Detail tiers are posted before the master, and tiers in Browse state are skipped. If a post
    // throws, the method stops there and writing stays enabled.
    for (DataSet* ds : {ADOTable2, ADOTable3, ADOTable1, ADOQuery1}) {
        if (!ds->active() || (ds->state() == DataSetState::Browse))
            continue;
        ds->post();
    }
    setWriteEnabled(false);
    showCount(QStringLiteral("当前数据库记录总数为"));
}

void TMainForm::ToolButton10Click()
{
    DataSet* ds = target();
    if (!master() || !ds || !ds->active() || subsystemMode != 1)
        return;
    if (message(this, QStringLiteral("确实要删除吗?  "), kWarn, Buttons::OkCancel, Icon::Question) != Answer::Ok)
        return;
    QTableView* grid = gridOf(activeSlot);
    QList<int> rows;
    // Selected rows are used only when the grid is in multi-select mode; otherwise only the
    // current record is deleted.
    if (grid->selectionMode() == QAbstractItemView::MultiSelection && grid->selectionModel())
        for (const QModelIndex& i : grid->selectionModel()->selectedRows())
            rows << i.row();
    if (rows.isEmpty()) {
        ds->deleteRecord();
    } else {
        // Bottom up, so the positions of the rows still to go stay put.
        std::sort(rows.begin(), rows.end(), std::greater<int>());
        // Controls are frozen while deleting, and the catch re-enables them before rethrowing, so
        // a failed delete does not leave the grids frozen.
        ds->disableControls();
        try {
            for (int r : rows) {
                // RecNo counts from 1 and view rows from 0. For example, selected rows 2 and 5
                // delete record 6 and then record 3.
                ds->setRecNo(r + 1);
                ds->deleteRecord();
            }
        } catch (...) {
            ds->enableControls();
            throw;
        }
        ds->enableControls();
        grid->clearSelection();
    }
    showCount(QStringLiteral("当前数据库记录总数为"));
}

void TMainForm::ToolButton11Click()
{
    DataSet* ds = target();
    const QString field = targetPictureField();
    if (!master() || !ds || !ds->active() || subsystemMode != 1 || field.isEmpty())
        return;
    const QString file = prompts().openFile(this, QStringLiteral("打开图片"),
                                            QStringLiteral("图片文件(*.BMP;*.JPG;*.JPGE)|*.BMP;*.JPG;*.JPGE;*.bmp;*.jpg;*.jpeg"));
    if (file.isEmpty())
        return;
    // The file is converted to bitmap bytes before the record is touched, so a file that cannot be
    // used changes nothing.
    const QByteArray bitmap = pictureFileAsBitmap(file);
    if (bitmap.isEmpty())
        return;   // not a picture we take, or a JPEG that did not decode
    editRecord(ds);
    // The value is set but not posted; it is stored when the user writes the record.
    ds->setValue(field, bitmap);
}

void TMainForm::deletePicture()
{
    DataSet* ds = target();
    const QString field = targetPictureField();
    if (!ds || !ds->active() || field.isEmpty() || ds->isEmpty())
        return;
    // Unlike the other editing commands, this one checks neither master() nor entry mode. The
    // emptied field stays unposted.
    ds->edit();
    ds->setValue(field, QVariant());
}

void TMainForm::toggleMultiSelect()
{
    QTableView* grid = gridOf(activeSlot);
    // Toggles the active grid between multi-select and single-select; the menu check mark follows
    // the new mode.
    const bool on = grid->selectionMode() != QAbstractItemView::MultiSelection;
    grid->setSelectionMode(on ? QAbstractItemView::MultiSelection : QAbstractItemView::SingleSelection);
    item(QStringLiteral("选择多行"))->setChecked(on);
}

void TMainForm::copyRecord()
{
    DataSet* ds = target();
    if (!master() || !ds || !ds->active() || ds->isEmpty() || subsystemMode != 1)
        return;
    // Texts and blob values are captured before 增加 moves the data set onto the new record.
    QStringList texts;
    for (int i = 0; i < ds->fieldCount(); ++i)
        texts << ds->text(i);
    QList<QVariant> blobs;
    for (int i = 0; i < ds->fieldCount(); ++i)
        blobs << (isBlobKind(ds->fieldKind(i)) ? ds->value(i) : QVariant());
    ToolButton6Click();
    // If 增加 did not put the data set into Insert, for example because its guards returned early,
    // nothing is copied.
    if (ds->state() != DataSetState::Insert)
        return;
    // The first column (usually the key or the number) and the numbered
    // field are left to the append rules.
    const int numbered = ds->fieldIndex(fieldRules.numbering.rule(ds).field);
    for (int i = 1; i < ds->fieldCount(); ++i) {
        if (i == numbered)
            continue;
        if (isBlobKind(ds->fieldKind(i)))
            ds->setValue(i, blobs.at(i));
        else
            ds->setText(i, texts.at(i));
    }
}

void TMainForm::locateClick()
{
    if (subsystemMode != 1) {
        warning(this, QStringLiteral("录入状态才能查找！  "));
        return;
    }
    if (master())
        queryCommands->locate();
}

// Loads or saves a file column, depending on the mode. In entry mode on a modifiable data set, the
// chosen file is read into the field and posted at once. Otherwise the field is saved to a file,
// with DOC as the default suffix, and opened with the desktop; if no program opens it, the user is
// told where it was saved.
void TMainForm::fileColumn(DataSet* ds, const QString& field)
{
    if (!ds || !ds->active() || ds->fieldIndex(field) < 0)
        return;
    if (subsystemMode == 1 && ds->canModify()) {
        const QString file = prompts().openFile(this, QStringLiteral("打开"), QStringLiteral("所有文件(*.*)|*.*"));
        if (file.isEmpty())
            return;
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            warning(this, QStringLiteral("文件打开出错！  "));
            return;
        }
        editRecord(ds);
        ds->setValue(field, f.readAll());
        ds->post();
        warning(this, QStringLiteral("保存完毕！  "));
        return;
    }
    const QString file = prompts().saveFile(
        this, QStringLiteral("另存为"),
        QStringLiteral("Word文件(*.DOC)|*.DOC|文本文件(*.TXT)|*.TXT|BMP文件(*.BMP)|*.BMP|JPG文件(*.JPG)|*.JPG|其它文件(*.*)|*.*"), {},
        QStringLiteral("DOC"));
    if (file.isEmpty())
        return;
    ds->saveToFile(ds->field(field), file);
    if (!openWithDesktop(QUrl::fromLocalFile(file)))
        warning(this, QStringLiteral("没有能打开此文件的程序，文件已保存在：\n%1  ").arg(QDir::toNativeSeparators(file)));
}

bool TMainForm::resolvePending()
{
    QList<DataSet*> pending;
    // Tiers are checked from the sub-detail up to the query. A record in Edit or Insert that shows
    // no change after updateRecord is cancelled without asking.
    for (DataSet* ds : {ADOTable3, ADOTable2, ADOTable1, ADOQuery1})
        if (ds->active() && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert)) {
            ds->updateRecord();
            if (ds->modified())
                pending << ds;
            else
                ds->cancel();
        }
    if (pending.isEmpty())
        return true;
    const Answer a = message(this, QStringLiteral("当前记录已修改但尚未写入，是否写入？  "), kWarn, Buttons::YesNoCancel,
                             Icon::Question);
    // Cancel makes the caller stop. No cancels every pending record, and Yes posts them in order.
    if (a == Answer::Cancel)
        return false;
    for (DataSet* ds : pending) {
        if (a == Answer::No) {
            ds->cancel();
            continue;
        }
        try {
            ds->post();
        } catch (const Abort&) {
            // An Abort, or an Error after its message, stops at that data set and returns false.
            // Data sets later in the list keep their pending state, and writing stays enabled.
            return false;
        } catch (const Error& e) {
            message(this, e.text(), QApplication::applicationName(), Buttons::Ok, Icon::Error);
            return false;
        }
    }
    setWriteEnabled(false);
    return true;
}

} // namespace tess
