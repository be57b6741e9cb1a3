#include "gamecopy.h"

#include <QPlainTextEdit>

namespace {
const QString NickKey = QStringLiteral("\\Software\\QuorVane");
const QString NickValue = QStringLiteral("Nick");
} // namespace

GameCopy::GameCopy(const QString &ircHost, quint16 ircPort, const QString &articleBaseUrl,
                   const QString &savedNick)
    : store(dir.filePath(QStringLiteral("quorvane/settings.json")))
    , settings(GameSettings::defaults())
{
    settings.ServerHost = ircHost;
    settings.ServerPort = QString::number(ircPort);
    settings.ArticleBaseUrl = articleBaseUrl;
    if (!savedNick.isEmpty())
        store.WriteRegistryValue(RegistryRoot::CurrentUser, NickKey, NickValue, savedNick,
                                 ValueKind::String);
    windows = std::make_unique<WindowSet>(settings, store, [this] { ++restarts; });
    windows->lobby.show();
}

QString GameCopy::lobbyLog() const
{
    return lobbyControl<QPlainTextEdit>(QStringLiteral("Memo1"))->toPlainText();
}

QString GameCopy::gameLog() const
{
    return gameControl<QPlainTextEdit>(QStringLiteral("Memo1"))->toPlainText();
}

QString GameCopy::savedNick() const
{
    RegistryValue nick;
    store.ReadRegistryValue(RegistryRoot::CurrentUser, NickKey, NickValue, nick);
    return nick.toText();
}
