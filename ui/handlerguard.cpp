/*
 * Blocks in a modal error box, parented to the owner only while that is visible.
 */
#include "ui/handlerguard.h"

#include "ui/applicationtitle.h"

#include <QApplication>
#include <QMessageBox>
#include <QWidget>

void reportHandlerError(QWidget *owner, const QString &message)
{
    QWidget *parent = owner && owner->isVisible() ? owner : nullptr;
    QMessageBox::critical(parent, ApplicationTitle, message);
}
