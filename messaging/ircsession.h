#pragma once

#include "messaging/casemapping.h"
#include "messaging/ircevents.h"
#include "messaging/irclinehandler.h"
#include "messaging/irclinereader.h"

#include <QByteArrayView>
#include <QString>

#include <functional>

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

    enum class Reading {
        // Every whole line that was in has been read.
        Done,
        // The budget ran out; lines may be left.
        Paused,
        // An event started a new connection, which ends the reading of
        // the old one's lines.
        Restarted,
    };
    // Reads the whole lines that are in, one at a time, and calls afterLine
    // after each, unless it started a new connection. Each line read counts
    // down lineBudget; at 0 the reading pauses.
    Reading readLines(int &lineBudget, const std::function<void()> &afterLine = {});
    // The same without a budget.
    Reading readLines();
    // At the end of the connection: reads the unterminated rest as a last
    // line, if there is one.
    void finish();

    quint64 connection() const { return m_handler.connection(); }
    bool isRegistered() const { return m_handler.isRegistered(); }
    int nickLength() const { return m_handler.nickLength(); }
    CaseMapping caseMapping() const { return m_handler.caseMapping(); }
    void keepNick(const QString &nick) { m_handler.keepNick(nick); }
    bool wantsNickBack() const { return m_handler.wantsNickBack(); }
    void askNickBack() { m_handler.askNickBack(); }

private:
    IrcLineReader m_reader;
    IrcLineHandler m_handler;
};
