#pragma once

#include <QString>

// The game's name as it is shown: the lobby's and the game window's caption,
// the caption of its message boxes, the about window's heading. Kept apart
// from QGuiApplication's display name, which the platform would append to
// every other window's caption.
inline const QString ApplicationTitle = QStringLiteral("Quorvane");
