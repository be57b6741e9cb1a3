/*
 * Turns messages into text and back through one table, so that compose and parse agree on each
 * kind's word and on whether another follows.
 */
#include "messaging/channelmessage.h"

#include "messaging/channelmessages.h"
#include "messaging/words.h"

namespace ChannelMessages {

namespace {

struct KindWord
{
    Kind kind;
    const QString &word;
    bool carriesWord;
};

// Chat has no row: compose then falls through and returns the bare word.
const KindWord KindWords[] = {
    {Kind::Update2, Update2, false},
    {Kind::Game, Game, true},
    {Kind::GameExit, GameExit, true},
    {Kind::Ready, Ready, false},
    {Kind::Navigate, Navigate, true},
    {Kind::Exit, Exit, false},
    {Kind::AlreadyStarted, AlreadyStarted, false},
};

} // namespace

QString compose(Kind kind, const QString &word)
{
    for (const KindWord &known : KindWords)
        if (known.kind == kind)
            return known.carriesWord ? known.word + QLatin1Char(' ') + word : known.word;
    return word;
}

QString composeGame(const QString &target, const QString &start)
{
    // Target "Rome" and start "Paris" give "game Rome Paris". Neither may contain a blank: parse
    // would read "New York" as target "New" and start "York".
    const QString game = compose(Kind::Game, target);
    return start.isEmpty() ? game : game + QLatin1Char(' ') + start;
}

Message parse(const QString &text)
{
    TWords words;
    words.SetText(text);
    const QString first = words.Word(0);
    for (const KindWord &known : KindWords)
        if (known.word == first)
            return {known.kind, known.carriesWord ? words.Word(1) : QString(),
                    known.kind == Kind::Game ? words.Word(2) : QString()};
    // Chat comes back with an empty word, so the caller must keep the text itself.
    return {};
}

} // namespace ChannelMessages
