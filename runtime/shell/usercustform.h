#pragma once
// "使用自定义界面与否": switches custom interface templates on or off per
// table of an information system. A table can use a template only when a
// file named after it (<table>.frm) lies beside the program; the choice is
// kept in [Form] <table> of the data directory's file and takes effect when
// the table is next opened.
#include <QDialog>

class QComboBox;
class QListWidget;
class QPushButton;

namespace tess {

class TUserCustForm : public QDialog {
    Q_OBJECT
public:
    // Opens on the given system's tables (the one the main window shows).
    explicit TUserCustForm(const QString& system = {}, QWidget* parent = nullptr);

    QComboBox* ComboBox1;         // information systems
    QListWidget* CheckListBox1;   // the chosen system's tables, ticked while a template is used
    QPushButton* OkButton;        // 确定
    QPushButton* CloseButton;     // 关闭

    void systemChosen(const QString& system);
    void OkClick();
};

} // namespace tess
