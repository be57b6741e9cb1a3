#include "pagescript.h"

#include <QTest>
#include <QWebEnginePage>

#include <memory>

QVariant runPageScript(QWebEnginePage *page, const QString &source, quint32 worldId) {
    struct Outcome {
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
