#include "aboutform.h"

#include "applicationtitle.h"
#include "handlerguard.h"
#include "linklabel.h"
#include "windowframe.h"

#include <QDesktopServices>
#include <QPushButton>
#include <QUrl>

namespace {

const QString FontFamily = QStringLiteral("Tahoma");

void setLook(QWidget *control, const char *name, int pixelSize)
{
    control->setObjectName(QLatin1String(name));
    WindowFrame::setFont(control, FontFamily, pixelSize);
}

void addLabel(QWidget *window, const char *name, const QString &text, const QRect &place,
              int pixelSize)
{
    auto *label = new QLabel(text, window);
    setLook(label, name, pixelSize);
    WindowFrame::placeLabel(label, place);
}

} // namespace

TForm4::TForm4(const QString &makerWebAddress, QWidget *mainWindow)
    : m_makerWebAddress(makerWebAddress)
    , m_openUrl([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Om..."));
    WindowFrame::makeFixedDialog(this, QSize(232, 232));
    WindowFrame::setBackground(this, Qt::white);
    WindowFrame::setFont(this, FontFamily, 16);
    WindowFrame::placeWhenFirstShown(this, mainWindow);

    addLabel(this, "Label1", ApplicationTitle, QRect(24, 24, 139, 18), 15);
    addLabel(this, "Label5", QStringLiteral("Version 0.3(en-us)"), QRect(24, 53, 89, 13), 11);
    addLabel(this, "Label2", QStringLiteral("Developed by Torvell"), QRect(24, 72, 109, 13), 11);
    addLabel(this, "Label3", QStringLiteral("There's more at:"), QRect(24, 120, 79, 13), 11);

    auto *label4 = new LinkLabel(makerWebAddress, this);
    setLook(label4, "Label4", 11);
    WindowFrame::placeLabel(label4, QRect(24, 136, 94, 13));
    connect(label4, &LinkLabel::clicked, this, guarded(this, &TForm4::Label4Click));

    auto *button1 = new QPushButton(QStringLiteral("Luk"), this);
    setLook(button1, "Button1", 11);
    button1->setGeometry(144, 192, 75, 25);
    connect(button1, &QPushButton::clicked, this, guarded(this, &TForm4::Button1Click));
}

void TForm4::setUrlOpener(std::function<void(const QUrl &)> openUrl)
{
    m_openUrl = std::move(openUrl);
}

void TForm4::Label4Click()
{
    // Whether a browser could be started is not looked at.
    m_openUrl(QUrl(m_makerWebAddress));
}

void TForm4::Button1Click()
{
    close();
}
