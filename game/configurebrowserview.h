#pragma once

class BrowserView;
class BrowserViewHost;

// Makes the host of the game's web view and gives it the race's settings: no
// context menu, no border, scroll bars and text selection as usual, and the
// host style sheet with ours for today's skin. The host holds for every page
// from the next one on and lives as long as the view.
BrowserViewHost *ConfigureBrowserView(BrowserView *brws);
