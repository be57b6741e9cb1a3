#include "race/racerules.h"

#include <QUrl>

namespace {

QString asciiLower(QString text)
{
    for (QChar &c : text)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + ('a' - 'A'));
    return text;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Only a percent sign followed by two hexadecimal digits is an escape; any
// other stays as it is ("100%_sure").
QString percentDecoded(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    QByteArray decoded;
    decoded.reserve(bytes.size());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const int high =
            bytes.at(i) == '%' && i + 2 < bytes.size() ? hexValue(bytes.at(i + 1)) : -1;
        const int low = high >= 0 ? hexValue(bytes.at(i + 2)) : -1;
        if (low >= 0) {
            decoded += char(high * 16 + low);
            i += 2;
        } else {
            decoded += bytes.at(i);
        }
    }
    return QString::fromUtf8(decoded);
}

bool breaksTheLine(QChar c)
{
    switch (c.category()) {
    case QChar::Other_Control:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
        return true;
    default:
        // Embeddings, overrides and isolates.
        return (c >= QChar(0x202A) && c <= QChar(0x202E))
               || (c >= QChar(0x2066) && c <= QChar(0x2069));
    }
}

} // namespace

namespace RaceRules {

bool isAnnounced(const QString &address, const QString &articleBaseUrl)
{
    return address.contains(articleBaseUrl);
}

bool isOwnWin(const QString &address, const QString &articleBaseUrl, const QString &targetArticle)
{
    return address.toLower() == (articleBaseUrl + targetArticle).toLower();
}

QString announcedArticle(const QString &address, const QString &articleBaseUrl)
{
    QString article = address;
    const qsizetype base = article.indexOf(articleBaseUrl);
    if (base >= 0)
        article.remove(base, articleBaseUrl.size());
    return article;
}

bool isAnnouncedWin(const QString &article, const QString &targetArticle)
{
    return asciiLower(article) == asciiLower(targetArticle);
}

QString addressTitle(const QString &title)
{
    return QString::fromLatin1(
        QUrl::toPercentEncoding(QString(title).replace(QLatin1Char(' '), QLatin1Char('_')),
                                QByteArrayLiteral("!$&'()*+,;=:@/")));
}

QString targetWord(const QString &title)
{
    return QString(title).replace(QLatin1Char(' '), QLatin1Char('_'));
}

bool isStartWord(const QString &word)
{
    // Written out, these would begin a query or turn into a path's slash; a
    // title that holds them has them escaped.
    if (word.isEmpty() || word.contains(QLatin1Char('?')) || word.contains(QLatin1Char('\\')))
        return false;
    // Characters that no title holds, whether written or escaped.
    const QString title = percentDecoded(word).replace(QLatin1Char(' '), QLatin1Char('_'));
    for (const QChar c : title)
        if (c.category() == QChar::Other_Control || QStringLiteral("#<>[]|{}").contains(c))
            return false;
    // Dot segments would take the address out of the article's path.
    const QString segments = QLatin1Char('/') + title + QLatin1Char('/');
    return !segments.contains(QStringLiteral("/./")) && !segments.contains(QStringLiteral("/../"));
}

QString titleKey(const QString &title)
{
    QString key = readableTitle(title);
    if (!key.isEmpty())
        key[0] = key.at(0).toUpper();
    return key;
}

QString readableTitle(const QString &title)
{
    QString decoded = percentDecoded(title);
    decoded.replace(QLatin1Char('_'), QLatin1Char(' '));
    return singleLine(decoded);
}

QString singleLine(const QString &text)
{
    // Every such character lies in the basic plane.
    QString shown = text;
    for (QChar &c : shown)
        if (breaksTheLine(c))
            c = QChar::ReplacementCharacter;
    return shown;
}

} // namespace RaceRules
