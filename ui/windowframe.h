#pragma once

#include <QColor>
#include <QSize>
#include <QString>

class QLabel;
class QPoint;
class QPushButton;
class QRect;
class QWidget;

// Frames and looks shared by the game's windows.
namespace WindowFrame {

// A window of fixed client size with a title bar and a close box only.
void makeFixedDialog(QWidget *window, QSize clientSize);
void setBackground(QWidget *widget, const QColor &colour);
void setFont(QWidget *widget, const QString &family, int pixelSize, bool bold = false);
// The same for a window, when it is first shown. Its controls lay out their
// texts as they are made; a font that the lobby does not use is then not read
// for a window that may never be shown.
void setFontWhenFirstShown(QWidget *window, const QString &family, int pixelSize);
// Places the window when it is first shown: centred over the anchor, or on
// the screen when there is none. A valid outer size is the size of the whole
// window, frame and title bar included, which is known only once shown.
void placeWhenFirstShown(QWidget *window, const QWidget *anchor = nullptr, QSize outerSize = {});
// Names a control (tests find it by that name) and sets it at a fixed place
// in its parent.
template <typename Control>
Control *place(Control *control, const char *name, const QRect &rect)
{
    control->setObjectName(QLatin1String(name));
    control->setGeometry(rect);
    return control;
}

// A push button of the one size that the windows' buttons have.
QPushButton *addButton(QWidget *parent, const char *name, const QString &caption, QPoint topLeft);

// Names the label, shows its text as plain text, never as markup, and places
// it the way the windows' labels size themselves to their text: at its place,
// at least the given size, and, from its first showing on, larger where its
// font needs more room.
QLabel *placeLabel(QLabel *label, const char *name, const QRect &rect);
// A new label placed by placeLabel.
QLabel *addLabel(QWidget *parent, const char *name, const QString &text, const QRect &rect);
// A new label of fixed size, showing plain text: a longer text is cut.
QLabel *addFixedLabel(QWidget *parent, const char *name, const QString &text, const QRect &rect);

} // namespace WindowFrame
