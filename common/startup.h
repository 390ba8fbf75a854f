#pragma once
// What both programs do between their start and the logon window: the
// command line, and on the very first start the choice of the data.
#include <QDialog>
#include <functional>
#include <optional>

class QButtonGroup;
class QLineEdit;

namespace tess {

struct StartOptions {
    QString server;   // --server: the server text the logon window shows
};

// Reads the command line: --help and --version print and end the program;
// --ini names another sys.ini (its directory then holds the user files);
// --server fills the logon window's server box. Returns nothing after a
// wrong command line, with the reason on stderr and *exitCode set.
std::optional<StartOptions> parseCommandLine(const QStringList& arguments, const QString& description, int* exitCode);

// Makes the demo data in a data directory for a configuration directory;
// returns an empty text on success, else the reason.
using DemoMaker = std::function<QString(const QString& dataDir, const QString& configDir)>;

// True when the configuration file says nothing about where the data is:
// no [Form] Server and no NetPath.
bool needsFirstStart();

// The first-start window: make the demo data, use an existing data
// directory, or connect to a PostgreSQL server. What is chosen goes into
// [Form] of the configuration file.
class TFirstStartForm : public QDialog {
    Q_OBJECT
public:
    TFirstStartForm(DemoMaker makeDemo, QWidget* parent = nullptr);

    QButtonGroup* choice;   // 0 demo, 1 data directory, 2 PostgreSQL
    QLineEdit* dataDirEdit;
    QLineEdit* serverEdit;
    QLineEdit* databaseEdit;
    QLineEdit* userEdit;
    QLineEdit* passwordEdit;

    // Where the demo data goes: ~/.local/share/tessaly/demo-data.
    static QString demoDataDir();

public slots:
    void accept() override;

private:
    bool apply();
    DemoMaker makeDemo;
};

// Shows the first-start window when needed; false when the user cancelled.
bool offerFirstStart(DemoMaker makeDemo);

} // namespace tess
