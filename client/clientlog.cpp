/*
 * Turns the IRC client's events into lines of a text log and sends the player's chat. The handlers
 * set by follow make a line with ConnectionLog and pass it to appendLine or appendChat, which both
 * write through appendAs. Sent chat is logged by the client's event, not by sayChat, which adds a
 * line only for a slow send or when the client is not registered.
 */
#include "client/clientlog.h"

#include "messaging/irccommands.h"
#include "messaging/vortex.h"
#include "ui/chatmemo.h"
#include "ui/connectionlog.h"
#include "ui/handlerguard.h"

#include <QColor>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>

namespace {

const QColor ChatColour(0x1a, 0x4f, 0x8a);

// Every line is written in a format of its own: a line appended plainly
// would take on the format of the text before it.
void appendAs(QPlainTextEdit *log, const QString &line, const QTextCharFormat &format)
{
    QScrollBar *scroll = log->verticalScrollBar();
    // Read before the insertion, which can raise the maximum and make a log at its end look
    // scrolled back.
    const bool atEnd = scroll->value() == scroll->maximum();
    // A cursor of its own leaves the reader's selection alone.
    QTextCursor cursor(log->document());
    cursor.movePosition(QTextCursor::End);
    // An empty document already has one block; another would leave a blank first line.
    if (!log->document()->isEmpty())
        cursor.insertBlock(QTextBlockFormat(), format);
    cursor.insertText(line, format);
    // A reader scrolled back stays where they are; otherwise the log follows.
    if (atEnd)
        scroll->setValue(scroll->maximum());
}

// An event handler that logs the line made of the event's arguments.
template <typename Line>
auto logging(QWidget *window, QPlainTextEdit *log, Line line)
{
    // The pointers are copied into the handler, so window and log must outlive the client's
    // events.
    return [window, log, line](const auto &...args) {
        runGuarded(window, [&] { ClientLog::appendLine(log, line(args...)); });
    };
}

} // namespace

void ClientLog::follow(TVortex &client, QWidget *window, QPlainTextEdit *log)
{
    client.OnNotice = logging(window, log, &ConnectionLog::notice);
    // Asks the client about rejoining when the kick arrives, not when the handler is set.
    client.OnKicked = logging(
        window, log, [&client](const QString &channel, const QString &by, const QString &reason) {
            return ConnectionLog::kicked(channel, by, reason, client.RejoinAfterKick(channel));
        });
    client.OnRefused = logging(window, log, &ConnectionLog::refused);
    client.OnCertificateError = logging(window, log, &ConnectionLog::certificateRefused);
    // Written out because logging always uses the plain format.
    client.OnChatSent = [window, log](const QString &, const QString &text) {
        runGuarded(window, [&] { appendChat(log, ConnectionLog::YouSaid + text); });
    };
    client.OnChatNotSent = logging(window, log, [](const QString &, const QString &text) {
        return ConnectionLog::NotSent + text;
    });
}

void ClientLog::appendLine(QPlainTextEdit *log, const QString &line)
{
    appendAs(log, line, {});
}

void ClientLog::appendChat(QPlainTextEdit *log, const QString &line)
{
    QTextCharFormat chat;
    chat.setForeground(ChatColour);
    appendAs(log, line, chat);
}

void ClientLog::serverError(QPlainTextEdit *log, const QString &error)
{
    appendLine(log, ConnectionLog::serverError(error));
}

QString ClientLog::takeAnotherNick(TVortex &client, const QString &refused)
{
    const QString nick = client.FitNick(refused, IrcCommands::randomNickSuffix());
    client.ChangeNick(nick);
    return nick;
}

void ClientLog::sayChat(TVortex &client, const QString &channel, ChatMemo *input,
                        QPlainTextEdit *log)
{
    const QString text = input->toPlainText();
    if (client.Registered()) {
        // The returned time is in milliseconds; short sends add no line here.
        const qint64 takesMs = client.SayChat(channel, text);
        if (takesMs >= ConnectionLog::LongSendMs)
            appendLine(log, ConnectionLog::sendingTakes(takesMs));
    } else {
        appendLine(log, ConnectionLog::NotSent + text);
    }
    input->clear();
}
