/*
 * Starts the runtime program: parses the command line, offers demo data on first start, then shows
 * the logon form with the record-browsing main form set as its main form, and runs the event loop
 * until the application quits.
 */
#include "common/application.h"
#include "common/datamodule.h"
#include "common/logon.h"
#include "common/startup.h"
#include "demo/demodata.h"
#include "runtime/shell/mainform.h"

#include <QLineEdit>

int main(int argc, char** argv)
{
    tess::Application app(argc, argv, QStringLiteral("tessrun"));
    int status = 0;
    const auto options = tess::parseCommandLine(app.arguments(), QStringLiteral("Tessaly 运行平台：浏览、录入、查询、统计和打印信息系统的记录。"), &status);
    if (!options)
        return status;
    if (!tess::offerFirstStart(tess::demo::makeDemoData))
        return 0;
    tess::TLogonForm logon(tess::TLogonForm::Program::Runtime);
    // A server given on the command line is filled into the logon form's server field.
    if (!options->server.isEmpty())
        logon.Edit3->setText(options->server);
    tess::TADODataModule dataModule;
    tess::TMainForm mainForm;
    logon.setMainForm(&mainForm);
    logon.show();
    return app.exec();
}
