#pragma once

#include <QByteArrayView>
#include <QString>

// How an IRC server compares nicknames and channel names: the CASEMAPPING
// it announces in reply 5. Names that differ only as a mapping folds them
// are one name to the server, and so to us.
enum class CaseMapping {
    // A to Z only.
    Ascii,
    // Also []\~ as the lower-case forms {}|^; what a server that announces
    // nothing uses.
    Rfc1459,
    // Also []\ as {}|, but not ~ as ^.
    StrictRfc1459,
};

// The mapping an announced value names; an unknown one (such as rfc7613,
// which folds far more) is read as the usual rfc1459, which folds the same
// ASCII letters.
CaseMapping caseMappingNamed(QByteArrayView value);

// One character as the mapping folds it.
char16_t foldChar(char16_t c, CaseMapping mapping);

// The name as the server compares it: letters folded to lower case by the
// mapping, every other character as it is.
QString foldName(const QString &name, CaseMapping mapping);

bool sameName(const QString &a, const QString &b, CaseMapping mapping);
