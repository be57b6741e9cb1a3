/*
 * Cuts a text into words as soon as a different text is set, then hands them out by index from 0,
 * giving an empty string for an index out of range.
 */
#include "messaging/words.h"

namespace {
bool isSeparator(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\t' || u == u'\n' || u == u'\r' || u == u' ';
}
} // namespace

void TWords::SetText(const QString &text)
{
    if (text == m_text)
        return;
    m_text = text;
    Split();
}

QString TWords::Word(int index) const
{
    return index >= 0 && index < m_words.size() ? m_words.at(index) : QString();
}

void TWords::Split()
{
    m_words.clear();
    qsizetype start = -1;
    for (qsizetype i = 0; i < m_text.size(); ++i) {
        if (isSeparator(m_text.at(i))) {
            if (start >= 0)
                m_words.append(m_text.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    // A last word with no separator after it is still open here: "a bc" leaves start at 2.
    if (start >= 0)
        m_words.append(m_text.mid(start));
}
