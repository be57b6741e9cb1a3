#pragma once

#include <QString>
#include <QStringList>

// Splits one text into words at blanks, tabs, carriage returns and line
// feeds; a run of separators counts as one.
class TWords
{
public:
    void SetText(const QString &text);
    const QString &Text() const { return m_text; }
    int Count() const { return int(m_words.size()); }
    QString Word(int index) const;

private:
    void Split();

    QString m_text;
    QStringList m_words;
};
