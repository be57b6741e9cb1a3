/*
 * Checks what ConfigureBrowserView does to a BrowserView: the two style sheets it adds to a page,
 * the page parts that vanish, the search boxes, the context menu and the host's settings. The
 * tests open pages through load() and then question them with scripts, because the effect shows in
 * the page and not in the widget. Where something must be gone afterwards, the same page is first
 * loaded in a plain view, so that a missing element cannot pass for a hidden one. The sample
 * encyclopedia is started once, before the first test, and serves the articles.
 */
#include "game/browserpage.h"
#include "game/browserstylesheets.h"
#include "game/browserview.h"
#include "game/browserviewhost.h"
#include "game/configurebrowserview.h"
#include "settings/gamesettings.h"
#include "tests/support/pagescript.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"

#include <QApplication>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineSettings>

namespace {

// Takes true or false for %1 and yields the texts of the marked style elements in document order.
// With true it looks into the first iframe, whose document must be of the same origin, since
// contentDocument is null otherwise. A refused sheet keeps its text behind a prefix, so the
// comparison with the expected sheet fails and the message shows which one was refused.
const QString StyleTexts = QStringLiteral(R"JS(
(function (inFrame) {
    const doc = inFrame ? document.querySelector('iframe').contentDocument : document;
    // A style element that the page's content policy refuses has no sheet.
    return Array.from(doc.querySelectorAll('style.quorvane-style'),
                      s => s.sheet ? s.textContent : 'refused: ' + s.textContent);
})(%1)
)JS");

// Turns a text into a single-quoted JavaScript literal, for example it's into 'it\'s'. Line breaks
// are not escaped, so the text must be a single line.
QString jsString(const QString &text)
{
    // Backslashes have to be doubled before the quotes are escaped. The other way round, the
    // backslash put before a quote would itself be doubled, and the quote would end the literal
    // early.
    return u'\''
           + QString(text)
                 .replace(u'\\', QStringLiteral("\\\\"))
                 .replace(u'\'', QStringLiteral("\\'"))
           + u'\'';
}

} // namespace

// QTest runs the private slots in the order they are declared here. A slot ending in _data fills
// the table for the slot it is named after, which then runs once for each row with a view of its
// own.
class TestBrowserViewHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void hostStyleSheetIsExact();
    void sheetsReachEveryDocumentUnchanged_data();
    void sheetsReachEveryDocumentUnchanged();
    void pageChromeHiddenFromTheStartOn_data();
    void pageChromeHiddenFromTheStartOn();
    void searchBoxesTakeNoFocus_data();
    void searchBoxesTakeNoFocus();
    void noContextMenu_data();
    void noContextMenu();
    void hostSettings_data();
    void hostSettings();

private:
    bool load(BrowserView &view, const QString &address);

    SampleEncyclopedia m_encyclopedia;
};

// When this fails, QTest runs none of the other tests, so they can rely on the server being there.
void TestBrowserViewHost::initTestCase()
{
    QVERIFY2(m_encyclopedia.listen(), qPrintable(m_encyclopedia.errorString()));
}

// Returns a bool instead of checking for itself, because QVERIFY leaves its function with a plain
// return and so fits only void functions. False means that ten seconds passed without an end of
// loading, or that the page reported a failed load.
bool TestBrowserViewHost::load(BrowserView &view, const QString &address)
{
    // The spy has to exist before navigate() is called, or a quick loadFinished could be missed.
    QSignalSpy loaded(view.browserPage(), &QWebEnginePage::loadFinished);
    view.navigate(address);
    return loaded.wait(10000) && loaded.at(0).at(0).toBool();
}

// Pins the sheet byte by byte, odd spots included. Each expected line is first held against its
// own length, so a slip in the copy below is told apart from a change in the sheet itself.
void TestBrowserViewHost::hostStyleSheetIsExact()
{
    const QList<QPair<QByteArray, int>> lines = {
        {".portlet, .pBody, #siteNotice, #p-cactions, #p-navigation, #p-search, #p-lang, "
         "#p-interaction, #p-logo, #p-tb, #footer, #f-list { display: none; !important width: "
         "0px; }",
         169},
        {".portlet, #column-1, #siteNotice { width: 0px; !important } ", 60},
        {"#content { left: -75px; !important  ", 36},
        {"           border-style: none; !important ", 42},
        {"           width: 100%; !important } body { background-image: none; !important }", 80},
    };
    QByteArrayList texts;
    for (const auto &[text, length] : lines) {
        QCOMPARE(text.size(), length);
        texts << text;
    }
    // Four LF CR breaks, in that order, and none behind the last line.
    QCOMPARE(BrowserStyleSheets::HostStyleSheet, texts.join("\n\r"));
    // The lines make 169 + 60 + 36 + 42 + 80 = 387 bytes, and four breaks of two bytes bring that
    // to 395.
    QCOMPARE(BrowserStyleSheets::HostStyleSheet.size(), 395);
}

void TestBrowserViewHost::sheetsReachEveryDocumentUnchanged_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("inFrame");
    const GameSettings settings = GameSettings::defaults();
    QTest::newRow("article") << "@Cat" << false;
    QTest::newRow("frame") << "@Picture_frame" << true;
    QTest::newRow("win page") << settings.WinPageUrl << false;
    QTest::newRow("game-over page") << settings.GameOverPageUrl << false;
}

void TestBrowserViewHost::sheetsReachEveryDocumentUnchanged()
{
    QFETCH(QString, address);
    QFETCH(bool, inFrame);
    // The rows are written without the server's address, which is put in for the @ here: "@Cat"
    // becomes the article base followed by Cat.
    address.replace(u'@', m_encyclopedia.articleBaseUrl());
    BrowserView view;
    ConfigureBrowserView(&view);
    QVERIFY(load(view, address));
    const QStringList texts =
        runPageScript(view.page(),
                      StyleTexts.arg(inFrame ? QStringLiteral("true") : QStringLiteral("false")))
            .toStringList();
    // The count comes first: it guards the two at() calls below and also catches a sheet that was
    // added twice. The order matters too, as the host's sheet must stand before the skin's.
    QCOMPARE(texts.size(), 2);
    QCOMPARE(texts.at(0).toLatin1(), BrowserStyleSheets::HostStyleSheet);
    QCOMPARE(texts.at(1).toLatin1(), BrowserStyleSheets::SkinStyleSheet);
}

void TestBrowserViewHost::pageChromeHiddenFromTheStartOn_data()
{
    QTest::addColumn<QString>("selector");
    QTest::addColumn<bool>("hiddenAfterStart");
    QTest::newRow("search box") << "#p-search" << true;
    QTest::newRow("search box by class") << ".vector-header .vector-search-box" << true;
    QTest::newRow("search input") << "#searchInput" << true;
    QTest::newRow("sticky header") << ".vector-sticky-header" << true;
    QTest::newRow("sticky header search") << ".vector-sticky-header .vector-search-box" << true;
    QTest::newRow("main menu") << "#vector-main-menu" << true;
    QTest::newRow("main menu button") << "#vector-main-menu-dropdown" << true;
    QTest::newRow("sidebar") << "#mw-panel" << true;
    QTest::newRow("language button") << "#p-lang-btn" << true;
    QTest::newRow("tools button") << "#vector-page-tools-dropdown" << true;
    QTest::newRow("page tools") << "#vector-page-tools" << true;
    QTest::newRow("page tools by class") << ".vector-page-tools" << true;
    QTest::newRow("header") << ".vector-header" << true;
    QTest::newRow("header by class") << ".mw-header" << true;
    QTest::newRow("logo") << ".mw-logo" << true;
    QTest::newRow("site notice") << "#siteNotice" << true;
    QTest::newRow("footer") << "#footer" << true;
    QTest::newRow("footer by class") << ".mw-footer" << true;
    QTest::newRow("article heading stays") << "#firstHeading" << false;
    QTest::newRow("article text stays") << ".mw-parser-output p" << false;
}

// Loads the same article twice in one view, before and after ConfigureBrowserView. The first pass
// proves that the selector matches a visible element, the second that its state is the one the row
// expects. The two "stays" rows keep the sheets from hiding the article along with the page's
// furniture.
void TestBrowserViewHost::pageChromeHiddenFromTheStartOn()
{
    QFETCH(QString, selector);
    QFETCH(bool, hiddenAfterStart);
    const QString page = m_encyclopedia.articleBaseUrl() + QStringLiteral("Picture_frame");
    BrowserView view;
    view.resize(1000, 700);
    view.warmUp();

    QVERIFY(load(view, page));
    // Warming the view up and loading a page must not bring in the sheets by themselves.
    QCOMPARE(runPageScript(view.page(), StyleTexts.arg("false")).toStringList(), QStringList());
    QCOMPARE(pageElementState(view.page(), selector), QStringLiteral("shown"));
    QCOMPARE(pageElementState(view.page(), selector, true), QStringLiteral("shown"));

    ConfigureBrowserView(&view);
    QVERIFY(load(view, page));
    const QString expected = hiddenAfterStart ? QStringLiteral("hidden") : QStringLiteral("shown");
    QCOMPARE(pageElementState(view.page(), selector), expected);
    QCOMPARE(pageElementState(view.page(), selector, true), expected);
}

void TestBrowserViewHost::searchBoxesTakeNoFocus_data()
{
    QTest::addColumn<QString>("selector");
    QTest::newRow("header search") << "#searchInput";
    QTest::newRow("sticky header search") << ".vector-sticky-header input[type=search]";
}

// A search box that can still take the focus could be typed into: the
// player must find the target by links alone.
void TestBrowserViewHost::searchBoxesTakeNoFocus()
{
    QFETCH(QString, selector);
    // Yields true when the box holds the focus after asking for it. The selector has to match an
    // element, because calling focus() on null throws.
    const QString focus = QStringLiteral("(function (s) {"
                                         "  const box = document.querySelector(s);"
                                         "  box.focus();"
                                         "  return document.activeElement === box;"
                                         "})(%1)")
                              .arg(jsString(selector));
    const QString page = m_encyclopedia.articleBaseUrl() + QStringLiteral("Cat");
    BrowserView view;
    QVERIFY(load(view, page));
    // Without this check, a box that never could take the focus would pass the test below.
    QCOMPARE(runPageScript(view.page(), focus), QVariant(true));
    ConfigureBrowserView(&view);
    QVERIFY(load(view, page));
    QCOMPARE(runPageScript(view.page(), focus), QVariant(false));
}

void TestBrowserViewHost::noContextMenu_data()
{
    QTest::addColumn<bool>("configured");
    QTest::newRow("engine's own menu before the start") << false;
    QTest::newRow("none from the start on") << true;
}

void TestBrowserViewHost::noContextMenu()
{
    QFETCH(bool, configured);
    BrowserView view;
    view.resize(800, 600);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    if (configured)
        ConfigureBrowserView(&view);
    QVERIFY(load(view, m_encyclopedia.articleBaseUrl() + QStringLiteral("Cat")));
    // Counts the page's context-menu events, so the test knows when the
    // right click has been through the page.
    runPageScript(view.page(),
                  QStringLiteral("window.contextMenus = 0;"
                                 "addEventListener('contextmenu', () => ++window.contextMenus);"));
    // A web engine view passes its input on to its focus proxy, the widget that shows the page, so
    // the click has to be sent there and not to the view.
    QTest::mouseClick(view.focusProxy(), Qt::RightButton, {}, QPoint(400, 300));
    QTRY_COMPARE(runPageScript(view.page(), QStringLiteral("window.contextMenus")), QVariant(1));
    if (!configured) {
        // The menu opens some time after the page has seen the click, hence the polling. It is
        // closed again so that it does not stay open into the next row, where no popup may be
        // found.
        QTRY_VERIFY(qobject_cast<QMenu *>(QApplication::activePopupWidget()));
        QApplication::activePopupWidget()->close();
        return;
    }
    // One more round trip through the page, for a menu on its way to come.
    runPageScript(view.page(), QStringLiteral("0"));
    QCoreApplication::processEvents();
    // Nothing signals that a menu will not come, so both traces are looked for: an open popup, and
    // a menu that was made as a child of the view but not shown.
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(view.findChildren<QMenu *>().isEmpty());
}

void TestBrowserViewHost::hostSettings_data()
{
    QTest::addColumn<bool>("raceSettings");
    QTest::addColumn<bool>("borderShown");
    QTest::addColumn<bool>("scrollBarsShown");
    QTest::addColumn<bool>("textSelectable");
    QTest::newRow("race: no border, scroll bars, selectable text") << true << false << true << true;
    QTest::newRow("border shown") << false << true << true << true;
    QTest::newRow("no scroll bars") << false << false << false << true;
    QTest::newRow("text not selectable") << false << false << true << false;
}

// The first row leaves the host as ConfigureBrowserView set it up and so pins the settings of a
// race. The other rows set the three switches themselves, before the page is loaded.
void TestBrowserViewHost::hostSettings()
{
    QFETCH(bool, raceSettings);
    QFETCH(bool, borderShown);
    QFETCH(bool, scrollBarsShown);
    QFETCH(bool, textSelectable);
    BrowserView view;
    view.resize(600, 300);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    BrowserViewHost *host = ConfigureBrowserView(&view);
    if (!raceSettings) {
        host->setBorderShown(borderShown);
        host->setScrollBarsShown(scrollBarsShown);
        host->setTextSelectable(textSelectable);
    }
    QVERIFY(load(view, m_encyclopedia.articleBaseUrl() + QStringLiteral("Coffee")));

    // Measures the settings from inside the page. A missing border computes to "0px". innerWidth
    // counts the vertical scroll bar and clientWidth does not, so their difference is the bar's
    // width, or 0 without one. Where text cannot be selected, selecting the paragraph leaves an
    // empty string of length 0.
    const QVariantList seen =
        runPageScript(view.page(),
                      QStringLiteral("(function () {"
                                     "  const root = document.documentElement;"
                                     "  const text = document.querySelector('.mw-parser-output p');"
                                     "  getSelection().selectAllChildren(text);"
                                     "  return [getComputedStyle(root).borderTopWidth,"
                                     "          innerWidth - root.clientWidth,"
                                     "          getSelection().toString().length];"
                                     "})()"))
            .toList();
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen.at(0).toString() != QStringLiteral("0px"), borderShown);
    QCOMPARE(seen.at(1).toInt() > 0, scrollBarsShown);
    QCOMPARE(seen.at(2).toInt() > 0, textSelectable);
}

// The test class is declared in this source file and not in a header, so its moc output has to be
// included after it.
QTEST_MAIN(TestBrowserViewHost)
#include "tst_browserviewhost.moc"
