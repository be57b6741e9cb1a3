#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <deque>

// Paces the lines that one connection sends, the way a server's flood
// control counts them: every line adds to a penalty that runs down with
// time, and a line may leave while the penalty is within a small burst. So
// five lines go at once, then about one a second. The game's own lines wait
// in a lane ahead of chat; each lane keeps its order. Time is the caller's
// steady clock in milliseconds.
class SendPacer
{
public:
    enum class Lane { Game, Chat };

    struct Line
    {
        QByteArray bytes;
        Lane lane = Lane::Game;
        // Where it goes and the text it carries: for chat, to tell the player
        // once it has left; for what the game says, to give it back when it
        // never leaves.
        QString target;
        QString text;
    };

    // What every line adds to the penalty, and how far ahead of the clock
    // the penalty may run with lines still leaving.
    struct Pacing
    {
        qint64 lineCostMs;
        qint64 burstMs;
    };
    // The game's: a little under the one line a second that ircd-hybrid and
    // InspIRCd take.
    static Pacing gamePacing();

    explicit SendPacer(Pacing pacing = gamePacing());

    Pacing pacing() const { return m_pacing; }
    // Counts from now on by other figures; what waits keeps waiting.
    void setPacing(Pacing pacing) { m_pacing = pacing; }

    // A line that has left without waiting (registration, PONG, QUIT): the
    // server counts it all the same.
    void sentNow(qint64 now);
    void enqueue(Line line);
    // Whether a game line with these bytes is waiting to leave.
    bool isWaiting(const QByteArray &bytes) const;
    bool isEmpty() const { return m_game.empty() && m_chat.empty(); }

    // The next line, when one may leave now: game lines first.
    bool take(qint64 now, Line &line);
    // How long until the next waiting line may leave; -1 when none waits.
    qint64 nextInMs(qint64 now) const;
    // How long until every line waiting now has left.
    qint64 drainMs(qint64 now) const;
    // Empties both lanes and gives what was waiting, game lines first.
    QList<Line> clear();

private:
    qint64 waitMs(qint64 penaltyUntil, qint64 now) const;

    Pacing m_pacing;
    std::deque<Line> m_game;
    std::deque<Line> m_chat;
    qint64 m_penaltyUntil = 0;
};
