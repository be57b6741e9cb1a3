/*
 * Looks every 10 ms, also within a dialog's own event loop, for a visible modal message box,
 * records it and ends it with the result Ok.
 */
#include "tests/support/modalwatcher.h"

#include <QApplication>

ModalWatcher::ModalWatcher()
{
    m_timer.setInterval(10);
    connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::poll);
    m_timer.start();
}

void ModalWatcher::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    boxes.append({box->windowTitle(), box->text(), box->icon()});
    box->done(QMessageBox::Ok);
}
