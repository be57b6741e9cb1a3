#pragma once

#include <QWidget>

struct GameSettings;
class TForm2;
class TForm3;
class TForm4;

// The lobby, the main window: chat, the list of open games, and the way into
// a game.
class TForm1 : public QWidget
{
    Q_OBJECT

public:
    explicit TForm1(const GameSettings &settings);

    // The windows that the lobby drives, made after it.
    void attachWindows(TForm2 &game, TForm3 &options, TForm4 &about);

signals:
    // The lobby has closed; being the main window, its closing ends the program.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    const GameSettings &m_settings;
    TForm2 *m_game = nullptr;
    TForm3 *m_options = nullptr;
    TForm4 *m_about = nullptr;
};
