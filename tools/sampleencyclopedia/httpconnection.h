#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QQueue>

#include <chrono>
#include <functional>
#include <optional>

class QTcpSocket;
class QTimer;
struct HttpResponse;

// Reads HTTP/1.x requests from one client connection and writes the answers,
// keeping the connection open between requests unless the client asks not to.
// A request's body (a form, say) comes with it to the handler.
class HttpConnection : public QObject
{
    Q_OBJECT

public:
    using Handler = std::function<HttpResponse(const QByteArray &method, const QByteArray &target,
                                               const QByteArray &body)>;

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

    // A request whose head has been read, waiting for its body.
    struct Pending
    {
        QByteArray method;
        QByteArray target;
        qint64 bodyLength = 0;
        bool keepAlive = true;
    };

    void readRequests();
    bool takeRequest();
    void send(const HttpResponse &response, bool keepAlive);
    void write(const QByteArray &bytes, bool keepAlive);
    void sendDueAnswers();

    QTcpSocket *m_socket;
    Handler m_handler;
    QByteArray m_buffer;
    std::optional<Pending> m_pending;
    Distance m_distance;
    QElapsedTimer m_age;
    QQueue<Answer> m_answers;
    QTimer *m_answerTimer = nullptr;
    bool m_closing = false;
    // A request went unanswered: no later one may be answered before it.
    bool m_stalled = false;
};
