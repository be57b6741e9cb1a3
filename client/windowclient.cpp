#include "client/windowclient.h"

#include "messaging/channelmessages.h"
#include "messaging/vortex.h"
#include "settings/gamesettings.h"

TVortex *makeWindowClient(const GameSettings &settings, QObject *window)
{
    auto *client = new TVortex(window);
    client->setObjectName(QStringLiteral("Vortex1"));
    client->IrcOptions.ServerHost = settings.ServerHost;
    client->IrcOptions.ServerPort = settings.ServerPort;
    client->IrcOptions.Reconnect = true;
    client->IrcOptions.Tls = settings.Tls;
    client->IrcOptions.CaFile = settings.CaFile;
    // The game's message kinds, which no cut piece of a longer text may
    // begin with.
    client->ReservedWords = &ChannelMessages::kindsOf;
    return client;
}
