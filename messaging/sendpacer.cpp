#include "messaging/sendpacer.h"

#include <algorithm>

namespace {

// A line of a few words costs nearly two seconds, a full 512-byte line
// over two; within the burst five short lines go at once. Public networks
// close a client whose unread input passes a few kilobytes, or hold its lines
// back once it sends more than one a second.
constexpr qint64 LineCostMs = 1800;
constexpr qint64 ByteCostMs = 1;
constexpr qint64 BurstMs = 8000;

} // namespace

qint64 SendPacer::costMs(qsizetype bytes)
{
    return LineCostMs + ByteCostMs * bytes;
}

void SendPacer::sentNow(qsizetype bytes, qint64 now)
{
    m_penaltyUntil = std::max(m_penaltyUntil, now) + costMs(bytes);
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
    sentNow(line.bytes.size(), now);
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
    for (const std::deque<Line> *lane : {&m_game, &m_chat}) {
        for (const Line &line : *lane) {
            at += waitMs(penaltyUntil, at);
            penaltyUntil = std::max(penaltyUntil, at) + costMs(line.bytes.size());
        }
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
    return std::max<qint64>(0, penaltyUntil - now - BurstMs);
}
