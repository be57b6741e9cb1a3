#pragma once

#include "messaging/casemapping.h"
#include "messaging/ircevents.h"
#include "messaging/irclinehandler.h"
#include "messaging/irclinereader.h"

#include <QByteArrayView>
#include <QString>

// The client's side of one IRC connection without its socket: the server's
// bytes go in, cut into lines and read by the rules of the connection's
// phase; the client's events and the lines it sends come out.
class IrcSession
{
public:
    using SendLine = IrcLineHandler::SendLine;

    // As for IrcLineHandler: the events and the nickname setting must outlive
    // the session.
    IrcSession(const IrcEvents &events, QString &nickInEffect, SendLine send,
               SendLine sendPaced = {});

    // A new connection: the bytes of the old one that are not read yet are
    // dropped, and the reading starts in the registration phase. From inside
    // an event as well: the rest of the line that raised it is dropped too.
    void restart();

    // The server's bytes, kept until their lines are read.
    void append(QByteArrayView bytes);
    // Reads the next whole line, if there is one.
    bool readLine();
    // At the end of the connection: reads the unterminated rest as a last
    // line, if there is one.
    void finish();
    // Appends the bytes and reads every whole line. Gives false when an event
    // started a new connection, which ends the reading of these bytes.
    bool receive(QByteArrayView bytes);

    bool isRegistered() const { return m_handler.isRegistered(); }
    int nickLength() const { return m_handler.nickLength(); }
    CaseMapping caseMapping() const { return m_handler.caseMapping(); }
    void keepNick(const QString &nick) { m_handler.keepNick(nick); }
    bool wantsNickBack() const { return m_handler.wantsNickBack(); }
    void askNickBack() { m_handler.askNickBack(); }

private:
    IrcLineReader m_reader;
    IrcLineHandler m_handler;
    // Counts the connections, so that receive() stops at a new one.
    quint64 m_connection = 0;
};
