/*
 * Runs what happens before the logon window: parseCommandLine checks the arguments and may switch
 * the configuration file, needsFirstStart looks at that file's [Form] section, and offerFirstStart
 * shows TFirstStartForm only when neither Server nor NetPath is set there. The dialog's three
 * radio buttons carry ids 0, 1 and 2, and apply() switches on them. accept() closes the dialog
 * only after apply() has written the choice, and offerFirstStart calls initNetPath only after an
 * accepted dialog.
 */
#include "common/startup.h"

#include <QButtonGroup>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <cstdio>

#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"

namespace tess {

namespace {
// Section of the configuration file that holds every key this file reads or writes.
const QString kForm = QStringLiteral("Form");
} // namespace

std::optional<StartOptions> parseCommandLine(const QStringList& arguments, const QString& description, int* exitCode)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(description);
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption ini(QStringLiteral("ini"), QStringLiteral("使用另一个配置文件 sys.ini。"), QStringLiteral("PATH"));
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("登录窗口中预先填入的服务器。"), QStringLiteral("TEXT"));
    parser.addOption(ini);
    parser.addOption(server);
    // --help and --version print and end the program here.
    if (!parser.parse(arguments)) {
        // Unknown options or an option missing its value end here; exit code 2 marks a wrong
        // command line, apart from the 0 of --help.
        std::fprintf(stderr, "%s\n", qPrintable(parser.errorText()));
        *exitCode = 2;
        return std::nullopt;
    }
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    // The program takes no positional arguments: any that are given are refused and listed,
    // separated by spaces.
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("多余的参数：%1").arg(parser.positionalArguments().join(QLatin1Char(' ')))));
        *exitCode = 2;
        return std::nullopt;
    }
    if (parser.isSet(ini)) {
        const QFileInfo f(parser.value(ini));
        // The file itself may be missing, but its directory must exist and the path must not be a
        // directory: --ini conf/my.ini passes when conf exists, --ini conf fails.
        if (!f.absoluteDir().exists() || f.isDir()) {
            std::fprintf(stderr, "%s\n", qPrintable(QStringLiteral("配置文件的位置不存在：%1").arg(parser.value(ini))));
            *exitCode = 2;
            return std::nullopt;
        }
        // Stored as an absolute path, so a relative --ini no longer depends on the working
        // directory.
        setConfigIni(f.absoluteFilePath());
    }
    StartOptions o;
    // Empty when --server was not given.
    o.server = parser.value(server);
    return o;
}

bool needsFirstStart()
{
    // Both keys must be missing; either one alone counts as configured.
    const IniFile ini = exeIni();
    return !ini.valueExists(kForm, QStringLiteral("Server")) && !ini.valueExists(kForm, QStringLiteral("NetPath"));
}

QString TFirstStartForm::demoDataDir()
{
    // Under the per-user generic data location; the same path is shown in the demo choice's label
    // and passed to the demo maker.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tessaly/demo-data");
}

TFirstStartForm::TFirstStartForm(DemoMaker maker, QWidget* parent) : QDialog(parent), makeDemo(std::move(maker))
{
    setWindowTitle(QStringLiteral("首次使用"));
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QStringLiteral("还没有设置数据的位置，请选择：")));
    choice = new QButtonGroup(this);
    auto* demo = new QRadioButton(QStringLiteral("建立演示数据（%1）").arg(QDir::toNativeSeparators(demoDataDir())));
    auto* dir = new QRadioButton(QStringLiteral("使用已有的数据目录"));
    auto* pg = new QRadioButton(QStringLiteral("连接PostgreSQL服务器"));
    // These ids are the cases of apply(); renumbering here means changing that switch too. The
    // demo button is checked from the start, so a choice is always selected.
    choice->addButton(demo, 0);
    choice->addButton(dir, 1);
    choice->addButton(pg, 2);
    demo->setChecked(true);
    top->addWidget(demo);
    top->addWidget(dir);

    dataDirEdit = new QLineEdit;
    auto* browse = new QPushButton(QStringLiteral("浏览..."));
    auto* dirRow = new QHBoxLayout;
    dirRow->setContentsMargins(20, 0, 0, 0);
    dirRow->addWidget(new QLabel(QStringLiteral("数据目录：")));
    dirRow->addWidget(dataDirEdit, 1);
    dirRow->addWidget(browse);
    top->addLayout(dirRow);
    connect(browse, &QPushButton::clicked, this, [this] {
        // The picker starts at the current text; a cancelled picker returns empty and the box
        // keeps its text. setText does not emit textEdited, so a browsed directory does not switch
        // the radio choice.
        const QString d = prompts().directory(this, QStringLiteral("数据目录"), dataDirEdit->text());
        if (!d.isEmpty())
            dataDirEdit->setText(d);
    });

    top->addWidget(pg);
    auto* form = new QFormLayout;
    form->setContentsMargins(20, 0, 0, 0);
    serverEdit = new QLineEdit;
    serverEdit->setPlaceholderText(QStringLiteral("主机[:端口]"));
    databaseEdit = new QLineEdit(QStringLiteral("sysdb"));
    userEdit = new QLineEdit;
    passwordEdit = new QLineEdit;
    passwordEdit->setEchoMode(QLineEdit::Password);
    form->addRow(QStringLiteral("服务器："), serverEdit);
    form->addRow(QStringLiteral("数据库："), databaseEdit);
    form->addRow(QStringLiteral("用户名："), userEdit);
    form->addRow(QStringLiteral("密码："), passwordEdit);
    top->addLayout(form);
    top->addWidget(new QLabel(QStringLiteral("连接PostgreSQL服务器时，数据目录可以不填。")));

    auto* buttons = new QDialogButtonBox;
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &TFirstStartForm::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &TFirstStartForm::reject);
    top->addWidget(buttons);

    // Typing into a choice's boxes picks that choice.
    connect(dataDirEdit, &QLineEdit::textEdited, dir, [dir, pg] {
        // The data directory also serves the PostgreSQL choice, so typing there keeps PostgreSQL
        // selected instead of moving to the directory choice.
        if (!pg->isChecked())
            dir->setChecked(true);
    });
    for (QLineEdit* e : {serverEdit, databaseEdit, userEdit, passwordEdit})
        connect(e, &QLineEdit::textEdited, pg, [pg] { pg->setChecked(true); });
}

void TFirstStartForm::accept()
{
    // On failure apply() has already shown a warning and moved the focus; the dialog stays open
    // for another try.
    if (apply())
        QDialog::accept();
}

bool TFirstStartForm::apply()
{
    IniFile ini = exeIni();
    const QString dirText = dataDirEdit->text().trimmed();
    switch (choice->checkedId()) {
    case 0: {
        // The demo choice writes nothing into ini here; it hands the demo directory and the
        // configuration directory to the maker, whose non-empty return is the reason it failed.
        const QString failed = makeDemo(demoDataDir(), configDir());
        if (!failed.isEmpty()) {
            warning(this, QStringLiteral("演示数据建立失败：%1  ").arg(failed));
            return false;
        }
        return true;
    }
    case 1: {
        // The directory must already hold a sys.ini; an empty box gets the same warning.
        if (dirText.isEmpty() || !QFileInfo::exists(QDir(dirText).filePath(QStringLiteral("sys.ini")))) {
            warning(this, QStringLiteral("该目录中没有sys.ini文件。  "));
            dataDirEdit->setFocus();
            return false;
        }
        const QString dir = QDir(dirText).absolutePath() + QLatin1Char('/');
        ini.writeString(kForm, QStringLiteral("NetPath"), dir + QStringLiteral("sys.ini"));
        // An embedded system database in that directory is the one to use.
        const QString base = ini.readString(kForm, QStringLiteral("dataBaseName"), QStringLiteral("sysdb"));
        // Server is local when dir/<dataBaseName>.sqlite exists, else it is written empty; with no
        // dataBaseName key the file looked for is sysdb.sqlite.
        ini.writeString(kForm, QStringLiteral("Server"), QFileInfo::exists(dir + base + QStringLiteral(".sqlite")) ? QStringLiteral("local") : QString());
        return true;
    }
    case 2: {
        const QString host = serverEdit->text().trimmed();
        // A port may follow the host, but spaces may not appear; an empty host is refused as well.
        if (host.isEmpty() || host.contains(QLatin1Char(' '))) {
            warning(this, QStringLiteral("请输入服务器的主机名（可带端口，如 db.example.com:5432）。  "));
            serverEdit->setFocus();
            return false;
        }
        // For PostgreSQL the data directory is optional, but one that is given must hold a
        // sys.ini.
        if (!dirText.isEmpty() && !QFileInfo::exists(QDir(dirText).filePath(QStringLiteral("sys.ini")))) {
            warning(this, QStringLiteral("该目录中没有sys.ini文件。  "));
            dataDirEdit->setFocus();
            return false;
        }
        // A bare host gets the pg: prefix, so db1:5432 becomes pg:db1:5432, while pg:db1 or any
        // text containing :// is kept as typed.
        ini.writeString(kForm, QStringLiteral("Server"), host.startsWith(QStringLiteral("pg:")) || host.contains(QStringLiteral("://")) ? host : QStringLiteral("pg:") + host);
        // A blank database falls back to sysdb; the user name is trimmed, but the password is
        // stored exactly as typed.
        ini.writeString(kForm, QStringLiteral("dataBaseName"), databaseEdit->text().trimmed().isEmpty() ? QStringLiteral("sysdb") : databaseEdit->text().trimmed());
        ini.writeString(kForm, QStringLiteral("UserName"), userEdit->text().trimmed());
        ini.writeString(kForm, QStringLiteral("PassWord"), passwordEdit->text());
        // Without a data directory NetPath points at sys.ini in the configuration directory.
        ini.writeString(kForm, QStringLiteral("NetPath"), dirText.isEmpty() ? configDir() + QStringLiteral("sys.ini") : QDir(dirText).absolutePath() + QStringLiteral("/sys.ini"));
        return true;
    }
    }
    // Reached only when no radio button is checked.
    return false;
}

bool offerFirstStart(DemoMaker makeDemo)
{
    // Already configured: nothing to ask, and the start goes on.
    if (!needsFirstStart())
        return true;
    TFirstStartForm f(std::move(makeDemo));
    // Blocks until the dialog closes; Cancel or closing the window gives false.
    const bool ok = runModal(f) == QDialog::Accepted;
    if (ok)
        initNetPath();
    return ok;
}

} // namespace tess
