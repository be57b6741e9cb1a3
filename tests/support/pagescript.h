#pragma once

#include <QVariant>
#include <QWebEngineScript>

class QWebEnginePage;

// Runs a script in the page's main frame and waits for its result; an invalid
// value when none came in time.
QVariant runPageScript(QWebEnginePage *page, const QString &source,
                       quint32 worldId = QWebEngineScript::MainWorld);

// Where the first element that the CSS selector finds stands in the page, or
// in the first frame of the page: "missing", "hidden" (it or a parent has no
// box, by its computed style) or "shown".
QString pageElementState(QWebEnginePage *page, const QString &selector, bool inFrame = false);
