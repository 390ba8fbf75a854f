#pragma once
// "导入Excel文件": the active sheet of a workbook (.xls or .xlsx) read into a
// grid laid on its side (worksheet columns across, the mapping in rows 1 and
// 2 above the cells), its columns given fields of the open table, a range
// of worksheet rows appended.
#include <QDialog>

#include "runtime/exchange/importrun.h"

class QLineEdit;
class QPushButton;
class QTableWidget;

namespace tess {

class FieldChooser;

class TLoadExcelForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoadExcelForm(const ImportTarget& target, QWidget* parent = nullptr);

    QLineEdit* Edit1;
    QLineEdit* Edit2;
    QLineEdit* Edit3;
    QTableWidget* StringGrid1;
    FieldChooser* ComboBox1;
    QPushButton* openButton;
    QPushButton* matchButton;
    QPushButton* importButton;
    QPushButton* closeButton;
    QPushButton* clearButton;
    QPushButton* deleteButton;

    // Reads a workbook into the grid as "打开" does after the file dialog.
    bool loadFile(const QString& path);
    void openClick();
    void matchClick();
    void importClick();
    void deleteClick();
    void clearClick();

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void pick(int alias);
    void shrink();
    void setCell(int row, int column, const QString& text);
    QString cellText(int row, int column) const;

    ImportTarget target;
    int columns = 0;
    bool mapping = false;
    int clickedColumn = -1;
};

} // namespace tess
