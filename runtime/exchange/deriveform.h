#pragma once
// Export of the queried records to Word or Excel ("导出到Word或Excel中"): a
// chosen subset and order of fields, an optional running number, Word as
// tab-separated text or as a table, or an Excel sheet. The files are written
// by this layer and handed to the user's desktop.
#include <QDialog>
#include <QStringList>

class QCheckBox;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace tess {

class DataSet;
class ExcelWorkbook;
class WordDocument;

// What the window exports: the captions shown, the field each reads, and
// the rows (all of them, first to last).
struct DeriveSource {
    QStringList captions;
    QStringList names;
    DataSet* rows = nullptr;
};

// "选择数据库表类型": the main query or the detail rows. Returns 0 for the
// first choice, 1 for the second and for 取消.
class TAssoDBTypeForm : public QDialog {
    Q_OBJECT
public:
    // masterDetail: "数据库主表"/"数据库从表", else "条件数据库表"/"查询数据库表".
    TAssoDBTypeForm(bool masterDetail, QWidget* parent = nullptr);
    QRadioButton* first;
    QRadioButton* second;
    static int choose(bool masterDetail, QWidget* parent);
};

class TDeriveForm : public QDialog {
    Q_OBJECT
public:
    TDeriveForm(DeriveSource source, QWidget* parent = nullptr);

    QListWidget* CheckListBox1;
    QCheckBox* CheckBox0;        // 是否需要序号
    QRadioButton* textForm;      // 文字形式
    QRadioButton* tableForm;     // 表格形式
    QPushButton* selectAllButton, *upButton, *downButton, *saveButton, *closeButton;
    QPushButton* wordButton, *excelButton;

    // The checked entries' positions in list order.
    QList<int> checkedEntries() const;
    // The documents as the buttons make them (tests read them back).
    void buildWord(WordDocument& doc) const;
    void buildExcel(ExcelWorkbook& book) const;

public slots:
    void selectAll();
    void moveSelected(int by);
    void saveSettings();
    void exportWord();
    void exportExcel();

private:
    bool anyChecked();
    // Header texts and then each row's texts, running number first when on.
    void walk(const std::function<void(int row, const QStringList& texts)>& fn) const;
    DeriveSource src;
};

} // namespace tess
