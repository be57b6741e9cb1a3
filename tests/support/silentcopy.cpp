/*
 * Starts Alice's copy and waits until her NICK has arrived.
 */
#include "tests/support/silentcopy.h"

bool SilentCopy::start()
{
    copy = std::make_unique<GameCopy>(server.host(), server.port(), UnreachableWiki,
                                      QStringLiteral("Alice"));
    return server.waitFor("NICK Alice\r\n");
}
