/*
 * Turns a bundled text resource into articles and renders them as HTML pages. The constructor
 * sorts the text into written pages, redirects and disambiguation titles, which no later method
 * changes. A request for a page looks its title up there, passes the wiki text through the block
 * and inline renderers and fills the result into the page template. The same data yields the main
 * page's list of articles and a numbered graph of the links between pages.
 */
#include "tools/sampleencyclopedia/articlecollection.h"

#include "tools/sampleencyclopedia/linkgraph.h"

#include <QFile>
#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>

namespace {

const QString MainPage = QStringLiteral("Main_Page");
const QString RedirectPrefix = QStringLiteral("#REDIRECT ");
const QString DisambiguationMark = QStringLiteral("{{disambiguation}}");
const QString ProjectPrefix = QStringLiteral("Wikipedia:");

QString readResource(const QString &path)
{
    QFile file(path);
    // qFatal ends the program, so callers get the resource's text and need no error check.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("Missing resource %s", qPrintable(path));
    return QString::fromUtf8(file.readAll());
}

QString displayTitle(const QString &title)
{
    return QString(title).replace(u'_', u' ');
}

// A link target is a title, optionally followed by a fragment or a query, or
// a fragment of the same page alone.
QString linkHref(const QString &target)
{
    if (target.startsWith(u'#'))
        return target;
    // Only the title before the cut is percent-encoded. Encoding the whole target would turn "#"
    // into "%23" and make the section part of the title. "New_York#History" is cut at 8 and gives
    // "/wiki/New_York#History".
    qsizetype cut = target.indexOf(QRegularExpression(QStringLiteral("[#?]")));
    if (cut < 0)
        cut = target.size();
    return QString::fromLatin1(ArticleCollection::articlePath(target.left(cut))) + target.mid(cut);
}

const QRegularExpression &linkPattern()
{
    // Group 1 is the target, group 2 the optional label: "[[Paris|the city]]" captures "Paris" and
    // "the city", "[[Paris]]" only the target.
    static const QRegularExpression link(QStringLiteral(R"(\[\[([^\]|]+)(?:\|([^\]]+))?\]\])"));
    return link;
}

// The titles that the links of a page's wiki text lead to, as the API lists
// them: a link to a section of another page leads to that page, one to a
// section of the same page to no other page.
QStringList linkTargets(const QString &markup)
{
    // Targets stay in the order of the text, and a target linked twice is listed twice.
    QStringList targets;
    for (const QRegularExpressionMatch &m : linkPattern().globalMatch(markup)) {
        const QString target = m.captured(1);
        const qsizetype cut = target.indexOf(QRegularExpression(QStringLiteral("[#?]")));
        const QString title =
            LinkGraph::normalizedTitle(target.left(cut < 0 ? target.size() : cut));
        if (!title.isEmpty())
            targets.append(title);
    }
    return targets;
}

QString renderInline(const QString &text)
{
    // Plain text, addresses and labels are each escaped before they join the HTML. Escaping the
    // finished string instead would destroy the link tags.
    QString html;
    qsizetype done = 0;
    for (const QRegularExpressionMatch &m : linkPattern().globalMatch(text)) {
        html += text.mid(done, m.capturedStart() - done).toHtmlEscaped();
        const QString target = m.captured(1);
        const QString label = m.hasCaptured(2) ? m.captured(2) : displayTitle(target);
        // Both values go into one arg() call, which fills the markers in a single pass. With
        // chained calls the "%2F" in an address such as "/wiki/Input%2Foutput" would be taken for
        // the marker %2 and replaced by the label.
        html += QStringLiteral("<a href=\"%1\">%2</a>")
                    .arg(linkHref(target).toHtmlEscaped(), label.toHtmlEscaped());
        done = m.capturedEnd();
    }
    return html + text.mid(done).toHtmlEscaped();
}

QString renderMarkup(const QString &markup)
{
    static const QRegularExpression heading(QStringLiteral(R"(^== (.+) ==$)"));
    static const QRegularExpression frame(QStringLiteral(R"(^\{\{frame:(.+)\}\}$)"));
    static const QRegularExpression listItem(QStringLiteral(R"(^\* (.+)$)"));
    QString html;
    // Blank lines separate the blocks, and each block becomes one element. Empty markup has no
    // blocks and gives an empty string.
    for (const QString &block : markup.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        const QString text = block.trimmed();
        const QStringList lines = text.split(u'\n');
        // The dot matches no line break, so a heading has to be a block of its own. With text on
        // the very next line the whole block falls through to a paragraph.
        if (const auto m = heading.match(text); m.hasMatch()) {
            const QString name = m.captured(1);
            // The id has underscores for blanks, so a link to "#Early_life" finds the heading
            // "Early life".
            html +=
                QStringLiteral("<h2 id=\"%1\"><span class=\"mw-headline\">%2</span></h2>\n")
                    .arg(QString(name).replace(u' ', u'_').toHtmlEscaped(), name.toHtmlEscaped());
        } else if (text == DisambiguationMark) {
            html += QStringLiteral(
                "<div id=\"disambigbox\" class=\"dmbox\"><p>This disambiguation page lists "
                "articles associated with the same title. If a link led you here, you may wish "
                "to follow the one you meant.</p></div>\n");
        } else if (const auto f = frame.match(text); f.hasMatch()) {
            html += QStringLiteral("<iframe src=\"%1\" title=\"%2\"></iframe>\n")
                        .arg(linkHref(f.captured(1)).toHtmlEscaped(),
                             displayTitle(f.captured(1)).toHtmlEscaped());
        } else if (std::all_of(lines.cbegin(), lines.cend(), [](const QString &line) {
                       return listItem.match(line).hasMatch();
                   })) {
            html += QStringLiteral("<ul>\n");
            for (const QString &line : lines)
                html += QStringLiteral("<li>%1</li>\n")
                            .arg(renderInline(listItem.match(line).captured(1)));
            html += QStringLiteral("</ul>\n");
        } else {
            html += QStringLiteral("<p>%1</p>\n").arg(renderInline(text));
        }
    }
    return html;
}

// The article's absolute address, as every article page of the encyclopedia
// names it.
QString canonicalLink(const QString &origin, const QString &title)
{
    return QStringLiteral("<link rel=\"canonical\" href=\"%1\">\n")
        .arg((origin + QString::fromLatin1(ArticleCollection::articlePath(title))).toHtmlEscaped());
}

// Shows the target's address in place of the redirect's, keeping a fragment
// the reader asked for, as the encyclopedia's own script does. The escaped
// path needs no quoting in a script.
QString addressRewrite(const QString &target)
{
    return QStringLiteral(
               "<script>history.replaceState(history.state, '', '%1' + location.hash);</script>\n")
        .arg(QString::fromLatin1(ArticleCollection::articlePath(target)));
}

QString redirectedFromNote(const QString &title)
{
    // The link carries redirect=no so that it asks for the redirect's own page; its plain address
    // would lead back to the target.
    return QStringLiteral("<span class=\"mw-redirectedfrom\">(Redirected from <a "
                          "href=\"/w/index.php?title=%1&amp;redirect=no\" class=\"mw-redirect\" "
                          "title=\"%2\">%2</a>)</span>")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(title, "_:(),")).toHtmlEscaped(),
             displayTitle(title).toHtmlEscaped());
}

} // namespace

ArticleCollection::ArticleCollection()
    : m_template(readResource(QStringLiteral(":/sampleencyclopedia/page.html")))
{
    QString title;
    QString body;
    // Stores the article gathered so far. The empty title means that no article has begun yet, as
    // at the first title line.
    const auto finish = [&] {
        if (title.isEmpty())
            return;
        const QString text = body.trimmed();
        // A redirect goes into m_redirects only, so code that walks m_markup never meets one. The
        // target is kept without brackets: "#REDIRECT Paris" stores "Paris".
        if (text.startsWith(RedirectPrefix)) {
            m_redirects.insert(title, text.mid(RedirectPrefix.size()).trimmed());
            return;
        }
        m_markup.insert(title, text);
        // The mark counts only as a whole line, not within a sentence.
        if (text.split(u'\n').contains(DisambiguationMark))
            m_disambiguations.insert(title);
    };
    const QString source = readResource(QStringLiteral(":/sampleencyclopedia/articles.txt"));
    for (const QString &line : source.split(u'\n')) {
        // A section heading starts with "==", so it does not match "= " and stays in the body.
        // Lines before the first title are dropped.
        if (line.startsWith(QStringLiteral("= "))) {
            finish();
            title = line.mid(2).trimmed();
            body.clear();
        } else if (!title.isEmpty()) {
            body += line + u'\n';
        }
    }
    // No title line follows the last article, so it has to be stored here.
    finish();
}

QStringList ArticleCollection::articleTitles() const
{
    QStringList titles;
    // The keys of a QMap come sorted, which gives the main page's list its order.
    for (const QString &title : m_markup.keys()) {
        if (!m_disambiguations.contains(title) && !title.startsWith(ProjectPrefix))
            titles.append(title);
    }
    return titles;
}

bool ArticleCollection::contains(const QString &title) const
{
    // The main page is generated and has no entry of its own in the maps, so it is tested by name.
    return title == MainPage || m_markup.contains(title) || m_redirects.contains(title);
}

std::optional<QByteArray> ArticleCollection::page(const QString &title, const QString &origin) const
{
    if (title == MainPage)
        return renderPage(title, renderMarkup(mainPageMarkup()), canonicalLink(origin, title));
    // Only one step is followed, because the target is looked up among the written pages alone. A
    // redirect to another redirect therefore shows its own page.
    if (const auto redirect = m_redirects.constFind(title); redirect != m_redirects.cend()) {
        const QString &target = *redirect;
        const auto markup = m_markup.constFind(target);
        // A redirect to no article is shown as itself.
        if (markup == m_markup.cend())
            return redirectPage(title, origin);
        return renderPage(target, renderMarkup(*markup),
                          canonicalLink(origin, target) + addressRewrite(target),
                          redirectedFromNote(title));
    }
    const auto it = m_markup.constFind(title);
    if (it == m_markup.cend())
        return std::nullopt;
    return renderPage(title, renderMarkup(*it), canonicalLink(origin, title));
}

std::optional<QByteArray> ArticleCollection::redirectPage(const QString &title,
                                                          const QString &origin) const
{
    const auto redirect = m_redirects.constFind(title);
    if (redirect == m_redirects.cend())
        return std::nullopt;
    // The brackets turn the stored target into wiki text, so renderInline makes the link.
    return renderPage(title,
                      QStringLiteral("<div class=\"redirectMsg\"><p>Redirect to:</p><ul "
                                     "class=\"redirectText\"><li>%1</li></ul></div>\n")
                          .arg(renderInline(QStringLiteral("[[%1]]").arg(*redirect))),
                      canonicalLink(origin, title),
                      QStringLiteral("<span id=\"redirectsub\">Redirect page</span>"));
}

QByteArray ArticleCollection::missingPage(const QString &title) const
{
    return renderPage(title, renderMarkup(QStringLiteral(
                                 "There is no article with this title. Try the [[Main_Page]].")));
}

QByteArray ArticleCollection::pageOf(const QString &title, const QString &markup,
                                     const QString &origin) const
{
    return renderPage(title, renderMarkup(markup), canonicalLink(origin, title));
}

QByteArray ArticleCollection::blankPage() const
{
    return renderPage(QStringLiteral("Special:BlankPage"), QString());
}

QByteArray ArticleCollection::styleSheet()
{
    return readResource(QStringLiteral(":/sampleencyclopedia/skin.css")).toUtf8();
}

QByteArray ArticleCollection::articlePath(const QString &title)
{
    // The listed characters stay as they are, others outside the unreserved set are escaped as
    // UTF-8: "Café_(drink)" gives "/wiki/Caf%C3%A9_(drink)".
    return "/wiki/" + QUrl::toPercentEncoding(title, "_:(),");
}

// Only the title is escaped here. The three HTML arguments go in as they are, so callers must have
// escaped the text in them.
QByteArray ArticleCollection::renderPage(const QString &title, const QString &contentHtml,
                                         const QString &headHtml, const QString &subtitleHtml) const
{
    QString html = m_template;
    html.replace(QStringLiteral("@DISPLAYTITLE@"), displayTitle(title).toHtmlEscaped());
    html.replace(QStringLiteral("@TITLE@"),
                 QString::fromLatin1(QUrl::toPercentEncoding(title, "_:(),")).toHtmlEscaped());
    html.replace(QStringLiteral("@HEAD@"), headHtml);
    html.replace(QStringLiteral("@SUBTITLE@"), subtitleHtml);
    // The content goes in last, so an article whose text contains "@TITLE@" or another marker
    // keeps it as written.
    html.replace(QStringLiteral("@CONTENT@"), contentHtml);
    return html.toUtf8();
}

// Both page() and linkGraph() use this text, so the main page's links in the graph are those a
// reader sees.
QString ArticleCollection::mainPageMarkup() const
{
    QString markup = QStringLiteral("Welcome to the sample encyclopedia. Its articles:\n\n");
    QStringList links;
    for (const QString &title : articleTitles())
        links << QStringLiteral("[[%1]]").arg(title);
    return markup + links.join(QStringLiteral(", "));
}

LinkGraph ArticleCollection::linkGraph() const
{
    struct Written
    {
        QString title;
        QString text;
        quint8 flags;
    };
    QList<Written> written;
    // A page about the encyclopedia is, like the main page, no random pick.
    for (auto it = m_markup.cbegin(); it != m_markup.cend(); ++it) {
        // Disambiguation is tested first, so a project page with the mark gets that flag alone.
        written.append({it.key(), it.value(),
                        quint8(m_disambiguations.contains(it.key()) ? LinkGraph::Disambiguation
                               : it.key().startsWith(ProjectPrefix) ? LinkGraph::MainPage
                                                                    : 0)});
    }
    // A redirect's text is its one link, written as the wiki writes it.
    for (auto it = m_redirects.cbegin(); it != m_redirects.cend(); ++it)
        written.append({it.key(), RedirectPrefix + QStringLiteral("[[%1]]").arg(it.value()),
                        LinkGraph::Redirect});
    written.append({MainPage, mainPageMarkup(), LinkGraph::MainPage});
    std::sort(written.begin(), written.end(),
              [](const Written &a, const Written &b) { return a.title < b.title; });

    LinkGraph::Pages pages;
    QHash<QString, qint32> numbers;
    // Every written page gets its number before any link is resolved. In a single pass, a link to
    // a page further down would be taken for one to a missing title.
    for (const Written &page : written) {
        const QString title = LinkGraph::normalizedTitle(page.title);
        numbers.insert(title, qint32(pages.titles.size()));
        pages.titles.append(title);
        pages.flags.push_back(page.flags);
        // Lengths are in UTF-8 bytes, not characters: "Café" counts 5.
        pages.lengths.push_back(qint32(page.text.toUtf8().size()));
    }
    // Titles linked to without a page of their own follow the written pages.
    for (const Written &page : written) {
        for (const QString &target : linkTargets(page.text)) {
            auto number = numbers.constFind(target);
            // The first link to an unknown title adds it as a missing page, later links reuse its
            // number.
            if (number == numbers.cend()) {
                number = numbers.insert(target, qint32(pages.titles.size()));
                pages.titles.append(target);
                pages.flags.push_back(LinkGraph::Missing);
                pages.lengths.push_back(0);
            }
            pages.links.push_back(*number);
        }
        // The links of page p end where those of page p + 1 start. This loop must visit the pages
        // in the order in which they were numbered.
        pages.linkStart.push_back(quint32(pages.links.size()));
    }
    // Missing titles have no links, so their entries all repeat the total. With 3 written pages, 2
    // missing titles and 7 links there are 6 entries, and the last three are 7.
    pages.linkStart.resize(pages.titles.size() + 1, quint32(pages.links.size()));
    return LinkGraph(std::move(pages));
}
