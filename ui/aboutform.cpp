#include "aboutform.h"

#include "windowframe.h"

TForm4::TForm4(const QString &makerWebAddress, QWidget *mainWindow)
{
    Q_UNUSED(makerWebAddress);
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Om..."));
    WindowFrame::makeFixedDialog(this, QSize(232, 232));
    WindowFrame::setBackground(this, Qt::white);
    WindowFrame::setFont(this, QStringLiteral("Tahoma"), 16);
    WindowFrame::placeWhenFirstShown(this, mainWindow);
}
