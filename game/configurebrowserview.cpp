#include "configurebrowserview.h"

#include "browserstylesheets.h"
#include "browserviewhost.h"

BrowserViewHost *ConfigureBrowserView(BrowserView *brws)
{
    auto *host = new BrowserViewHost(brws);
    host->setOwnContextMenu(true);
    host->setBorderShown(false);
    host->setScrollBarsShown(true);
    host->setTextSelectable(true);
    host->setHostStyleSheet(BrowserStyleSheets::HostStyleSheet);
    host->setSkinStyleSheet(BrowserStyleSheets::SkinStyleSheet);
    return host;
}
