#pragma once
// "导入文本文件": a text file shown in an editable box, its lines cut into
// columns (runs of blanks, fixed widths or comma/tab-separated values), the
// columns given fields of the open table, a range of lines appended.
#include <QDialog>
#include <QVector>

#include "runtime/exchange/importrun.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

namespace tess {

class FieldChooser;

enum class TextSplit { Blanks, Widths, Csv };

struct TextImportPlan {
    TextSplit split = TextSplit::Blanks;
    int columns = 1;
    QList<int> widths;          // fixed widths, one per column
    QVector<int> fieldFor;      // field position per text column, -1 unmapped
    qint64 first = 1;           // lines (records for CSV), from 1
    qint64 last = 0;
};

// The import of the window: the lines first … last of a text cut as the
// plan says, one record each.
ImportResult importText(QWidget* parent, const ImportTarget& target, const QString& text, const TextImportPlan& plan);

class TLoadTextForm : public QDialog {
    Q_OBJECT
public:
    explicit TLoadTextForm(const ImportTarget& target, QWidget* parent = nullptr);

    QPlainTextEdit* Memo1;
    QRadioButton* RadioButton1;     // 空格分隔
    QRadioButton* RadioButton2;     // 固定宽度
    QRadioButton* RadioButton3;     // CSV
    QList<QLineEdit*> widthEdits;   // Edit1 … Edit20
    QLineEdit* Editz1;
    QLineEdit* Editz2;
    QLineEdit* Editz3;
    QTableWidget* StringGrid2;
    FieldChooser* ComboBox1;
    QPushButton* openButton;
    QPushButton* matchButton;
    QPushButton* importButton;
    QPushButton* clearButton;
    QPushButton* closeButton;
    QPushButton* deleteButton;

    // Loads a file into the text box as "打开" does after the file dialog.
    bool loadFile(const QString& path);
    void openClick();
    void matchClick();
    void importClick();
    void deleteClick();

protected:
    void done(int r) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void pick(int alias);
    TextSplit split() const;

    ImportTarget target;
    int columns = 1;
    bool mapping = false;
    int clickedRow = -1;
};

} // namespace tess
