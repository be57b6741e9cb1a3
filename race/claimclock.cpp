/*
 * Estimates how far a player's clock is from ours by keeping the smallest gap that heard() is
 * given, and believable() tests a claim against it, so a claim's own hearing should be recorded
 * first.
 */
#include "race/claimclock.h"

#include <algorithm>

void ClaimClock::heard(qint64 claimedAt, qint64 heardAt)
{
    const qint64 offset = heardAt - claimedAt;
    // The first gap is taken as it is, since the minimum with the initial 0 would hide a positive
    // one. Gaps of 900 and then 300 leave 300.
    m_offset = m_known ? std::min(m_offset, offset) : offset;
    m_known = true;
}

bool ClaimClock::clockAgrees() const
{
    return m_known && m_offset >= -ToleranceMs && m_offset <= ToleranceMs;
}

bool ClaimClock::believable(qint64 claimedAt, qint64 heardAt, qint64 previousClaim,
                            qint64 raceStartedAt) const
{
    if (!clockAgrees() || claimedAt < 0)
        return false;
    if (previousClaim >= 0 && claimedAt < previousClaim)
        return false;
    // With an offset of 300, a claim of 20000 is 20300 on our clock; heard at 25000 it waited
    // 4700, within MaxWaitMs.
    const qint64 onOurClock = claimedAt + m_offset;
    if (raceStartedAt >= 0 && onOurClock < raceStartedAt - ToleranceMs)
        return false;
    return heardAt - onOurClock <= MaxWaitMs;
}
