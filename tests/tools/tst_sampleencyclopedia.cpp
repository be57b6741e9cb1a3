#include "tools/sampleencyclopedia/sampleencyclopedia.h"
#include "tools/sampleencyclopedia/selfsignedcertificate.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QSslSocket>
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
    void servesOverTls();
    void countsConnectionsAndRequests();
    void farServerAnswersLate_data();
    void farServerAnswersLate();
    void programPrintsItsAddress_data();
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
    QTest::addColumn<QByteArray>("cacheControl");

    const auto get = [](const QByteArray &target) {
        return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    };
    QTest::newRow("article in the skin's markup")
        << get("/wiki/Cat") << 200 << QByteArray()
        << QByteArray("<span class=\"mw-page-title-main\">Cat</span>") << false
        << QByteArray("no-store");
    QTest::newRow("title beyond ASCII")
        << get("/wiki/Caf%C3%A9") << 200 << QByteArray() << QByteArray("mw-page-title-main\">Café<")
        << false << QByteArray("no-store");
    QTest::newRow("link to the title beyond ASCII escaped")
        << get("/wiki/Coffee") << 200 << QByteArray() << QByteArray("href=\"/wiki/Caf%C3%A9\"")
        << false << QByteArray("no-store");
    QTest::newRow("redirect article")
        << get("/wiki/USA") << 302 << QByteArray("/wiki/United_States") << QByteArray() << false
        << QByteArray("no-store");
    QTest::newRow("query ignored")
        << get("/wiki/Tea?oldid=42") << 200 << QByteArray()
        << QByteArray("mw-page-title-main\">Tea<") << false << QByteArray("no-store");
    QTest::newRow("article holding a frame")
        << get("/wiki/Picture_frame") << 200 << QByteArray()
        << QByteArray("<iframe src=\"/wiki/Painting\"") << false << QByteArray("no-store");
    QTest::newRow("unknown title, in the skin")
        << get("/wiki/Nothing_here") << 404 << QByteArray() << QByteArray("id=\"p-search\"")
        << false << QByteArray("no-store");
    QTest::newRow("root leads to the main page") << get("/") << 302 << QByteArray("/wiki/Main_Page")
                                                 << QByteArray() << false << QByteArray("no-store");
    QTest::newRow("main page lists the articles")
        << get("/wiki/Main_Page") << 200 << QByteArray() << QByteArray("href=\"/wiki/Whale\"")
        << false << QByteArray("no-store");
    QTest::newRow("search box goes to the exact title, form blanks")
        << get("/w/index.php?search=United+States&go=Go") << 302
        << QByteArray("/wiki/United_States") << QByteArray() << false << QByteArray("no-store");
    QTest::newRow("search box goes to the exact title, escaped letters")
        << get("/w/index.php?search=Caf%C3%A9") << 302 << QByteArray("/wiki/Caf%C3%A9")
        << QByteArray() << false << QByteArray("no-store");
    QTest::newRow("search box finds no such title")
        << get("/w/index.php?search=Nothing+here") << 404 << QByteArray()
        << QByteArray("mw-page-title-main\">Nothing here<") << false << QByteArray("no-store");
    QTest::newRow("blank page in the skin")
        << get("/wiki/Special:BlankPage") << 200 << QByteArray()
        << QByteArray("<link rel=\"stylesheet\" href=\"/static/skin.css\">") << false
        << QByteArray("no-store");
    QTest::newRow("skin style sheet")
        << get("/static/skin.css") << 200 << QByteArray() << QByteArray(".vector-search-box")
        << false << QByteArray("public, max-age=300");
    QTest::newRow("HTTP/1.0 closes after the answer")
        << QByteArray("GET /wiki/Cat HTTP/1.0\r\n\r\n") << 200 << QByteArray() << QByteArray("Cat")
        << true << QByteArray("no-store");
    QTest::newRow("client asks to close")
        << QByteArray("GET /wiki/Cat HTTP/1.1\r\nConnection: close\r\n\r\n") << 200 << QByteArray()
        << QByteArray("Cat") << true << QByteArray("no-store");
    QTest::newRow("other methods refused")
        << QByteArray("POST /wiki/Cat HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc") << 405
        << QByteArray() << QByteArray() << false << QByteArray("no-store");
    QTest::newRow("malformed request line") << QByteArray("HELLO\r\n\r\n") << 400 << QByteArray()
                                            << QByteArray() << true << QByteArray("no-store");
    QTest::newRow("endless request head")
        << QByteArray("GET /wiki/Cat HTTP/1.1\r\nX: " + QByteArray(70000, 'x')) << 431
        << QByteArray() << QByteArray() << true << QByteArray("no-store");
}

void TestSampleEncyclopedia::answers()
{
    QFETCH(QByteArray, request);
    QFETCH(int, status);
    QFETCH(QByteArray, location);
    QFETCH(QByteArray, bodyHolds);
    QFETCH(bool, closed);
    QFETCH(QByteArray, cacheControl);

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
    QCOMPARE(response.headers.value("cache-control"), cacheControl);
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

void TestSampleEncyclopedia::servesOverTls()
{
    const SelfSignedCertificate certificate = SelfSignedCertificate::make();
    QVERIFY2(!certificate.isNull(), qPrintable(certificate.errorString()));
    SampleEncyclopedia secure(11);
    secure.useTls(certificate.certificate(), certificate.key());
    QVERIFY(secure.listen());
    QCOMPARE(secure.articleBaseUrl(),
             QStringLiteral("https://127.0.0.1:%1/wiki/").arg(secure.port()));
    QCOMPARE(secure.articleUrl(QStringLiteral("Cat")).scheme(), QStringLiteral("https"));

    QSslSocket socket;
    QSslConfiguration configuration = socket.sslConfiguration();
    configuration.setCaCertificates({certificate.certificate()});
    socket.setSslConfiguration(configuration);
    // The server shakes hands in this thread's event loop.
    QSignalSpy encrypted(&socket, &QSslSocket::encrypted);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), secure.port());
    QVERIFY2(encrypted.wait(10000), qPrintable(socket.errorString()));
    QCOMPARE(socket.peerCertificate(), certificate.certificate());
    socket.write("GET /wiki/Cat HTTP/1.1\r\n\r\n");
    const QList<Response> responses = readResponses(socket, 1);
    QCOMPARE(responses.size(), 1);
    QCOMPARE(responses.at(0).status, 200);
    QVERIFY(responses.at(0).body.contains("mw-page-title-main\">Cat<"));
}

void TestSampleEncyclopedia::countsConnectionsAndRequests()
{
    SampleEncyclopedia counted(11);
    QVERIFY(counted.listen());
    QCOMPARE(counted.connectionCount(), 0);
    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, counted.port());
    QVERIFY(first.waitForConnected());
    first.write("GET /wiki/Cat HTTP/1.1\r\n\r\nGET /wiki/Dog HTTP/1.1\r\n\r\n");
    QCOMPARE(readResponses(first, 2).size(), 2);
    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, counted.port());
    QVERIFY(second.waitForConnected());
    second.write("GET /wiki/Tea HTTP/1.1\r\n\r\n");
    QCOMPARE(readResponses(second, 1).size(), 1);

    QCOMPARE(counted.connectionCount(), 2);
    QList<QPair<int, QByteArray>> requests;
    for (const SampleEncyclopedia::Request &request : counted.requests())
        requests.append({request.connection, request.target});
    QCOMPARE(requests,
             (QList<QPair<int, QByteArray>>{{1, "/wiki/Cat"}, {1, "/wiki/Dog"}, {2, "/wiki/Tea"}}));
}

void TestSampleEncyclopedia::farServerAnswersLate_data()
{
    QTest::addColumn<int>("setupRoundTrips");
    QTest::addColumn<bool>("closeAfterFirst");
    QTest::newRow("new connection waits for its set-up") << 2 << false;
    QTest::newRow("no set-up, one round trip an answer") << 0 << false;
    QTest::newRow("closed after a late answer") << 1 << true;
}

// Only lower bounds: the answers never come sooner than a far server's would.
void TestSampleEncyclopedia::farServerAnswersLate()
{
    QFETCH(int, setupRoundTrips);
    QFETCH(bool, closeAfterFirst);
    constexpr int RoundTripMs = 80;
    SampleEncyclopedia far(11);
    far.setDistance({std::chrono::milliseconds(RoundTripMs), setupRoundTrips});
    QVERIFY(far.listen());

    QElapsedTimer clock;
    clock.start();
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, far.port());
    QVERIFY(socket.waitForConnected());
    socket.write(closeAfterFirst ? "GET /wiki/Cat HTTP/1.1\r\nConnection: close\r\n\r\n"
                                 : "GET /wiki/Cat HTTP/1.1\r\n\r\n");
    QList<Response> responses = readResponses(socket, 1);
    QCOMPARE(responses.size(), 1);
    QCOMPARE(responses.at(0).status, 200);
    QVERIFY(clock.elapsed() >= (setupRoundTrips + 1) * RoundTripMs);
    if (closeAfterFirst) {
        QTRY_COMPARE(socket.state(), QAbstractSocket::UnconnectedState);
        return;
    }

    // Two requests at once on the open connection: each a round trip later,
    // in their order.
    clock.restart();
    socket.write("GET /wiki/USA HTTP/1.1\r\n\r\nGET /wiki/Dog HTTP/1.1\r\n\r\n");
    responses = readResponses(socket, 2);
    QCOMPARE(responses.size(), 2);
    QCOMPARE(responses.at(0).status, 302);
    QCOMPARE(responses.at(1).status, 200);
    QVERIFY(clock.elapsed() >= RoundTripMs);
    QCOMPARE(far.connectionCount(), 1);
}

void TestSampleEncyclopedia::programPrintsItsAddress_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("scheme");
    QTest::newRow("HTTP") << QStringList() << "http";
    QTest::newRow("HTTPS, far away")
        << QStringList{"--tls", "--round-trip", "20", "--setup-round-trips", "2"} << "https";
}

void TestSampleEncyclopedia::programPrintsItsAddress()
{
    QFETCH(QStringList, options);
    QFETCH(QString, scheme);
    const QString program = qEnvironmentVariable("QUORVANE_BUILD_DIR")
                            + QStringLiteral("/tools/sampleencyclopedia/sample-encyclopedia");
    QProcess server;
    server.start(program, options + QStringList{QStringLiteral("0"), QStringLiteral("11")});
    QVERIFY(server.waitForReadyRead(30000));
    const QUrl base(QString::fromUtf8(server.readLine().trimmed()));
    QCOMPARE(base.scheme(), scheme);
    QCOMPARE(base.path(), QStringLiteral("/wiki/"));

    QSslSocket socket;
    if (scheme == QLatin1String("https")) {
        // The certificate is made at start and trusted by nothing: taken as it
        // comes here.
        socket.setPeerVerifyMode(QSslSocket::VerifyNone);
        socket.connectToHostEncrypted(base.host(), base.port());
        QVERIFY(socket.waitForEncrypted(10000));
    } else {
        socket.connectToHost(base.host(), base.port());
        QVERIFY(socket.waitForConnected());
    }
    socket.write("GET /wiki/Special:Random HTTP/1.1\r\n\r\n");
    const QList<Response> responses = readResponses(socket, 1);
    QCOMPARE(responses.size(), 1);
    QCOMPARE(responses.at(0).headers.value("location"),
             "/wiki/" + QUrl::toPercentEncoding(SampleEncyclopedia(11).nextRandomArticle()));
    server.kill();
    server.waitForFinished();

    QProcess refused;
    refused.start(program, options + QStringList{QStringLiteral("not-a-port")});
    QVERIFY(refused.waitForFinished(30000));
    QCOMPARE(refused.exitCode(), 2);
}

QTEST_MAIN(TestSampleEncyclopedia)
#include "tst_sampleencyclopedia.moc"
