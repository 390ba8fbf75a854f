// The "特殊处理" menu of the main window.
#include <QAction>
#include <QMenu>

#include "common/datamodule.h"
#include "common/errors.h"
#include "common/paths.h"
#include "runtime/rules/specialprocessing.h"
#include "runtime/shell/mainform.h"

namespace tess {

void TMainForm::buildSpecialMenu(const QString& system)
{
    const QStringList names = dataIni().readSection(system + QStringLiteral("Special"));
    if (names.isEmpty())
        return;
    QMenu* m = menu(QStringLiteral("特殊处理"));
    m->clear();
    for (const QString& name : names) {
        QAction* a = m->addAction(name);
        connect(a, &QAction::triggered, this, [this, system, name] {
            if (!rules::openSpecial(db(), system, name, this) || !DataSource1 || !DataSource1->active())
                return;
            // What the item changed shows in the open table.
            try {
                DataSource1->refresh();
            } catch (const Error&) {
            }
        });
    }
}

} // namespace tess
