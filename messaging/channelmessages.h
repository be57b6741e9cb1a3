#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The game's channel messages as the windows send and read them. The first
// word of a message names its kind, compared whole and case-sensitively; any
// other text is chat. Some kinds carry one word after theirs.
namespace ChannelMessages {

// The channel that every running copy shares; any other is a game's channel.
inline const QString LobbyChannel = QStringLiteral("#quorvanerun");

enum class Kind {
    // Any text whose first word names no kind: players' talk.
    Chat,
    // Lobby channel kinds.
    Update2,
    Game,
    GameExit,
    // Game channel kinds.
    Ready,
    Navigate,
    Exit,
    AlreadyStarted,
};

struct Message
{
    Kind kind = Kind::Chat;
    // The target article of "game" and "gameexit", the address of
    // "navigate"; empty for every other kind.
    QString word;
    // The start article that a "game" names after its target, where every
    // player begins; empty when the host gave none. Copies that know nothing
    // of it read only the target.
    QString start;
    // When a "navigate" says its page was reached: milliseconds since the
    // epoch on the sender's clock; -1 when it says nothing (an older copy)
    // or nothing readable.
    qint64 reachedAt = -1;
};

// The text of a message: the kind's word, then for the kinds that carry one a
// blank and the word (even an empty one). A chat message's text is its word.
QString compose(Kind kind, const QString &word = QString());
// A "game" with its target, and its start when there is one.
QString composeGame(const QString &target, const QString &start);
// The word after a "navigate"'s address that tells when the page was
// reached. Copies that know nothing of it read only the address.
QString momentWord(qint64 reachedAt);

// Reads a text as every receiver does: split into words at blanks, tabs, CR
// and LF; the first word names the kind, compared whole and case-sensitively;
// the second is the word that the kind carries, the third a game's start or
// a page's moment.
Message parse(const QString &text);

// The words of the kinds that messages to the channel may be, as UTF-8: a
// text whose first word is one of them is read as that kind by every
// receiver.
QList<QByteArray> kindsOf(const QString &channel);

} // namespace ChannelMessages
