#include "app/restart.h"
#include "app/windowset.h"
#include "settings/gamesettings.h"
#include "settings/settingsstore.h"
#include "ui/bundledimage.h"

#include <QApplication>
#include <QIcon>
#include <QPixmap>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quorvane"));
    QApplication::setWindowIcon(
        QIcon(QPixmap::fromImage(readBundledPng(QStringLiteral(":/quorvane-64.png")))));
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvane"));
    // The lobby ends the program when it closes, even with the about window
    // still open; the game window ends it by restarting.
    QApplication::setQuitOnLastWindowClosed(false);

    const GameSettings settings = GameSettings::fromEnvironment();
    SettingsStore store(SettingsStore::defaultFilePath());
    WindowSet windows(settings, store, [] { RestartApplication(); });
    QObject::connect(&windows.lobby, &TForm1::closed, &app, [] { QCoreApplication::exit(0); });
    windows.lobby.show();
    return app.exec();
}
