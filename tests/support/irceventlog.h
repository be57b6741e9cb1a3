/*
 * Turns the callbacks of an IRC client into a flat list of strings, so that a test can compare
 * what happened, and in which order, with plain text. One call sets a lambda on each handler named
 * below, in place of whatever the handler held before, and each lambda appends one entry as its
 * event fires. The lambdas hold the caller's list by reference, so the list must outlive the last
 * event that the client can fire.
 */
#pragma once

#include "messaging/ircevents.h"

#include <QString>
#include <QStringList>

// Writes every event of an IRC client into a list, one entry per event: its
// name, a blank and its arguments joined by "|", such as
// "AfterUserJoin Bob|~quor@host|#quorvanerun". The connection's own events
// (lost, certificate) are left as they are.
inline void recordIrcEvents(IrcEvents &client, QStringList &events)
{
    client.OnQuoteServer = [&events](const QString &command) {
        events << QStringLiteral("OnQuoteServer ") + command;
    };
    // The flag is written as a word after the line: "OnMOTD Welcome|false" for a line in the
    // middle, "|true" at the end.
    client.OnMOTD = [&events](const QString &line, bool endOfMotd) {
        events << QStringLiteral("OnMOTD ") + line
                      + (endOfMotd ? QStringLiteral("|true") : QStringLiteral("|false"));
    };
    client.OnNickInUse = [&events](const QString &nickname) {
        events << QStringLiteral("OnNickInUse ") + nickname;
    };
    client.OnServerError = [&events](const QString &error) {
        events << QStringLiteral("OnServerError ") + error;
    };
    // Arguments are joined as they are, with no escaping: the content "a|b" gives
    // "#c|a|b|Bob|...". Compare whole entries, as splitting one at "|" may not give the arguments
    // back.
    client.OnChannelMessage = [&events](const QString &channel, const QString &content,
                                        const QString &nickname, const QString &ident,
                                        const QString &mask) {
        events << QStringLiteral("OnChannelMessage ")
                      + QStringList{channel, content, nickname, ident, mask}.join(u'|');
    };
    client.AfterUserJoin = [&events](const QString &nickname, const QString &hostname,
                                     const QString &channel) {
        events << QStringLiteral("AfterUserJoin ")
                      + QStringList{nickname, hostname, channel}.join(u'|');
    };
    // An empty reason still leaves its separator, so the entry ends in "|", as in "AfterUserPart
    // Bob|~u@h|#c|".
    client.AfterUserPart = [&events](const QString &nickname, const QString &hostname,
                                     const QString &channel, const QString &reason) {
        events << QStringLiteral("AfterUserPart ")
                      + QStringList{nickname, hostname, channel, reason}.join(u'|');
    };
    client.AfterUserQuit = [&events](const QString &nickname, const QString &reason) {
        events << QStringLiteral("AfterUserQuit ") + nickname + u'|' + reason;
    };
    client.AfterUserNick = [&events](const QString &oldNick, const QString &newNick) {
        events << QStringLiteral("AfterUserNick ") + oldNick + u'|' + newNick;
    };
    client.OnNickChanged = [&events](const QString &nickname) {
        events << QStringLiteral("OnNickChanged ") + nickname;
    };
    client.OnNotice = [&events](const QString &sender, const QString &text) {
        events << QStringLiteral("OnNotice ") + sender + u'|' + text;
    };
    client.OnKicked = [&events](const QString &channel, const QString &by, const QString &reason) {
        events << QStringLiteral("OnKicked ") + QStringList{channel, by, reason}.join(u'|');
    };
    // The reply is written in decimal: 471 for "#c" gives "OnRefused 471|#c|" and then the text.
    client.OnRefused = [&events](int reply, const QString &subject, const QString &text) {
        events << QStringLiteral("OnRefused ")
                      + QStringList{QString::number(reply), subject, text}.join(u'|');
    };
    // Always six fields: a flag that is off leaves an empty one, so that the others keep their
    // places. Topic "Hi", 3 users, operator, not registered, modes "+nt" gives "AfterJoined
    // #c|Hi|3|op||+nt".
    client.AfterJoined = [&events](const QString &channel, const ChannelArrival &arrival) {
        events << QStringLiteral("AfterJoined ")
                      + QStringList{channel, arrival.topic, QString::number(arrival.users),
                                    arrival.operatorStatus ? QStringLiteral("op") : QString(),
                                    arrival.registered ? QStringLiteral("registered") : QString(),
                                    arrival.modes}
                            .join(u'|');
    };
}
