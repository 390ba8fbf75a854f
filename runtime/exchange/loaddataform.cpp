/*
 * Runs the database import window. The chosen kind and file open a SourceTable. Its records fill
 * DBGrid1 through a query model, and its field names become rows of StringGrid2. A press on column
 * 2 of that grid lays ComboBox1 over the cell, and a pick goes through RowMapping, with the
 * caption in column 2 and the position in column 3. "导入" then passes those positions and the
 * source's reader to importRecords. src, model and clickedRow are shared state, and closeSource
 * resets all three before each open, on close and in the destructor.
 */
#include "runtime/exchange/loaddataform.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSqlQueryModel>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "common/busycursor.h"
#include "common/errors.h"
#include "common/modal.h"
#include "common/prompts.h"
#include "runtime/exchange/fieldchooser.h"

namespace tess {

namespace {

const QString kFirstPanel = QStringLiteral("“导入”数据前，应先备份好数据库（包括空的数据库）");

// The source records as the grid shows them: raw contents (pictures, OLE
// objects) by their size instead of their bytes.
class SourceModel : public QSqlQueryModel {
public:
    using QSqlQueryModel::QSqlQueryModel;
    // Only the display role is changed, so other roles still give the raw bytes. A 2048-byte
    // picture shows as its size.
    QVariant data(const QModelIndex& index, int role) const override
    {
        const QVariant v = QSqlQueryModel::data(index, role);
        if (role == Qt::DisplayRole && v.typeId() == QMetaType::QByteArray)
            return QStringLiteral("（%1字节）").arg(v.toByteArray().size());
        return v;
    }
};

} // namespace

TLoadDataForm::TLoadDataForm(const ImportTarget& t, QWidget* parent) : QDialog(parent), target(t)
{
    setObjectName(QStringLiteral("TLoadDataForm"));
    setWindowTitle(QStringLiteral("导入数据库"));
    applyWindowFont(this);
    resize(760, 760);

    auto* kindBox = new QGroupBox(QStringLiteral("数据库类型"));
    auto* kl = new QHBoxLayout(kindBox);
    auto radio = [&](const char* name, const char* caption) {
        auto* r = new QRadioButton(QString::fromUtf8(caption));
        r->setObjectName(QLatin1String(name));
        kl->addWidget(r);
        return r;
    };
    RadioButton1 = radio("RadioButton1", "Paradox");
    RadioButton2 = radio("RadioButton2", "DbaseIII、IV");
    RadioButton3 = radio("RadioButton3", "Foxpro");
    RadioButton4 = radio("RadioButton4", "Access");
    // Access is the kind chosen when the window opens.
    RadioButton4->setChecked(true);
    kl->addSpacing(20);
    kl->addWidget(new QLabel(QStringLiteral("数据库表")));
    cbTableName = new QComboBox;
    cbTableName->setObjectName(QStringLiteral("cbTableName"));
    cbTableName->setMinimumWidth(160);
    // The table list is enabled only after an Access database has been opened.
    cbTableName->setEnabled(false);
    kl->addWidget(cbTableName);
    kl->addStretch();
    connect(cbTableName, qOverload<int>(&QComboBox::activated), this, &TLoadDataForm::tableChosen);

    DBGrid1 = new QTableView;
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    // panel2 shows the pressed record's row counted from 1.
    connect(DBGrid1, &QTableView::pressed, this, [this](const QModelIndex& at) {
        panel2->setText(QStringLiteral("当前记录序号为：") + QString::number(at.row() + 1));
    });

    auto* mapBox = new QGroupBox(QStringLiteral("字段对应设置"));
    StringGrid2 = new QTableWidget(0, 4);
    StringGrid2->setObjectName(QStringLiteral("StringGrid2"));
    StringGrid2->setHorizontalHeaderLabels({QStringLiteral("源数据库中字段序号"), QStringLiteral("源数据库中字段名"),
                                            QStringLiteral("本系统数据库字段名"), QStringLiteral("本系统数据库字段序号")});
    const int widths[] = {153, 153, 144, 136};
    for (int c = 0; c < 4; ++c)
        StringGrid2->setColumnWidth(c, widths[c]);
    StringGrid2->verticalHeader()->hide();
    StringGrid2->verticalHeader()->setDefaultSectionSize(18);
    StringGrid2->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid2->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tall enough for the header and ten 18-pixel rows.
    StringGrid2->setMinimumHeight(StringGrid2->horizontalHeader()->sizeHint().height() + 10 * 18
                                  + 2 * StringGrid2->frameWidth());
    fixedColour(StringGrid2);
    // The cells cannot be edited, so presses are caught on the viewport to place the chooser.
    StringGrid2->viewport()->installEventFilter(this);
    auto* mv = new QVBoxLayout(mapBox);
    mv->addWidget(StringGrid2);
    // The chooser lists target.aliases in field order, so the index it reports to pick is a field
    // position.
    ComboBox1 = new FieldChooser(StringGrid2, target.aliases);
    connect(ComboBox1, qOverload<int>(&QComboBox::activated), this, &TLoadDataForm::pick);

    auto* rangeBox = new QGroupBox(QStringLiteral("导入范围"));
    auto* rl = new QHBoxLayout(rangeBox);
    auto edit = [&](const char* name, const char* label) {
        auto* e = new QLineEdit;
        e->setObjectName(QLatin1String(name));
        e->setFixedWidth(80);
        digitsOnly(e);
        rl->addWidget(new QLabel(QString::fromUtf8(label)));
        rl->addWidget(e);
        return e;
    };
    Editz1 = edit("Editz1", "开始序数");
    Editz2 = edit("Editz2", "结束序数");
    rl->addStretch();

    auto button = [&](const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption));
        b->setAutoDefault(false);
        return b;
    };
    openButton = button("打开");
    autoButton = button("自动匹配");
    deleteButton = button("删除");
    importButton = button("导入");
    closeButton = button("关闭");
    connect(openButton, &QPushButton::clicked, this, &TLoadDataForm::openClick);
    connect(autoButton, &QPushButton::clicked, this, &TLoadDataForm::autoMatchClick);
    connect(deleteButton, &QPushButton::clicked, this, &TLoadDataForm::deleteClick);
    connect(importButton, &QPushButton::clicked, this, &TLoadDataForm::importClick);
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
    auto* bl = new QHBoxLayout;
    bl->addWidget(rangeBox, 1);
    for (QPushButton* b : {openButton, autoButton, deleteButton, importButton, closeButton})
        bl->addWidget(b);

    StatusBar1 = new QStatusBar;
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(false);
    panel1 = new QLabel(kFirstPanel);
    panel2 = new QLabel;
    StatusBar1->addWidget(panel1, 3);
    StatusBar1->addWidget(panel2, 1);

    auto* all = new QVBoxLayout(this);
    all->addWidget(kindBox);
    all->addWidget(DBGrid1, 3);
    all->addWidget(mapBox, 2);
    all->addLayout(bl);
    all->addWidget(StatusBar1);

    // Centred on the screen.
    if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
}

TLoadDataForm::~TLoadDataForm()
{
    // Releases the model and the source like done() does, for a window destroyed without being
    // closed.
    closeSource();
}

SourceKind TLoadDataForm::kind() const
{
    // The filter array in openClick is indexed by int(kind()), so its order has to follow
    // SourceKind's values.
    if (RadioButton1->isChecked())
        return SourceKind::Paradox;
    if (RadioButton2->isChecked())
        return SourceKind::Dbase;
    if (RadioButton3->isChecked())
        return SourceKind::Foxpro;
    return SourceKind::Access;
}

void TLoadDataForm::closeSource()
{
    // Returns the window to its unopened state: chooser hidden and empty, no model, no source, no
    // mapping rows, no clicked row.
    ComboBox1->hide();
    ComboBox1->clearChoice();
    // The grid's model lets go of the copy before the copy is closed (a
    // model cleared after its connection has gone would crash).
    DBGrid1->setModel(nullptr);
    // The model has this window as parent but is deleted here at once. Deleting nullptr does
    // nothing.
    delete model;
    model = nullptr;
    src.reset();
    StringGrid2->setRowCount(0);
    clickedRow = -1;
}

void TLoadDataForm::openClick()
{
    // The old table list and source go before the file dialog, so cancelling the dialog leaves an
    // empty window.
    cbTableName->setEnabled(false);
    cbTableName->clear();
    closeSource();
    static const char* const filters[] = {"Paradox(*.db)|*.db", "DbaseIII、IV(*.dbf)|*.dbf", "Foxpro(*.dbf)|*.dbf",
                                          "ACCESS(*.mdb)|*.mdb"};
    const QString path = prompts().openFile(this, QStringLiteral("打开"), QString::fromUtf8(filters[int(kind())]));
    if (path.isEmpty())
        return;
    openFile(path);
}

bool TLoadDataForm::openFile(const QString& path)
{
    // openFile is public and can be called without openClick, so it clears the same state itself.
    cbTableName->setEnabled(false);
    cbTableName->clear();
    closeSource();
    const SourceKind k = kind();
    QString password;
    if (k == SourceKind::Access)
        password = inputText(this, QStringLiteral("数据库密码"), QStringLiteral("输入数据库密码"));
    try {
        // The source is kept in opened and moved into src only after the checks below. A refused
        // file leaves src empty.
        std::unique_ptr<SourceTable> opened;
        {
            BusyCursor wait;
            opened = std::make_unique<SourceTable>(path, k);
        }
        if (k == SourceKind::Access) {
            const QStringList tables = opened->tables();
            // An Access file without tables is refused with a warning.
            if (tables.isEmpty()) {
                warning(this, QStringLiteral("这是一个空的无数据表的数据库！  "));
                return false;
            }
            {
                BusyCursor wait;
                // activated fires only on a user's choice, so setting index 0 below does not call
                // tableChosen again.
                opened->choose(tables.first());
            }
            cbTableName->addItems(tables);
            cbTableName->setCurrentIndex(0);
            cbTableName->setEnabled(true);
        }
        if (k == SourceKind::Paradox) {
            // A table this system wrote itself (its key "No" first, then the
            // open table's fields) is not imported as an outside table.
            const QStringList n = opened->fieldNames();
            // Own table: the same field count as the open table, "No" first, and every later name
            // equal to the open table's name at that position. With three fields, the names No, A,
            // B are refused when the open table's second and third names are A and B.
            bool own = n.size() == target.count() && !n.isEmpty() && n.first() == QLatin1String("No");
            for (int i = 1; own && i < n.size(); ++i)
                own = n.at(i) == target.names.at(i);
            if (own) {
                message(this, QStringLiteral("这是本系统数据库类型，请选择本系统类型！  "),
                        QStringLiteral("请选择本系统类型  "));
                return false;
            }
        }
        src = std::move(opened);
    } catch (const Error& e) {
        // Opening or choosing failed, so the table list is emptied and src stays empty from
        // closeSource.
        cbTableName->setEnabled(false);
        cbTableName->clear();
        warning(this, QStringLiteral("文件打开出错！  ") + QLatin1Char('\n') + e.text());
        return false;
    }
    showSource();
    return true;
}

void TLoadDataForm::tableChosen(int index)
{
    // Does nothing without an open source or with no index chosen.
    if (!src || index < 0)
        return;
    try {
        BusyCursor wait;
        src->choose(cbTableName->itemText(index));
    } catch (const Error& e) {
        // A table that cannot be chosen closes the whole source, so the grid never shows a
        // half-switched table.
        closeSource();
        cbTableName->setEnabled(false);
        cbTableName->clear();
        warning(this, QStringLiteral("文件打开出错！  ") + QLatin1Char('\n') + e.text());
        return;
    }
    showSource();
}

// The records in the grid, the count in the status bar, one mapping row
// per source field.
void TLoadDataForm::showSource()
{
    // The old model is detached and deleted before the new one is made.
    DBGrid1->setModel(nullptr);
    delete model;
    model = new SourceModel(this);
    model->setQuery(src->selectAll(), src->database());
    DBGrid1->setModel(model);
    const QStringList names = src->fieldNames();
    for (int c = 0; c < names.size(); ++c)
        model->setHeaderData(c, Qt::Horizontal, names.at(c));
    DBGrid1->resizeColumnsToContents();
    // Columns wider than 100 pixels after fitting are cut to 100.
    for (int c = 0; c < names.size(); ++c)
        if (DBGrid1->columnWidth(c) > 100)
            DBGrid1->setColumnWidth(c, 100);
    panel1->setText(QStringLiteral("打开的数据库的记录总数为：") + QString::number(src->recordCount()));
    panel2->clear();
    StringGrid2->setRowCount(int(names.size()));
    for (int r = 0; r < names.size(); ++r) {
        // Column 0 holds the field's number counted from 1 and column 1 its source name. unmap
        // clears columns 2 and 3.
        StringGrid2->setItem(r, 0, new QTableWidgetItem(QString::number(r + 1)));
        StringGrid2->setItem(r, 1, new QTableWidgetItem(names.at(r)));
        RowMapping{StringGrid2, 2}.unmap(r);
    }
    ComboBox1->clearChoice();
    clickedRow = -1;
}

bool TLoadDataForm::eventFilter(QObject* o, QEvent* e)
{
    // clickedRow follows any press on a valid cell. The chooser appears only over column 2 while a
    // source is open. The event is passed on, so the grid still selects the cell.
    if (o == StringGrid2->viewport() && e->type() == QEvent::MouseButtonPress) {
        const QModelIndex at = StringGrid2->indexAt(static_cast<QMouseEvent*>(e)->position().toPoint());
        if (at.isValid())
            clickedRow = at.row();
        if (src && at.isValid() && at.column() == 2)
            ComboBox1->showOver(at.row(), 2);
        else
            ComboBox1->hide();
    }
    return QDialog::eventFilter(o, e);
}

void TLoadDataForm::pick(int alias)
{
    // The database window asks its questions without "?". A refused pick clears the chooser so it
    // does not show the refused caption.
    if (!RowMapping{StringGrid2, 2}.map(this, target, clickedRow, alias, false))
        ComboBox1->clearChoice();
}

void TLoadDataForm::autoMatchClick()
{
    const RowMapping mapping{StringGrid2, 2};
    for (int r = 0; r < StringGrid2->rowCount(); ++r) {
        const QTableWidgetItem* it = StringGrid2->item(r, 1);
        // Exact name match against the open table's field names. A matched row gets the field's
        // name, not its caption, with no questions and no taken check. Rows without a match keep
        // their mapping. A source field "Age" matching field 4 gets "Age" and 4.
        const int f = it ? int(target.names.indexOf(it->text())) : -1;
        if (f >= 0)
            mapping.set(r, target.names.at(f), f);
    }
}

void TLoadDataForm::deleteClick()
{
    RowMapping{StringGrid2, 2}.unmap(clickedRow);
    ComboBox1->clearChoice();
}

void TLoadDataForm::importClick()
{
    if (!src) {
        message(this, QStringLiteral("应首先打开数据库！  "), QStringLiteral("没有打开数据库  "));
        return;
    }
    // One position per mapping row, -1 where none is set. wanted tells the reader which source
    // columns to read.
    const QVector<int> fieldFor = RowMapping{StringGrid2, 2}.fields();
    QVector<bool> wanted;
    for (int f : fieldFor)
        wanted << (f >= 0);
    if (!wanted.contains(true)) {
        message(this, QStringLiteral("没有设置对应字段！  "), QStringLiteral("没有设置对应字段  "));
        return;
    }
    ImportResult r;
    {
        BusyCursor wait;
        // An empty start edit starts at record 1, and an empty end edit (-1) imports to the
        // source's end.
        r = importRecords(this, target, fieldFor, editNumber(Editz1, 1), editNumber(Editz2, -1), src->reader(wanted));
    }
    // A failure or a cancellation was already reported by importRecords.
    if (r.failure.isEmpty() && !r.cancelled)
        message(this, QStringLiteral("导入完毕！  "), QStringLiteral("导入完毕  "));
}

void TLoadDataForm::done(int r)
{
    // Releases the source whether the window is accepted or rejected.
    closeSource();
    QDialog::done(r);
}

} // namespace tess
