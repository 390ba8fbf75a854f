// Custom interface templates in the main window: the page of the open table
// and 系统设置 ▸ 使用自定义界面.
#include <QAction>
#include <QFileInfo>
#include <QMenu>

#include "common/modal.h"
#include "common/paths.h"
#include "common/prompts.h"
#include "runtime/shell/interfacetemplate.h"
#include "runtime/shell/mainform.h"
#include "runtime/shell/pageview.h"
#include "runtime/shell/usercustform.h"

namespace tess {

void TMainForm::connectTemplates()
{
    QAction* a = item(QStringLiteral("使用自定义界面"));
    disconnect(a, &QAction::triggered, this, nullptr);
    connect(a, &QAction::triggered, this, [this] {
        TUserCustForm f(currentSystem, this);
        runModal(f);
    });
    // Whoever builds the page, the layout menu follows what it shows.
    connect(pageView, &PageView::templateChanged, this, &TMainForm::showLayoutMenu);
}

void TMainForm::buildPage()
{
    const QString name = chosenTemplate(dataIni(), currentTable, relationMode == 1);
    if (!name.isEmpty()) {
        const QString file = templateFile(name);
        // A template whose file is gone: the generated page, without a word.
        if (QFileInfo::exists(file)) {
            const TemplateRead t = readTemplate(file, name);
            if (t.ok()) {
                pageView->showTemplate(t.page, fieldDef, definitionsInUse);
                return;
            }
            warning(this, QStringLiteral("自定义界面文件“%1”不能使用：%2。现显示一般的页面形式！  ").arg(file, t.problem));
        }
    }
    pageView->build(fieldDef, definitionsInUse);
}

void TMainForm::showLayoutMenu()
{
    QAction* a = menu(QStringLiteral("界面调整"))->menuAction();
    a->setVisible(allowed(QStringLiteral("界面调整")) && !pageView->usesTemplate());
}

} // namespace tess
