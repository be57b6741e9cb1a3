#include "sampleencyclopedia.h"

#include <QProcess>
#include <QTcpSocket>
#include <QTest>

namespace {

struct Response
{
    int status = 0;
    QMap<QByteArray, QByteArray> headers;
    QByteArray body;
};

// Reads whole responses off the socket: as many as asked for, or until the
// server closes the connection. The server answers from this thread's event
// loop, which runs while waiting.
QList<Response> readResponses(QTcpSocket &socket, int wanted)
{
    QList<Response> responses;
    QByteArray buffer;
    while (responses.size() < wanted) {
        const qsizetype end = buffer.indexOf("\r\n\r\n");
        if (end >= 0) {
            Response response;
            const QList<QByteArray> lines = buffer.left(end).split('\n');
            response.status = lines.first().split(' ').value(1).toInt();
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines.at(i).indexOf(':');
                response.headers.insert(lines.at(i).left(colon).trimmed().toLower(),
                                        lines.at(i).mid(colon + 1).trimmed());
            }
            const qsizetype length = response.headers.value("content-length").toLongLong();
            if (buffer.size() >= end + 4 + length) {
                response.body = buffer.mid(end + 4, length);
                buffer.remove(0, end + 4 + length);
                responses << response;
                continue;
            }
        }
        if (socket.state() != QAbstractSocket::ConnectedState && !socket.bytesAvailable())
            break;
        if (!QTest::qWaitFor(
                [&] {
                    return socket.bytesAvailable() > 0
                           || socket.state() != QAbstractSocket::ConnectedState;
                },
                5000))
            break;
        buffer += socket.readAll();
    }
    return responses;
}

} // namespace

class TestSampleEncyclopedia : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void answers_data();
    void answers();
    void connectionKeptForMoreRequests();
    void requestArrivingInPieces();
    void randomPageFollowsTheSeed();
    void servesOnThePortGiven();
    void programPrintsItsAddress();

private:
    SampleEncyclopedia m_encyclopedia{11};
};

void TestSampleEncyclopedia::initTestCase()
{
    QVERIFY2(m_encyclopedia.listen(), qPrintable(m_encyclopedia.errorString()));
}

void TestSampleEncyclopedia::answers_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("location");
    QTest::addColumn<QByteArray>("bodyHolds");
    QTest::addColumn<bool>("closed");

    const auto get = [](const QByteArray &target) {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    };
    QTest::newRow("article in the skin's markup")
        << get("/wiki/Cat") << 200 << QByteArray()
        << QByteArray("<span class=\"mw-page-title-main\">Cat</span>") << false;
    QTest::newRow("title beyond ASCII") << get("/wiki/Caf%C3%A9") << 200 << QByteArray()
                                        << QByteArray("mw-page-title-main\">Café<") << false;
    QTest::newRow("link to the title beyond ASCII escaped")
        << get("/wiki/Coffee") << 200 << QByteArray() << QByteArray("href=\"/wiki/Caf%C3%A9\"")
        << false;
    QTest::newRow("redirect article")
        << get("/wiki/USA") << 302 << QByteArray("/wiki/United_States") << QByteArray() << false;
    QTest::newRow("query ignored") << get("/wiki/Tea?oldid=42") << 200 << QByteArray()
                                   << QByteArray("mw-page-title-main\">Tea<") << false;
    QTest::newRow("article holding a frame")
        << get("/wiki/Picture_frame") << 200 << QByteArray()
        << QByteArray("<iframe src=\"/wiki/Painting\"") << false;
    QTest::newRow("unknown title, in the skin") << get("/wiki/Nothing_here") << 404 << QByteArray()
                                                << QByteArray("id=\"p-search\"") << false;
    QTest::newRow("root leads to the main page")
        << get("/") << 302 << QByteArray("/wiki/Main_Page") << QByteArray() << false;
    QTest::newRow("main page lists the articles") << get("/wiki/Main_Page") << 200 << QByteArray()
                                                  << QByteArray("href=\"/wiki/Whale\"") << false;
    QTest::newRow("search box goes to the exact title, form blanks")
        << get("/w/index.php?search=United+States&go=Go") << 302
        << QByteArray("/wiki/United_States") << QByteArray() << false;
    QTest::newRow("search box goes to the exact title, escaped letters")
        << get("/w/index.php?search=Caf%C3%A9") << 302 << QByteArray("/wiki/Caf%C3%A9")
        << QByteArray() << false;
    QTest::newRow("search box finds no such title")
        << get("/w/index.php?search=Nothing+here") << 404 << QByteArray()
        << QByteArray("mw-page-title-main\">Nothing here<") << false;
    QTest::newRow("skin style sheet") << get("/static/skin.css") << 200 << QByteArray()
                                      << QByteArray(".vector-search-box") << false;
    QTest::newRow("HTTP/1.0 closes after the answer")
        << QByteArray("GET /wiki/Cat HTTP/1.0\r\n\r\n") << 200 << QByteArray() << QByteArray("Cat")
        << true;
    QTest::newRow("client asks to close")
        << QByteArray("GET /wiki/Cat HTTP/1.1\r\nConnection: close\r\n\r\n") << 200 << QByteArray()
        << QByteArray("Cat") << true;
    QTest::newRow("other methods refused")
        << QByteArray("POST /wiki/Cat HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc") << 405
        << QByteArray() << QByteArray() << false;
    QTest::newRow("malformed request line")
        << QByteArray("HELLO\r\n\r\n") << 400 << QByteArray() << QByteArray() << true;
    QTest::newRow("endless request head")
        << QByteArray("GET /wiki/Cat HTTP/1.1\r\nX: " + QByteArray(70000, 'x')) << 431
        << QByteArray() << QByteArray() << true;
}

void TestSampleEncyclopedia::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(QByteArray, bodyHolds);
    QFETCH(bool, closed);

    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_encyclopedia.port());
    QVERIFY(socket.waitForConnected());
    socket.write(request);
    const QList<Response> responses = readResponses(socket, 1);
    QCOMPARE(responses.size(), 1);
    const Response &response = responses.first();
    QCOMPARE(response.status, status);
    QCOMPARE(response.headers.value("location"), location);
    QVERIFY2(response.body.contains(bodyHolds), response.body.left(200).constData());
    QCOMPARE(response.headers.value("cache-control"), QByteArray("no-store"));
    if (closed)
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
    else
        QCOMPARE(response.headers.value("connection"), QByteArray("keep-alive"));
}

void TestSampleEncyclopedia::connectionKeptForMoreRequests()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_encyclopedia.port());
    QVERIFY(socket.waitForConnected());
    // A POST body in between must not be taken for a request of its own.
    socket.write(
        "GET /wiki/Cat HTTP/1.1\r\n\r\n"
        "POST /wiki/Dog HTTP/1.1\r\nContent-Length: 27\r\n\r\nGET /wiki/Nope HTTP/1.1\r\n\r\n"
        "GET /wiki/USA HTTP/1.1\r\n\r\n");
    const QList<Response> responses = readResponses(socket, 4);
    QCOMPARE(responses.size(), 3);
    QCOMPARE(responses.at(0).status, 200);
    QCOMPARE(responses.at(1).status, 405);
    QCOMPARE(responses.at(2).status, 302);
    QCOMPARE(socket.state(), QAbstractSocket::ConnectedState);
}

void TestSampleEncyclopedia::requestArrivingInPieces()
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, m_encyclopedia.port());
    QVERIFY(socket.waitForConnected());
    const QByteArray request = "GET /wiki/Dog HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (const char c : request) {
        socket.write(&c, 1);
        QVERIFY(socket.waitForBytesWritten());
        QTest::qWait(1);
    }
    const QList<Response> responses = readResponses(socket, 1);
    QCOMPARE(responses.size(), 1);
    QCOMPARE(responses.at(0).status, 200);
    QVERIFY(responses.at(0).body.contains("mw-page-title-main\">Dog<"));
}

void TestSampleEncyclopedia::randomPageFollowsTheSeed()
{
    SampleEncyclopedia same(11);
    QStringList expected;
    QStringList landed;
    for (int i = 0; i < 8; ++i) {
        expected << m_encyclopedia.nextRandomArticle();
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, m_encyclopedia.port());
        QVERIFY(socket.waitForConnected());
        socket.write("GET /wiki/Special:Random HTTP/1.1\r\n\r\n");
        const QList<Response> responses = readResponses(socket, 1);
        QCOMPARE(responses.size(), 1);
        QCOMPARE(responses.at(0).status, 302);
        landed << QUrl::fromPercentEncoding(responses.at(0).headers.value("location"))
                      .mid(QStringLiteral("/wiki/").size());
        QVERIFY(m_encyclopedia.articleTitles().contains(landed.last()));
    }
    QCOMPARE(landed, expected);
    // Not one article over and over.
    QVERIFY(QSet<QString>(landed.begin(), landed.end()).size() > 1);
}

void TestSampleEncyclopedia::servesOnThePortGiven()
{
    SampleEncyclopedia first;
    QVERIFY(first.listen());
    SampleEncyclopedia second;
    QVERIFY(!second.listen(first.port()));
    QVERIFY(!second.errorString().isEmpty());
    QCOMPARE(first.articleBaseUrl(), QStringLiteral("http://127.0.0.1:%1/wiki/").arg(first.port()));
    QCOMPARE(first.articleUrl(QStringLiteral("Café")).toEncoded(),
             "http://127.0.0.1:" + QByteArray::number(first.port()) + "/wiki/Caf%C3%A9");
}

void TestSampleEncyclopedia::programPrintsItsAddress()
{
    const QString program = qEnvironmentVariable("QUORVANE_BUILD_DIR")
                            + QStringLiteral("/tools/sampleencyclopedia/sample-encyclopedia");
    QProcess server;
    server.start(program, {QStringLiteral("0"), QStringLiteral("11")});
    QVERIFY(server.waitForReadyRead(10000));
    const QUrl base(QString::fromUtf8(server.readLine().trimmed()));
    QCOMPARE(base.path(), QStringLiteral("/wiki/"));

    QTcpSocket socket;
    socket.connectToHost(base.host(), base.port());
    QVERIFY(socket.waitForConnected());
    socket.write("GET /wiki/Special:Random HTTP/1.1\r\n\r\n");
    const QList<Response> responses = readResponses(socket, 1);
    QCOMPARE(responses.size(), 1);
    QCOMPARE(responses.at(0).headers.value("location"),
             "/wiki/" + QUrl::toPercentEncoding(SampleEncyclopedia(11).nextRandomArticle()));
    server.kill();
    server.waitForFinished();

    QProcess refused;
    refused.start(program, {QStringLiteral("not-a-port")});
    QVERIFY(refused.waitForFinished(10000));
    QCOMPARE(refused.exitCode(), 2);
}

QTEST_MAIN(TestSampleEncyclopedia)
#include "tst_sampleencyclopedia.moc"
