#include "advancedoptions.h"

#include "windowframe.h"

TForm3::TForm3()
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Avancerede spilindstillinger"));
    WindowFrame::makeFixedDialog(this, QSize(313, 346));
    WindowFrame::setBackground(this, Qt::white);
    WindowFrame::setFont(this, QStringLiteral("Tahoma"), 11);
    WindowFrame::placeWhenFirstShown(this);
}
