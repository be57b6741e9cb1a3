#include "gameform.h"

#include "handlerguard.h"
#include "windowframe.h"

#include <QCloseEvent>

TForm2::TForm2(const GameSettings &settings, std::function<void()> restartApplication)
    : m_settings(settings)
    , m_restartApplication(std::move(restartApplication))
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Quorvane"));
    WindowFrame::setBackground(this, palette().color(QPalette::Button));
    WindowFrame::setFont(this, QStringLiteral("Tahoma"), 11);
    resize(861, 725);
    WindowFrame::placeWhenFirstShown(this, nullptr, QSize(861, 725));
}

void TForm2::closeEvent(QCloseEvent *event)
{
    if (!runGuarded(this, [this] { FormClose(); }))
        event->ignore();
}

void TForm2::FormClose()
{
    m_restartApplication();
}
