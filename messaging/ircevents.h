#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// A channel as we found it on joining it.
struct ChannelArrival
{
    QString topic;
    // Everyone in it, us included, and their nicks.
    int users = 0;
    QStringList nicks;
    // We are its operator: alone in a channel that did not exist before,
    // the server makes its creator one.
    bool operatorStatus = false;
    // Registered with the network's services (mode +r), or one of the
    // services' bots is in it.
    bool registered = false;
    // Its modes, such as "+nst".
    QString modes;
};

// The events of one IRC client, each a callback that a window sets at any
// time; an empty one means that nobody listens. Raised one server line at a
// time, each running to its end before the next line is read.
struct IrcEvents
{
    // Every line from the server, before it is read for any other event.
    std::function<void(const QString &Command)> OnQuoteServer;
    // The welcome and the message of the day, line by line; the last line
    // comes with EndOfMotd, once the connection is registered.
    std::function<void(const QString &Line, bool EndOfMotd)> OnMOTD;
    std::function<void(const QString &Nickname)> OnNickInUse;
    std::function<void(const QString &ErrorString)> OnServerError;
    std::function<void(const QString &Channelname, const QString &Content, const QString &Nickname,
                       const QString &Ident, const QString &Mask)>
        OnChannelMessage;
    std::function<void(const QString &Nickname, const QString &Hostname, const QString &Channel)>
        AfterUserJoin;
    std::function<void(const QString &Nickname, const QString &Hostname, const QString &Channelname,
                       const QString &Reason)>
        AfterUserPart;
    std::function<void(const QString &Nickname, const QString &Reason)> AfterUserQuit;
    // Another user now goes by a new nickname.
    std::function<void(const QString &OldNick, const QString &NewNick)> AfterUserNick;
    // Ours changed after registration: the server or services renamed us, or
    // we took back the nickname we keep.
    std::function<void(const QString &Nickname)> OnNickChanged;
    // A NOTICE from the server or from the network's services.
    std::function<void(const QString &Sender, const QString &Text)> OnNotice;
    // We were put out of a channel.
    std::function<void(const QString &Channel, const QString &By, const QString &Reason)> OnKicked;
    // The server refused what we asked: the reply's number, the channel or
    // nickname it names, and its words.
    std::function<void(int Reply, const QString &Subject, const QString &Text)> OnRefused;
    // We are in a channel, which was as told when we came.
    std::function<void(const QString &Channel, const ChannelArrival &Arrival)> AfterJoined;
    // A line of chat has left for the server, or will never leave: the
    // connection ended while it waited its turn.
    std::function<void(const QString &Target, const QString &Text)> OnChatSent;
    std::function<void(const QString &Target, const QString &Text)> OnChatNotSent;
    // A registered connection has ended, other than by Quit.
    std::function<void(const QString &Reason)> OnConnectionLost;
    // The server's certificate did not verify; the connection is dropped.
    std::function<void(const QString &Reason)> OnCertificateError;
};
