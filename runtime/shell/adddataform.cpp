/*
 * Shows an object table for picking a row into a subject record. The constructor opens the table
 * by name, loads its field definitions, and wraps each toolbar action so that Abort is silent and
 * Error is shown. It then builds a category tree from the drop-down columns and a grid with a
 * model, a delegate and an overlay. Clicking a tree option filters the table by that value. choose
 * checks the quantity rule, then copies the mapped fields of the current row into the subject set;
 * a grid double click calls choose and closes the window on success.
 */
#include "runtime/shell/adddataform.h"

#include <QAction>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/datasetmodel.h"
#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "common/sqltext.h"
#include "runtime/query/locateform.h"
#include "runtime/rules/reference.h"
#include "runtime/shell/fieldwindows.h"
#include "runtime/shell/griddelegate.h"
#include "runtime/shell/gridoverlay.h"

namespace tess {

TAddDataForm::TAddDataForm(Connection* c, DataSet* subjectDs, const QString& subjectName, const QString& objectName,
                           const QString& systemName, QWidget* parent)
    : QDialog(parent), conn(c), subject(subjectDs), subjectTable(subjectName), objectTable(objectName), system(systemName)
{
    setObjectName(QStringLiteral("TAddDataForm"));
    setWindowTitle(objectTable);
    resize(640, 420);
    ADOTable1 = new DataSet(c, this);
    // A name that is not a bare identifier leaves the table name empty, so the constructor throws
    // before anything is opened.
    ADOTable1->setTableName(sql::isBareIdentifier(objectTable) ? objectTable : QString());
    if (ADOTable1->tableName().isEmpty())
        throw Error(QStringLiteral("“%1”不能用作表名！  ").arg(objectTable));
    ADOTable1->open();
    definitions = loadDefinitions(*c, objectTable, ADOTable1->fieldList());

    ToolBar1 = new QToolBar(this);
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // add keeps every action in actions, so item can find it by caption. It runs the action's body
    // inside the handler so errors never escape the slot.
    auto add = [this](const QString& caption, std::function<void()> f) {
        QAction* a = ToolBar1->addAction(caption);
        connect(a, &QAction::triggered, this, [this, f] {
            try {
                f();
            } catch (const Abort&) {
            } catch (const Error& e) {
                message(this, e.text(), QStringLiteral("错误   "), Buttons::Ok, Icon::Error);
            }
        });
        actions << a;
    };
    add(QStringLiteral("增加"), [this] { ADOTable1->append(); });
    add(QStringLiteral("修改"), [this] { ADOTable1->edit(); });
    add(QStringLiteral("写入"), [this] { ADOTable1->post(); });
    add(QStringLiteral("删除"), [this] {
        // Deletion is skipped on an empty table.
        if (!ADOTable1->isEmpty())
            ADOTable1->deleteRecord();
    });
    add(QStringLiteral("图片"), [this] { loadPicture(); });
    add(QStringLiteral("查找"), [this] {
        query::QuerySource src;
        // Locate searches every field of the object table.
        src.fields = query::QueryFields::allOf(*ADOTable1);
        src.table = objectTable;
        src.connection = conn;
        query::TLocateForm::run(this, src, *ADOTable1);
    });
    add(QStringLiteral("选择"), [this] { choose(); });
    add(QStringLiteral("关闭"), [this] { reject(); });

    TreeView1 = new QTreeWidget(this);
    TreeView1->setHeaderHidden(true);
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { treeClicked(node); });
    buildTree();

    DBGrid1 = new QTableView(this);
    DBGrid1->setStyleSheet(QStringLiteral("QHeaderView::section { background-color: rgb(243,243,238); }"));
    model = new DataSetModel(ADOTable1, this);
    model->setCaptions(definitions.captions);
    DBGrid1->setModel(model);
    model->follow(DBGrid1->selectionModel());
    auto* delegate = new GridDelegate(ADOTable1, &definitions, DBGrid1);
    delegate->setActive(true);
    DBGrid1->setItemDelegate(delegate);
    auto* overlay = new GridOverlay(DBGrid1, this);
    overlay->attach(ADOTable1, &definitions);
    // A double click on a picture cell opens that field's image in a modal viewer.
    connect(overlay, &GridOverlay::pictureDoubleClicked, this, [this](const QString& field) {
        TShowImageForm w(pictureOf(ADOTable1->value(field)), this);
        runModal(w);
    });
    // A double click picks the row and closes the window.
    DBGrid1->setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::EditKeyPressed);
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] {
        try {
            // The window closes only when choose succeeds. A refused pick keeps it open, and an
            // Error is shown without closing.
            if (choose())
                accept();
        } catch (const Error& e) {
            message(this, e.text(), QStringLiteral("错误   "), Buttons::Ok, Icon::Error);
        }
    });
    DBGrid1->resizeColumnsToContents();
    // An auto-increment column is hidden when either the field's own kind or the definition's kind
    // says so. After sizing to content, any column wider than 100 pixels is cut to 100.
    for (int i = 0; i < ADOTable1->fieldCount(); ++i) {
        if (ADOTable1->fieldKind(i) == ftAutoInc || (i < definitions.count() && definitions.kinds.at(i) == ftAutoInc))
            DBGrid1->setColumnHidden(i, true);
        if (DBGrid1->columnWidth(i) > 100)
            DBGrid1->setColumnWidth(i, 100);
    }

    auto* split = new QSplitter(this);
    split->addWidget(TreeView1);
    split->addWidget(DBGrid1);
    split->setStretchFactor(1, 1);
    split->setSizes({140, 500});
    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(ToolBar1);
    lay->addWidget(split, 1);
}

// Returns the first action whose text equals caption, for example item("选择"), or null when none
// matches.
QAction* TAddDataForm::item(const QString& caption) const
{
    for (QAction* a : actions)
        if (a->text() == caption)
            return a;
    return nullptr;
}

// The tree has three levels: the root "全部", one node for each column of style 2 or 3 holding the
// field name in UserRole, and that column's non-blank drop-down options under it. QList::value
// gives 0 for an index past the styles list, so such columns are skipped.
void TAddDataForm::buildTree()
{
    auto* root = new QTreeWidgetItem(TreeView1, {QStringLiteral("全部")});
    for (int i = 0; i < definitions.count(); ++i) {
        if (definitions.styles.value(i) != 2 && definitions.styles.value(i) != 3)
            continue;
        auto* column = new QTreeWidgetItem(root, {definitions.captions.value(i)});
        column->setData(0, Qt::UserRole, definitions.names.at(i));
        for (const QString& option : dropDownOptions(*conn, objectTable, definitions.names.at(i)))
            if (!option.trimmed().isEmpty())
                new QTreeWidgetItem(column, {option});
    }
    TreeView1->expandItem(root);
}

// The root clears the filter and a column node does nothing. An option filters the table to rows
// where its column equals the option text, passed through sql::quoted.
void TAddDataForm::treeClicked(QTreeWidgetItem* node)
{
    if (!node)
        return;
    if (!node->parent()) {
        ADOTable1->setFiltered(false);
        return;
    }
    if (!node->parent()->parent())
        return;   // a column: nothing to filter by
    const QString column = node->parent()->data(0, Qt::UserRole).toString();
    ADOTable1->setFilter(column + QStringLiteral(" =") + sql::quoted(node->text(0)));
    ADOTable1->setFiltered(true);
}

bool TAddDataForm::choose()
{
    // With no current record there is nothing to pick.
    if (ADOTable1->recNo() <= 0)
        return false;
    const IniFile ini = dataIni();
    // A refused quantity check shows a warning and copies nothing.
    if (!rules::quantityAllowsPick(ini, system, subjectTable, objectTable, *ADOTable1)) {
        warning(this, QStringLiteral("数量已为0！  "), QStringLiteral("警告  "));
        return false;
    }
    rules::copyCitation(ini, system, subjectTable, objectTable, *ADOTable1, *subject);
    return true;
}

// Needs a picture field and at least one record. A cancelled file dialog or a file that yields no
// bitmap changes nothing. The record is left in edit state with the new picture until 写入 posts it.
void TAddDataForm::loadPicture()
{
    if (definitions.pictureField.isEmpty() || ADOTable1->isEmpty())
        return;
    const QString file = prompts().openFile(this, QStringLiteral("打开图片"),
                                            QStringLiteral("图片文件(*.BMP;*.JPG;*.JPGE)|*.BMP;*.JPG;*.JPGE;*.bmp;*.jpg;*.jpeg"));
    if (file.isEmpty())
        return;
    const QByteArray bitmap = pictureFileAsBitmap(file);
    if (bitmap.isEmpty())
        return;
    ADOTable1->edit();
    ADOTable1->setValue(definitions.pictureField, bitmap);
}

} // namespace tess
