#include "ui/tumedit.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QStyle>

#include <algorithm>

TumEdit::TumEdit(QWidget *parent)
    : QLineEdit(parent)
    , m_maxLength(QLineEdit::maxLength())
{
    connect(this, &QLineEdit::textChanged, this, &TumEdit::fitLengthLimit);
    setColorDisabled(palette().color(QPalette::Active, QPalette::Base));
}

void TumEdit::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment & Qt::AlignHorizontal_Mask;
    showAlignment();
}

void TumEdit::setColorDisabled(const QColor &colour)
{
    m_colorDisabled = colour;
    QPalette colours = palette();
    colours.setColor(QPalette::Disabled, QPalette::Base, colour);
    // Set as well, so that a window that sets its text colour for every state
    // cannot take the grey from a disabled field.
    colours.setColor(QPalette::Disabled, QPalette::Text,
                     QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text));
    setPalette(colours);
}

void TumEdit::setMaxLength(int length)
{
    m_maxLength = length;
    fitLengthLimit();
}

void TumEdit::setText(const QString &text)
{
    if (text.size() > QLineEdit::maxLength())
        QLineEdit::setMaxLength(text.size());
    QLineEdit::setText(text);
}

bool TumEdit::characterTyped(const QString &)
{
    return true;
}

void TumEdit::keyPressEvent(QKeyEvent *event)
{
    const QString character = typedCharacter(event);
    if (!character.isEmpty() && !characterTyped(character)) {
        // Dropped without a sound, and not handed on to the window either.
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TumEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // An input method hands over typed text here instead of as key presses.
    if (event->commitString().isEmpty() || characterTyped(event->commitString())) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
    QLineEdit::inputMethodEvent(&withoutCommit);
}

void TumEdit::focusInEvent(QFocusEvent *event)
{
    m_hasFocus = true;
    showAlignment();
    QLineEdit::focusInEvent(event);
}

void TumEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    // The field's own context menu takes the focus only while it is open.
    if (event->reason() == Qt::PopupFocusReason)
        return;
    m_hasFocus = false;
    showAlignment();
}

// The character that a key types into an edit: with Ctrl, a letter types its
// control character (Ctrl+V is 0x16) whatever text the platform attached to
// the key, and Backspace types DEL (0x7F), the character of deleting a whole
// word; Delete edits but types nothing. Empty when the key types nothing.
QString TumEdit::typedCharacter(const QKeyEvent *event)
{
    const int key = event->key();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    if (key == Qt::Key_Backspace)
        return modifiers.testFlag(Qt::ControlModifier) ? QStringLiteral("\x7f")
                                                       : QStringLiteral("\b");
    if (key == Qt::Key_Delete)
        return {};
    // Ctrl with Alt is AltGr on some platforms, which types ordinary characters.
    if (modifiers.testFlag(Qt::ControlModifier) && !modifiers.testFlag(Qt::AltModifier)
        && key >= Qt::Key_A && key <= Qt::Key_Z)
        return QString(QChar(key - Qt::Key_A + 1));
    return event->text();
}

void TumEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::LayoutDirectionChange)
        showAlignment();
}

// Left and right swap in a right-to-left field whatever its text; QLineEdit
// on its own would follow the direction of the text.
void TumEdit::showAlignment()
{
    const Qt::Alignment vertical = alignment() & Qt::AlignVertical_Mask;
    const Qt::Alignment horizontal = m_hasFocus ? Qt::AlignLeft : m_alignment;
    QLineEdit::setAlignment(QStyle::visualAlignment(layoutDirection(), horizontal) | vertical);
}

// QLineEdit cannot hold more than its limit, so while the program's text is
// longer than ours the toolkit's limit is that text's length, and it comes
// down again as the player shortens the text.
void TumEdit::fitLengthLimit()
{
    const int limit = std::max(m_maxLength, int(text().size()));
    if (QLineEdit::maxLength() == limit)
        return;
    // Changing the limit sets the text again, which moves the caret to the
    // end and drops the selection: both are put back.
    const int cursor = cursorPosition();
    const int start = selectionStart();
    const int length = selectionLength();
    QLineEdit::setMaxLength(limit);
    if (start < 0)
        setCursorPosition(cursor);
    else if (cursor == start)
        setSelection(start + length, -length);
    else
        setSelection(start, length);
}
