#include "ui/chatmemo.h"

#include <QKeyEvent>

ChatMemo::ChatMemo(QWidget *parent)
    : QPlainTextEdit(parent)
{
    // Tab moves on through the window's controls, as in any dialog; a tab
    // character in chat would reach the others as a word separator anyway.
    setTabChangesFocus(true);
}

void ChatMemo::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterPressed();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ChatMemo::mouseReleaseEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton)
        emit clicked();
}
