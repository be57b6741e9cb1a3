// The word splitter on any text: its words are the text's runs of
// non-separators, in order, and giving it the same text again changes
// nothing.

#include "fuzz/fuzzcheck.h"
#include "messaging/words.h"

#include <QString>

namespace {

void checkSplit(const TWords &words, const QString &text)
{
    // Qt's own split, on blanks once the other separators are blanks too.
    QString blanked = text;
    for (const QChar separator : {u'\t', u'\n', u'\r'})
        blanked.replace(separator, u' ');
    const QStringList expected = blanked.split(u' ', Qt::SkipEmptyParts);
    check(words.Text() == text, "the text was not kept");
    check(words.Count() == expected.size(), "a word too many or too few");
    for (int i = 0; i < words.Count(); ++i)
        check(words.Word(i) == expected.at(i), "a word that differs from the text's");
    check(words.Word(words.Count()).isEmpty(), "a word past the end");
    check(words.Word(words.Count() + 7).isEmpty(), "a word far past the end");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The whole input as one text, its first half as another, and the bytes
    // as Latin-1.
    const QString whole = utf16Text(data, size);
    const QString half = whole.left(whole.size() / 2);

    TWords words;
    checkSplit(words, QString());
    words.SetText(whole);
    checkSplit(words, whole);
    words.SetText(whole);
    checkSplit(words, whole);
    words.SetText(half);
    checkSplit(words, half);
    words.SetText(QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size)));
    checkSplit(words, QString::fromLatin1(reinterpret_cast<const char *>(data), qsizetype(size)));
    return 0;
}
