#pragma once
// The rule editors of the platform: formulas, automatic numbering, the
// duplicate-value warning, which tables the runtime lists, and tables shared
// between information systems. Each writes the data directory's sys.ini.
#include <QDialog>

#include "platform/platformkit.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QListWidget;
class QMenu;
class QMenuBar;
class QPushButton;

namespace tess {

// The numbering styles the runtime knows, in the order offered.
QStringList numberingStyles();

// What the formula, numbering and duplicate-warning editors share: a system
// and a table chooser, a field chooser, the list of the table's entries and
// the buttons 确定, 关闭, 新建, 删除.
class TRuleForm : public QDialog {
    Q_OBJECT
public:
    QComboBox* SystemBox;   // 选择信息系统
    QComboBox* TableBox;    // 选择数据库表
    QComboBox* FieldBox;    // the rule's field
    QListWidget* ListBox1;  // the table's entries
    QPushButton* OkButton;      // 确定
    QPushButton* CloseButton;   // 关闭
    QPushButton* NewButton;     // 新建
    QPushButton* DeleteButton;  // 删除

    QString system() const;
    QString table() const;
    QString field() const;

    virtual void OkButtonClick() = 0;
    virtual void NewButtonClick() = 0;
    void DeleteButtonClick();

protected:
    TRuleForm(const QString& caption, const QString& fieldLabel, QWidget* parent);
    // The section of the chosen table.
    virtual QString section() const = 0;
    // Refills the field chooser from the definition rows of the table.
    virtual void loadFields(const QList<DefinedField>& rows) = 0;
    // Fills the list from the section.
    virtual void loadList();
    void tableChosen();
    // The place for the editor's own entry fields, between the field
    // chooser and the list.
    QGridLayout* extra;
    void done(const QString& text, const QString& caption);
};

// "设置计算公式": [sys table Formula] result field = expression.
class TFormulaForm : public TRuleForm {
    Q_OBJECT
public:
    explicit TFormulaForm(QWidget* parent = nullptr);

    QMenuBar* MainMenu1;
    QMenu* FieldMenu;      // 插入字段
    QMenu* OperatorMenu;   // 插入运算符
    QMenu* BracketMenu;    // 插入括号
    QMenu* DigitMenu;      // 插入数字
    QMenu* FunctionMenu;   // 插入函数
    QLineEdit* Expression; // 表达式

    void OkButtonClick() override;
    void NewButtonClick() override;
    void append(const QString& text);

protected:
    QString section() const override;
    void loadFields(const QList<DefinedField>& rows) override;
    void resizeEvent(QResizeEvent* e) override;
};

// "设置自动编号": [table AutoID] field = prefix + "+" + style, or the style.
class TAutoIDForm : public TRuleForm {
    Q_OBJECT
public:
    explicit TAutoIDForm(QWidget* parent = nullptr);

    QComboBox* StyleBox;    // 自动编号样式
    QLineEdit* PrefixEdit;  // 自动编号前缀

    void OkButtonClick() override;
    void NewButtonClick() override;

protected:
    QString section() const override;
    void loadFields(const QList<DefinedField>& rows) override;
};

// "设置重名提示": [table RepeatName] field = field.
class TRepeatNameForm : public TRuleForm {
    Q_OBJECT
public:
    explicit TRepeatNameForm(QWidget* parent = nullptr);

    void OkButtonClick() override;
    void NewButtonClick() override;

protected:
    QString section() const override;
    void loadFields(const QList<DefinedField>& rows) override;
    void loadList() override;
};

// "设置数据库表显示": [TableVisite] table = "1" shown, "0" hidden, for the
// tables of one system.
class TShowTableForm : public QDialog {
    Q_OBJECT
public:
    explicit TShowTableForm(QWidget* parent = nullptr);

    QComboBox* SystemBox;      // 信息系统
    QListWidget* CheckList;    // 数据库表
    QPushButton* OkButton;     // 确定
    QPushButton* CloseButton;  // 关闭

    void OkButtonClick();
};

// "共用数据库表": lists a table of one system in another.
class TPublicTableForm : public QDialog {
    Q_OBJECT
public:
    explicit TPublicTableForm(QWidget* parent = nullptr);

    QComboBox* SourceSystem;   // 选择原信息系统
    QComboBox* TargetSystem;   // 选择现信息系统
    QComboBox* TableBox;       // 选择共享数据库表
    QPushButton* OkButton;     // 确定
    QPushButton* CancelButton; // 取消

    void OkButtonClick();
};

} // namespace tess
