#pragma once
// The relation editors of the platform: master-detail, reference,
// summation, add/subtract and query relations between the tables of the
// information systems. Each writes its entries into the data directory's
// sys.ini the moment the user adds or deletes one; there is nothing to save.
#include <QDialog>

#include "platform/platformkit.h"

class QComboBox;
class QGridLayout;
class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tess {

// What the five editors share: a system and a table chooser on the left and
// on the right, refilled from sys.ini; the left system is the one whose
// sections are written. A change of either table reloads the editor.
class TRelationForm : public QDialog {
    Q_OBJECT
public:
    QComboBox* LeftSystem;
    QComboBox* LeftTable;
    QComboBox* RightSystem;
    QComboBox* RightTable;
    QPushButton* CloseButton;   // 关闭

    QString sys() const;          // the left system
    QString leftTable() const;
    QString rightTable() const;

protected:
    TRelationForm(const QString& caption, const QString& leftSystemLabel, const QString& leftTableLabel,
                  const QString& rightSystemLabel, const QString& rightTableLabel, QWidget* parent);

    // Called after the left or right table changed (also to an empty one).
    virtual void leftTableChanged() = 0;
    virtual void rightTableChanged() = 0;

    // The area under the choosers, for the editor's own controls.
    QGridLayout* body;
    QComboBox* addChooser(const QString& label, int row, int column);
    QPushButton* addButton(const QString& caption, QGridLayout* into, int row, int column);
    // Two choosers side by side under one label, each with a name for screen readers.
    void addChooserPair(const QString& label, int row, int column, QComboBox** left, const QString& leftName,
                        QComboBox** right, const QString& rightName);
    // A list with its add and delete buttons under it.
    QListWidget* addList(int row, int column, int rowSpan, int columnSpan, const QString& addCaption, QPushButton** add,
                         const QString& removeCaption, QPushButton** remove);

    // A validation message (caption "注意  "); returns true for "refused".
    bool refuse(const QString& text);
    // The text before the first "=" of the selected line of a list; empty
    // when nothing is selected.
    static QString selectedKey(QListWidget* list);
    static QString selectedText(QListWidget* list);
    static QString chosen(QComboBox* box);
};

// "主从关联": [sys master AssoTable] detail = master field > detail field,
// [sys detail HomologyField] detail field = master field.
class TAssociateForm : public TRelationForm {
    Q_OBJECT
public:
    explicit TAssociateForm(QWidget* parent = nullptr);

    QComboBox* MasterField;        // 选择关联字段
    QComboBox* DetailField;
    QComboBox* MasterMatchField;   // 选择匹配字段
    QComboBox* DetailMatchField;
    QListWidget* RelationList;
    QListWidget* MatchList;
    QListWidget* OrderList;        // 调整从表顺序
    QPushButton* AddRelation;      // 增加关联
    QPushButton* DeleteRelation;   // 删除关联
    QPushButton* AddMatch;         // 增加匹配
    QPushButton* DeleteMatch;      // 删除匹配
    QPushButton* MoveUp;           // 向上移动
    QPushButton* MoveDown;         // 向下移动

    void AddRelationClick();
    void DeleteRelationClick();
    void AddMatchClick();
    void DeleteMatchClick();
    void MoveUpClick();
    void MoveDownClick();

protected:
    void leftTableChanged() override;
    void rightTableChanged() override;

private:
    QString assoSection() const;
    QString homologySection() const;
    bool pairRefused();
    void loadLists();
    void loadOrder();
    void move(int by);
};

// "引用关联": [sys subject OrientationField] field = object table,
// [sys subject object CitationField] subject field = object field.
class TOrientationForm : public TRelationForm {
    Q_OBJECT
public:
    explicit TOrientationForm(QWidget* parent = nullptr);

    QComboBox* ReferenceField;      // 选择引用字段
    QComboBox* SubjectMatchField;   // 选择匹配字段
    QComboBox* ObjectMatchField;
    QListWidget* ReferenceList;
    QListWidget* MatchList;
    QPushButton* AddReference;      // 增加引用
    QPushButton* DeleteReference;   // 删除引用
    QPushButton* AddMatch;          // 增加匹配
    QPushButton* DeleteMatch;       // 删除匹配

    void AddReferenceClick();
    void DeleteReferenceClick();
    void AddMatchClick();
    void DeleteMatchClick();

protected:
    void leftTableChanged() override;
    void rightTableChanged() override;

private:
    bool pairRefused();
    void loadLists();
};

// "汇总关联": [sys accumulated total SummationField] accumulated field =
// total field. The total table is on the left.
class TSummationForm : public TRelationForm {
    Q_OBJECT
public:
    explicit TSummationForm(QWidget* parent = nullptr);

    QComboBox* TotalField;         // 选择总和字段
    QComboBox* AccumulatedField;   // 选择累加字段
    QListWidget* PairList;
    QPushButton* AddRelation;      // 增加关联
    QPushButton* DeleteRelation;   // 删除关联

    void AddRelationClick();
    void DeleteRelationClick();

protected:
    void leftTableChanged() override;
    void rightTableChanged() override;

private:
    QString section() const;
    bool pairRefused();
    void loadList();
};

// "增减关联": the Add (增量关联) or Allay (减量关联) sections of a subject
// table towards an object table.
class TAddAllayForm : public TRelationForm {
    Q_OBJECT
public:
    explicit TAddAllayForm(QWidget* parent = nullptr);

    QRadioButton* AddButton;          // 增量关联
    QRadioButton* AllayButton;        // 减量关联
    QComboBox* SubjectKeyField;       // 选择关键字段
    QComboBox* ObjectKeyField;
    QComboBox* SubjectField;          // 选择关联字段
    QComboBox* ObjectField;
    QComboBox* SubjectMatchField;     // 选择匹配字段
    QComboBox* ObjectMatchField;
    QListWidget* RelationList;
    QListWidget* MatchList;
    QPushButton* AddRelation;         // 增加关联
    QPushButton* DeleteRelation;      // 删除关联
    QPushButton* AddMatch;            // 增加匹配
    QPushButton* DeleteMatch;         // 删除匹配

    void AddRelationClick();
    void DeleteRelationClick();
    void AddMatchClick();
    void DeleteMatchClick();

protected:
    void leftTableChanged() override;
    void rightTableChanged() override;

private:
    // "Add" or "Allay" by the radio buttons, as they stood at the last
    // change of a table.
    QString kind;
    QString section(const QString& suffix) const;   // sys + subject + kind + suffix
    bool pairRefused();
    void loadLists();
};

// "查询关联": [condition table QueryAsso] query table = condition field,
// whatever systems were chosen.
class TQueryAssoForm : public TRelationForm {
    Q_OBJECT
public:
    explicit TQueryAssoForm(QWidget* parent = nullptr);

    QComboBox* ConditionField;     // 选择查询条件字段
    QListWidget* RelationList;
    QPushButton* AddRelation;      // 增加关联
    QPushButton* DeleteRelation;   // 删除关联

    void AddRelationClick();
    void DeleteRelationClick();

protected:
    void leftTableChanged() override;
    void rightTableChanged() override;

private:
    void loadList();
};

} // namespace tess
