#pragma once

#include <QString>

// The rules that decide what a page reached in a race means: which addresses
// are announced to the other players, when a player has won, and how a title
// is read. Both sides of an announcement follow them, so every copy agrees on
// who is where.
namespace RaceRules {

// Whether this player's completed navigation is said to the others: its
// address holds the article base anywhere, letter case included.
bool isAnnounced(const QString &address, const QString &articleBaseUrl);

// Whether this player's own web view has reached the target: the address and
// the target's address are equal with every upper-case letter lower-cased.
bool isOwnWin(const QString &address, const QString &articleBaseUrl, const QString &targetArticle);

// The article of another player's announced address: the address without the
// first occurrence of the article base, wherever it stands.
QString announcedArticle(const QString &address, const QString &articleBaseUrl);

// Whether another player's announced article is the target: equal with only
// A to Z lower-cased, escapes compared as text.
bool isAnnouncedWin(const QString &article, const QString &targetArticle);

// A title (as the encyclopedia's API writes it, with blanks) in the form it
// takes in an address: blanks as underscores, and escaped wherever it would
// not stay one word of a message or one article's path ("?", "#", "%",
// letters beyond ASCII).
QString addressTitle(const QString &title);

// A title (with blanks) as a game names its target to the others: blanks
// as underscores, the rest as it is.
QString targetWord(const QString &title);

// Whether a start article that a host advertised is one that an address can
// be made of: a title the encyclopedia could have, which goes nowhere but to
// an article's page (no query, no fragment, no way up the path, no control
// characters). Anything else is no start at all.
bool isStartWord(const QString &word);

// Titles that name the same page compare equal by this key: the readable
// title with its first letter in upper case, as the encyclopedia takes it.
QString titleKey(const QString &title);

// A title as a player reads it: escapes decoded, underscores as blanks. A
// character that could break a line or turn text around (a decoded line feed,
// a bidirectional override) is shown as the replacement character, so a
// title always stays on its own line and reads in its own order.
QString readableTitle(const QString &title);

// Text from another player made safe to show on one line, without decoding.
QString singleLine(const QString &text);

} // namespace RaceRules
