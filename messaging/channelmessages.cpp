/*
 * Turns the game's channel messages into text and back, driven by one table, KindRules, which
 * compose, parse and kindsOf all read. A new kind needs its row there, or it is sent and read as
 * chat.
 */
#include "messaging/channelmessages.h"

#include "messaging/words.h"

#include <algorithm>

namespace ChannelMessages {

namespace {

enum class Channel { Lobby, Game };

// One row per kind, except Chat, which has none. channel matters to kindsOf alone: parse accepts a
// kind in whatever channel it comes.
struct KindRule
{
    Kind kind;
    QLatin1StringView word;
    Channel channel;
    bool carriesWord;
};

// clang-format off
constexpr KindRule KindRules[] = {
    // kind                 word                               channel           carries a word
    {Kind::Update2,        QLatin1StringView("update2"),        Channel::Lobby,  false},
    {Kind::Game,           QLatin1StringView("game"),           Channel::Lobby,  true},
    {Kind::GameExit,       QLatin1StringView("gameexit"),       Channel::Lobby,  true},
    {Kind::Ready,          QLatin1StringView("ready"),          Channel::Game,   false},
    {Kind::Navigate,       QLatin1StringView("navigate"),       Channel::Game,   true},
    {Kind::Exit,           QLatin1StringView("exit"),           Channel::Game,   false},
    {Kind::AlreadyStarted, QLatin1StringView("alreadystarted"), Channel::Game,   false},
};
// clang-format on

} // namespace

// A word given to a kind that carries none is dropped. The word must hold no blanks: "game United
// States" would be read back as target "United" and start "States".
QString compose(Kind kind, const QString &word)
{
    for (const KindRule &known : KindRules)
        if (known.kind == kind)
            return known.carriesWord ? QString(known.word) + QLatin1Char(' ') + word
                                     : QString(known.word);
    return word;
}

QString composeGame(const QString &target, const QString &start)
{
    const QString game = compose(Kind::Game, target);
    return start.isEmpty() ? game : game + QLatin1Char(' ') + start;
}

QString momentWord(qint64 reachedAt)
{
    return QString::number(reachedAt);
}

namespace {

// Digits only, as momentWord writes them; anything else says nothing.
qint64 readMoment(const QString &word)
{
    // Fifteen digits always fit a qint64, so the conversion cannot overflow. A minus sign is
    // refused too, so the "-1" of momentWord reads as -1.
    if (word.isEmpty() || word.size() > 15 || !std::all_of(word.cbegin(), word.cend(), [](QChar c) {
            return c >= QLatin1Char('0') && c <= QLatin1Char('9');
        }))
        return -1;
    return word.toLongLong();
}

} // namespace

Message parse(const QString &text)
{
    TWords words;
    words.SetText(text);
    const QString first = words.Word(0);
    // The values follow the order of Message's fields.
    for (const KindRule &known : KindRules)
        if (known.word == first)
            return {known.kind, known.carriesWord ? words.Word(1) : QString(),
                    known.kind == Kind::Game ? words.Word(2) : QString(),
                    known.kind == Kind::Navigate ? readMoment(words.Word(2)) : qint64(-1)};
    // No kind matched: the result is Chat with an empty word, and the caller keeps the text.
    return {};
}

QList<QByteArray> kindsOf(const QString &channel)
{
    const Channel wanted = channel == LobbyChannel ? Channel::Lobby : Channel::Game;
    QList<QByteArray> words;
    for (const KindRule &known : KindRules)
        if (known.channel == wanted)
            words.append(QByteArray(known.word.data(), known.word.size()));
    return words;
}

} // namespace ChannelMessages
