#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

class QTcpSocket;
struct HttpResponse;

// Reads HTTP/1.x requests from one client connection and writes the answers,
// keeping the connection open between requests unless the client asks not to.
class HttpConnection : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const QByteArray &method, const QByteArray &target)>;

    // Takes over the socket.
    HttpConnection(QTcpSocket *socket, Handler handler, QObject *parent = nullptr);

private:
    void readRequests();
    bool takeRequest();
    void send(const HttpResponse &response, bool keepAlive);

    QTcpSocket *m_socket;
    Handler m_handler;
    QByteArray m_buffer;
    qint64 m_bodyToSkip = 0;
};
