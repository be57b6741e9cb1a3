#pragma once

class QString;

// The race's rules as a table of cases, for the rules themselves and for the
// game window that follows them. Columns: target (QString), address
// (QString), announced (bool: said to the others), ownWin (bool: a win for
// the player whose web view reached it), article (QString: what the others
// read from the announcement), peerWin (bool: a win for the others by the
// letters of the address), sameTitle (bool: the announced article is the
// target's page under the encyclopedia's reading of titles, escapes decoded:
// a win for the others too).
void addRaceRuleRows(const QString &articleBaseUrl);
