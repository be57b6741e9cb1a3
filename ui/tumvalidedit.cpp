#include "ui/tumvalidedit.h"

#include <algorithm>

TumValidEdit::TumValidEdit(QWidget *parent)
    : TumEdit(parent)
{}

void TumValidEdit::setValidChars(const QString &characters)
{
    m_validChars = characters;
}

void TumValidEdit::setValidateChars(bool validate)
{
    m_validateChars = validate;
}

bool TumValidEdit::characterTyped(const QString &character)
{
    if (!m_validateChars || character == u'\b')
        return true;
    // Whole characters, so that a character beyond 16 bits passes only when
    // it is listed itself.
    const QList<uint> valid = m_validChars.toUcs4();
    const QList<uint> typed = character.toUcs4();
    return std::all_of(typed.begin(), typed.end(), [&valid](uint c) { return valid.contains(c); });
}
