#pragma once

#include <QStringList>
#include <QWebEnginePage>

class QJsonObject;

// The page of the game's web view and the decisions about it: which messages
// of its scripts are trusted as reports of a completed navigation or of the
// page a document is, in which form a reached address is given, and which
// style sheets every new document gets.
class BrowserPage : public QWebEnginePage
{
    Q_OBJECT

public:
    explicit BrowserPage(QWebEngineProfile *profile, QObject *parent = nullptr);

    // Every document of the page and of its frames made from now on gets one
    // <style> element per sheet, in this order; documents already shown keep
    // what they have.
    void setDocumentStyleSheets(const QStringList &sheets);

    // The results of the race, drawn by the game's own results pages (those
    // in its resources) loaded from now on, and by the one showing now.
    // Handed over as data and shown as text only: nothing in them becomes
    // markup or script.
    void setResults(const QJsonObject &results);

signals:
    // A navigation of the page or of any frame in it has completed: a new
    // document, or a jump within one (fragment, history API). Given once per
    // navigation, with the frame's address after redirects.
    void navigationCompleted(const QString &url);
    // The top frame's document, first reported at address (as
    // navigationCompleted gave it), names its canonical address in a <link
    // rel="canonical">: given once per document, when it has been parsed, in
    // the same form. A document without such a link brings nothing.
    void pageIdentified(const QString &address, const QString &canonicalUrl);

protected:
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString &message,
                                  int lineNumber, const QString &sourceID) override;

private:
    void redrawResults(bool loaded);

    const QString m_reportPrefix;
    // The drawing of the latest results, with them.
    QString m_resultsSource;
};
