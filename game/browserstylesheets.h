#pragma once

#include <QByteArray>

// The style sheets every page of the race is shown through once the player
// has started.
namespace BrowserStyleSheets {

// The host style sheet, handed to the engine byte for byte: five lines broken
// by LF CR, stray "!important" words and all. The engine drops what those
// words make invalid, as any engine that follows the CSS grammar does.
inline const QByteArray HostStyleSheet = QByteArrayLiteral(
    ".portlet, .pBody, #siteNotice, #p-cactions, #p-navigation, #p-search, #p-lang, "
    "#p-interaction, #p-logo, #p-tb, #footer, #f-list { display: none; !important width: 0px; }"
    "\n\r"
    ".portlet, #column-1, #siteNotice { width: 0px; !important } "
    "\n\r"
    "#content { left: -75px; !important  "
    "\n\r"
    "           border-style: none; !important "
    "\n\r"
    "           width: 100%; !important } body { background-image: none; !important }");

// The host style sheet was written for an older skin of the encyclopedia and
// leaves today's search box usable, which would let a player search for the
// target. This one hides the same parts of today's default skin: the search
// box (also the sticky header's), the main menu and sidebar, the language
// button, the tools and page tools, the header and logo, the site notice and
// the footer. The page's grid then gives the article the whole width, not the
// column the main menu leaves empty.
inline const QByteArray SkinStyleSheet = QByteArrayLiteral(
    "#p-search, .vector-search-box, #searchform, #searchInput,\n"
    ".vector-sticky-header-container, .vector-sticky-header, #vector-sticky-search-form,\n"
    "#vector-main-menu, #vector-main-menu-dropdown, #vector-main-menu-pinned-container,\n"
    ".vector-main-menu-landmark, #mw-navigation, #mw-panel, .vector-column-start,\n"
    "#p-lang-btn, .vector-page-tools, #vector-page-tools, #vector-page-tools-dropdown,\n"
    "#vector-page-tools-pinned-container, .vector-column-end,\n"
    ".vector-header-container, .vector-header, .mw-header, .mw-logo,\n"
    "#siteNotice, .vector-sitenotice-container,\n"
    ".mw-footer-container, #footer, .mw-footer { display: none !important; }\n"
    ".mw-page-container-inner { display: block !important; }\n");

} // namespace BrowserStyleSheets
