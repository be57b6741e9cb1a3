#pragma once

#include <QString>

#include <functional>

class WikiApi;

// A target as a player typed it, looked up before a game opens: a game whose
// target the encyclopedia names otherwise ("USA" for "United States",
// "whales" for "Whale") could never be won, and one with no article at all
// is not opened. When the encyclopedia cannot be asked, the target goes as
// typed.
namespace TargetLookup {

struct Found
{
    // The article's title, or the typed text when the encyclopedia gave no
    // answer; empty when it has no such article.
    QString title;
    bool missing = false;
};

using Done = std::function<void(const Found &found)>;
// done is called once, from the event loop.
void lookUp(WikiApi &api, const QString &typed, Done done);

// What a player is told of a target without an article.
QString noArticle(const QString &typed);

} // namespace TargetLookup
