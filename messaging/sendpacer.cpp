#include "messaging/sendpacer.h"

#include <algorithm>

namespace {

// ircd-hybrid and InspIRCd count lines, whatever their length. ircd-hybrid
// handles five at once, then two every two seconds, and closes a client
// whose unhandled lines pass 2,560 bytes; InspIRCd as public networks run it
// handles ten at once, then one a second, and holds the rest back. Measured
// against both with five lines at once and sixty after them: one second
// apart, neither fell behind; 950 ms apart, ircd-hybrid was 2.5 s behind by
// the last. ircd-hybrid times each count-down from when the last one ran, so
// a busy server counts down less often: a line every 1.1 s stays a tenth
// under the rate. The fifth line of the burst leaves with the penalty four
// lines ahead.
constexpr qint64 LineCostMs = 1100;
constexpr qint64 BurstMs = 4 * LineCostMs;

} // namespace

SendPacer::Pacing SendPacer::gamePacing()
{
    return {LineCostMs, BurstMs};
}

SendPacer::SendPacer(Pacing pacing)
    : m_pacing(pacing)
{}

void SendPacer::sentNow(qint64 now)
{
    m_penaltyUntil = std::max(m_penaltyUntil, now) + m_pacing.lineCostMs;
}

void SendPacer::enqueue(Line line)
{
    (line.lane == Lane::Game ? m_game : m_chat).push_back(std::move(line));
}

bool SendPacer::isWaiting(const QByteArray &bytes) const
{
    return std::any_of(m_game.begin(), m_game.end(),
                       [&bytes](const Line &line) { return line.bytes == bytes; });
}

bool SendPacer::take(qint64 now, Line &line)
{
    std::deque<Line> &lane = m_game.empty() ? m_chat : m_game;
    if (lane.empty() || waitMs(m_penaltyUntil, now) > 0)
        return false;
    line = std::move(lane.front());
    lane.pop_front();
    sentNow(now);
    return true;
}

qint64 SendPacer::nextInMs(qint64 now) const
{
    return isEmpty() ? -1 : waitMs(m_penaltyUntil, now);
}

qint64 SendPacer::drainMs(qint64 now) const
{
    qint64 penaltyUntil = m_penaltyUntil;
    qint64 at = now;
    for (size_t i = 0; i < m_game.size() + m_chat.size(); ++i) {
        at += waitMs(penaltyUntil, at);
        penaltyUntil = std::max(penaltyUntil, at) + m_pacing.lineCostMs;
    }
    return at - now;
}

QList<SendPacer::Line> SendPacer::clear()
{
    QList<Line> dropped;
    for (std::deque<Line> *lane : {&m_game, &m_chat}) {
        for (Line &line : *lane)
            dropped.append(std::move(line));
        lane->clear();
    }
    return dropped;
}

qint64 SendPacer::waitMs(qint64 penaltyUntil, qint64 now) const
{
    return std::max<qint64>(0, penaltyUntil - now - m_pacing.burstMs);
}
