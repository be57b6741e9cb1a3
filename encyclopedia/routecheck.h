#pragma once

#include "encyclopedia/linksource.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Checks the players' routes against the encyclopedia's links. A route is the
// list of the titles a player's browser showed, the first article first
// (readable titles: blanks, decoded). Each step is a link of the page before
// it, or a return to a page reached earlier in the route (Back, and Forward
// after it), or stays on the same article (a redirect's title followed by its
// article's); anything else is a gap. A link to a redirect is a link to its
// article too, for a route that shows only the article it led to.
namespace RouteCheck {

// The step from route[index] to route[index + 1].
struct Step
{
    int index = 0;
    QString from;
    QString to;

    bool operator==(const Step &other) const = default;
};

// The steps of a route that only the encyclopedia can tell: every step but
// those back to a page reached before (or onto the same title again).
QList<Step> stepsToAsk(const QStringList &route);

// Which of tos each page of froms links to: one request's worth.
struct Question
{
    QStringList froms;
    QStringList tos;
};

// Every pair of the steps in few questions of up to fifty froms and fifty
// tos, the most that one request takes: each from's steps go in one question
// (or several when it has more than fifty tos), and froms fill a question
// while their tos fit.
QList<Question> questions(const QList<Step> &steps);

// The gaps of each route, in the routes' order; on an error, the error and no
// gaps at all.
using Done = std::function<void(const QList<QList<Step>> &gaps, const QString &error)>;

// Starts checking the routes, asking the questions one after the other; the
// steps that seem gaps are asked once more, with the redirects to the pages
// they lead to; those of the articles in knownRedirects (the target's, known
// from the race's start) are not asked for. It answers from the event loop,
// never from inside this call, and keeps itself alive until then; the source
// must outlive it, or cancel it first.
Cancel check(LinkSource &source, const QList<QStringList> &routes, Done done,
             const QHash<QString, QStringList> &knownRedirects = {});

} // namespace RouteCheck
