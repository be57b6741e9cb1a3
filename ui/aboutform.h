#pragma once

#include <QWidget>

// The about window: the game's name, version and maker.
class TForm4 : public QWidget
{
    Q_OBJECT

public:
    TForm4(const QString &makerWebAddress, QWidget *mainWindow);
};
