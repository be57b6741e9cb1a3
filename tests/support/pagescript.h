#pragma once

#include <QVariant>
#include <QWebEngineScript>

class QWebEnginePage;

// Runs a script in the page's main frame and waits for its result; an invalid
// value when none came in time.
QVariant runPageScript(QWebEnginePage *page, const QString &source,
                       quint32 worldId = QWebEngineScript::MainWorld);
