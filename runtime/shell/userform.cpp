/*
 * Maintains the UserPopedom table: each row holds a name (FUser), a password (FPass) and, from its
 * third column on, ten Boolean rights in the order of kRightNames. TUserForm browses the rows,
 * derives a user type from the stored rights with classifyUser, shows that type's ticks, and on 写入
 * writes the ticks back. The type buttons and rights list work only while a row is added or
 * changed. TSysQxForm, opened from 系统权限, keeps a permission per user and system in SysQx and marks
 * the user's Sys column. Closing is refused until some row's FType reads true.
 */
#include "runtime/shell/userform.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/modal.h"
#include "common/fieldlink.h"
#include "common/paths.h"
#include "common/prompts.h"

namespace tess {

namespace {

// Positions 0 to 9 match rights columns 2 to 11 of UserPopedom and the indices used by
// userTypePreset, classifyUser and checkClicked.
const QStringList kRightNames{QStringLiteral("录入"), QStringLiteral("查询"), QStringLiteral("导入"),
                              QStringLiteral("导出"), QStringLiteral("统计"), QStringLiteral("打印"),
                              QStringLiteral("备份"), QStringLiteral("恢复"), QStringLiteral("界面调整"),
                              QStringLiteral("系统设置")};
// Each position is its radio button's id, and browse picks typeButtons.at(classifyUser(...)), so
// this order has to follow the numbering of SuperUser through CustomUser.
const QStringList kTypeNames{QStringLiteral("超级用户"), QStringLiteral("一级用户"), QStringLiteral("二级用户"),
                             QStringLiteral("三级用户"), QStringLiteral("自定义用户")};

// Ten rights, all false except the listed indices, each of which must lie in 0..9.
QList<bool> ticked(std::initializer_list<int> on)
{
    QList<bool> r(10, false);
    for (int i : on)
        r[i] = true;
    return r;
}

} // namespace

// Preset ticks for a type: SecondLevel, for example, gives 查询, 导出, 统计, 打印 and 界面调整 (1, 3, 4, 5,
// 8). Any other type, CustomUser included, gets none.
QList<bool> userTypePreset(int type)
{
    switch (type) {
    case SuperUser: return QList<bool>(10, true);
    case FirstLevel: return ticked({0, 1, 2, 3, 4, 5, 6, 7, 8});
    case SecondLevel: return ticked({1, 3, 4, 5, 8});
    case ThirdLevel: return ticked({1, 8});
    default: return QList<bool>(10, false);
    }
}

// Maps stored rights back to a type. Because right 7 is not checked for SecondLevel, rights {1, 3,
// 4, 5, 7, 8} still give SecondLevel. Any other pattern is CustomUser. r.value returns false for a
// missing index, so a short list compares as if padded with false.
int classifyUser(const QList<bool>& r)
{
    auto all = [&](std::initializer_list<int> idx, bool v) {
        for (int i : idx)
            if (r.value(i) != v)
                return false;
        return true;
    };
    if (all({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true))
        return SuperUser;
    if (all({0, 1, 2, 3, 4, 5, 6, 7, 8}, true) && all({9}, false))
        return FirstLevel;
    // Right 7 (恢复) does not count for the second level.
    if (all({1, 3, 4, 5, 8}, true) && all({0, 2, 6, 9}, false))
        return SecondLevel;
    if (all({1, 8}, true) && all({0, 2, 3, 4, 5, 6, 7, 9}, false))
        return ThirdLevel;
    return CustomUser;
}

// The table is only named here and is opened when the dialog is first shown; FieldLink binds the
// name and password boxes to FUser and FPass.
TUserForm::TUserForm(Connection* c, QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("用户权限管理"));
    ADOTable1 = new DataSet(c, this);
    ADOTable1->setTableName(QStringLiteral("UserPopedom"));

    Edit1 = new QLineEdit;
    Edit2 = new QLineEdit;
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("用户名称："), Edit1);
    form->addRow(QStringLiteral("用户密码："), Edit2);

    auto nav = [this](const QString& t) {
        auto* b = new QPushButton(t);
        b->setMaximumWidth(60);
        return b;
    };
    FirstButton = nav(QStringLiteral("开头"));
    PriorButton = nav(QStringLiteral("上一个"));
    NextButton = nav(QStringLiteral("下一个"));
    LastButton = nav(QStringLiteral("结尾"));
    auto* navRow = new QHBoxLayout;
    for (auto* b : {FirstButton, PriorButton, NextButton, LastButton})
        navRow->addWidget(b);
    navRow->addStretch();

    auto* typeBox = new QGroupBox(QStringLiteral("用户类型："));
    auto* tl = new QVBoxLayout(typeBox);
    RadioGroup1 = new QButtonGroup(this);
    for (int i = 0; i < kTypeNames.size(); ++i) {
        auto* r = new QRadioButton(kTypeNames.at(i));
        RadioGroup1->addButton(r, i);
        typeButtons << r;
        tl->addWidget(r);
    }
    auto* rightsBox = new QGroupBox(QStringLiteral("功能权限"));
    auto* rl = new QVBoxLayout(rightsBox);
    CheckListBox1 = new QListWidget;
    for (const QString& n : kRightNames) {
        auto* it = new QListWidgetItem(n, CheckListBox1);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    rl->addWidget(CheckListBox1);
    auto* mid = new QHBoxLayout;
    mid->addWidget(typeBox);
    mid->addWidget(rightsBox);

    auto button = [](const QString& t) { return new QPushButton(t); };
    FindButton = button(QStringLiteral("查找"));
    AddButton = button(QStringLiteral("添加"));
    EditButton = button(QStringLiteral("修改"));
    DeleteButton = button(QStringLiteral("删除"));
    PostButton = button(QStringLiteral("写入"));
    CloseButton = button(QStringLiteral("关闭"));
    SysButton = button(QStringLiteral("系统权限"));
    auto* buttons = new QHBoxLayout;
    for (auto* b : {FindButton, AddButton, EditButton, DeleteButton, PostButton, SysButton, CloseButton})
        buttons->addWidget(b);

    auto* v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(navRow);
    v->addLayout(mid);
    v->addLayout(buttons);

    userLink = new FieldLink(Edit1, ADOTable1, QStringLiteral("FUser"));
    passLink = new FieldLink(Edit2, ADOTable1, QStringLiteral("FPass"));

    connect(FirstButton, &QPushButton::clicked, this, [this] { ADOTable1->first(); });
    connect(PriorButton, &QPushButton::clicked, this, [this] { ADOTable1->prior(); });
    connect(NextButton, &QPushButton::clicked, this, [this] { ADOTable1->next(); });
    connect(LastButton, &QPushButton::clicked, this, [this] { ADOTable1->last(); });
    // Each move of the current row refreshes the type and ticks, but only in Browse state, so
    // ticks being set during an append or edit are not overwritten.
    connect(ADOTable1, &DataSet::afterScroll, this, [this] {
        if (ADOTable1->state() == DataSetState::Browse)
            browse();
    });
    connect(FindButton, &QPushButton::clicked, this, &TUserForm::FindClick);
    connect(AddButton, &QPushButton::clicked, this, &TUserForm::AddClick);
    connect(EditButton, &QPushButton::clicked, this, &TUserForm::EditClick);
    connect(DeleteButton, &QPushButton::clicked, this, &TUserForm::DeleteClick);
    connect(PostButton, &QPushButton::clicked, this, &TUserForm::PostClick);
    connect(CloseButton, &QPushButton::clicked, this, &TUserForm::CloseClick);
    connect(SysButton, &QPushButton::clicked, this, &TUserForm::SysClick);
    connect(RadioGroup1, &QButtonGroup::idClicked, this, &TUserForm::typeChosen);
    // Only user clicks reach checkClicked: setChecks blocks this signal while it writes ticks.
    connect(CheckListBox1, &QListWidget::itemChanged, this, [this](QListWidgetItem* it) {
        checkClicked(CheckListBox1->row(it));
    });
}

void TUserForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // CloseClick closes the table, so the next showing opens it again and starts from browse.
    if (!ADOTable1->active()) {
        ADOTable1->open();
        browse();
    }
}

QList<bool> TUserForm::checks() const
{
    QList<bool> r;
    for (int i = 0; i < CheckListBox1->count(); ++i)
        r << (CheckListBox1->item(i)->checkState() == Qt::Checked);
    return r;
}

void TUserForm::setChecks(const QList<bool>& rights)
{
    // Without the blocker, each setCheckState would emit itemChanged and call checkClicked again.
    // Entries missing from rights are unticked.
    const QSignalBlocker block(CheckListBox1);
    for (int i = 0; i < CheckListBox1->count(); ++i)
        CheckListBox1->item(i)->setCheckState(rights.value(i) ? Qt::Checked : Qt::Unchecked);
}

void TUserForm::setEditing(bool on)
{
    PostButton->setEnabled(on);
    CheckListBox1->setEnabled(on);
    // A type is chosen while adding or changing a user, not while browsing.
    for (auto* r : typeButtons)
        r->setEnabled(on);
}

// The current row as the window shows it: its type and its rights.
void TUserForm::browse()
{
    adding = false;
    setEditing(false);
    if (!ADOTable1->active() || ADOTable1->isEmpty())
        return;
    QList<bool> rights;
    // Rights are read by position from column 2. A table with fewer than 12 columns gives a
    // shorter list, which classifyUser treats as false for the missing rights.
    for (int i = 2; i < 12 && i < ADOTable1->fieldCount(); ++i)   // third to twelfth column
        rights << ADOTable1->value(i).toBool();
    const int type = classifyUser(rights);
    typeButtons.at(type)->setChecked(true);
    // A preset type shows its preset ticks, not the stored ones: a SecondLevel row with 恢复 set
    // shows 恢复 unticked.
    setChecks(type == CustomUser ? rights : userTypePreset(type));
}

void TUserForm::typeChosen(int type)
{
    if (type == CustomUser && !adding) {
        QList<bool> rights;
        for (int i = 2; i < 12 && i < ADOTable1->fieldCount(); ++i)
            rights << ADOTable1->value(i).toBool();
        setChecks(rights);
        return;
    }
    // The chosen type's preset replaces whatever was ticked before.
    setChecks(userTypePreset(type));
}

void TUserForm::checkClicked(int index)
{
    // The dependencies hold after every click, whichever item it was.
    Q_UNUSED(index);
    // Reads all ten ticks, clears rights whose base right is off, and writes the list back. For
    // example, ticking 导入 while 录入 is off leaves 导入 unticked at once.
    QList<bool> r = checks();
    if (!r.at(0))
        r[2] = false;   // no 录入, no 导入
    if (!r.at(1))
        r[3] = r[4] = r[5] = false;   // no 查询, no 导出, 统计, 打印
    setChecks(r);
}

void TUserForm::AddClick()
{
    // While the set is not in Browse state, afterScroll does not call browse, so the linked name
    // and password boxes edit the new row undisturbed.
    ADOTable1->append();
    setEditing(true);
    adding = true;
}

void TUserForm::EditClick()
{
    ADOTable1->edit();
    setEditing(true);
    adding = true;
}

void TUserForm::PostClick()
{
    // Each missing entry stops with a prompt and leaves the set in its current state, so the user
    // can complete the row and press 写入 again.
    if (Edit1->text().isEmpty()) {
        message(this, QStringLiteral("请输入用户名称！  "), QStringLiteral("用户名称   "));
        return;
    }
    if (Edit2->text().isEmpty()) {
        message(this, QStringLiteral("请输入用户密码！  "), QStringLiteral("用户密码   "));
        return;
    }
    if (RadioGroup1->checkedId() < 0) {
        message(this, QStringLiteral("请选择用户类型！  "), QStringLiteral("用户类型   "));
        return;
    }
    // The ticks go by position into columns 2 to 11, the same columns browse reads.
    ADOTable1->edit();
    const QList<bool> r = checks();
    for (int i = 0; i < 10; ++i)
        ADOTable1->setValue(i + 2, r.at(i));
    // Afterwards the ticks stay as shown and are classified again only when browse next runs.
    ADOTable1->post();
    setEditing(false);
    adding = false;
}

void TUserForm::DeleteClick()
{
    // The first user row stays.
    if (ADOTable1->isEmpty() || ADOTable1->recNo() <= 1)
        return;
    if (message(this, QStringLiteral("确实要删除吗?  "), QStringLiteral("警告  "), Buttons::OkCancel, Icon::Question) == Answer::Ok)
        ADOTable1->deleteRecord();
}

void TUserForm::FindClick()
{
    // An empty or cancelled input does nothing. A found name becomes the current row, and
    // afterScroll refreshes the type and ticks.
    const QString name = inputText(this, QStringLiteral("查找用户"), QStringLiteral("请输入用户名"));
    if (name.isEmpty())
        return;
    if (!ADOTable1->locate(QStringLiteral("FUser"), QVariant(name), {}))
        warning(this, QStringLiteral("没有此用户！  "));
}

void TUserForm::CloseClick()
{
    // At least one super user must remain.
    DataSet check(ADOTable1->connection());
    check.setTableName(QStringLiteral("UserPopedom"));
    check.open();
    bool any = false;
    for (int i = 0; i < check.recordCount() && !any; ++i)
        any = check.valueAt(i, check.field(QStringLiteral("FType"))).toBool();
    if (!any) {
        message(this, QStringLiteral("至少应设置一个是超级用户。  "), QStringLiteral("请设置一个管理员   "));
        return;
    }
    ADOTable1->close();
    accept();
}

// Escape and the window's close button go through reject, so they get the same super-user check as
// 关闭.
void TUserForm::reject()
{
    CloseClick();
}

void TUserForm::SysClick()
{
    // A new dialog on the same connection is made for each click, so its user list is read fresh
    // every time it opens.
    TSysQxForm f(ADOTable1->connection(), this);
    runModal(f);
}

TSysQxForm::TSysQxForm(Connection* c, QWidget* parent) : QDialog(parent), conn(c)
{
    setWindowTitle(QStringLiteral("系统权限"));
    ComboBox1 = new QComboBox;
    CheckListBox1 = new QListWidget;
    // One item per information system from SysName, all unticked until a user is chosen.
    for (const QString& s : dataIni().readSection(QStringLiteral("SysName"))) {
        auto* it = new QListWidgetItem(s, CheckListBox1);
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        it->setCheckState(Qt::Unchecked);
    }
    PostButton = new QPushButton(QStringLiteral("写入"));
    CloseButton = new QPushButton(QStringLiteral("关闭"));
    auto* v = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("用户名")));
    top->addWidget(ComboBox1, 1);
    v->addLayout(top);
    auto* box = new QGroupBox(QStringLiteral("系统权限"));
    auto* bl = new QVBoxLayout(box);
    bl->addWidget(CheckListBox1);
    v->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(PostButton);
    buttons->addWidget(CloseButton);
    v->addLayout(buttons);
    connect(ComboBox1, &QComboBox::textActivated, this, &TSysQxForm::userChosen);
    connect(PostButton, &QPushButton::clicked, this, &TSysQxForm::PostClick);
    connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

void TSysQxForm::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The list is filled only on the first showing of this dialog object.
    if (ComboBox1->count() > 0)
        return;
    QSqlQuery q = conn->select(QStringLiteral("SELECT FUser FROM UserPopedom"));
    while (q.next())
        ComboBox1->addItem(q.value(0).toString());
    // No user is selected at first, so PostClick does nothing until one is picked.
    ComboBox1->setCurrentIndex(-1);
}

void TSysQxForm::userChosen(const QString& user)
{
    DataSet qx(conn);
    qx.setTableName(QStringLiteral("SysQx"));
    qx.open();
    for (int i = 0; i < CheckListBox1->count(); ++i) {
        QListWidgetItem* it = CheckListBox1->item(i);
        // The two key fields are joined with ';' and given one value each, in the same order.
        if (qx.locate(QStringLiteral("FUser;SysName"), {user, it->text()}, {true, false}))
            it->setCheckState(qx.value(QStringLiteral("Popedom")).toBool() ? Qt::Checked : Qt::Unchecked);
    }
}

void TSysQxForm::PostClick()
{
    // Writes one SysQx row for each listed system, changing the existing user-and-system row or
    // appending one, so every system gets a Popedom value, ticked or not.
    const QString user = ComboBox1->currentText();
    if (ComboBox1->currentIndex() < 0 || user.isEmpty())
        return;
    DataSet qx(conn);
    qx.setTableName(QStringLiteral("SysQx"));
    qx.open();
    for (int i = 0; i < CheckListBox1->count(); ++i) {
        QListWidgetItem* it = CheckListBox1->item(i);
        if (qx.locate(QStringLiteral("FUser;SysName"), {user, it->text()}, {true, false}))
            qx.edit();
        else
            qx.append();
        qx.setValue(QStringLiteral("FUser"), user);
        qx.setValue(QStringLiteral("SysName"), it->text());
        qx.setValue(QStringLiteral("Popedom"), it->checkState() == Qt::Checked);
        qx.post();
    }
    // From the next logon on, this user sees only the permitted systems.
    DataSet users(conn);
    users.setTableName(QStringLiteral("UserPopedom"));
    users.open();
    // Sys is set only when the user's UserPopedom row is found, and this method only ever sets it
    // to true.
    if (users.locate(QStringLiteral("FUser"), QVariant(user), {})) {
        users.edit();
        users.setValue(QStringLiteral("Sys"), true);
        users.post();
    }
}

} // namespace tess
