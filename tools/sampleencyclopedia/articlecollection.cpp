#include "tools/sampleencyclopedia/articlecollection.h"

#include <QFile>
#include <QRegularExpression>
#include <QUrl>

namespace {

const QString MainPage = QStringLiteral("Main_Page");
const QString RedirectPrefix = QStringLiteral("#REDIRECT ");

QString readResource(const QString &path)
{
    QFile file(path);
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
    qsizetype cut = target.indexOf(QRegularExpression(QStringLiteral("[#?]")));
    if (cut < 0)
        cut = target.size();
    return QString::fromLatin1(ArticleCollection::articlePath(target.left(cut))) + target.mid(cut);
}

QString renderInline(const QString &text)
{
    static const QRegularExpression link(QStringLiteral(R"(\[\[([^\]|]+)(?:\|([^\]]+))?\]\])"));
    QString html;
    qsizetype done = 0;
    for (const QRegularExpressionMatch &m : link.globalMatch(text)) {
        html += text.mid(done, m.capturedStart() - done).toHtmlEscaped();
        const QString target = m.captured(1);
        const QString label = m.hasCaptured(2) ? m.captured(2) : displayTitle(target);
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
    QString html;
    for (const QString &block : markup.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts)) {
        const QString text = block.trimmed();
        if (const auto m = heading.match(text); m.hasMatch()) {
            const QString name = m.captured(1);
            html +=
                QStringLiteral("<h2 id=\"%1\"><span class=\"mw-headline\">%2</span></h2>\n")
                    .arg(QString(name).replace(u' ', u'_').toHtmlEscaped(), name.toHtmlEscaped());
        } else if (const auto f = frame.match(text); f.hasMatch()) {
            html += QStringLiteral("<iframe src=\"%1\" title=\"%2\"></iframe>\n")
                        .arg(linkHref(f.captured(1)).toHtmlEscaped(),
                             displayTitle(f.captured(1)).toHtmlEscaped());
        } else {
            html += QStringLiteral("<p>%1</p>\n").arg(renderInline(text));
        }
    }
    return html;
}

} // namespace

ArticleCollection::ArticleCollection()
    : m_template(readResource(QStringLiteral(":/sampleencyclopedia/page.html")))
{
    QString title;
    QString body;
    const auto finish = [&] {
        if (title.isEmpty())
            return;
        const QString text = body.trimmed();
        if (text.startsWith(RedirectPrefix))
            m_redirects.insert(title, text.mid(RedirectPrefix.size()).trimmed());
        else
            m_markup.insert(title, text);
    };
    const QString source = readResource(QStringLiteral(":/sampleencyclopedia/articles.txt"));
    for (const QString &line : source.split(u'\n')) {
        if (line.startsWith(QStringLiteral("= "))) {
            finish();
            title = line.mid(2).trimmed();
            body.clear();
        } else if (!title.isEmpty()) {
            body += line + u'\n';
        }
    }
    finish();
}

QStringList ArticleCollection::articleTitles() const
{
    return m_markup.keys();
}

bool ArticleCollection::contains(const QString &title) const
{
    return title == MainPage || m_markup.contains(title) || m_redirects.contains(title);
}

QString ArticleCollection::redirectTarget(const QString &title) const
{
    return m_redirects.value(title);
}

std::optional<QByteArray> ArticleCollection::page(const QString &title) const
{
    if (title == MainPage)
        return renderPage(title, renderMainPage());
    const auto it = m_markup.constFind(title);
    if (it == m_markup.cend())
        return std::nullopt;
    return renderPage(title, renderMarkup(*it));
}

QByteArray ArticleCollection::missingPage(const QString &title) const
{
    return renderPage(title, renderMarkup(QStringLiteral(
                                 "There is no article with this title. Try the [[Main_Page]].")));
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
    return "/wiki/" + QUrl::toPercentEncoding(title, "_:(),");
}

QByteArray ArticleCollection::renderPage(const QString &title, const QString &contentHtml) const
{
    QString html = m_template;
    html.replace(QStringLiteral("@DISPLAYTITLE@"), displayTitle(title).toHtmlEscaped());
    html.replace(QStringLiteral("@TITLE@"),
                 QString::fromLatin1(QUrl::toPercentEncoding(title, "_:(),")).toHtmlEscaped());
    html.replace(QStringLiteral("@CONTENT@"), contentHtml);
    return html.toUtf8();
}

QString ArticleCollection::renderMainPage() const
{
    QString markup = QStringLiteral("Welcome to the sample encyclopedia. Its articles:\n\n");
    QStringList links;
    for (const QString &title : m_markup.keys())
        links << QStringLiteral("[[%1]]").arg(title);
    return renderMarkup(markup + links.join(QStringLiteral(", ")));
}
