#pragma once

class QLineEdit;

// Pastes into the edit the way a player does through its context menu: the
// Paste entry of the edit's own standard menu. Returns false when the menu
// has no enabled Paste entry.
bool pasteThroughContextMenu(QLineEdit *edit);
