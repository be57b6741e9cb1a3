/*
 * Aborts on a failed condition and copies raw bytes into UTF-16 strings.
 */
#include "fuzz/fuzzcheck.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void check(bool condition, const char *what)
{
    if (condition)
        return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

QString utf16Text(const void *bytes, std::size_t size)
{
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    // Below two bytes nothing is copied, as memcpy forbids null pointers even for size zero.
    if (!text.isEmpty())
        std::memcpy(text.data(), bytes, size_t(text.size()) * 2);
    return text;
}
