/*
 * Folds names one UTF-16 unit at a time by the server's mapping. foldName builds a key for
 * look-ups, while sameName compares two names without building strings.
 */
#include "messaging/casemapping.h"

char16_t foldChar(char16_t c, CaseMapping mapping)
{
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + (u'a' - u'A'));
    if (mapping == CaseMapping::Ascii)
        return c;
    switch (c) {
    case u'[':
        return u'{';
    case u']':
        return u'}';
    case u'\\':
        return u'|';
    case u'~':
        // Under Rfc1459 "a~" and "a^" are one name; under StrictRfc1459 they stay two.
        return mapping == CaseMapping::Rfc1459 ? u'^' : c;
    default:
        return c;
    }
}

CaseMapping caseMappingNamed(QByteArrayView value)
{
    if (value == "ascii")
        return CaseMapping::Ascii;
    if (value == "strict-rfc1459")
        return CaseMapping::StrictRfc1459;
    return CaseMapping::Rfc1459;
}

QString foldName(const QString &name, CaseMapping mapping)
{
    QString folded = name;
    for (QChar &c : folded)
        c = QChar(foldChar(c.unicode(), mapping));
    return folded;
}

bool sameName(const QString &a, const QString &b, CaseMapping mapping)
{
    // Folding turns one unit into exactly one, so names of different lengths never match.
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (foldChar(a[i].unicode(), mapping) != foldChar(b[i].unicode(), mapping))
            return false;
    }
    return true;
}
