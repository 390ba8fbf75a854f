#pragma once
// The setup windows of the column reports: "普通报表" (TPrintForm, one table)
// and "主从报表" (TPrintForm2, each master row with its detail rows). The user
// picks the printed columns and their widths, sets titles, heights, fonts,
// alignments, margins and orientation, may store the column choice in the
// executable directory's sys.ini, and opens the preview.
#include <QDialog>
#include <QFont>
#include <functional>
#include <memory>

#include "runtime/reports/columnreport.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tess {
class DataSet;
}

namespace tess::reports {

// One column grid ("序号", "字段名", "宽度", "字段号") with its chooser.
class ColumnGrid : public QObject {
    Q_OBJECT
public:
    ColumnGrid(const QStringList& aliases, QWidget* parent);
    QTableWidget* grid;
    QComboBox* chooser;
    const QStringList& aliases() const { return names; }

    void cellPressed(int row, int column);
    void choose(int index);            // the chooser's pick for the row pressed last
    void selectAll();                  // 全选
    void clearAll();                   // 清空
    void deleteRow(int row);           // 删除 (1-based)
    // Printed columns: rows with a caption from row 1 down to the first empty one.
    QList<PrintColumn> chosen() const;  // throws Error for a width that is no whole number
    int chosenCount() const;
    QString text(int row, int column) const;   // row 1-based
    void setText(int row, int column, const QString& t);
    // Stored choice: key r of the column-number section and of the width section.
    void load(const QString& numberSection, const QString& widthSection);
    void store(const QString& numberSection, const QString& widthSection) const;
    int lastRow = -1;

private:
    QStringList names;
};

// What both report windows share: the option controls and the preview.
class PrintSetup : public QDialog {
    Q_OBJECT
public:
    explicit PrintSetup(QWidget* parent);

    QCheckBox* CheckBox0;            // 序号
    QLineEdit* xhEdit;
    QComboBox* ComboBox1;            // page size (informational)
    QLineEdit *kdEdit, *dEdit;
    QRadioButton *portrait, *landscape;
    QLineEdit *topEdit, *bottomEdit, *leftEdit, *rightEdit;
    QCheckBox* ymCheckBox;
    QLineEdit* ymEdit;
    QComboBox* ymComboBox;
    QLineEdit *btEdit, *btgdEdit;
    QComboBox* btdqComboBox;
    QLineEdit *lkEdit, *lkgdEdit;
    QComboBox* lkComboBox;
    QLineEdit *zdEdit1, *zdEdit2, *ljjEdit;
    QComboBox *zdComboBox1, *zdComboBox2;   // no effect
    QFont titleFont, headerFont, rowFont, signOffFont, pageNumberFont;
    QPushButton *allButton, *clearButton, *deleteButton, *saveButton, *previewButton, *closeButton;

    // The options as the edits hold them; false (nothing changed) when a
    // margin edit is empty. Throws Error for a height or width that is no
    // whole number.
    bool readOptions(ColumnReportOptions& o) const;
    // The report of the last successful build (what the preview shows).
    ColumnReportOptions built;
    // "预览及打印": builds and previews; returns false when nothing is shown.
    virtual bool previewClicked() = 0;
    // Tests look at the source without showing the preview.
    std::function<void(PageSource&)> previewHook;

protected:
    QWidget* optionsPanel();
    void showPreview(PageSource& src);
    QWidget* buttonsPanel();
};

struct PrintInput {
    QStringList names;
    QStringList aliases;
    DataSet* rows = nullptr;       // the main window's query
};

class TPrintForm : public PrintSetup {
    Q_OBJECT
public:
    TPrintForm(const PrintInput& input, QWidget* parent = nullptr);
    ColumnGrid* columns;
    bool previewClicked() override;
    // The report the preview would show (after a successful build).
    std::unique_ptr<ColumnReport> buildReport();

private:
    PrintInput in;
    QList<PrintColumn> builtColumns;
    bool haveBuilt = false;
};

struct MasterDetailInput {
    QStringList masterNames, masterAliases;
    QString table;
    QString detailCaption;
    QStringList detailTitles;      // captions and field names of the detail columns
    DataSet* masters = nullptr;
    QString masterLink;            // master field the detail rows follow
    // Detail rows for a master's link value, reading the given fields.
    std::function<QList<QStringList>(const QStringList& fields, const QString& linkValue)> detailRows;
};

class TPrintForm2 : public PrintSetup {
    Q_OBJECT
public:
    TPrintForm2(const MasterDetailInput& input, QWidget* parent = nullptr);
    ColumnGrid* masterColumns;
    ColumnGrid* detailColumns;
    ColumnGrid* lastClicked;
    bool previewClicked() override;
    std::unique_ptr<MasterDetailReport> buildReport();
    QString section(const char* suffix) const { return in.table + in.detailCaption + QLatin1String(suffix); }

private:
    MasterDetailInput in;
    QList<PrintColumn> builtMaster, builtDetail;
    bool haveBuilt = false;
};

} // namespace tess::reports
