#pragma once

#include "ui/tumedit.h"

#include <functional>
#include <optional>

enum class TumNumberEditKind { neDec, neHex, neBin };

// A field holding a whole number in decimal, hexadecimal or binary. The player
// can type only the digits of its notation; a change of the text that cannot
// be read, or that would pass the maximum, is refused and the text goes back.
class TumNumberEdit : public TumEdit
{
    Q_OBJECT

public:
    explicit TumNumberEdit(QWidget *parent = nullptr);

    // Changing the notation leaves the text and the value as they are; the
    // next change of the text is read in the new notation.
    TumNumberEditKind Kind() const { return m_kind; }
    void setKind(TumNumberEditKind kind);

    // The largest value accepted; 0 for no maximum at all.
    qint32 MaxValue() const { return m_maxValue; }
    void setMaxValue(qint32 maxValue);

    // Writing it keeps it between 0 and the maximum and shows it as text.
    qint32 Value() const { return m_value; }
    void setValue(qint32 value);

    // The digits of the notation.
    QString AdmittedChars() const { return m_admittedChars; }
    // The text that a refused change goes back to, and where the caret goes.
    QString LastText() const { return m_lastText; }
    int LastCaret() const { return m_lastCaret; }

    // Raised after every change of the text, once the change has been
    // accepted or refused; a refusal raises it twice, as setting the text
    // back is a change too. Assign a window's handler through guarded().
    std::function<void(TumNumberEdit *Sender)> OnChange;

protected:
    bool characterTyped(const QString &character) override;

private:
    void CheckNumberText();
    void refuseChange();
    std::optional<qint32> read(const QString &text) const;
    bool withinMaximum(qint32 value, const QString &text) const;
    QString written(qint32 value) const;

    TumNumberEditKind m_kind = TumNumberEditKind::neDec;
    qint32 m_maxValue = 0;
    qint32 m_value = 0;
    QString m_admittedChars;
    QString m_lastText;
    int m_lastCaret = 0;
    bool m_settingBack = false;
};
