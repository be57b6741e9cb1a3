#pragma once

class ChatMemo;
class QPlainTextEdit;
class QString;
class QWidget;
class TVortex;

// What the lobby and the game window tell alike in their logs about their
// IRC client, and the way the player's chat goes out.
namespace ClientLog {

// From now on the log tells the server's notices, a kick, a refusal, a
// refused certificate, and each chat line as it leaves or when it could not.
// Whatever goes wrong on the way is reported for the window.
void follow(TVortex &client, QWidget *window, QPlainTextEdit *log);

// A line of the window's own in the log, set as text.
void appendLine(QPlainTextEdit *log, const QString &line);

// A line of the players' chat, which stands out from the window's own lines
// by its colour; the line is set as text.
void appendChat(QPlainTextEdit *log, const QString &line);

// The server's error goes into the log.
void serverError(QPlainTextEdit *log, const QString &error);

// The server refused the nick: the client asks for another made from it,
// which it returns.
QString takeAnotherNick(TVortex &client, const QString &refused);

// The chat input's text goes to the channel as chat, or the log tells that
// it could not; the input is emptied either way.
void sayChat(TVortex &client, const QString &channel, ChatMemo *input, QPlainTextEdit *log);

} // namespace ClientLog
