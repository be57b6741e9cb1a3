#pragma once

#include <QString>

// The game's channel messages as the windows send and read them: a kind and
// the one word that some kinds carry.
namespace ChannelMessages {

enum class Kind {
    // Any text whose first word names no kind: players' talk.
    Chat,
    Update2,
    Game,
    GameExit,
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
};

// The text of a message: the kind's word, then for the kinds that carry one a
// blank and the word (even an empty one). A chat message's text is its word.
QString compose(Kind kind, const QString &word = QString());
// A "game" with its target, and its start when there is one.
QString composeGame(const QString &target, const QString &start);

// Reads a text as every receiver does: split into words at blanks, tabs, CR
// and LF; the first word names the kind, compared whole and case-sensitively;
// the second is the word that the kind carries, the third a game's start.
Message parse(const QString &text);

} // namespace ChannelMessages
