#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QQueue>

#include <chrono>
#include <functional>

class QTcpSocket;
class QTimer;
struct HttpResponse;

// Reads HTTP/1.x requests from one client connection and writes the answers,
// keeping the connection open between requests unless the client asks not to.
class HttpConnection : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const QByteArray &method, const QByteArray &target)>;

    // A far client: the connection takes setupRoundTrips round trips (name
    // look-up, TCP and TLS handshakes) before its first answer can leave, and
    // every answer comes one round trip after its request.
    struct Distance
    {
        std::chrono::milliseconds roundTrip{0};
        int setupRoundTrips = 0;
    };

    // Takes over the socket.
    HttpConnection(QTcpSocket *socket, Handler handler, Distance distance,
                   QObject *parent = nullptr);

private:
    struct Answer
    {
        qint64 dueMs;
        QByteArray bytes;
        bool keepAlive;
    };

    void readRequests();
    bool takeRequest();
    void send(const HttpResponse &response, bool keepAlive);
    void write(const QByteArray &bytes, bool keepAlive);
    void sendDueAnswers();

    QTcpSocket *m_socket;
    Handler m_handler;
    QByteArray m_buffer;
    qint64 m_bodyToSkip = 0;
    Distance m_distance;
    QElapsedTimer m_age;
    QQueue<Answer> m_answers;
    QTimer *m_answerTimer = nullptr;
    bool m_closing = false;
};
