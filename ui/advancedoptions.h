#pragma once

#include <QWidget>

// The advanced game settings window. Nothing on it is read or acted upon.
class TForm3 : public QWidget
{
    Q_OBJECT

public:
    TForm3();
};
