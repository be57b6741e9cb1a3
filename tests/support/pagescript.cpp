/*
 * Lets a test call a page's JavaScript as if it were an ordinary function. runPageScript() keeps
 * the event loop running until the asynchronous answer is in or 10 seconds have passed, and
 * pageElementState() uses it to call a fixed function with its own arguments.
 */
#include "tests/support/pagescript.h"

#include <QTest>
#include <QWebEnginePage>

#include <QJsonArray>
#include <QJsonDocument>

#include <memory>

namespace {

// The parents are walked because "display" is not inherited: a child of a "none" element may still
// compute to "block".
const char ElementState[] = R"JS(
(function (selector, inFrame) {
    const doc = inFrame ? document.querySelector('iframe').contentDocument : document;
    const element = doc.querySelector(selector);
    if (!element)
        return 'missing';
    for (let e = element; e; e = e.parentElement)
        if (doc.defaultView.getComputedStyle(e).display === 'none')
            return 'hidden';
    return element.getClientRects().length ? 'shown' : 'hidden';
})
)JS";

} // namespace

QVariant runPageScript(QWebEnginePage *page, const QString &source, quint32 worldId)
{
    struct Outcome
    {
        bool done = false;
        QVariant value;
    };
    // Shared, so that an answer arriving after a timeout writes nowhere stale.
    auto outcome = std::make_shared<Outcome>();
    page->runJavaScript(source, worldId, [outcome](const QVariant &value) {
        outcome->value = value;
        outcome->done = true;
    });
    if (!QTest::qWaitFor([&] { return outcome->done; }, 10000))
        return {};
    return outcome->value;
}

QString pageElementState(QWebEnginePage *page, const QString &selector, bool inFrame)
{
    // JSON does the quoting for JavaScript: the selector a[href="x"] becomes
    // ["a[href=\"x\"]",false], and without its outer brackets that is the argument list of the
    // call.
    const QByteArray arguments =
        QJsonDocument(QJsonArray{selector, inFrame}).toJson(QJsonDocument::Compact);
    return runPageScript(page, QString::fromLatin1(ElementState) + u'('
                                   + QString::fromUtf8(arguments.mid(1, arguments.size() - 2))
                                   + u')')
        .toString();
}
