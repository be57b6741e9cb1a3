/*
 * Drives a BrowserView through the pages of a local sample encyclopedia and compares the signals
 * it sends with the expected ones: navigationCompleted for addresses reached, pageIdentified for
 * an address with its canonical one. Addresses are written in a shorthand that expand() resolves,
 * which needs the ports set up by initTestCase. Spies are attached before navigating, and the
 * tests wait for loadFinished or an expected signal before they compare. Where a stray report
 * could still come late, a last navigation to a known page brings it to light. Further tests cover
 * the bundled pages, their content policy and the results drawn on them.
 */
#include "game/browserpage.h"
#include "game/browserview.h"
#include "settings/gamesettings.h"
#include "tests/support/pagescript.h"
#include "tests/support/resultspage.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

namespace {

// The source name that the test pages claim for their own scripts through sourceURL. It has to
// match the text in those pages, or the count of forged messages comes out as zero.
const QString ReporterSource = QStringLiteral("userscript:quorvane-navigation");

// A page that tries every way we know of to pass its own console messages
// off as our navigation reports.
const QByteArray ForgingPage = R"(<!DOCTYPE html>
<html><head><title>forging</title></head><body>
<script>
const forged = 'quorvane-navigation:0123456789abcdef0123456789abcdef ' + location.origin + '/wiki/Target';
console.log(forged);
eval('console.log(forged)\n//# sourceURL=userscript:quorvane-navigation');
(new Function('f', 'console.log(f)\n//# sourceURL=userscript:quorvane-navigation'))(forged);
</script>
<script>console.log(location.origin + '/wiki/Target')
//# sourceURL=userscript:quorvane-navigation
</script>
<script>document.title = 'forged';</script>
</body></html>
)";

// A page that tries to pass off another canonical address than the one it
// has once parsed: by forged reports, by DOMContentLoaded events of its own
// while it names another, and by stopping the real event before the reporter
// can see it.
const QByteArray ForgingIdentityPage = R"(<!DOCTYPE html>
<html><head><title>forging identity</title>
<link rel="canonical" href="/wiki/Fake">
<script>
for (const target of [window, document])
    target.addEventListener('DOMContentLoaded', (event) => event.stopImmediatePropagation(), true);
const forged = 'quorvane-navigation:0123456789abcdef0123456789abcdef identified '
    + JSON.stringify([location.href, location.origin + '/wiki/Target']);
console.log(forged);
eval('console.log(forged)\n//# sourceURL=userscript:quorvane-navigation');
document.dispatchEvent(new Event('DOMContentLoaded', {bubbles: true}));
window.dispatchEvent(new Event('DOMContentLoaded'));
document.querySelector('link[rel=canonical]').href = '/wiki/Real';
</script></head><body></body></html>
)";

// A canonical link to no address at all. Not a raw string: moc takes the
// "//" in one for a comment.
const QByteArray BadCanonicalPage = "<!DOCTYPE html>\n<html><head><link rel=\"canonical\" "
                                    "href=\"http://[no address\"></head><body></body></html>\n";

// Like the encyclopedia's own redirects: the page rewrites its address to
// that of the article it shows.
const QByteArray SoftRedirectPage = R"(<!DOCTYPE html>
<html><body><script>history.replaceState(null, '', '/wiki/United_States');</script></body></html>
)";

// A page of the encyclopedia made to look like a results page.
const QByteArray LookalikePage = R"(<!DOCTYPE html>
<html><body><p id="outcome">lookalike</p>
<div id="race" hidden><div id="routes"></div><table id="standings"><tbody></tbody></table></div>
</body></html>
)";

// Records what reaches the console, to show what a page can forge.
class RecordingPage : public QWebEnginePage
{
public:
    using QWebEnginePage::QWebEnginePage;
    // Pairs of message text and source name, in the order the console calls arrive.
    QList<QPair<QString, QString>> messages;

protected:
    // Level and line number are dropped, since the test tells a forged message by its text and
    // source name alone.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString &message, int,
                                  const QString &sourceID) override
    {
        messages.append({message, sourceID});
    }
};

} // namespace

class TestBrowserView : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void warmUpLoadsNothing_data();
    void warmUpLoadsNothing();
    void everyNavigationReportedOnce_data();
    void everyNavigationReportedOnce();
    void forgedReportsIgnored();
    void forgedIdentificationIgnored();
    void bundledPagesLoad_data();
    void bundledPagesLoad();
    void resultsDrawnOnBundledPagesOnly();

private:
    // Needs the ports that initTestCase finds. Text with "@random" has to be expanded before the
    // navigation it describes, because the load moves the random choice on.
    QString expand(QString text) const;

    // One server for all the tests of the class, listening from initTestCase on, so the article
    // that comes next at random depends on the loads made before.
    SampleEncyclopedia m_encyclopedia{7};
    // Zero until initTestCase has picked a port.
    quint16 m_closedPort = 0;
};

// QtTest runs this once before the other tests. A failed QVERIFY here keeps them from running, so
// none of them waits on a server that never came up.
void TestBrowserView::initTestCase()
{
    QVERIFY2(m_encyclopedia.listen(), qPrintable(m_encyclopedia.errorString()));
    // These pages hang off the root of the server, not off the article base: "/forging" is reached
    // as "@origin/forging", not as "@forging".
    m_encyclopedia.addPage(QStringLiteral("/forging"), ForgingPage);
    m_encyclopedia.addPage(QStringLiteral("/forging-identity"), ForgingIdentityPage);
    m_encyclopedia.addPage(QStringLiteral("/soft-redirect"), SoftRedirectPage);
    m_encyclopedia.addPage(QStringLiteral("/bad-canonical"), BadCanonicalPage);
    m_encyclopedia.addPage(QStringLiteral("/lookalike"), LookalikePage);
    // listen() without a port lets the system choose a free one. The server closes when it goes
    // out of scope at the end of this function, which leaves a port number with no listener behind
    // it.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    m_closedPort = closed.serverPort();
}

// "@" stands for the article base, "@random" for where Special:Random leads
// next, "@closed/" for a port that refuses connections.
QString TestBrowserView::expand(QString text) const
{
    // The longer tokens go before the bare "@", which would otherwise eat their first character:
    // "@random" would become the article base followed by "random". The "@" put in front of the
    // random article here is resolved by the last replacement.
    text.replace(QStringLiteral("@random"), u'@' + m_encyclopedia.nextRandomArticle());
    text.replace(QStringLiteral("@closed/"),
                 QStringLiteral("http://127.0.0.1:%1/").arg(m_closedPort));
    text.replace(QStringLiteral("@origin/"),
                 QStringLiteral("http://127.0.0.1:%1/").arg(m_encyclopedia.port()));
    // Replaces every "@" still left, so an address that contains one for its own sake cannot be
    // written in this shorthand. Text without "@", such as a qrc address, comes back unchanged.
    text.replace(u'@', m_encyclopedia.articleBaseUrl());
    return text;
}

void TestBrowserView::warmUpLoadsNothing_data()
{
    QTest::addColumn<bool>("byShowing");
    QTest::newRow("warmed up by the window") << false;
    QTest::newRow("warmed up by being shown") << true;
}

void TestBrowserView::warmUpLoadsNothing()
{
    QFETCH(bool, byShowing);
    QWidget window;
    // The window is the parent and deletes the view when it goes out of scope.
    auto *view = new BrowserView(&window);
    // Attached before the warm-up, so a report caused by warming up would be counted in the check
    // at the end.
    QSignalSpy reports(view, &BrowserView::navigationCompleted);
    QVERIFY(!view->isWarm());
    // Both ways must lead to the same state, so the checks below are shared. In the second case
    // warmUp() is not called at all: showing the window has to be enough.
    if (byShowing) {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    } else {
        view->warmUp();
    }
    QVERIFY(view->isWarm());
    // One page, ours, and nothing loaded.
    QCOMPARE(view->findChildren<QWebEnginePage *>(), QList<QWebEnginePage *>{view->browserPage()});
    // QWebEngineView::page() makes a default page when none is set. It is therefore asked after
    // the children have been counted, or the call itself could add a page to the count.
    QVERIFY(view->page() == view->browserPage());
    QVERIFY(view->url().isEmpty());

    // The view must also be usable after the warm-up: the first real navigation brings exactly one
    // report, already there when loadFinished has arrived.
    QSignalSpy loaded(view->page(), &QWebEnginePage::loadFinished);
    view->navigate(expand(QStringLiteral("@Cat")));
    QVERIFY(loaded.wait());
    QCOMPARE(reports.size(), 1);
    QCOMPARE(reports.at(0).at(0).toString(), expand(QStringLiteral("@Cat")));
}

void TestBrowserView::everyNavigationReportedOnce_data()
{
    // Each step is "<action> -> <the reports it brings>". An action is
    // "load:<address>", a mouse "click:<selector>" on a link, "js:<script>",
    // "back" or "forward". Then the documents identified over all the steps,
    // in their order, each as "<address> <canonical address>".
    QTest::addColumn<QStringList>("steps");
    // Kept apart from the steps because the two signals do not run in parallel: a jump within a
    // document is reported but identifies nothing, and a frame is reported without being
    // identified.
    QTest::addColumn<QStringList>("identified");

    // Two reports but one identification: the document is identified under the address it was
    // loaded from, with the target's address as the canonical one.
    QTest::newRow("redirect title at its own address, then rewritten to its target's")
        << QStringList{"load:@USA -> @USA @United_States"} << QStringList{"@USA @United_States"};
    // The fragment survives the rewriting in both reports, while the canonical address comes
    // without it.
    QTest::newRow("redirect title keeps the fragment asked for")
        << QStringList{"load:@USA#Economy -> @USA#Economy @United_States#Economy"}
        << QStringList{"@USA#Economy @United_States"};
    // The selector is put between double quotes in the click script, so it has to use single
    // quotes itself.
    QTest::newRow("link to a redirect title")
        << QStringList{"load:@North_America -> @North_America",
                       "click:a[href='/wiki/USA'] -> @USA @United_States"}
        << QStringList{"@North_America @North_America", "@USA @United_States"};
    // Both "@random" are resolved before the load, so they name the same article, the one the
    // server picks for this request.
    QTest::newRow("random page ends at the article it picked")
        << QStringList{"load:@Special:Random -> @random"} << QStringList{"@random @random"};
    QTest::newRow("frame reported after its page, identified alone")
        << QStringList{"load:@Picture_frame -> @Picture_frame @Painting"}
        << QStringList{"@Picture_frame @Picture_frame"};
    QTest::newRow("fragment link within the page")
        << QStringList{"load:@Coffee -> @Coffee", "click:a[href='#History'] -> @Coffee#History"}
        << QStringList{"@Coffee @Coffee"};
    QTest::newRow("fragment jump by the page's script")
        << QStringList{"load:@Coffee -> @Coffee", "js:location.hash = 'Culture' -> @Coffee#Culture"}
        << QStringList{"@Coffee @Coffee"};
    // Six steps bring six reports, yet the document stays the same throughout and is identified
    // once, on loading.
    QTest::newRow("back and forward over fragment jumps")
        << QStringList{"load:@Coffee -> @Coffee",
                       "click:a[href='#History'] -> @Coffee#History",
                       "click:a[href='#Culture'] -> @Coffee#Culture",
                       "back -> @Coffee#History",
                       "back -> @Coffee",
                       "forward -> @Coffee#History"}
        << QStringList{"@Coffee @Coffee"};
    // The report keeps the query, the canonical address does not have it.
    QTest::newRow("link with a query")
        << QStringList{"load:@Coffee -> @Coffee", "click:a[href$='oldid=42'] -> @Tea?oldid=42"}
        << QStringList{"@Coffee @Coffee", "@Tea?oldid=42 @Tea"};
    QTest::newRow("link with a fragment to another article")
        << QStringList{"load:@Tea -> @Tea",
                       "click:a[href='/wiki/Coffee#Preparation'] -> @Coffee#Preparation"}
        << QStringList{"@Tea @Tea", "@Coffee#Preparation @Coffee"};
    // Moving through the history between documents identifies them again: four steps give four
    // identifications. The frame is reported again on the way forward too.
    QTest::newRow("page with a frame, back and forward")
        << QStringList{"load:@Painting -> @Painting",
                       "click:a[href='/wiki/Picture_frame'] -> @Picture_frame @Painting",
                       "back -> @Painting", "forward -> @Picture_frame @Painting"}
        << QStringList{"@Painting @Painting", "@Picture_frame @Picture_frame",
                       "@Painting @Painting", "@Picture_frame @Picture_frame"};
    QTest::newRow("back to the previous article")
        << QStringList{"load:@Cat -> @Cat", "load:@Dog -> @Dog", "back -> @Cat"}
        << QStringList{"@Cat @Cat", "@Dog @Dog", "@Cat @Cat"};
    // The expected text holds the letter itself, so a report that kept %C3%A9 would fail the
    // comparison.
    QTest::newRow("letters beyond ASCII decoded")
        << QStringList{"load:@Caf%C3%A9 -> @Café"} << QStringList{"@Café @Café"};
    QTest::newRow("escaped blank stays escaped, one word, no article")
        << QStringList{"load:@No%20such%20article -> @No%20such%20article"} << QStringList();
    // The script's replaceState() gives a second report without a second load. With no canonical
    // link, neither address leads to an identification.
    QTest::newRow("address rewritten by the history API, no canonical link")
        << QStringList{"load:@origin/soft-redirect -> @origin/soft-redirect @United_States"}
        << QStringList();
    QTest::newRow("canonical link to no address")
        << QStringList{"load:@origin/bad-canonical -> @origin/bad-canonical"} << QStringList();
    // Nothing stands behind the arrow, so no report is expected. The step still ends, because
    // loadFinished is also emitted for a load that failed.
    QTest::newRow("failed load not reported")
        << QStringList{"load:@closed/wiki/Cat ->"} << QStringList();
    QTest::newRow("bundled page") << QStringList{"load:qrc:/pages/win.html -> qrc:/pages/win.html"}
                                  << QStringList();
}

// Plays the steps in order, adding up the expected reports as it goes, and compares the complete
// lists at the end. Order, duplicates and stray reports are thereby checked together, not step by
// step.
void TestBrowserView::everyNavigationReportedOnce()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, identified);

    BrowserView view;
    view.resize(800, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // The loadFinished spy below is tied to whatever page() returns at that moment, so the view
    // has to have its final page by then.
    view.warmUp();
    QSignalSpy spy(&view, &BrowserView::navigationCompleted);
    QSignalSpy identifications(&view, &BrowserView::pageIdentified);
    QSignalSpy loaded(view.page(), &QWebEnginePage::loadFinished);
    // Before the steps: where Special:Random leads changes with them.
    QStringList expectedIdentified;
    for (const QString &identification : identified)
        expectedIdentified << expand(identification);
    QStringList expected;
    for (const QString &step : steps) {
        // The script or selector of an action may contain blanks, so the step is split at " ->"
        // and not at the first blank. What follows the arrow starts with a blank, which
        // SkipEmptyParts removes.
        const QString action = step.section(QStringLiteral(" ->"), 0, 0);
        const QString brings = step.section(QStringLiteral(" ->"), 1);
        for (const QString &report : brings.split(u' ', Qt::SkipEmptyParts))
            expected << expand(report);
        // Counted before the action starts, so that a load finishing quickly is not missed and an
        // earlier one is not taken for it.
        const qsizetype loadsBefore = loaded.size();
        if (action.startsWith(QStringLiteral("load:"))) {
            view.navigate(expand(action.mid(5)));
            // For a step without reports this is the only real wait. Without it the next
            // navigation could begin before the failed load has ended.
            QTRY_VERIFY_WITH_TIMEOUT(loaded.size() > loadsBefore, 10000);
        } else if (action.startsWith(QStringLiteral("click:"))) {
            // The centre of the link's first line, when nothing covers it there.
            const QVariantList centre =
                runPageScript(
                    view.page(),
                    QStringLiteral("(function () {"
                                   "  const link = document.querySelector(\"%1\");"
                                   "  link.scrollIntoView({block: 'center'});"
                                   "  const r = link.getClientRects()[0];"
                                   "  const x = r.left + r.width / 2, y = r.top + r.height / 2;"
                                   "  return link.contains(document.elementFromPoint(x, y))"
                                   "      ? [x, y] : [];"
                                   "})()")
                        .arg(action.mid(6)))
                    .toList();
            // The script returns an empty list when something else lies over the link's centre.
            // Stopping here tells that apart from a click that landed but brought no report.
            QCOMPARE(centre.size(), 2);
            // The web content is drawn in a child widget that is the view's focus proxy. Mouse
            // events have to be sent there, since the view itself would not pass them on to the
            // page.
            QTest::mouseClick(view.focusProxy(), Qt::LeftButton, {},
                              QPoint(centre.at(0).toInt(), centre.at(1).toInt()));
        } else if (action.startsWith(QStringLiteral("js:"))) {
            view.page()->runJavaScript(action.mid(3));
        } else if (action == QStringLiteral("back")) {
            view.goBack();
        } else if (action == QStringLiteral("forward")) {
            view.goForward();
        } else {
            QFAIL(qPrintable(QStringLiteral("Unknown action ") + action));
        }
        // The count covers all the steps so far. It asks for "at least", so a surplus report does
        // not end in a timeout here but shows up in the comparison of the lists, with its address.
        QTRY_VERIFY_WITH_TIMEOUT(spy.size() >= expected.size(), 10000);
    }
    // A last navigation to a known page: a report given twice, or late, shows
    // up before its reports.
    const QString last = expand(QStringLiteral("@Main_Page"));
    // The wait is for the identification of this page, and the comparison below then expects its
    // report to have arrived as well.
    view.navigate(last);
    QTRY_VERIFY_WITH_TIMEOUT(
        !identifications.isEmpty() && identifications.last().at(0).toString() == last, 10000);

    QStringList got;
    for (const QList<QVariant> &report : std::as_const(spy))
        got << report.at(0).toString();
    // The list is extended in place by the last address, which belongs to the expected reports
    // like those of the steps.
    QCOMPARE(got, expected << last);
    QStringList gotIdentified;
    for (const QList<QVariant> &report : std::as_const(identifications))
        gotIdentified << report.at(0).toString() + u' ' + report.at(1).toString();
    QCOMPARE(gotIdentified, expectedIdentified << last + u' ' + last);
}

// First shows with a plain recording page that the forgery of the source name works, then that the
// view ignores it. Without the first half the second could pass merely because the page's tricks
// had failed.
void TestBrowserView::forgedReportsIgnored()
{
    const QUrl forging(expand(QStringLiteral("@origin/forging")));
    const QString forgedAddress = expand(QStringLiteral("@Target"));

    // The page does manage to give its messages our script's source name...
    RecordingPage recording;
    QSignalSpy recorded(&recording, &QWebEnginePage::loadFinished);
    recording.load(forging);
    QVERIFY(recorded.wait());
    int passedOff = 0;
    for (const auto &[message, source] : std::as_const(recording.messages))
        if (source == ReporterSource && message.endsWith(forgedAddress))
            ++passedOff;
    // Three of the four messages carry the claimed name: those from eval, from new Function and
    // from the inline script with a sourceURL. The first console.log has no such line and keeps
    // the page's own source.
    QCOMPARE(passedOff, 3);

    // ...and still none of them counts as a report.
    BrowserView view;
    QSignalSpy spy(&view, &BrowserView::navigationCompleted);
    QSignalSpy loaded(view.browserPage(), &QWebEnginePage::loadFinished);
    view.navigate(forging.toString());
    QVERIFY(loaded.wait());
    // The title is set by the last script of the page, so by now the forging scripts before it
    // have had their turn.
    QCOMPARE(view.title(), QStringLiteral("forged"));
    const QString last = expand(QStringLiteral("@Main_Page"));
    view.navigate(last);
    QTRY_VERIFY_WITH_TIMEOUT(!spy.isEmpty() && spy.last().at(0).toString() == last, 10000);
    QStringList got;
    for (const QList<QVariant> &report : std::as_const(spy))
        got << report.at(0).toString();
    // "@Target", the address in the forged messages, must not appear: just the page itself and the
    // one after it.
    QCOMPARE(got, (QStringList{forging.toString(), last}));
}

// The page names three addresses: Fake in its markup, Target in its forged messages and Real once
// its script has changed the link. The events it dispatches itself fire while the link still says
// Fake, so an identification triggered by them would show that address.
void TestBrowserView::forgedIdentificationIgnored()
{
    const QString forging = expand(QStringLiteral("@origin/forging-identity"));
    BrowserView view;
    QSignalSpy identifications(&view, &BrowserView::pageIdentified);
    QSignalSpy loaded(view.browserPage(), &QWebEnginePage::loadFinished);
    view.navigate(forging);
    QVERIFY(loaded.wait());
    QCOMPARE(view.title(), QStringLiteral("forging identity"));
    const QString last = expand(QStringLiteral("@Main_Page"));
    // An identification brought about by the page would be listed before this one, so waiting for
    // the last page is enough to catch it.
    view.navigate(last);
    QTRY_VERIFY_WITH_TIMEOUT(
        !identifications.isEmpty() && identifications.last().at(0).toString() == last, 10000);
    QStringList got;
    for (const QList<QVariant> &report : std::as_const(identifications))
        got << report.at(0).toString() + u' ' + report.at(1).toString();
    // Only the link the page has once parsed, and only once.
    QCOMPARE(got,
             (QStringList{forging + u' ' + expand(QStringLiteral("@Real")), last + u' ' + last}));
}

// The addresses come from the default settings, so a default that points to no bundled page fails
// here too.
void TestBrowserView::bundledPagesLoad_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("heading");
    const GameSettings settings = GameSettings::defaults();
    QTest::newRow("win page") << settings.WinPageUrl << "You won!";
    QTest::newRow("game-over page") << settings.GameOverPageUrl << "Game over";
}

void TestBrowserView::bundledPagesLoad()
{
    QFETCH(QString, address);
    QFETCH(QString, heading);
    BrowserView view;
    QSignalSpy spy(&view, &BrowserView::navigationCompleted);
    QSignalSpy loaded(view.browserPage(), &QWebEnginePage::loadFinished);
    view.navigate(address);
    QVERIFY(loaded.wait());
    // loadFinished alone says that the load ended; its argument says whether it succeeded.
    QCOMPARE(loaded.at(0).at(0).toBool(), true);
    QCOMPARE(runPageScript(view.page(), QStringLiteral("document.querySelector('h1').textContent"))
                 .toString(),
             heading);
    // A bundled page is reported like any other, once and under the address asked for.
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), address);

    // Their content policy lets no script of the page run and fetches
    // nothing.
    QTcpServer fetched;
    // A real listener, so that a fetch or image request the policy let through would leave a
    // pending connection behind.
    QVERIFY(fetched.listen(QHostAddress::LocalHost));
    const QString probe = QStringLiteral("http://127.0.0.1:%1/probe").arg(fetched.serverPort());
    // An inline script runs as soon as it is inserted, so window.ran would already be true in the
    // last line of the probe if the policy allowed it. The catch() keeps the refused fetch from
    // ending in an unhandled rejection.
    QCOMPARE(runPageScript(view.page(), QStringLiteral("const s = document.createElement('script');"
                                                       "s.textContent = 'window.ran = true';"
                                                       "document.body.appendChild(s);"
                                                       "fetch('%1').catch(() => {});"
                                                       "const i = document.createElement('img');"
                                                       "i.src = '%1';"
                                                       "document.body.appendChild(i);"
                                                       "window.ran === true")
                                            .arg(probe))
                 .toBool(),
             false);
    // A request would reach the server through the event loop, a little later. The wait gives it
    // that time before its absence counts.
    QTest::qWait(300);
    QVERIFY(!fetched.hasPendingConnections());
}

// Sets the results once and visits two pages with them: a look-alike from the encyclopedia, which
// must stay as it was, and then a bundled page, which must show them.
void TestBrowserView::resultsDrawnOnBundledPagesOnly()
{
    BrowserView view;
    // The nick and the first station contain markup on purpose, to show that they are drawn as
    // text and not as elements.
    const QJsonObject player{{"nick", "<b>Bob</b>"},
                             {"you", false},
                             {"result", "won"},
                             {"caption", "Won"},
                             {"clicks", 1},
                             {"time", "0:42"},
                             {"path", QJsonArray{"<i>Chair</i>", "Iliad"}}};
    view.browserPage()->setResults({{"outcome", "Bob won."}, {"players", QJsonArray{player}}});

    // An encyclopedia page shaped like a results page gets nothing.
    QSignalSpy loaded(view.browserPage(), &QWebEnginePage::loadFinished);
    // The article base ends in "/wiki/"; replacing that part leads to the look-alike page at the
    // root of the same server.
    view.navigate(m_encyclopedia.articleBaseUrl().replace(QStringLiteral("/wiki/"),
                                                          QStringLiteral("/lookalike")));
    QVERIFY(loaded.wait());
    // Joins the outcome text and the number of routes: "lookalike" followed by 0 means that
    // neither has been touched.
    QCOMPARE(runPageScript(view.page(),
                           QStringLiteral("document.getElementById('outcome').textContent + "
                                          "document.getElementById('routes').childElementCount"))
                 .toString(),
             QStringLiteral("lookalike0"));

    view.navigate(GameSettings::defaults().GameOverPageUrl);
    const QJsonObject shown = shownResults(view.page());
    QCOMPARE(shown.value("outcome").toString(), QStringLiteral("Bob won."));
    const QJsonArray routes = shown.value("routes").toArray();
    QCOMPARE(routes.size(), 1);
    // The tags have to come back as characters of the nick.
    QCOMPARE(routes.at(0).toObject().value("nick").toString(), QStringLiteral("<b>Bob</b>"));
    QCOMPARE(routes.at(0).toObject().value("stations").toVariant().toStringList(),
             QStringList({"<i>Chair</i>", "Iliad"}));
    // The columns are nick, caption, clicks and time. The number 1 is expected as text, and the
    // "result" value does not appear in the row.
    QCOMPARE(shown.value("rows").toArray().at(0).toVariant().toStringList(),
             QStringList({"<b>Bob</b>", "Won", "1", "0:42"}));
}

QTEST_MAIN(TestBrowserView)
#include "tst_browserview.moc"
