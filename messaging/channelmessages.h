#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The game's channel message set. The first word of a channel message names
// its kind, compared whole and case-sensitively; any other text is chat.
namespace ChannelMessages {

// The channel that every running copy shares.
inline const QString LobbyChannel = QStringLiteral("#quorvanerun");

// Lobby channel kinds.
inline const QString Update2 = QStringLiteral("update2");
inline const QString Game = QStringLiteral("game");
inline const QString GameExit = QStringLiteral("gameexit");

// Game channel kinds.
inline const QString Ready = QStringLiteral("ready");
inline const QString Navigate = QStringLiteral("navigate");
inline const QString Exit = QStringLiteral("exit");
inline const QString AlreadyStarted = QStringLiteral("alreadystarted");

// The kinds that messages to the channel may be, as UTF-8: a text whose
// first word is one of them is read as that kind by every receiver.
inline QList<QByteArray> kindsOf(const QString &channel)
{
    if (channel == LobbyChannel)
        return {Update2.toUtf8(), Game.toUtf8(), GameExit.toUtf8()};
    return {Ready.toUtf8(), Navigate.toUtf8(), Exit.toUtf8(), AlreadyStarted.toUtf8()};
}

} // namespace ChannelMessages
