#pragma once

#include <QColor>
#include <QLineEdit>

// A single-line edit that aligns its text as asked only while the player is
// not editing it (while it holds the focus the text stays left, where the
// caret is), and that has a background colour of its own while disabled.
// Every character the player types passes characterTyped() first, which
// subclasses use to filter what may be typed.
class TumEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TumEdit(QWidget *parent = nullptr);

    // The alignment while the field does not hold the focus. QLineEdit's own
    // alignment() tells what is shown at the moment.
    Qt::Alignment Alignment() const { return m_alignment; }
    void setAlignment(Qt::Alignment alignment);

    // Background while disabled; by default the normal window colour.
    QColor ColorDisabled() const { return m_colorDisabled; }
    void setColorDisabled(const QColor &colour);

    bool HasFocus() const { return m_hasFocus; }

    // The most characters the player can type or paste. Unlike QLineEdit's
    // own limit it never cuts text that the program sets, which shows whole.
    int maxLength() const { return m_maxLength; }
    void setMaxLength(int length);
    void setText(const QString &text);

protected:
    // Called with each character the player types, before the field takes
    // it; returns whether the field takes it. Text that the program sets or
    // that is pasted does not pass here.
    virtual bool characterTyped(const QString &character);

    void keyPressEvent(QKeyEvent *event) override;
    void inputMethodEvent(QInputMethodEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    static QString typedCharacter(const QKeyEvent *event);
    void showAlignment();
    void fitLengthLimit();

    Qt::Alignment m_alignment = Qt::AlignLeft;
    QColor m_colorDisabled;
    bool m_hasFocus = false;
    int m_maxLength;
};
