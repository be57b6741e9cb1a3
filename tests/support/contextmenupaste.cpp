/*
 * Looks the entry up in a menu that is never shown and triggers it directly.
 */
#include "tests/support/contextmenupaste.h"

#include <QLineEdit>
#include <QMenu>

#include <memory>

bool pasteThroughContextMenu(QLineEdit *edit)
{
    const std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
    for (QAction *action : menu->actions()) {
        // Prefix match, since Qt may append the shortcut.
        if (action->text().startsWith(QLatin1String("&Paste"))) {
            if (!action->isEnabled())
                return false;
            action->trigger();
            return true;
        }
    }
    return false;
}
