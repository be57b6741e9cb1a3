/*
 * Turns the bytes arriving on one socket into requests, hands each to the handler and writes back
 * what it returns. Arriving bytes collect in m_buffer, and takeRequest runs in a loop until the
 * buffer holds no complete request or the connection is closing or stalled. An answer goes through
 * send, which writes it at once or, for a far client, queues it until the timer calls
 * sendDueAnswers. Requests are handled one at a time in arrival order, and the queue keeps that
 * order for the answers.
 */
#include "tools/sampleencyclopedia/httpconnection.h"

#include "tools/sampleencyclopedia/httpresponse.h"

#include <QTcpSocket>
#include <QTimer>

namespace {

// A browser's request head is a few hundred bytes; anything far larger is not
// one of ours and is refused rather than buffered.
constexpr qsizetype MaxHeadBytes = 64 * 1024;
// The largest body taken: an API request's form is a few kilobytes at most.
constexpr qint64 MaxBodyBytes = 1024 * 1024;

} // namespace

HttpConnection::HttpConnection(QTcpSocket *socket, Handler handler, Distance distance,
                               QObject *parent)
    : QObject(parent)
    , m_socket(socket)
    , m_handler(std::move(handler))
    , m_distance(distance)
{
    m_age.start();
    m_socket->setParent(this);
    // Without a round trip there is no timer, and send writes directly; setupRoundTrips then has
    // no effect.
    if (m_distance.roundTrip.count() > 0) {
        m_answerTimer = new QTimer(this);
        m_answerTimer->setSingleShot(true);
        m_answerTimer->setTimerType(Qt::PreciseTimer);
        connect(m_answerTimer, &QTimer::timeout, this, &HttpConnection::sendDueAnswers);
    }
    connect(m_socket, &QTcpSocket::readyRead, this, &HttpConnection::readRequests);
    connect(m_socket, &QTcpSocket::disconnected, this, &QObject::deleteLater);
    // Bytes that came in before readyRead was connected raise no new signal, so they are read
    // here.
    readRequests();
}

void HttpConnection::readRequests()
{
    m_buffer += m_socket->readAll();
    while (!m_closing && !m_stalled && m_socket->state() == QAbstractSocket::ConnectedState
           && takeRequest()) {
    }
}

// Answers the first complete request in the buffer; false when none is there
// yet or the connection is being closed.
bool HttpConnection::takeRequest()
{
    // The head is parsed once and kept in m_pending; later calls go straight to waiting for the
    // body.
    if (!m_pending) {
        const qsizetype end = m_buffer.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_buffer.size() > MaxHeadBytes)
                send(HttpResponse::text(431, "Request head too large"), false);
            return false;
        }
        // Splitting at the line feed leaves a carriage return on the lines, which trimmed() takes
        // off below.
        const QList<QByteArray> lines = m_buffer.left(end).split('\n');
        m_buffer.remove(0, end + 4);

        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        if (requestLine.size() != 3 || !requestLine.at(2).startsWith("HTTP/1.")) {
            send(HttpResponse::text(400, "Malformed request line"), false);
            return false;
        }
        Pending pending{requestLine.at(0), requestLine.at(1)};
        QByteArray connection;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray &line = lines.at(i);
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            // Text that is no number reads as 0, and a negative length is raised to 0, so the body
            // length is never below zero.
            if (name == "content-length")
                pending.bodyLength = qMax(0LL, value.toLongLong());
            else if (name == "connection")
                connection = value.toLower();
        }
        if (pending.bodyLength > MaxBodyBytes) {
            send(HttpResponse::text(413, "Request body too large"), false);
            return false;
        }
        // HTTP/1.1 keeps the connection unless told "close"; older 1.x versions close it unless
        // told "keep-alive".
        pending.keepAlive =
            requestLine.at(2) == "HTTP/1.1" ? connection != "close" : connection == "keep-alive";
        m_pending = pending;
    }
    if (m_buffer.size() < m_pending->bodyLength)
        return false;
    // Copied and cleared before the handler runs, so that the next call starts on a new head.
    const Pending request = *m_pending;
    m_pending.reset();
    const QByteArray body = m_buffer.left(request.bodyLength);
    m_buffer.remove(0, request.bodyLength);
    const HttpResponse response = m_handler(request.method, request.target, body);
    if (response.withheld) {
        // Nothing resets this flag: later bytes are still buffered, but no further request is
        // taken from this connection.
        m_stalled = true;
        return false;
    }
    send(response, request.keepAlive);
    return request.keepAlive;
}

void HttpConnection::send(const HttpResponse &response, bool keepAlive)
{
    QByteArray out =
        "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + response.reasonPhrase() + "\r\n";
    out += "Content-Type: " + response.contentType + "\r\n";
    out += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    out += "Cache-Control: " + response.cacheControl + "\r\n";
    for (const auto &[name, value] : response.headers)
        out += name + ": " + value + "\r\n";
    out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
    out += response.body;
    // Set even when the answer is only queued, so that no request behind the last one is taken in
    // the meantime.
    if (!keepAlive)
        m_closing = true;
    if (!m_answerTimer) {
        write(out, keepAlive);
        return;
    }
    // Answers leave in the order of their requests: each no sooner than one
    // round trip after its request, nor than one after the connection's set-up.
    const qint64 roundTrip = m_distance.roundTrip.count();
    // With a round trip of 50 ms and 3 for the set-up, a request at 10 ms is due at max(10, 150) +
    // 50 = 200, one at 400 ms at 450. The clock never runs back, so due times never fall and the
    // head of the queue is the earliest.
    const qint64 due = qMax(m_age.elapsed(), m_distance.setupRoundTrips * roundTrip) + roundTrip;
    m_answers.enqueue({due, out, keepAlive});
    // A running timer is already set for the head, which a later answer cannot precede.
    if (!m_answerTimer->isActive())
        m_answerTimer->start(int(qMax<qint64>(0, m_answers.head().dueMs - m_age.elapsed())));
}

void HttpConnection::write(const QByteArray &bytes, bool keepAlive)
{
    m_socket->write(bytes);
    // Qt closes the socket only after the bytes still waiting have been written.
    if (!keepAlive)
        m_socket->disconnectFromHost();
}

void HttpConnection::sendDueAnswers()
{
    while (!m_answers.isEmpty() && m_answers.head().dueMs <= m_age.elapsed()) {
        const Answer answer = m_answers.dequeue();
        write(answer.bytes, answer.keepAlive);
    }
    // The timer is single-shot, so it has to be started again for the next answer left in the
    // queue.
    if (!m_answers.isEmpty())
        m_answerTimer->start(int(qMax<qint64>(0, m_answers.head().dueMs - m_age.elapsed())));
}
