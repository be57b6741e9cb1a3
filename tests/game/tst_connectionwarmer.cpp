/*
 * Runs ConnectionWarmer against two local sample servers: one plays the encyclopedia, the other
 * must not hear from it. The evidence is what the servers record: request targets show that a page
 * was loaded, and connection counts show whether something went to the other origin or needed a
 * new connection. The two member servers are shared by the tests and their rows, so a test either
 * uses a target of its own or compares with a count taken beforehand. The last test starts its own
 * server, because it checks exact counts and connection numbers.
 */
#include "game/browserview.h"
#include "game/connectionwarmer.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineProfile>

namespace {

constexpr int LoadTimeoutMs = 20000;
// Long enough for a page's refresh or a frame to have gone out.
constexpr int SettleMs = 1000;

// Compares the whole target, query included, so "/warm/x" and "/warm/x?own" are counted apart. It
// looks only at what has been recorded so far, so a caller that waits for a request has to call it
// again, as the QTRY macros do.
qsizetype requestsFor(const SampleEncyclopedia &server, const QByteArray &target)
{
    qsizetype count = 0;
    for (const SampleEncyclopedia::Request &request : server.requests())
        if (request.target == target)
            ++count;
    return count;
}

} // namespace

// The hidden page that keeps a connection to the encyclopedia warm: it goes
// nowhere else, keeps going back, and hands over to the view.
class TestConnectionWarmer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void warmsOnlyWebHosts_data();
    void warmsOnlyWebHosts();
    void neverLeavesItsOrigin_data();
    void neverLeavesItsOrigin();
    void loadsAgainUntilStopped();
    void viewStaysEmptyThenTakesTheConnectionOver();

private:
    SampleEncyclopedia m_encyclopedia{5};
    SampleEncyclopedia m_elsewhere{5};
};

void TestConnectionWarmer::initTestCase()
{
    // Both servers must listen before a test asks for a port, as the ports go into the page bodies
    // and the warmers' addresses.
    QVERIFY(m_encyclopedia.listen());
    QVERIFY(m_elsewhere.listen());
}

void TestConnectionWarmer::warmsOnlyWebHosts_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("warms");
    // No server has to answer at these addresses: isWarming() is read right after start(), so the
    // expected value follows from the address alone and not from the result of a load.
    QTest::newRow("http") << "http://127.0.0.1:9/wiki/Special:BlankPage" << true;
    QTest::newRow("https") << "https://127.0.0.1:9/wiki/Special:BlankPage" << true;
    QTest::newRow("bundled page") << "qrc:/pages/win.html" << false;
    QTest::newRow("local file") << "file:///etc/hostname" << false;
    QTest::newRow("no address") << "" << false;
}

void TestConnectionWarmer::warmsOnlyWebHosts()
{
    QFETCH(QString, page);
    QFETCH(bool, warms);
    ConnectionWarmer warmer(QWebEngineProfile::defaultProfile(), QUrl(page));
    warmer.start();
    QCOMPARE(warmer.isWarming(), warms);
}

void TestConnectionWarmer::neverLeavesItsOrigin_data()
{
    // "@" stands for the other server's origin.
    QTest::addColumn<QString>("body");
    QTest::newRow("style sheet elsewhere")
        << "<link rel=\"stylesheet\" href=\"@/static/skin.css\">";
    QTest::newRow("style sheet preloaded from elsewhere")
        << "<link rel=\"preload\" as=\"style\" href=\"@/static/skin.css\">";
    QTest::newRow("picture elsewhere") << "<img src=\"@/wiki/Cat\">";
    QTest::newRow("frame elsewhere") << "<iframe src=\"@/wiki/Cat\"></iframe>";
    QTest::newRow("refresh to elsewhere")
        << "<meta http-equiv=\"refresh\" content=\"0; url=@/wiki/Cat\">";
    QTest::newRow("script elsewhere") << "<script src=\"@/wiki/Cat\"></script>";
    // Tries two ways out in one row: a request made by script, and the page itself moving to
    // another address.
    QTest::newRow("script sending for elsewhere")
        << "<script>fetch('@/wiki/Cat'); location.href = '@/wiki/Dog';</script>";
}

void TestConnectionWarmer::neverLeavesItsOrigin()
{
    // The fragment goes into both the head and the body of the page, since arg() replaces both
    // "%1" marks. An element that counts in only one of the two places is thus still tried.
    QFETCH(QString, body);
    const QString elsewhere = QStringLiteral("http://127.0.0.1:%1").arg(m_elsewhere.port());
    // The row's name gives each case a path of its own, so its count of requests starts at zero.
    const QString path = QStringLiteral("/warm/") + QString::fromLatin1(QTest::currentDataTag());
    // The row names hold spaces, so the server sees the encoded form: "/warm/frame elsewhere" is
    // requested as "/warm/frame%20elsewhere". The slashes are exempt from the encoding.
    const QByteArray target = QUrl::toPercentEncoding(path, "/");
    // A style sheet of its own host, never kept in a cache, shows that the
    // page was read.
    m_encyclopedia.addPage(path, QStringLiteral("<!DOCTYPE html><html><head>"
                                                "<link rel=\"stylesheet\" href=\"?own\">%1</head>"
                                                "<body>%1</body></html>")
                                     .arg(body.replace(u'@', elsewhere))
                                     .toUtf8());

    ConnectionWarmer warmer(
        QWebEngineProfile::defaultProfile(),
        QUrl::fromEncoded("http://127.0.0.1:" + QByteArray::number(m_encyclopedia.port())
                          + target));
    warmer.start();
    QVERIFY(warmer.isWarming());
    QTRY_VERIFY_WITH_TIMEOUT(requestsFor(m_encyclopedia, target + "?own") > 0, LoadTimeoutMs);
    QTest::qWait(SettleMs);
    // Counts connections and not requests, so a connection opened ahead of time without a request
    // on it fails the case too.
    QCOMPARE(m_elsewhere.connectionCount(), 0);
}

void TestConnectionWarmer::loadsAgainUntilStopped()
{
    // Short, so that three more loads, about 600 ms, fit easily into the 20 s limit.
    constexpr int IntervalMs = 200;
    const QByteArray target = "/wiki/Special:BlankPage";
    ConnectionWarmer warmer(QWebEngineProfile::defaultProfile(),
                            QUrl(m_encyclopedia.articleBaseUrl() + "Special:BlankPage"),
                            std::chrono::milliseconds(IntervalMs));
    // The server is shared with other tests, so the three loads are counted from here and not from
    // zero.
    const qsizetype before = requestsFor(m_encyclopedia, target);
    warmer.start();
    QTRY_VERIFY_WITH_TIMEOUT(requestsFor(m_encyclopedia, target) >= before + 3, LoadTimeoutMs);

    warmer.stop();
    QVERIFY(!warmer.isWarming());
    // A load on its way when it stopped may still arrive.
    QTest::qWait(IntervalMs);
    // The reference count is taken one interval after stop(). Five more intervals, 1000 ms,
    // follow, in which a timer still running would have asked for the page about five times.
    const qsizetype stopped = requestsFor(m_encyclopedia, target);
    QTest::qWait(5 * IntervalMs);
    QCOMPARE(requestsFor(m_encyclopedia, target), stopped);
}

void TestConnectionWarmer::viewStaysEmptyThenTakesTheConnectionOver()
{
    SampleEncyclopedia encyclopedia(5);
    QVERIFY(encyclopedia.listen());
    BrowserView view;
    view.resize(800, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Listens from before the warming starts, so a report caused by the hidden page would be
    // caught.
    QSignalSpy reports(&view, &BrowserView::navigationCompleted);
    view.keepConnectionWarm(encyclopedia.articleBaseUrl());
    QVERIFY(view.connectionWarmer()->isWarming());
    QTRY_VERIFY_WITH_TIMEOUT(requestsFor(encyclopedia, "/wiki/Special:BlankPage") > 0,
                             LoadTimeoutMs);
    QTRY_VERIFY_WITH_TIMEOUT(requestsFor(encyclopedia, "/static/skin.css") > 0, LoadTimeoutMs);
    QTest::qWait(SettleMs);
    QVERIFY(reports.isEmpty());
    QVERIFY(view.url().isEmpty());

    // Another site does not stop it; the encyclopedia does.
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    view.navigate(QStringLiteral("qrc:/pages/win.html"));
    QVERIFY(loaded.wait(LoadTimeoutMs));
    QVERIFY(view.connectionWarmer()->isWarming());
    // Taken before the article is asked for. The comparison below reads connection numbers as
    // counting up from 1: with 2 connections here, an article on number 3 would have needed a new
    // one.
    const int connections = encyclopedia.connectionCount();
    view.navigate(encyclopedia.articleBaseUrl() + QStringLiteral("Cat"));
    // Checked with no wait in between, so navigate() must have stopped the warming before it
    // returned.
    QVERIFY(!view.connectionWarmer()->isWarming());
    QTRY_VERIFY_WITH_TIMEOUT(requestsFor(encyclopedia, "/wiki/Cat") == 1, LoadTimeoutMs);
    // The article came over a connection that was open before.
    for (const SampleEncyclopedia::Request &request : encyclopedia.requests())
        if (request.target == "/wiki/Cat")
            QVERIFY(request.connection <= connections);
    // One report for each navigate() call, in the order of the calls.
    QTRY_COMPARE_WITH_TIMEOUT(reports.size(), 2, LoadTimeoutMs);
    QCOMPARE(reports.at(0).at(0).toString(), QStringLiteral("qrc:/pages/win.html"));
    QCOMPARE(reports.at(1).at(0).toString(), encyclopedia.articleBaseUrl() + QStringLiteral("Cat"));
}

QTEST_MAIN(TestConnectionWarmer)
#include "tst_connectionwarmer.moc"
