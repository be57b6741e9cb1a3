#include "ui/tumnumberedit.h"

#include "ui/numbertext.h"

#include <QScopedValueRollback>

#include <algorithm>

namespace {

// Only pasted text can bring anything but digits: blanks, a plus sign or
// another notation are refused, a minus sign is read.
bool isDecimal(const QString &text)
{
    const qsizetype first = text.startsWith(u'-') ? 1 : 0;
    if (text.size() == first)
        return false;
    return std::all_of(text.cbegin() + first, text.cend(),
                       [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace

TumNumberEdit::TumNumberEdit(QWidget *parent)
    : TumEdit(parent)
{
    setKind(TumNumberEditKind::neDec);
    connect(this, &QLineEdit::textChanged, this, &TumNumberEdit::CheckNumberText);
    setText(QStringLiteral("0"));
}

void TumNumberEdit::setKind(TumNumberEditKind kind)
{
    m_kind = kind;
    switch (kind) {
    case TumNumberEditKind::neDec:
        m_admittedChars = QStringLiteral("0123456789");
        break;
    case TumNumberEditKind::neHex:
        m_admittedChars = QStringLiteral("0123456789abcdefABCDEF");
        break;
    case TumNumberEditKind::neBin:
        m_admittedChars = QStringLiteral("01");
        break;
    }
}

void TumNumberEdit::setMaxValue(qint32 maxValue)
{
    m_maxValue = maxValue;
    if (maxValue != 0 && maxValue < m_value)
        setValue(maxValue);
}

void TumNumberEdit::setValue(qint32 value)
{
    value = std::max(value, 0);
    if (m_maxValue != 0)
        value = std::min(value, m_maxValue);
    m_value = value;
    setText(written(value));
}

bool TumNumberEdit::characterTyped(const QString &character)
{
    m_lastText = text();
    m_lastCaret = cursorPosition();
    if (character == u'\b')
        return true;
    return std::all_of(character.begin(), character.end(),
                       [this](QChar c) { return m_admittedChars.contains(c); });
}

void TumNumberEdit::CheckNumberText()
{
    const QString current = text();
    if (current.isEmpty()) {
        // Not kept as the text to go back to.
        m_value = 0;
    } else if (const std::optional<qint32> value = read(current);
               value && withinMaximum(*value, current)) {
        m_value = *value;
        m_lastText = current;
    } else {
        refuseChange();
    }
    if (OnChange)
        OnChange(this);
}

void TumNumberEdit::refuseChange()
{
    // Setting the text back runs the check again. When the text to go back to
    // is refused itself (read in another notation, or against a new maximum)
    // it stays as it is, so the check ends even where setting a text to what
    // it already is would count as a change.
    if (m_settingBack)
        return;
    {
        QScopedValueRollback settingBack(m_settingBack, true);
        setText(m_lastText);
    }
    setCursorPosition(m_lastCaret);
}

std::optional<qint32> TumNumberEdit::read(const QString &text) const
{
    if (m_kind == TumNumberEditKind::neHex)
        return HexTextToInt(text);
    if (m_kind == TumNumberEditKind::neBin)
        return BinTextToInt(text);
    bool inRange = false;
    const qint32 value = text.toInt(&inRange, 10);
    if (!inRange || !isDecimal(text))
        return std::nullopt;
    return value;
}

// Besides the value, the text may not carry more digits than the maximum has,
// leading zeros included.
bool TumNumberEdit::withinMaximum(qint32 value, const QString &text) const
{
    if (m_maxValue == 0)
        return true;
    if (value < 0 || value > m_maxValue)
        return false;
    const QString maximum = written(m_maxValue);
    if (text.size() != maximum.size())
        return text.size() < maximum.size();
    QString digits = text;
    for (QChar &c : digits)
        if (c >= u'a' && c <= u'f')
            c = QChar(c.unicode() - u'a' + u'A');
    return digits <= maximum;
}

QString TumNumberEdit::written(qint32 value) const
{
    if (m_kind == TumNumberEditKind::neHex)
        return IntToHexText(value);
    if (m_kind == TumNumberEditKind::neBin)
        return IntToBinText(value);
    return QString::number(value);
}
