#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QTimer>

// Closes every modal message box that a test brings up, and remembers what
// each one said, so that a suite never hangs on a dialog.
class ModalWatcher : public QObject
{
    Q_OBJECT

public:
    struct Box
    {
        QString title;
        QString text;
        QMessageBox::Icon icon;
    };

    ModalWatcher();

    QList<Box> boxes;

private:
    void poll();

    QTimer m_timer;
};
