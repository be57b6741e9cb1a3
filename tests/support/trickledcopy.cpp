/*
 * Brings up server, proxy, watcher and copy, in that order.
 */
#include "tests/support/trickledcopy.h"

bool TrickledCopy::start()
{
    if (!server.start())
        return false;
    proxy = std::make_unique<TrickleProxy>(server.host(), server.port());
    // The watcher joins before the copy starts, or it could miss Alice's message.
    if (!watcher.registerAt(server.host(), server.port()) || !watcher.join("#quorvanerun"))
        return false;
    copy = std::make_unique<GameCopy>(proxy->host(), proxy->port(), UnreachableWiki,
                                      QStringLiteral("Alice"));
    return watcher.waitForLine(lineFrom("Alice", "PRIVMSG #quorvanerun :update2"), 0, TimeoutMs)
           >= 0;
}
