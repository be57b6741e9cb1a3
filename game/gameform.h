#pragma once

#include <QWidget>

#include <functional>

struct GameSettings;

// The game window: one race through the encyclopedia.
class TForm2 : public QWidget
{
    Q_OBJECT

public:
    TForm2(const GameSettings &settings, std::function<void()> restartApplication);

    QString GameChannel;
    QString TargetArticle;
    bool IsHost = false;
    bool Started = false;
    bool GameOpen = false;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void FormClose();

    const GameSettings &m_settings;
    std::function<void()> m_restartApplication;
};
