/*
 * Starts a copy of the game against the scripted server and plays the server's half of the
 * registration. Before each answer it waits until the client has sent the lines that come ahead of
 * it. The counts given to waitForLines() are totals since the client connected, so they follow the
 * order of LobbyLines and HostLines.
 */
#include "tests/support/scriptedcopy.h"

const QList<QByteArray> ScriptedCopy::LobbyLines{"USER quor 127.0.0.1 127.0.0.1 :quorvanerun",
                                                 "NICK Alice", "Join #quorvanerun",
                                                 "PRIVMSG #quorvanerun :update2", "LUSERS"};

const QList<QByteArray> ScriptedCopy::HostLines{"USER quor 127.0.0.1 127.0.0.1 :quorvanerun",
                                                "NICK Host",
                                                "Join #quorvanerun",
                                                "Join #Host",
                                                "MODE #Host",
                                                "MODE #Host +s",
                                                "PRIVMSG #quorvanerun :game Iliad"};

bool ScriptedCopy::startLobby()
{
    copy = std::make_unique<GameCopy>(server.host(), server.port(), UnreachableWiki,
                                      QStringLiteral("Alice"));
    return welcome("Alice") && server.waitForLines(LobbyLines.size());
}

bool ScriptedCopy::startHost()
{
    copy = std::make_unique<GameCopy>(QString(), server.port(), UnreachableWiki,
                                      QStringLiteral("Host"));
    copy->openGame(server.host(), QStringLiteral("Host"), QStringLiteral("#Host"),
                   QStringLiteral("Iliad"), true);
    // The four lines are USER, NICK and the two Joins; the channel may be confirmed only after
    // them.
    if (!welcome("Host") || !server.waitForLines(4))
        return false;
    server.send({":Host!quor@h JOIN :#Host", ":irc.test 353 Host = #Host :@Host",
                 ":irc.test 366 Host #Host :End of NAMES list"});
    // The fifth line, "MODE #Host", asks for the modes that the 324 reply gives. The last two,
    // "+s" and the game's announcement, follow that reply.
    if (!server.waitForLines(5))
        return false;
    server.send({":irc.test 324 Host #Host +nt"});
    return server.waitForLines(HostLines.size());
}

// Once the client has said who it is, the server lets it in.
bool ScriptedCopy::welcome(const QByteArray &nick)
{
    if (!server.waitForLines(2))
        return false;
    server.send({":irc.test 001 " + nick + " :Welcome", ":irc.test 376 " + nick + " :End of MOTD"});
    return true;
}
