#include "loginform.h"

#include "windowframe.h"

#include <QCloseEvent>

TForm1::TForm1(const GameSettings &settings)
    : m_settings(settings)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Quorvane"));
    WindowFrame::makeFixedDialog(this, QSize(793, 475));
    WindowFrame::setBackground(this, Qt::white);
    WindowFrame::setFont(this, QStringLiteral("Segoe UI"), 11);
    WindowFrame::placeWhenFirstShown(this);
}

void TForm1::attachWindows(TForm2 &game, TForm3 &options, TForm4 &about)
{
    m_game = &game;
    m_options = &options;
    m_about = &about;
}

void TForm1::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    emit closed();
}
