/*
 * Answers MediaWiki-style action=query requests out of a link graph. answer() decodes the form and
 * checks version, format and action, then query() fills m_pages from the titles or from a
 * generator, lets the prop modules add fields to those entries and writes them out with a
 * continuation. Parameters are read through isSet(), parameter() and values(), which note the name
 * in m_read; what is left unnoted at the end becomes a warning. A Failure thrown anywhere below
 * answer() ends the request as an error object. answer() does not reset m_pages, m_read or
 * m_warnings, so an object serves one request.
 */
#include "tools/sampleencyclopedia/apiquery.h"

#include "tools/sampleencyclopedia/linkgraph.h"

#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

namespace {

// Caps both titles and pltitles, and is the limit quoted in the "toomanyvalues" error.
constexpr int MaxTitles = 50;
// What the real API allows a client that is not a bot.
constexpr int MaxLimit = 500;
// The upper bound is exclusive, so a drawn key is at most 999999999 and fits the nine digits that
// fraction() writes.
constexpr quint32 RandomKeyRange = 1000000000;
const QString Touched = QStringLiteral("2024-01-01T00:00:00Z");
// Added to a page's id to make its lastrevid: the page with id 42 reports 1000042.
constexpr qint32 FirstRevision = 1000000;

// The prop modules served, with the parameters that belong to each: a module
// skipped by a continuation still owns its parameters.
const QMap<QString, QStringList> PropParameters = {
    {QStringLiteral("info"), {}},
    {QStringLiteral("pageprops"), {QStringLiteral("ppprop")}},
    {QStringLiteral("links"),
     {QStringLiteral("plnamespace"), QStringLiteral("pltitles"), QStringLiteral("pllimit"),
      QStringLiteral("plcontinue")}},
    {QStringLiteral("linkshere"),
     {QStringLiteral("lhprop"), QStringLiteral("lhnamespace"), QStringLiteral("lhlimit"),
      QStringLiteral("lhcontinue")}},
    {QStringLiteral("redirects"),
     {QStringLiteral("rdprop"), QStringLiteral("rdnamespace"), QStringLiteral("rdlimit"),
      QStringLiteral("rdcontinue")}},
};
// info and pageprops have no entry because they finish in one go. Looking them up gives an empty
// name, which query() never finds among the continuation's keys, so they count as done.
const QMap<QString, QString> ContinueParameter = {
    {QStringLiteral("links"), QStringLiteral("plcontinue")},
    {QStringLiteral("linkshere"), QStringLiteral("lhcontinue")},
    {QStringLiteral("redirects"), QStringLiteral("rdcontinue")},
};

// The two modules that list the pages leading to a page: by a link
// (redirects among them, flagged) or as redirects, by the redirect table.
struct Backlinks
{
    // Also the key under which the list is put in an entry's fields and under which the module's
    // warnings are grouped.
    QString module;
    // Put before a suffix to name a parameter: "lh" and "limit" make "lhlimit".
    QString prefix;
    // The properties an entry can show, and those it shows when not asked.
    QStringList properties;
    QStringList shownByDefault;
    // Both modules walk the same linksHere() list; with this set, the sources that are not
    // redirects are passed over and do not count towards the limit.
    bool redirectsOnly;
};

const Backlinks LinksHere{
    QStringLiteral("linkshere"),
    QStringLiteral("lh"),
    {QStringLiteral("pageid"), QStringLiteral("title"), QStringLiteral("redirect")},
    {QStringLiteral("pageid"), QStringLiteral("title"), QStringLiteral("redirect")},
    false};
// A redirect's fragment ("Title#Section") is a property too; the sample's
// redirects have none.
const Backlinks Redirects{
    QStringLiteral("redirects"),
    QStringLiteral("rd"),
    {QStringLiteral("pageid"), QStringLiteral("title"), QStringLiteral("fragment")},
    {QStringLiteral("pageid"), QStringLiteral("title")},
    true};

// Thrown to give up on a request; answered as the API's "error" object.
struct Failure
{
    // Put into the error object after the details, so code and info win over details of the same
    // name.
    QString code;
    QString info;
    QJsonObject details;
};

// Must be called below the try block in answer(), which turns the exception into the reply. Since
// it never returns, callers can go on to dereference an optional right after the check that calls
// it.
[[noreturn]] void fail(const QString &code, const QString &info, const QJsonObject &details = {})
{
    throw Failure{code, info, details};
}

// Used for the values of all continuation parameters: a wrong number of parts or a part that is
// not a number ends the request instead of restarting the list from its beginning.
[[noreturn]] void failContinuation()
{
    fail(QStringLiteral("badcontinue"),
         QStringLiteral("Invalid continue param. You should pass the original value returned by "
                        "the previous query."));
}

// More titles than a client that is not a bot may give in one parameter.
[[noreturn]] void failTooManyValues(const QString &name)
{
    fail(QStringLiteral("toomanyvalues"),
         QStringLiteral("Too many values supplied for parameter \"%1\". The limit is %2.")
             .arg(name)
             .arg(MaxTitles),
         {{QStringLiteral("parameter"), name},
          {QStringLiteral("limit"), MaxTitles},
          {QStringLiteral("lowlimit"), MaxTitles},
          {QStringLiteral("highlimit"), MaxLimit}});
}

// The text serves both a failure, where the value decides the whole request, and a warning, where
// the value is merely left out.
QString unrecognized(const QString &name, const QString &value)
{
    return QStringLiteral("Unrecognized value for parameter \"%1\": %2.").arg(name, value);
}

// A plus must become a space before the percent sequences are decoded; the other way round an
// encoded plus would be lost. "a%2Bb+c" gives "a+b c".
QString decodeFormField(QByteArray field)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(field.replace('+', ' ')));
}

// A page_random value as the API writes it in a continuation: "0." and nine
// digits.
QString fraction(quint32 key)
{
    // Zeros are filled in on the left, so 123 becomes "0.000000123".
    return QStringLiteral("0.%1").arg(key, 9, 10, QLatin1Char('0'));
}

// The inverse of fraction(). Digits after the ninth are cut and a shorter text is filled up with
// zeros on the right, so "0.5" gives 500000000 and the result always fits 32 bits. Anything not of
// the form "0." and digits gives no value.
std::optional<quint32> parseFraction(const QString &text)
{
    static const QRegularExpression pattern(QStringLiteral(R"(^0\.(\d+)$)"));
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).left(9).leftJustified(9, u'0').toUInt();
}

// Keeps a real 0 apart from a failure: an empty text, one that is not a number or one too large
// for 32 bits gives no value.
std::optional<qint32> parseInt(const QString &text)
{
    bool ok = false;
    const qint32 value = text.toInt(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// Gives the first character that a title may not hold, control characters included, or an empty
// string when there is none; callers test for emptiness and quote the character in their message.
QString invalidCharacter(const QString &title)
{
    for (const QChar c : title) {
        if (QStringLiteral("<>[]{}|").contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7f)
            return c;
    }
    return {};
}

// Version 1 writes a true flag as "" and leaves a false one out.
QJsonValue toVersion1(const QJsonValue &value)
{
    // Works down through nested objects and arrays. {"ns": 0, "missing": true, "fromencoded":
    // false} becomes {"ns": 0, "missing": ""}.
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        QJsonObject converted;
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Flags are handled here, where the key is known, because a false one has to take its
            // key away with it. A boolean standing directly in an array would pass unchanged.
            if (it->isBool()) {
                if (it->toBool())
                    converted.insert(it.key(), QStringLiteral(""));
            } else {
                converted.insert(it.key(), toVersion1(*it));
            }
        }
        return converted;
    }
    if (value.isArray()) {
        QJsonArray converted;
        for (const QJsonValue &item : value.toArray())
            converted.append(toVersion1(item));
        return converted;
    }
    return value;
}

} // namespace

ApiQuery::ApiQuery(const LinkGraph &graph, QRandomGenerator &random, const QString &apiUrl)
    : m_graph(graph)
    , m_random(random)
    , m_apiUrl(apiUrl)
{}

// Splits at '&' and at the first '=' before decoding, so that encoded ones inside a value survive.
// A name without '=' is present with an empty value, which isSet() takes as given, and of a
// repeated name the last value stays.
QMap<QString, QString> ApiQuery::parseForm(const QByteArray &form)
{
    QMap<QString, QString> parameters;
    for (const QByteArray &pair : form.split('&')) {
        if (pair.isEmpty())
            continue;
        const qsizetype equals = pair.indexOf('=');
        if (equals < 0)
            parameters.insert(decodeFormField(pair), QStringLiteral(""));
        else
            parameters.insert(decodeFormField(pair.left(equals)),
                              decodeFormField(pair.mid(equals + 1)));
    }
    return parameters;
}

QJsonObject ApiQuery::answer(const QByteArray &form)
{
    // The order below matters: the version is settled before anything can fail, the query runs
    // before the unread parameters are gathered, and the warnings go in before the conversion to
    // version 1.
    m_parameters = parseForm(form);
    try {
        // Read first: it decides how even an error is written.
        const QString version = parameter(QStringLiteral("formatversion"), QStringLiteral("1"));
        // Assigned before the value is checked, so a request with an unknown version gets its
        // error in the form of version 1.
        m_version2 = version == QLatin1String("2") || version == QLatin1String("latest");
        if (!m_version2 && version != QLatin1String("1"))
            fail(QStringLiteral("badvalue"),
                 unrecognized(QStringLiteral("formatversion"), version));
        if (!isSet(QStringLiteral("format")))
            fail(QStringLiteral("badvalue"),
                 QStringLiteral("This server answers in JSON only: ask with format=json."));
        if (const QString format = parameter(QStringLiteral("format")); format != u"json")
            fail(QStringLiteral("badvalue"), unrecognized(QStringLiteral("format"), format));
        // Asked for by polite clients; the sample has no replicas to lag.
        parameter(QStringLiteral("maxlag"));
        // Read only to count as known; the value has no effect.
        parameter(QStringLiteral("utf8"));
        if (!isSet(QStringLiteral("action")))
            fail(QStringLiteral("badvalue"),
                 QStringLiteral("The \"action\" parameter must be set."));
        if (const QString action = parameter(QStringLiteral("action")); action != u"query")
            fail(QStringLiteral("badvalue"), unrecognized(QStringLiteral("action"), action));

        QJsonObject result = query();
        // Only after query() has run is m_read complete, since a module notes its parameters when
        // it is run or skipped. With lhlimit given but linkshere not among the props, lhlimit is
        // therefore reported here.
        QStringList unread;
        for (const QString &name : m_parameters.keys()) {
            if (!m_read.contains(name))
                unread.append(name);
        }
        if (!unread.isEmpty()) {
            warn(QStringLiteral("main"),
                 QStringLiteral("Unrecognized parameter%1: %2.")
                     .arg(unread.size() > 1 ? QStringLiteral("s") : QString(),
                          unread.join(QStringLiteral(", "))));
        }
        addWarnings(result);
        return m_version2 ? result : toVersion1(result).toObject();
    } catch (const Failure &failure) {
        // Whatever query() had built is dropped, but the warnings gathered up to the failure are
        // kept. The details given by the callers hold only strings and numbers, so no conversion
        // to version 1 is needed.
        QJsonObject error = failure.details;
        error.insert(QStringLiteral("code"), failure.code);
        error.insert(QStringLiteral("info"), failure.info);
        error.insert(m_version2 ? QStringLiteral("docref") : QStringLiteral("*"),
                     QStringLiteral("See %1 for API usage.").arg(m_apiUrl));
        QJsonObject result{{QStringLiteral("error"), error}};
        addWarnings(result);
        return result;
    }
}

// Runs in a fixed order: read the continuation, choose the props, fill m_pages, let each
// unfinished prop add its fields, write the pages, and last work out where a follow-up has to go
// on.
QJsonObject ApiQuery::query()
{
    // A continuation names the modules that are done ("||links") and whether
    // the generator is ("-||").
    QStringList finishedBefore;
    bool generatorDone = false;
    // An empty value, as sent with a first request, is the same as none. "||info" splits into ""
    // and "info", so info is skipped this time; a value without exactly one "||" fails.
    if (const QString continued = parameter(QStringLiteral("continue")); !continued.isEmpty()) {
        const QStringList halves = continued.split(QStringLiteral("||"));
        if (halves.size() != 2)
            failContinuation();
        generatorDone = halves.at(0) == u"-";
        finishedBefore = halves.at(1).split(u'|', Qt::SkipEmptyParts);
    }
    QStringList props;
    // Unknown modules are warned of and dropped. Repeated ones are run once, as a second run would
    // only build the same fields again.
    for (const QString &prop : values(QStringLiteral("prop"))) {
        if (!PropParameters.contains(prop))
            warn(QStringLiteral("query"), unrecognized(QStringLiteral("prop"), prop));
        else if (!props.contains(prop))
            props.append(prop);
    }

    // Stays empty when there are no pages and nothing was normalized or redirected; the reply then
    // has no "query" member at all.
    QJsonObject query;
    QString generatorKey;
    // Where the generator began this time and where the next batch begins; which of the two goes
    // into the continuation depends on whether a prop module still has more to give.
    QString generatorStart;
    QString generatorNext;
    const bool generated = isSet(QStringLiteral("generator"));
    const bool titles = isSet(QStringLiteral("titles"));
    // Taken with generator=random too, which gives no redirects unless asked
    // to.
    isSet(QStringLiteral("redirects"));
    if (generated) {
        const QString generator = parameter(QStringLiteral("generator"));
        if (generator == u"links") {
            generatorKey = QStringLiteral("gplcontinue");
            generateLinks(query, generatorStart, generatorNext);
        } else if (generator == u"linkshere") {
            generatorKey = QStringLiteral("glhcontinue");
            generateLinksHere(generatorStart, generatorNext);
        } else if (generator == u"random") {
            if (titles)
                fail(QStringLiteral("invalidparammix"),
                     QStringLiteral("The parameters \"generator\" and \"titles\" can not be "
                                    "used together."));
            generatorKey = QStringLiteral("grncontinue");
            generateRandom(generatorStart, generatorNext);
        } else {
            fail(QStringLiteral("badvalue"), unrecognized(QStringLiteral("generator"), generator));
        }
    } else if (titles) {
        // These entries are the pages of the answer; with a generator, the titles are at most the
        // source that it starts from.
        addTitles(query);
    }

    QJsonObject continuation;
    for (const QString &prop : props) {
        // The parameters of a skipped module are noted as read, since clients repeat them in a
        // follow-up and they would otherwise be reported as unrecognized.
        if (generatorDone || finishedBefore.contains(prop)) {
            for (const QString &name : PropParameters.value(prop))
                m_read.insert(name);
            continue;
        }
        if (prop == u"info")
            addInfo();
        else if (prop == u"pageprops")
            addPageProps();
        else if (prop == u"links")
            addLinks(continuation);
        else
            addBacklinks(prop, continuation);
    }
    // Has to come after the modules, because pages() copies the fields that they put into the
    // entries.
    if (!m_pages.isEmpty())
        query.insert(QStringLiteral("pages"), pages());

    QJsonObject result;
    if (!query.isEmpty())
        result.insert(QStringLiteral("query"), query);
    // As MediaWiki continues: while a prop module has more to give, the
    // generator is asked again where it started, and the modules that are
    // done are named so that they are not run again; once every module is
    // done, the generator moves on.
    QStringList finished;
    for (const QString &prop : props) {
        if (!continuation.contains(ContinueParameter.value(prop)))
            finished.append(prop);
    }
    bool batchComplete = true;
    // Take a generator=links request with prop=info|links where the links run over the limit. On
    // the first round gplcontinue was not given, so the generator simply starts afresh and
    // "continue" is "||info". On a later round gplcontinue is repeated as it came and "continue"
    // is "gplcontinue||info".
    if (!continuation.isEmpty()) {
        QString generatorKeys;
        if (generated && !generatorStart.isEmpty()) {
            continuation.insert(generatorKey, generatorStart);
            generatorKeys = generatorKey;
        }
        continuation.insert(QStringLiteral("continue"),
                            generatorKeys + QStringLiteral("||") + finished.join(u'|'));
        // A batch is complete once all props are done for its pages, even if the generator has
        // further batches.
        batchComplete = false;
    } else if (!generatorNext.isEmpty()) {
        // No module is named after the "||", so all of them run again on the new pages.
        continuation.insert(generatorKey, generatorNext);
        continuation.insert(QStringLiteral("continue"), generatorKey + QStringLiteral("||"));
    }
    if (!continuation.isEmpty())
        result.insert(QStringLiteral("continue"), continuation);
    if (batchComplete)
        result.insert(QStringLiteral("batchcomplete"), true);
    return result;
}

// Appends one entry to m_pages for each distinct title, and puts the normalizations and redirects
// into the given object. The generators call it with an object that they throw away, as they need
// only the entries.
void ApiQuery::addTitles(QJsonObject &query)
{
    const QString text = parameter(QStringLiteral("titles"));
    // Splitting an empty text would give one empty title and so an invalid entry.
    const QStringList asked = text.isEmpty() ? QStringList() : text.split(u'|');
    if (asked.size() > MaxTitles)
        failTooManyValues(QStringLiteral("titles"));
    const bool followRedirects = isSet(QStringLiteral("redirects"));
    QJsonArray normalized;
    QJsonArray redirects;
    QSet<QString> normalizedFrom;
    QSet<QString> redirectedFrom;
    QSet<QString> listed;
    // Entries without a page id are keyed -1, -2 and so on. Invalid and missing titles share the
    // counter, so that no two entries get the same key.
    qint32 nextKey = -1;
    for (const QString &title : asked) {
        // A section of a page is the page.
        const qsizetype hash = title.indexOf(u'#');
        QString name = LinkGraph::normalizedTitle(hash < 0 ? title : title.left(hash));
        const QString bad = invalidCharacter(name);
        if (name.isEmpty() || !bad.isEmpty()) {
            // An invalid title has no usable name, so repeats are recognized by the text as given.
            if (listed.contains(title))
                continue;
            listed.insert(title);
            Entry invalid;
            invalid.key = nextKey--;
            invalid.title = title;
            invalid.invalidReason =
                name.isEmpty()
                    ? QStringLiteral("The requested page title is empty or contains only the name "
                                     "of a namespace.")
                    : QStringLiteral("The requested page title contains invalid characters: "
                                     "\"%1\".")
                          .arg(bad);
            m_pages.append(invalid);
            continue;
        }
        // Compared with the title as given, so cutting off a section counts too: "Foo#Bar" is
        // reported as normalized to "Foo".
        if (name != title && !normalizedFrom.contains(title)) {
            normalizedFrom.insert(title);
            normalized.append(QJsonObject{{QStringLiteral("fromencoded"), false},
                                          {QStringLiteral("from"), title},
                                          {QStringLiteral("to"), name}});
        }
        qint32 page = m_graph.find(name);
        QSet<qint32> followed;
        // The set of followed pages ends a circle of redirects: with A leading to B and B back to
        // A, the walk reports both steps and stops at A. A redirect without links stands for
        // itself.
        while (followRedirects && page >= 0 && m_graph.has(page, LinkGraph::Redirect)
               && !m_graph.links(page).empty() && !followed.contains(page)) {
            followed.insert(page);
            const qint32 target = m_graph.links(page).front();
            // Two titles that run through the same redirect report it once.
            if (!redirectedFrom.contains(name)) {
                redirectedFrom.insert(name);
                redirects.append(QJsonObject{{QStringLiteral("from"), name},
                                             {QStringLiteral("to"), m_graph.title(target)}});
            }
            name = m_graph.title(target);
            page = target;
        }
        // Checked after the redirects, so a redirect and its target asked for together give a
        // single entry.
        if (listed.contains(name))
            continue;
        listed.insert(name);
        Entry entry;
        // Kept even when the graph has the page only as missing: its key is then negative, but the
        // pages linking to it can still be found through this index. A negative index means that
        // the graph does not hold the title.
        entry.page = page;
        entry.title = name;
        entry.key =
            page >= 0 && !m_graph.has(page, LinkGraph::Missing) ? m_graph.pageId(page) : nextKey--;
        m_pages.append(entry);
    }
    if (!normalized.isEmpty())
        query.insert(QStringLiteral("normalized"), normalized);
    if (!redirects.isEmpty())
        query.insert(QStringLiteral("redirects"), redirects);
}

// Walks the pages in the order of their random keys from a random start, as
// MediaWiki does, wrapping around once; the continuation says where the walk
// stopped, so that a follow-up brings the pages after it.
void ApiQuery::generateRandom(QString &startedAt, QString &next)
{
    const QString module = QStringLiteral("random");
    const int wanted = limit(QStringLiteral("grnlimit"), module, 1);
    const bool articles = asksForArticles(QStringLiteral("grnnamespace"), module);
    const QString filter =
        parameter(QStringLiteral("grnfilterredir"), QStringLiteral("nonredirects"));
    if (filter != u"all" && filter != u"redirects" && filter != u"nonredirects")
        fail(QStringLiteral("badvalue"), unrecognized(QStringLiteral("grnfilterredir"), filter));

    // The walk resumes at the pair (start, startId). drawn is the key where the whole walk began,
    // and so where it has to end once it has wrapped.
    quint32 start = 0;
    qint32 startId = 0;
    quint32 drawn = 0;
    bool wrapped = false;
    if (isSet(QStringLiteral("grncontinue"))) {
        // The parts are the drawn key, the key to resume at, the page id to resume at, and 1 once
        // the walk has wrapped.
        const QStringList parts = parameter(QStringLiteral("grncontinue")).split(u'|');
        if (parts.size() != 4)
            failContinuation();
        const auto drawnAt = parseFraction(parts.at(0));
        const auto startAt = parseFraction(parts.at(1));
        const auto id = parseInt(parts.at(2));
        if (!drawnAt || !startAt || !id || (parts.at(3) != u"0" && parts.at(3) != u"1"))
            failContinuation();
        drawn = *drawnAt;
        start = *startAt;
        startId = *id;
        wrapped = parts.at(3) == u"1";
    } else {
        drawn = m_random.bounded(RandomKeyRange);
        start = drawn;
    }
    // Written out on a first request as well. If a prop module then has more to give, query()
    // hands this back and the same pages come again instead of a new draw.
    startedAt = QStringLiteral("%1|%2|%3|%4")
                    .arg(fraction(drawn), fraction(start))
                    .arg(startId)
                    .arg(wrapped ? 1 : 0);
    if (!articles)
        return;

    // The binary search in take() needs this order to be ascending by random key and then by page
    // id.
    const auto order = m_graph.randomOrder();
    const auto eligible = [&](qint32 page) {
        // The main page is left out whatever the filter.
        if (m_graph.has(page, LinkGraph::MainPage))
            return false;
        return filter == u"all"
               || (filter == u"redirects") == m_graph.has(page, LinkGraph::Redirect);
    };
    // Takes up to count pages from (key, id) on and before the end key;
    // gives how many are still wanted and where the next page is.
    const auto take = [&](int count, std::optional<std::pair<quint32, qint32>> from,
                          std::optional<quint32> end) -> std::pair<int, QString> {
        auto it = order.begin();
        if (from) {
            it = std::partition_point(order.begin(), order.end(), [&](qint32 page) {
                return std::pair(m_graph.randomKey(page), m_graph.pageId(page)) < *from;
            });
        }
        for (; it != order.end(); ++it) {
            const qint32 page = *it;
            // The end is exclusive. Pages whose key equals the drawn one belong to the first leg,
            // which begins at that key with id 0, so they do not come twice.
            if (end && m_graph.randomKey(page) >= *end)
                break;
            if (!eligible(page))
                continue;
            // Tested only on a page that passes the filter, so a continuation always names a page
            // that the follow-up will really give.
            if (count == 0) {
                return {0, QStringLiteral("%1|%2")
                               .arg(fraction(m_graph.randomKey(page)))
                               .arg(m_graph.pageId(page))};
            }
            Entry entry;
            entry.key = m_graph.pageId(page);
            entry.page = page;
            entry.title = m_graph.title(page);
            m_pages.append(entry);
            --count;
        }
        return {count, QString()};
    };
    auto [left, after] =
        take(wanted, std::pair(start, startId), wrapped ? std::optional(drawn) : std::nullopt);
    // Runs even when nothing is left to take, to learn whether a page remains before the drawn
    // key. With pages at 0.1, 0.4 and 0.8, a draw of 0.3 and two wanted, the first leg takes 0.4
    // and 0.8. The second then stops at 0.1 with a count of 0, and the follow-up resumes there,
    // marked as wrapped and ending at 0.3.
    if (!wrapped && after.isEmpty()) {
        wrapped = true;
        std::tie(left, after) = take(left, std::nullopt, drawn);
    }
    if (!after.isEmpty())
        next = QStringLiteral("%1|%2|%3").arg(fraction(drawn), after).arg(wrapped ? 1 : 0);
}

// Valid titles without a page still get the language and content model; the rest needs a real
// page, since the revision is derived from the id in the key.
void ApiQuery::addInfo()
{
    for (Entry &entry : m_pages) {
        if (!entry.invalidReason.isEmpty())
            continue;
        entry.fields.insert(QStringLiteral("contentmodel"), QStringLiteral("wikitext"));
        entry.fields.insert(QStringLiteral("pagelanguage"), QStringLiteral("en"));
        entry.fields.insert(QStringLiteral("pagelanguagehtmlcode"), QStringLiteral("en"));
        entry.fields.insert(QStringLiteral("pagelanguagedir"), QStringLiteral("ltr"));
        if (!isWritten(entry))
            continue;
        entry.fields.insert(QStringLiteral("touched"), Touched);
        entry.fields.insert(QStringLiteral("lastrevid"), FirstRevision + entry.key);
        entry.fields.insert(QStringLiteral("length"), m_graph.length(entry.page));
        if (m_graph.has(entry.page, LinkGraph::Redirect))
            entry.fields.insert(QStringLiteral("redirect"), true);
    }
}

void ApiQuery::addPageProps()
{
    // Without ppprop all properties are shown; a ppprop that is given but empty names none, so
    // nothing is added.
    const bool disambiguation = !isSet(QStringLiteral("ppprop"))
                                || values(QStringLiteral("ppprop")).contains(u"disambiguation");
    if (!disambiguation)
        return;
    for (Entry &entry : m_pages) {
        if (isWritten(entry) && m_graph.has(entry.page, LinkGraph::Disambiguation)) {
            // The value is an empty string rather than a flag, so both versions show it as "".
            entry.fields.insert(
                QStringLiteral("pageprops"),
                QJsonObject{{QStringLiteral("disambiguation"), QStringLiteral("")}});
        }
    }
}

// Links are listed by page id, then by the target's database key, up to the
// limit across all pages; a continuation names the first link left out.
void ApiQuery::addLinks(QJsonObject &continuation)
{
    const QString module = QStringLiteral("links");
    // The parameters are all read before the return for other namespaces, so none of them is
    // reported as unrecognized.
    const int most = limit(QStringLiteral("pllimit"), module, 10);
    const bool articles = asksForArticles(QStringLiteral("plnamespace"), module);
    const QString continued = parameter(QStringLiteral("plcontinue"));
    // Only the links to these titles, as they are normalized; an invalid one
    // is warned of and left out, and none left is no filter at all.
    QSet<QString> only;
    if (isSet(QStringLiteral("pltitles"))) {
        const QStringList titles = values(QStringLiteral("pltitles"));
        if (titles.size() > MaxTitles)
            failTooManyValues(QStringLiteral("pltitles"));
        for (const QString &title : titles) {
            const QString name = LinkGraph::normalizedTitle(title);
            if (name.isEmpty() || !invalidCharacter(name).isEmpty())
                warn(module, QStringLiteral("\"%1\" is not a valid title.").arg(title));
            else
                only.insert(name);
        }
    }
    if (!articles)
        return;
    // Keyed by pointers into m_pages, which therefore must not grow, shrink or be replaced until
    // the lists are stored below.
    QHash<Entry *, QJsonArray> lists;
    const QString next = walkLinks(continued, most, only, [&](Entry *entry, qint32 target) {
        lists[entry].append(QJsonObject{{QStringLiteral("ns"), 0},
                                        {QStringLiteral("title"), m_graph.title(target)}});
    });
    for (auto it = lists.begin(); it != lists.end(); ++it)
        it.key()->fields.insert(QStringLiteral("links"), *it);
    if (!next.isEmpty())
        continuation.insert(QStringLiteral("plcontinue"), next);
}

// Hands the links to take in order, at most as many as asked for, and returns the continuation
// "id|0|key" of the first one not handed over, or an empty string when none is left. The link
// named is included again on resuming. take must leave m_pages alone, since the walk holds
// pointers into it.
QString ApiQuery::walkLinks(const QString &continued, int most, const QSet<QString> &only,
                            const std::function<void(Entry *, qint32)> &take)
{
    qint32 fromId = 0;
    qint32 fromNamespace = 0;
    QByteArray fromKey;
    if (!continued.isEmpty()) {
        const QStringList parts = continued.split(u'|');
        const auto id = parts.size() == 3 ? parseInt(parts.at(0)) : std::nullopt;
        const auto ns = parts.size() == 3 ? parseInt(parts.at(1)) : std::nullopt;
        if (!id || !ns)
            failContinuation();
        fromId = *id;
        fromNamespace = *ns;
        fromKey = parts.at(2).toUtf8();
    }
    // Only pages with an id have links to list, and the id is what the continuation compares.
    QList<Entry *> written;
    for (Entry &entry : m_pages) {
        if (isWritten(entry))
            written.append(&entry);
    }
    std::sort(written.begin(), written.end(),
              [](const Entry *a, const Entry *b) { return a->key < b->key; });
    int listed = 0;
    for (Entry *entry : written) {
        // Pages with a lower id were finished in earlier answers.
        if (!continued.isEmpty() && entry->key < fromId)
            continue;
        const auto links = m_graph.links(entry->page);
        auto first = links.begin();
        if (!continued.isEmpty() && entry->key == fromId) {
            // All links served are in namespace 0, so a position in a higher namespace lies behind
            // them all and one in a negative namespace lies before them.
            if (fromNamespace > 0)
                first = links.end();
            else if (fromNamespace == 0)
                first = std::partition_point(links.begin(), links.end(), [&](qint32 target) {
                    return LinkGraph::dbKey(m_graph.title(target)) < fromKey;
                });
        }
        for (auto it = first; it != links.end(); ++it) {
            if (!only.isEmpty() && !only.contains(m_graph.title(*it)))
                continue;
            // Asked only when a further matching link turns up: with a limit of 10 and exactly 10
            // links there is no continuation. The count runs across all pages and does not restart
            // for each.
            if (listed == most)
                return QStringLiteral("%1|0|%2")
                    .arg(entry->key)
                    .arg(QString::fromUtf8(LinkGraph::dbKey(m_graph.title(*it))));
            take(entry, *it);
            ++listed;
        }
    }
    return {};
}

// The pages that the titles link to, in the order prop=links lists them,
// stand for the titles; with redirects asked to be followed, a redirect
// among them stands for its article, and the answer says so.
void ApiQuery::generateLinks(QJsonObject &query, QString &startedAt, QString &next)
{
    const QString module = QStringLiteral("links");
    const int most = limit(QStringLiteral("gpllimit"), module, 10);
    const bool articles = asksForArticles(QStringLiteral("gplnamespace"), module);
    // Passed on as given, empty on a first request; query() repeats it when a prop module is not
    // done with these pages.
    startedAt = parameter(QStringLiteral("gplcontinue"));
    const bool followRedirects = isSet(QStringLiteral("redirects"));
    if (!isSet(QStringLiteral("titles")) || !articles)
        return;
    // Thrown away: how the source titles were normalized or redirected is not part of a generated
    // answer.
    QJsonObject asked;
    addTitles(asked);
    QList<qint32> targets;
    // Several sources may link to the same page. Each link counts towards the limit, so after
    // setGenerated() removes the repeats there can be fewer pages than the limit.
    next = walkLinks(startedAt, most, {},
                     [&targets](Entry *, qint32 target) { targets.append(target); });
    QJsonArray redirects;
    QSet<qint32> redirected;
    // Taken by reference, since the article replaces the redirect in the list itself.
    for (qint32 &page : targets) {
        const qint32 target = m_graph.articleOf(page);
        if (followRedirects && target != page) {
            if (!redirected.contains(page)) {
                redirected.insert(page);
                redirects.append(QJsonObject{{QStringLiteral("from"), m_graph.title(page)},
                                             {QStringLiteral("to"), m_graph.title(target)}});
            }
            page = target;
        }
    }
    // Only now may the source entries go, because walkLinks() reads them from m_pages.
    setGenerated(targets);
    if (!redirects.isEmpty())
        query.insert(QStringLiteral("redirects"), redirects);
}

// The pages that link to the titles (redirects among them), in the order
// prop=linkshere lists them, stand for the titles.
void ApiQuery::generateLinksHere(QString &startedAt, QString &next)
{
    const QString module = QStringLiteral("linkshere");
    const int most = limit(QStringLiteral("glhlimit"), module, 10);
    const bool articles = asksForArticles(QStringLiteral("glhnamespace"), module);
    // Noted as known; it does not change which pages are generated.
    parameter(QStringLiteral("glhprop"));
    startedAt = parameter(QStringLiteral("glhcontinue"));
    if (!isSet(QStringLiteral("titles")) || !articles)
        return;
    QJsonObject asked;
    addTitles(asked);
    QList<const Entry *> targets;
    // Missing pages that the graph holds stay in, as pages can link to them. The pointers hold
    // until setGenerated() empties m_pages.
    for (const Entry &entry : std::as_const(m_pages)) {
        if (entry.invalidReason.isEmpty() && entry.page >= 0)
            targets.append(&entry);
    }
    std::sort(targets.begin(), targets.end(), [](const Entry *a, const Entry *b) {
        return LinkGraph::dbKey(a->title) < LinkGraph::dbKey(b->title);
    });
    // Decides the form of the continuation, "key|id" for several titles and "id" for one. A
    // follow-up must repeat the same titles, or its value has the wrong number of parts and fails.
    const bool byTitle = targets.size() > 1;
    QByteArray fromKey;
    qint32 fromId = 0;
    if (!startedAt.isEmpty()) {
        const QStringList parts = startedAt.split(u'|');
        const auto id = parts.size() == (byTitle ? 2 : 1) ? parseInt(parts.last()) : std::nullopt;
        if (!id)
            failContinuation();
        fromId = *id;
        if (byTitle)
            fromKey = parts.first().toUtf8();
    }
    QList<qint32> generated;
    for (const Entry *entry : std::as_const(targets)) {
        const QByteArray key = LinkGraph::dbKey(entry->title);
        // The titles are sorted by this same key, so the ones before the continuation's are done.
        if (!startedAt.isEmpty() && byTitle && key < fromKey)
            continue;
        const auto here = m_graph.linksHere(entry->page);
        auto first = here.begin();
        // Only the title where the last answer stopped is entered midway; later ones start at
        // their first source. The search needs linksHere() to be sorted by page id.
        if (!startedAt.isEmpty() && (!byTitle || key == fromKey)) {
            first = std::partition_point(here.begin(), here.end(), [&](qint32 source) {
                return m_graph.pageId(source) < fromId;
            });
        }
        for (auto it = first; it != here.end(); ++it) {
            // If the limit is reached on the last source of one title, the next title that has a
            // source supplies the continuation.
            if (generated.size() == most) {
                const QString id = QString::number(m_graph.pageId(*it));
                next = byTitle ? QString::fromUtf8(key) + u'|' + id : id;
                break;
            }
            generated.append(*it);
        }
        if (!next.isEmpty())
            break;
    }
    setGenerated(generated);
}

// The generator's pages stand for the titles asked, each once, in the order
// generated; a missing page has no id and takes a negative key of its own.
void ApiQuery::setGenerated(const QList<qint32> &pages)
{
    // Ends the life of the entries made from the titles, so pointers to them must no longer be
    // used.
    m_pages.clear();
    QSet<qint32> listed;
    qint32 nextKey = -1;
    for (const qint32 page : pages) {
        // Repeats come from several sources linking to one page or from several redirects leading
        // to one article.
        if (listed.contains(page))
            continue;
        listed.insert(page);
        Entry entry;
        entry.page = page;
        entry.title = m_graph.title(page);
        entry.key = m_graph.has(page, LinkGraph::Missing) ? nextKey-- : m_graph.pageId(page);
        m_pages.append(entry);
    }
}

// The pages leading to each title (linking to it, or redirecting to it), by
// the title's database key and then the leading page's id. As in MediaWiki
// the continuation names the title only when the answer is about several.
void ApiQuery::addBacklinks(const QString &module, QJsonObject &continuation)
{
    // Any module but redirects is treated as linkshere; query() calls this for these two only.
    const Backlinks &kind = module == Redirects.module ? Redirects : LinksHere;
    const auto name = [&kind](const char *suffix) { return kind.prefix + QLatin1String(suffix); };
    const int most = limit(name("limit"), kind.module, 10);
    const bool articles = asksForArticles(name("namespace"), kind.module);
    // A prop parameter that is given but empty shows no properties, so each entry in the list is
    // then an empty object.
    const QStringList shown = isSet(name("prop")) ? values(name("prop")) : kind.shownByDefault;
    for (const QString &prop : shown) {
        if (!kind.properties.contains(prop))
            warn(kind.module, unrecognized(name("prop"), prop));
    }
    const bool showId = shown.contains(u"pageid");
    const bool showTitle = shown.contains(u"title");
    // rdprop=redirect is warned of above and must not show up, hence the second test.
    const bool showRedirect = shown.contains(u"redirect") && kind.properties.contains(u"redirect");

    QList<Entry *> targets;
    for (Entry &entry : m_pages) {
        if (entry.invalidReason.isEmpty())
            targets.append(&entry);
    }
    // Titles that the graph does not hold are counted too, although they list nothing, so the form
    // depends only on the valid titles of the request.
    const bool byTitle = targets.size() > 1;
    const bool continued = isSet(name("continue"));
    QByteArray fromKey;
    qint32 fromId = 0;
    // Checked before the return for other namespaces, so a malformed value fails in either case.
    if (continued) {
        const QStringList parts = parameter(name("continue")).split(u'|');
        const auto id = parts.size() == (byTitle ? 2 : 1) ? parseInt(parts.last()) : std::nullopt;
        if (!id)
            failContinuation();
        fromId = *id;
        if (byTitle)
            fromKey = parts.first().toUtf8();
    }
    if (!articles)
        return;

    std::sort(targets.begin(), targets.end(), [](const Entry *a, const Entry *b) {
        return LinkGraph::dbKey(a->title) < LinkGraph::dbKey(b->title);
    });
    int listed = 0;
    for (Entry *entry : targets) {
        const QByteArray key = LinkGraph::dbKey(entry->title);
        if (continued && byTitle && key < fromKey)
            continue;
        if (entry->page < 0)
            continue;
        const auto here = m_graph.linksHere(entry->page);
        auto first = here.begin();
        if (continued && (!byTitle || key == fromKey)) {
            first = std::partition_point(here.begin(), here.end(), [&](qint32 source) {
                return m_graph.pageId(source) < fromId;
            });
        }
        QJsonArray list;
        for (auto it = first; it != here.end(); ++it) {
            // A redirect's one link is its target.
            if (kind.redirectsOnly && !m_graph.has(*it, LinkGraph::Redirect))
                continue;
            // Comes after the redirect filter, so the id in the continuation belongs to an entry
            // that will be listed.
            if (listed == most) {
                const QString id = QString::number(m_graph.pageId(*it));
                continuation.insert(name("continue"),
                                    byTitle ? QString::fromUtf8(key) + u'|' + id : id);
                // Leaves only the inner loop: the part of the list gathered for this title still
                // has to be stored before the function returns.
                break;
            }
            QJsonObject link;
            if (showId)
                link.insert(QStringLiteral("pageid"), m_graph.pageId(*it));
            if (showTitle) {
                // The namespace goes with the title; asking for pageid alone leaves both out.
                link.insert(QStringLiteral("ns"), 0);
                link.insert(QStringLiteral("title"), m_graph.title(*it));
            }
            if (showRedirect)
                link.insert(QStringLiteral("redirect"), m_graph.has(*it, LinkGraph::Redirect));
            list.append(link);
            ++listed;
        }
        if (!list.isEmpty())
            entry->fields.insert(kind.module, list);
        if (continuation.contains(name("continue")))
            return;
    }
}

// Version 2 lists the pages by their keys, titles without an id first;
// version 1 maps the keys to the pages.
QJsonValue ApiQuery::pages() const
{
    // Sorts a copy, so m_pages keeps the order in which the titles were given or generated. Keys
    // of -1, -2 and 7 come out as -2, -1, 7.
    QList<Entry> sorted = m_pages;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Entry &a, const Entry &b) { return a.key < b.key; });
    QJsonArray list;
    QJsonObject byKey;
    for (const Entry &entry : sorted) {
        QJsonObject page;
        // An invalid title has neither namespace nor id, and the prop modules add nothing to it.
        if (!entry.invalidReason.isEmpty()) {
            page.insert(QStringLiteral("title"), entry.title);
            page.insert(QStringLiteral("invalidreason"), entry.invalidReason);
            page.insert(QStringLiteral("invalid"), true);
        } else {
            if (isWritten(entry))
                page.insert(QStringLiteral("pageid"), entry.key);
            page.insert(QStringLiteral("ns"), 0);
            page.insert(QStringLiteral("title"), entry.title);
            if (!isWritten(entry))
                page.insert(QStringLiteral("missing"), true);
        }
        for (auto it = entry.fields.begin(); it != entry.fields.end(); ++it)
            page.insert(it.key(), *it);
        list.append(page);
        // Relies on the keys being distinct; a second entry with the same key would replace the
        // first in version 1.
        byKey.insert(QString::number(entry.key), page);
    }
    return m_version2 ? QJsonValue(list) : QJsonValue(byKey);
}

// Used for answers and errors alike. The texts of one module are joined by newlines into a single
// member, whose name depends on the version.
void ApiQuery::addWarnings(QJsonObject &answer) const
{
    if (m_warnings.isEmpty())
        return;
    QJsonObject warnings;
    for (auto it = m_warnings.begin(); it != m_warnings.end(); ++it) {
        warnings.insert(it.key(),
                        QJsonObject{{m_version2 ? QStringLiteral("warnings") : QStringLiteral("*"),
                                     it->join(u'\n')}});
    }
    answer.insert(QStringLiteral("warnings"), warnings);
}

// Notes the name even when the parameter is absent, so merely asking makes it a known one. A
// parameter given with an empty value is set.
bool ApiQuery::isSet(const QString &name)
{
    m_read.insert(name);
    return m_parameters.contains(name);
}

// The fallback stands in only for an absent parameter; one given as empty stays empty.
QString ApiQuery::parameter(const QString &name, const QString &fallback)
{
    m_read.insert(name);
    return m_parameters.value(name, fallback);
}

// An empty text gives no values rather than a single empty one.
QStringList ApiQuery::values(const QString &name)
{
    const QString text = parameter(name);
    return text.isEmpty() ? QStringList() : text.split(u'|');
}

// Text that is not an integer ends the request, while a number out of range is only warned of and
// moved to the nearer end: 0 becomes 1 and 900 becomes 500. The module only says where the warning
// is filed.
int ApiQuery::limit(const QString &name, const QString &module, int fallback)
{
    if (!isSet(name))
        return fallback;
    const QString text = parameter(name);
    if (text == u"max")
        return MaxLimit;
    // toLongLong() alone would accept surrounding spaces. Digits that pass the pattern but
    // overflow 64 bits clear ok in the conversion and fail as well.
    static const QRegularExpression integer(QStringLiteral(R"(^[+-]?\d+$)"));
    bool ok = integer.match(text).hasMatch();
    const qlonglong value = ok ? text.toLongLong(&ok) : 0;
    if (!ok) {
        fail(QStringLiteral("badinteger"),
             QStringLiteral("Invalid value \"%1\" for integer parameter \"%2\".").arg(text, name),
             {{QStringLiteral("parameter"), name}});
    }
    if (value < 1 || value > MaxLimit) {
        warn(module,
             QStringLiteral("The value \"%1\" for parameter \"%2\" must be between 1 and %3.")
                 .arg(text, name)
                 .arg(MaxLimit));
        return value < 1 ? 1 : MaxLimit;
    }
    return int(value);
}

// Whether the namespaces asked for include the articles', the only one served.
bool ApiQuery::asksForArticles(const QString &name, const QString &module)
{
    // Absent means the articles, but given and empty names no namespace and so excludes them.
    if (!isSet(name))
        return true;
    bool articles = false;
    for (const QString &value : values(name)) {
        // A text that is not a number has no value and so never equals 0. Other namespace numbers
        // pass without a warning and simply add nothing.
        if (value == u"*" || parseInt(value) == 0)
            articles = true;
        else if (!parseInt(value))
            warn(module, unrecognized(name, value));
    }
    return articles;
}

// Warnings do not stop the request; they are kept by module in the order they arise until
// addWarnings() writes them.
void ApiQuery::warn(const QString &module, const QString &text)
{
    m_warnings[module].append(text);
}

bool ApiQuery::isWritten(const Entry &entry) const
{
    // A positive key is a page id; missing, unknown and invalid titles have negative ones. This
    // holds only as long as the graph's page ids start above 0.
    return entry.key > 0;
}
