#pragma once

#include "ui/tumedit.h"

// A field into which the player can type only the characters of a list.
// Backspace always works; any other character, the control characters of
// Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z included, is dropped unless listed. Text
// that the program sets or that is pasted is taken as it is.
class TumValidEdit : public TumEdit
{
    Q_OBJECT

public:
    explicit TumValidEdit(QWidget *parent = nullptr);

    // The characters that may be typed; letter case counts.
    QString ValidChars() const { return m_validChars; }
    void setValidChars(const QString &characters);

    // When false, every typed character passes.
    bool ValidateChars() const { return m_validateChars; }
    void setValidateChars(bool validate);

protected:
    bool characterTyped(const QString &character) override;

private:
    QString m_validChars;
    bool m_validateChars = true;
};
