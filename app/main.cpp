#include "app/fontconfigwarmup.h"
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
    // Fontconfig starts beside the toolkit: the lobby's first text waits for
    // it no longer than the toolkit takes to start.
    FontConfigWarmUp fontConfig;
    QApplication app(argc, argv);
    // The window icon is read while the windows are made: a window takes it
    // when it is first shown.
    std::future<QImage> icon = readBundledPngAside(QStringLiteral(":/quorvane-64.png"));
    QApplication::setApplicationName(QStringLiteral("quorvane"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvane"));
    // The lobby ends the program when it closes, even with the about window
    // still open; the game window ends it by restarting.
    QApplication::setQuitOnLastWindowClosed(false);

    const GameSettings settings = GameSettings::fromEnvironment();
    SettingsStore store(SettingsStore::defaultFilePath());
    fontConfig.wait();
    WindowSet windows(settings, store, [] { RestartApplication(); });
    QApplication::setWindowIcon(QIcon(QPixmap::fromImage(icon.get())));
    QObject::connect(&windows.lobby, &TForm1::closed, &app, [] { QCoreApplication::exit(0); });
    windows.start();
    return app.exec();
}
