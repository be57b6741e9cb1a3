#pragma once

#include <QWidget>

#include <functional>

class QUrl;

// The about window: the game's name, version and maker, and a link to the
// maker's web site.
class TForm4 : public QWidget
{
    Q_OBJECT

public:
    TForm4(const QString &makerWebAddress, QWidget *mainWindow);

    // How the link opens an address; by default in the player's web browser.
    void setUrlOpener(std::function<void(const QUrl &)> openUrl);

private:
    void Label4Click();
    void Button1Click();

    QString m_makerWebAddress;
    std::function<void(const QUrl &)> m_openUrl;
};
