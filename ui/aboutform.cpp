/*
 * Builds a small fixed window of labels, a link and a close button, and opens the maker's address
 * when the link is clicked. The address is kept from construction and handed to a replaceable
 * function, so the click handler itself does not depend on the desktop's browser.
 */
#include "ui/aboutform.h"

#include "ui/applicationtitle.h"
#include "ui/handlerguard.h"
#include "ui/linklabel.h"
#include "ui/windowframe.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {

const QString FontFamily = QStringLiteral("Tahoma");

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
    // The main window is passed on for placement; it is not given to QWidget as the parent.
    WindowFrame::placeWhenFirstShown(this, mainWindow);

    QLabel *label1 =
        WindowFrame::addLabel(this, "Label1", ApplicationTitle, QRect(24, 24, 139, 18));
    // Label1 is the heading and is left out of the loop below, which would shrink it from 15 to
    // 11.
    WindowFrame::setFont(label1, FontFamily, 15);
    QLabel *label5 = WindowFrame::addLabel(this, "Label5", QStringLiteral("Version 0.3(en-us)"),
                                           QRect(24, 53, 89, 13));
    QLabel *label2 = WindowFrame::addLabel(this, "Label2", QStringLiteral("Developed by Torvell"),
                                           QRect(24, 72, 109, 13));
    QLabel *label3 = WindowFrame::addLabel(this, "Label3", QStringLiteral("There's more at:"),
                                           QRect(24, 120, 79, 13));
    auto *label4 = new LinkLabel(makerWebAddress, this);
    WindowFrame::placeLabel(label4, "Label4", QRect(24, 136, 94, 13));
    connect(label4, &LinkLabel::clicked, this, guarded(this, &TForm4::Label4Click));

    auto *button1 = WindowFrame::addButton(this, "Button1", QStringLiteral("Luk"), {144, 192});
    connect(button1, &QPushButton::clicked, this, guarded(this, &TForm4::Button1Click));

    // The texts are smaller than the window's own font.
    for (QWidget *control : QWidgetList{label5, label2, label3, label4, button1})
        WindowFrame::setFont(control, FontFamily, 11);
}

// Takes effect at the next click, since the handler reads m_openUrl only then. The function must
// not be empty: calling an empty std::function throws.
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
