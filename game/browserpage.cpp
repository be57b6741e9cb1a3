#include "game/browserpage.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUrl>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

#include <stdexcept>

namespace {

const QString ReporterName = QStringLiteral("quorvane-navigation");
const QString StyleName = QStringLiteral("quorvane-style");
const QString ResultsName = QStringLiteral("quorvane-results");

// The two kinds of report, by the word that the reporter below writes after
// the secret prefix.
const QString ReachedReport = QStringLiteral("reached ");
const QString IdentifiedReport = QStringLiteral("identified ");

// Runs in every new document of every frame, in a world of its own that the
// page's scripts cannot see into: reports the document's address, then every
// jump within the document that changes it; and, for the top frame's
// document, its canonical link once the document is parsed.
const char ReporterSource[] = R"JS(
(function () {
    'use strict';
    const prefix = @PREFIX@;
    const address = location.href;
    let reported = address;
    console.log(prefix + 'reached ' + reported);
    // Jumps within the document: the history API ends in navigatesuccess,
    // going back or forward over a jump only in popstate, a fragment change in
    // hashchange as well. One jump can bring several of them.
    function jumped() {
        if (location.href !== reported) {
            reported = location.href;
            console.log(prefix + 'reached ' + reported);
        }
    }
    navigation.addEventListener('navigatesuccess', jumped);
    window.addEventListener('popstate', jumped);
    window.addEventListener('hashchange', jumped);
    if (window !== window.top)
        return;
    // Listening first, on the window and while capturing, no listener of the
    // page's can stop the event before it comes here. The engine's own, the
    // one trusted event, comes once a document; those the page dispatches
    // itself are not trusted.
    window.addEventListener('DOMContentLoaded', function (event) {
        if (!event.isTrusted)
            return;
        const link = document.querySelector('link[rel~="canonical" i][href]');
        if (link)
            console.log(prefix + 'identified ' + JSON.stringify([address, link.href]));
    }, true);
})();
)JS";

const char StyleSource[] = R"JS(
(function () {
    'use strict';
    const sheets = @SHEETS@;
    function insert() {
        for (const text of sheets) {
            const style = document.createElement('style');
            style.className = 'quorvane-style';
            style.textContent = text;
            document.documentElement.appendChild(style);
        }
    }
    if (document.documentElement) {
        insert();
    } else {
        // Documents are set up before the parser has made their root element.
        const watcher = new MutationObserver(function () {
            if (document.documentElement) {
                watcher.disconnect();
                insert();
            }
        });
        watcher.observe(document, {childList: true});
    }
})();
)JS";

// A JavaScript literal for the value, escapes and all.
QString scriptLiteral(const QJsonValue &value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QWebEngineScript documentScript(const QString &name, const QString &source)
{
    QWebEngineScript script;
    script.setName(name);
    script.setSourceCode(source);
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(true);
    return script;
}

// A page's scripts can give their own console messages any source name (a
// "sourceURL" comment does it), so a report must also carry a secret that
// only our own script knows: a fresh one for every page.
QString makeReportPrefix()
{
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return ReporterName + u':'
           + QString::fromLatin1(
               QByteArray(reinterpret_cast<const char *>(words), sizeof words).toHex())
           + u' ';
}

// The engine's own documents (its error page, a frame's empty first document)
// are no page that the player reached.
bool isReachedPage(const QUrl &url)
{
    return url.scheme() != QStringLiteral("about")
           && url.scheme() != QStringLiteral("chrome-error");
}

// Escaped letters beyond ASCII are given decoded, as the engine shows them
// (".../wiki/Café", not ".../wiki/Caf%C3%A9"), so that a target typed with
// accented letters can be won. Blanks and control characters stay escaped: the
// address must remain one word of an announcement.
QString reportedAddress(const QUrl &url)
{
    return url.toString(QUrl::EncodeSpaces);
}

} // namespace

BrowserPage::BrowserPage(QWebEngineProfile *profile, QObject *parent)
    : QWebEnginePage(profile, parent)
    , m_reportPrefix(makeReportPrefix())
{
    connect(this, &QWebEnginePage::loadFinished, this, &BrowserPage::redrawResults);
    scripts().insert(documentScript(
        ReporterName, QString::fromLatin1(ReporterSource)
                          .replace(QStringLiteral("@PREFIX@"), scriptLiteral(m_reportPrefix))));
}

void BrowserPage::setDocumentStyleSheets(const QStringList &sheets)
{
    for (const QWebEngineScript &old : scripts().find(StyleName))
        scripts().remove(old);
    if (sheets.isEmpty())
        return;
    scripts().insert(
        documentScript(StyleName, QString::fromLatin1(StyleSource)
                                      .replace(QStringLiteral("@SHEETS@"),
                                               scriptLiteral(QJsonArray::fromStringList(sheets)))));
}

void BrowserPage::setResults(const QJsonObject &results)
{
    for (const QWebEngineScript &old : scripts().find(ResultsName))
        scripts().remove(old);
    // The drawing runs in a world of its own, beside the page's, whose
    // content policy lets no script of the page itself run.
    QFile drawing(QStringLiteral(":/pages/results.js"));
    if (!drawing.open(QIODevice::ReadOnly))
        throw std::runtime_error("The results drawing is missing from the program.");
    const QString source =
        QString::fromUtf8(drawing.readAll()) + u'(' + scriptLiteral(results) + QStringLiteral(");");
    QWebEngineScript script = documentScript(ResultsName, source);
    script.setRunsOnSubFrames(false);
    scripts().insert(script);
    // A results page already showing, or whose loading has begun with the
    // results before these, draws them again in place once loaded.
    m_resultsSource = source;
    redrawResults(true);
}

void BrowserPage::redrawResults(bool loaded)
{
    // Only the game's own pages draw results; any other page, or none yet,
    // is left alone.
    if (loaded && !m_resultsSource.isEmpty() && url().scheme() == QLatin1String("qrc"))
        runJavaScript(m_resultsSource, QWebEngineScript::ApplicationWorld);
}

void BrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                           const QString &message, int lineNumber,
                                           const QString &sourceID)
{
    if (sourceID != QStringLiteral("userscript:") + ReporterName
        || !message.startsWith(m_reportPrefix)) {
        QWebEnginePage::javaScriptConsoleMessage(level, message, lineNumber, sourceID);
        return;
    }
    const QStringView report = QStringView(message).mid(m_reportPrefix.size());
    if (report.startsWith(ReachedReport)) {
        const QUrl url(report.mid(ReachedReport.size()).toString());
        if (isReachedPage(url))
            emit navigationCompleted(reportedAddress(url));
    } else if (report.startsWith(IdentifiedReport)) {
        const QJsonArray addresses =
            QJsonDocument::fromJson(report.mid(IdentifiedReport.size()).toUtf8()).array();
        const QUrl url(addresses.at(0).toString());
        // A link whose address the engine cannot read gives it as written.
        const QUrl canonical(addresses.at(1).toString());
        if (isReachedPage(url) && canonical.isValid())
            emit pageIdentified(reportedAddress(url), reportedAddress(canonical));
    }
}
