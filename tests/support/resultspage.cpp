/*
 * Reads the results page as a test would see it and gives it as a JSON object. shownResults()
 * first repeats one script until the page says that the race is drawn, then runs a second one that
 * collects texts and classes from the document.
 */
#include "tests/support/resultspage.h"

#include "tests/support/pagescript.h"

#include <QJsonDocument>
#include <QTest>

namespace {

// Also runs on whatever page is loaded before: the protocol rules out pages from elsewhere, and
// "!!race" turns a missing element into false.
const char Drawn[] = R"JS(
(function () {
    const race = document.getElementById('race');
    return location.protocol === 'qrc:' && document.readyState === 'complete' && !!race
        && !race.hidden;
})()
)JS";

// The result is sent as one JSON string, which comes back as a plain QString. "result" is the
// second class of a route, so the order of classes in the page matters: "route left you" gives
// "left".
const char Shown[] = R"JS(
(function () {
    const texts = (list) => Array.from(list, (e) => e.textContent);
    return JSON.stringify({
        outcome: document.getElementById('outcome').textContent,
        routes: Array.from(document.querySelectorAll('#routes .route:not(.shortest)'),
                           (route) => ({
            nick: route.querySelector('.nick').textContent,
            you: route.classList.contains('you'),
            result: route.classList[1],
            stations: texts(route.querySelectorAll('.station')),
            gaps: texts(route.querySelectorAll('.gaps li')),
            gapStations: texts(route.querySelectorAll('.station.gap')),
        })),
        shortest: Array.from(document.querySelectorAll('#routes .route.shortest'),
                             (route) => ({
            caption: route.querySelector('.heading').textContent,
            text: route.querySelector('.summary').textContent,
            stations: texts(route.querySelectorAll('.station')),
        })),
        rows: Array.from(document.querySelectorAll('#standings tbody tr'),
                         (row) => texts(row.cells)),
        tags: Array.from(new Set(Array.from(document.body.querySelectorAll('*'),
                                            (e) => e.localName))).sort(),
        scripts: document.scripts.length,
    });
})()
)JS";

} // namespace

QJsonObject shownResults(QWebEnginePage *page)
{
    // A try without an answer gives an invalid value, which counts as false and leads to another
    // try.
    if (!QTest::qWaitFor(
            [page] { return runPageScript(page, QString::fromLatin1(Drawn)).toBool(); }, 30000))
        return {};
    // If the script gives nothing, the empty text parses to no document, and object() is empty
    // too.
    return QJsonDocument::fromJson(
               runPageScript(page, QString::fromLatin1(Shown)).toString().toUtf8())
        .object();
}
