/*
 * Attaches a host to the view and fills it in through setters that each reapply the full settings.
 */
#include "game/configurebrowserview.h"

#include "game/browserstylesheets.h"
#include "game/browserviewhost.h"

BrowserViewHost *ConfigureBrowserView(BrowserView *brws)
{
    auto *host = new BrowserViewHost(brws);
    host->setOwnContextMenu(true);
    // This and the next two values match the host's defaults.
    host->setBorderShown(false);
    host->setScrollBarsShown(true);
    host->setTextSelectable(true);
    host->setHostStyleSheet(BrowserStyleSheets::HostStyleSheet);
    host->setSkinStyleSheet(BrowserStyleSheets::SkinStyleSheet);
    return host;
}
