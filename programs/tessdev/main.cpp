/*
 * Starts the development program: parses the command line, offers demo data on first start, then
 * shows the logon form with the design form set as its main form, and runs the event loop until
 * the application quits.
 */
#include "common/application.h"
#include "common/datamodule.h"
#include "common/logon.h"
#include "common/startup.h"
#include "demo/demodata.h"
#include "platform/deveform.h"

#include <QLineEdit>

int main(int argc, char** argv)
{
    tess::Application app(argc, argv, QStringLiteral("tessdev"));
    int status = 0;
    const auto options = tess::parseCommandLine(app.arguments(), QStringLiteral("Tessaly 开发平台：设计信息系统、数据库表、字段、关联和规则。"), &status);
    // When parseCommandLine returns no options, the program ends with the status it set.
    if (!options)
        return status;
    if (!tess::offerFirstStart(tess::demo::makeDemoData))
        return 0;
    tess::TADODataModule dataModule;
    tess::TLogonForm logon(tess::TLogonForm::Program::Platform);
    if (!options->server.isEmpty())
        logon.Edit3->setText(options->server);
    tess::TDeveForm deveForm;
    logon.setMainForm(&deveForm);
    logon.show();
    return app.exec();
}
