#include "client/clientlog.h"

#include "messaging/irccommands.h"
#include "messaging/vortex.h"
#include "ui/chatmemo.h"
#include "ui/connectionlog.h"
#include "ui/handlerguard.h"

#include <QPlainTextEdit>

namespace {

// An event handler that logs the line made of the event's arguments.
template <typename Line>
auto logging(QWidget *window, QPlainTextEdit *log, Line line)
{
    return [window, log, line](const auto &...args) {
        runGuarded(window, [&] { log->appendPlainText(line(args...)); });
    };
}

} // namespace

void ClientLog::follow(TVortex &client, QWidget *window, QPlainTextEdit *log)
{
    client.OnNotice = logging(window, log, &ConnectionLog::notice);
    client.OnKicked = logging(
        window, log, [&client](const QString &channel, const QString &by, const QString &reason) {
            return ConnectionLog::kicked(channel, by, reason, client.RejoinAfterKick(channel));
        });
    client.OnRefused = logging(window, log, &ConnectionLog::refused);
    client.OnCertificateError = logging(window, log, &ConnectionLog::certificateRefused);
    client.OnChatSent = logging(window, log, [](const QString &, const QString &text) {
        return ConnectionLog::YouSaid + text;
    });
    client.OnChatNotSent = logging(window, log, [](const QString &, const QString &text) {
        return ConnectionLog::NotSent + text;
    });
}

void ClientLog::serverError(QPlainTextEdit *log, const QString &error)
{
    log->appendPlainText(ConnectionLog::serverError(error));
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
        const qint64 takesMs = client.SayChat(channel, text);
        if (takesMs >= ConnectionLog::LongSendMs)
            log->appendPlainText(ConnectionLog::sendingTakes(takesMs));
    } else {
        log->appendPlainText(ConnectionLog::NotSent + text);
    }
    input->clear();
}
