#pragma once

#include <QProcessEnvironment>
#include <QString>

// Where the player's nickname is kept in the settings store.
namespace SavedNick {
inline const QString Key = QStringLiteral("\\Software\\QuorVane");
inline const QString Value = QStringLiteral("Nick");
} // namespace SavedNick

// The values a player never types: where the IRC network and the encyclopedia
// are, and the pages shown at the end of a game. Read once at start from the
// environment, with the defaults a player gets.
struct GameSettings
{
    QString ServerHost;
    QString ServerPort;
    // The IRC connection is encrypted, and the server's certificate checked.
    bool Tls = true;
    // A certificate authority trusted besides the system's, for a private
    // server; none when empty.
    QString CaFile;
    QString ArticleBaseUrl;
    QString WinPageUrl;
    QString GameOverPageUrl;
    QString MakerWebAddress;
    // Where the finished races are kept; the user's own history when empty.
    QString HistoryFile;

    static GameSettings defaults();
    static GameSettings
    fromEnvironment(const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
};
