// tessshots <folder>: the pictures of the user guide in README.md, taken of
// the real windows on fresh demo data, so that they stay current. Runs
// without a display (scripts/screenshots.sh).
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include "common/application.h"
#include "common/datamodule.h"
#include "common/logon.h"
#include "common/modal.h"
#include "common/paths.h"
#include "demo/demodata.h"
#include "platform/deveform.h"
#include "runtime/shell/mainform.h"
#include "support/scriptedprompts.h"

namespace {

QString outDir;

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void picture(QWidget* w, const QString& name)
{
    settle();
    const QString file = outDir + name + QStringLiteral(".png");
    if (!w->grab().save(file))
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    tess::Application app(argc, argv, QStringLiteral("tessrun"));
    if (argc != 2) {
        std::fprintf(stderr, "usage: tessshots <folder>\n");
        return 2;
    }
    outDir = QDir(QString::fromLocal8Bit(argv[1])).absolutePath() + QLatin1Char('/');
    QDir().mkpath(outDir);

    QTemporaryDir work;
    const tess::demo::Result made = tess::demo::createDemo(work.filePath(QStringLiteral("data")), work.filePath(QStringLiteral("bin")));
    if (made.outcome == tess::demo::Outcome::Failed) {
        std::fprintf(stderr, "%s\n", qPrintable(made.message));
        return 1;
    }
    tess::setExecutableDir(work.filePath(QStringLiteral("bin")));
    tess::initNetPath();

    // Message boxes answer by themselves; modal windows are pictured by
    // their title and closed.
    tess::test::PromptGuard prompts;
    tess::setModalRunner([](QDialog& d) {
        d.show();
        if (d.windowTitle() == QStringLiteral("今日提醒"))
            picture(&d, QStringLiteral("reminders"));
        return int(QDialog::Rejected);
    });

    tess::TADODataModule dataModule;
    {
        tess::TLogonForm logon(tess::TLogonForm::Program::Runtime);
        tess::TMainForm main;
        logon.setMainForm(&main);
        logon.show();
        logon.Edit1->setText(QStringLiteral("admin"));
        picture(&logon, QStringLiteral("logon"));
        logon.Edit2->setText(QStringLiteral("admin"));
        logon.Button1Click();
        main.resize(1000, 680);
        picture(&main, QStringLiteral("tessrun-entry"));
        main.chooseSystem(QStringLiteral("销售管理"));
        picture(&main, QStringLiteral("tessrun-master-detail"));
        main.enterQuery();
        picture(&main, QStringLiteral("tessrun-query"));
        main.closeData();
    }
    dataModule.ADOConnection1->close();
    {
        tess::TLogonForm logon(tess::TLogonForm::Program::Platform);
        tess::TDeveForm dev;
        logon.setMainForm(&dev);
        logon.show();
        logon.Edit1->setText(QStringLiteral("admin"));
        logon.Edit2->setText(QStringLiteral("admin"));
        logon.Button1Click();
        dev.resize(1000, 680);
        dev.pickTable(QStringLiteral("订单明细"));
        picture(&dev, QStringLiteral("tessdev"));
    }
    tess::setModalRunner({});
    std::printf("%s\n", qPrintable(outDir));
    return 0;
}
