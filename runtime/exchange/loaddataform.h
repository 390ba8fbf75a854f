#pragma once
// "导入数据库": the records of a table in an outside database file (Paradox,
// dBase III/IV, FoxPro or Access) shown in a grid, its fields given fields
// of the open table by hand or by equal names, a range of records appended.
#include <QDialog>
#include <memory>

#include "runtime/exchange/importrun.h"
#include "runtime/exchange/sourcetable.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSqlQueryModel;
class QStatusBar;
class QTableView;
class QTableWidget;

namespace tess {

class FieldChooser;

class TLoadDataForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoadDataForm(const ImportTarget& target, QWidget* parent = nullptr);
    ~TLoadDataForm() override;

    QRadioButton* RadioButton1;   // Paradox
    QRadioButton* RadioButton2;   // DbaseIII、IV
    QRadioButton* RadioButton3;   // Foxpro
    QRadioButton* RadioButton4;   // Access
    QTableView* DBGrid1;
    QTableWidget* StringGrid2;
    FieldChooser* ComboBox1;
    QComboBox* cbTableName;
    QLineEdit* Editz1;
    QLineEdit* Editz2;
    QPushButton* openButton;
    QPushButton* autoButton;
    QPushButton* deleteButton;
    QPushButton* importButton;
    QPushButton* closeButton;
    QStatusBar* StatusBar1;
    QLabel* panel1;
    QLabel* panel2;

    SourceKind kind() const;
    // What "打开" does after the file dialog (the password is asked for an
    // Access database). False when nothing was opened.
    bool openFile(const QString& path);
    void openClick();
    void autoMatchClick();
    void deleteClick();
    void importClick();
    // The open source, if any.
    const SourceTable* source() const { return src.get(); }

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void closeSource();
    void tableChosen(int index);
    void showSource();
    void pick(int alias);

    ImportTarget target;
    std::unique_ptr<SourceTable> src;
    QSqlQueryModel* model = nullptr;
    int clickedRow = -1;
};

} // namespace tess
