#pragma once

#include <QList>
#include <QtGlobal>

// A player's announcements can carry the moment, on the player's own clock,
// that each page was reached. Lines wait in the network's queues, so arrival
// order is not the order of arrival at the pages; the moments are, as far as
// the player's clock can be believed. This judges that from what was heard:
// every announcement is heard no earlier than it was made, so the smallest
// gap between a moment and its hearing tells how far the player's clock is
// from ours. Times are milliseconds since the epoch, claims on the player's
// clock, hearings on ours.
class ClaimClock
{
public:
    // Clocks further apart than this are not believed; nor is a line that
    // waited longer than MaxWaitMs (moves sent late after a lost connection
    // go by when they were heard).
    static constexpr qint64 ToleranceMs = 2000;
    static constexpr qint64 MaxWaitMs = 30000;

    void heard(qint64 claimedAt, qint64 heardAt);
    bool clockAgrees() const;

    // Whether a claim can be believed: the player's clock agrees with ours;
    // it is no earlier than the player's previous claim (-1 when none), nor
    // than the start of the race on our clock (-1 when not known); and it
    // was heard soon after it was made.
    bool believable(qint64 claimedAt, qint64 heardAt, qint64 previousClaim,
                    qint64 raceStartedAt) const;

private:
    bool m_known = false;
    // How much later our clock reads than the player's, plus the least wait
    // of any line.
    qint64 m_offset = 0;
};
