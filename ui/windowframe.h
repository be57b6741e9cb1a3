#pragma once

#include <QColor>
#include <QSize>
#include <QString>

class QLabel;
class QRect;
class QWidget;

// Frames and looks shared by the game's windows.
namespace WindowFrame {

// A window of fixed client size with a title bar and a close box only.
void makeFixedDialog(QWidget *window, QSize clientSize);
void setBackground(QWidget *widget, const QColor &colour);
void setFont(QWidget *widget, const QString &family, int pixelSize, bool bold = false);
// Places the window when it is first shown: centred over the anchor, or on
// the screen when there is none. A valid outer size is the size of the whole
// window, frame and title bar included, which is known only once shown.
void placeWhenFirstShown(QWidget *window, const QWidget *anchor = nullptr, QSize outerSize = {});
// Shows the label's text as plain text, never as markup, and places the label
// the way the windows' labels size themselves to their text: at its place, at
// least the given size, and larger where the font at hand needs more room.
void placeLabel(QLabel *label, const QRect &place);

} // namespace WindowFrame
