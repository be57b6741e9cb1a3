#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

class QRandomGenerator;
class WikiApi;

// The target that a host is offered for its next race: an article that
// everyone knows, drawn from the encyclopedia's own list of the articles it
// should have. One request, whose first answer is drawn from: a list longer
// than one answer is drawn from its first part.
namespace TargetSuggestion {

// The page of the list, as an address names it.
inline constexpr QLatin1StringView ListTitle{"Wikipedia:Vital_articles"};

struct Suggestion
{
    // As the API writes it, with blanks; empty with an error when there is
    // nothing to suggest.
    QString title;
    QString error;
};

// One of the titles at random, none of those to avoid (a title names the
// same page with blanks or underscores, escaped or not, the first letter in
// either case); empty when none is left.
QString pick(const QStringList &titles, const QStringList &avoid, QRandomGenerator &random);

// The suggestion that an answer to the list's links gives.
Suggestion fromAnswer(const QJsonObject &reply, const QStringList &avoid, QRandomGenerator &random);

// Asks for the list's articles and draws one of them, none of those to
// avoid (the last races' targets). random is drawn from when the answer
// comes, and must last until then; done is called once, from the event loop.
using Done = std::function<void(const Suggestion &suggestion)>;
void suggest(WikiApi &api, const QStringList &avoid, QRandomGenerator &random, Done done);

} // namespace TargetSuggestion
