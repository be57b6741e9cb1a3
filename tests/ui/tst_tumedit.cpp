/*
 * Checks TumValidEdit, a text field that filters typed characters by a list and limits their
 * number, along each way text can reach it here: key presses, the program, shortcuts, the context
 * menu and input methods. The ways differ: typing obeys list and limit, a menu paste only the
 * limit, and program text neither. Further tests grab the field as an image to see where the text
 * stands and in which colours, because alignment depends on focus and the colours on the enabled
 * state. Tests that need focus or a shown window use Form; the others make a bare field.
 */
#include "tests/support/contextmenupaste.h"
#include "ui/tumvalidedit.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QPushButton>
#include <QTest>

namespace {

// Digits, blanks and control characters are absent, so the tests use these as unlisted input.
// Backspace is absent too and still has to work.
const QString lobbyChars = QStringLiteral("QWERTYUIOPASDFGHJKLZXCVBNMqwertyuiopasdfghjklzxcvbnm_");

// Types each character as a key press that carries it, backspace as the
// Backspace key.
void type(QWidget *field, const QString &characters)
{
    for (QChar c : characters) {
        // Backspace goes by its key code. Any other character travels as the event's text with an
        // unknown key, so an accented letter can be typed whatever the keyboard layout.
        if (c == u'\b')
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// A window with the field and something else to take the focus.
struct Form
{
    Form()
    {
        field->setObjectName(QStringLiteral("umValidEdit1"));
        field->setGeometry(10, 10, 161, 21);
        other->setGeometry(10, 50, 75, 25);
        window.resize(200, 100);
        window.show();
        window.activateWindow();
    }

    // Must stay the first member: the two children are constructed with its address, and it
    // deletes them when the form goes away.
    QWidget window;
    TumValidEdit *field = new TumValidEdit(&window);
    QPushButton *other = new QPushButton(&window);
};

// The columns of the dark pixels of the field's text, inside its frame.
std::pair<int, int> textColumns(QWidget *field)
{
    const QImage image = field->grab().toImage();
    // These start values lie outside the image, so a field without dark pixels returns its width
    // and -1, a first column greater than the last.
    int first = image.width();
    int last = -1;
    // Four pixels are left out on each side, so that a dark frame is not taken for text.
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x = 4; x < image.width() - 4; ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                first = std::min(first, x);
                last = std::max(last, x);
            }
    return {first, last};
}

QColor darkestTextPixel(QWidget *field)
{
    const QImage image = field->grab().toImage();
    // Starting from white, the search can only find something darker, so it suits dark text on a
    // light ground. The darkest pixel is used because smoothed glyph edges are blends of text and
    // background colour.
    QColor darkest = Qt::white;
    for (int y = 4; y < image.height() - 4; ++y)
        for (int x = 4; x < image.width() - 4; ++x)
            if (qGray(image.pixel(x, y)) < qGray(darkest.rgb()))
                darkest = image.pixelColor(x, y);
    return darkest;
}

bool near(const QColor &a, const QColor &b)
{
    // Each channel may differ by up to 24, since even the darkest pixel of a thin stroke can be
    // blended a little with the background.
    return qAbs(a.red() - b.red()) <= 24 && qAbs(a.green() - b.green()) <= 24
           && qAbs(a.blue() - b.blue()) <= 24;
}

} // namespace

class TestTumEdit : public QObject
{
    Q_OBJECT

private slots:
    void typing_data();
    void typing();
    void changingTheLimitKeepsCaretAndSelection();
    void clipboardAndUndoKeys_data();
    void clipboardAndUndoKeys();
    void ctrlBackspace_data();
    void ctrlBackspace();
    void pasteThroughTheContextMenu_data();
    void pasteThroughTheContextMenu();
    void inputMethodCommit_data();
    void inputMethodCommit();
    void alignmentOnlyWhileUnfocused_data();
    void alignmentOnlyWhileUnfocused();
    void contextMenuKeepsTheFocusState();
    void disabledColours_data();
    void disabledColours();
};

void TestTumEdit::typing_data()
{
    QTest::addColumn<QString>("validChars");
    QTest::addColumn<bool>("validate");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("programText");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");

    QTest::newRow("listed letters and underscore pass") << lobbyChars << true << 10 << ""
                                                        << "ab_CZ"
                                                        << "ab_CZ";
    QTest::newRow("digit, blank and accented letter dropped") << lobbyChars << true << 10 << ""
                                                              << "a1 \u00e9b"
                                                              << "ab";
    QTest::newRow("letter case counts") << "abc" << true << 32767 << ""
                                        << "aAbB"
                                        << "ab";
    QTest::newRow("backspace passes") << lobbyChars << true << 10 << ""
                                      << "abc\b"
                                      << "ab";
    QTest::newRow("eleventh character not taken") << lobbyChars << true << 10 << ""
                                                  << "abcdefghijkl"
                                                  << "abcdefghij";
    // The a is dropped because nothing is listed, while backspace still takes the y from xy.
    QTest::newRow("empty list admits backspace only") << "" << true << 32767 << "xy"
                                                      << "a\b"
                                                      << "x";
    QTest::newRow("validation off passes every character") << lobbyChars << false << 10 << ""
                                                           << "a1 \u00e9!"
                                                           << "a1 \u00e9!";
    // Fourteen characters, four over the limit and with unlisted digits, stay because the program
    // set them.
    QTest::newRow("program text shows whole, in length and characters")
        << lobbyChars << true << 10 << "Lobby123456789"
        << ""
        << "Lobby123456789";
    QTest::newRow("nothing more typed into a program text past the limit")
        << lobbyChars << true << 10 << "Lobby123456789"
        << "x"
        << "Lobby123456789";
    // Four backspaces bring 14 characters down to 10, which is exactly the limit, so a and b are
    // both refused.
    QTest::newRow("program text shortened to the limit takes no more")
        << lobbyChars << true << 10 << "Lobby123456789"
        << "\b\b\b\bab"
        << "Lobby12345";
    // Two backspaces bring 11 characters down to 9, so there is room for x, while y and z are
    // refused.
    QTest::newRow("program text shortened below the limit fills up to it")
        << lobbyChars << true << 10 << "Lobby123456"
        << "\b\bxyz"
        << "Lobby1234x";
}

void TestTumEdit::typing()
{
    QFETCH(QString, validChars);
    QFETCH(bool, validate);
    QFETCH(int, maxLength);
    QFETCH(QString, programText);
    QFETCH(QString, typed);
    QFETCH(QString, text);

    TumValidEdit field;
    field.setValidChars(validChars);
    field.setValidateChars(validate);
    // Set before the text, so the long program texts have to get past a limit already in force; a
    // plain QLineEdit would cut them to it.
    field.setMaxLength(maxLength);
    field.setText(programText);
    type(&field, typed);
    QCOMPARE(field.text(), text);
    // The limit reads back as it was set, even where the text is longer than that.
    QCOMPARE(field.maxLength(), maxLength);
}

void TestTumEdit::changingTheLimitKeepsCaretAndSelection()
{
    TumValidEdit field;
    field.setValidChars(lobbyChars);
    field.setText(QStringLiteral("abcdef"));
    // A negative length selects backwards: from position 4 down to 1, which covers bcd and leaves
    // the caret at 1. A new limit must keep both, including the direction.
    field.setSelection(4, -3);
    field.setMaxLength(10);
    QCOMPARE(field.selectedText(), QStringLiteral("bcd"));
    QCOMPARE(field.cursorPosition(), 1);

    field.setText(QStringLiteral("Lobby123456789"));
    field.setCursorPosition(5);
    // The text is 14 characters long with a limit of 10. Deleting in the middle must remove just
    // the y and not cut the tail off.
    QTest::keyClick(&field, Qt::Key_Backspace);
    QCOMPARE(field.text(), QStringLiteral("Lobb123456789"));
    QCOMPARE(field.cursorPosition(), 4);
    // The letter y is listed, but 13 characters are still more than 10, so it is refused.
    QTest::keyClick(&field, 'y');
    QCOMPARE(field.text(), QStringLiteral("Lobb123456789"));
}

void TestTumEdit::clipboardAndUndoKeys_data()
{
    QTest::addColumn<QString>("listed");
    QTest::addColumn<bool>("validate");
    QTest::addColumn<Qt::Key>("key");
    // Whether the key press carries the control character as its text, as
    // X11 and Windows hand it over, or the letter, as other platforms do.
    QTest::addColumn<bool>("controlText");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clipboard");

    // Both forms of the key press must be filtered alike, so each shortcut gets one row for each
    // form; the suffix keeps the row names distinct.
    for (bool controlText : {false, true}) {
        const char *form = controlText ? " (control character)" : " (letter)";
        QTest::addRow("Ctrl+V pastes nothing%s", form)
            << "" << true << Qt::Key_V << controlText << "ab"
            << "XY";
        QTest::addRow("Ctrl+C copies nothing%s", form)
            << "" << true << Qt::Key_C << controlText << "ab"
            << "XY";
        QTest::addRow("Ctrl+X cuts nothing%s", form)
            << "" << true << Qt::Key_X << controlText << "ab"
            << "XY";
        // The text is c and not ab, because the test types c over the selection first and the undo
        // is then refused.
        QTest::addRow("Ctrl+Z undoes nothing%s", form)
            << "" << true << Qt::Key_Z << controlText << "c"
            << "XY";
    }
    // A shortcut is let through by listing its control character, whose code is the letter's place
    // in the alphabet: V is the 22nd letter, hence hexadecimal 16.
    QTest::newRow("Ctrl+V pastes when listed") << "\x16" << true << Qt::Key_V << true << "XY"
                                               << "XY";
    QTest::newRow("Ctrl+C copies when listed") << "\x03" << true << Qt::Key_C << true << "ab"
                                               << "ab";
    QTest::newRow("Ctrl+X cuts when listed") << "\x18" << true << Qt::Key_X << true << ""
                                             << "ab";
    QTest::newRow("Ctrl+Z undoes when listed") << "\x1a" << true << Qt::Key_Z << true << "ab"
                                               << "XY";
    QTest::newRow("Ctrl+V pastes with validation off") << "" << false << Qt::Key_V << false << "XY"
                                                       << "XY";
}

void TestTumEdit::clipboardAndUndoKeys()
{
    QFETCH(QString, listed);
    QFETCH(bool, validate);
    QFETCH(Qt::Key, key);
    QFETCH(bool, controlText);
    QFETCH(QString, text);
    QFETCH(QString, clipboard);

    Form form;
    form.field->setValidChars(lobbyChars + listed);
    form.field->setValidateChars(validate);
    form.field->setMaxLength(10);
    form.field->setText(QStringLiteral("ab"));
    // With everything selected, copy and cut have something to take, and a paste gives XY instead
    // of abXY.
    form.field->selectAll();
    QApplication::clipboard()->setText(QStringLiteral("XY"));
    if (key == Qt::Key_Z)
        QTest::keyClick(form.field, 'c'); // something to undo

    if (controlText) {
        // Built by hand so that the event carries the control character as its text. For Key_C the
        // sum is 2 + 1 = 3, the code listed in the copy row.
        QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier,
                        QString(QChar(key - Qt::Key_A + 1)));
        QApplication::sendEvent(form.field, &press);
    } else {
        QTest::keyClick(form.field, key, Qt::ControlModifier);
    }
    QCOMPARE(form.field->text(), text);
    QCOMPARE(QApplication::clipboard()->text(), clipboard);
}

void TestTumEdit::ctrlBackspace_data()
{
    QTest::addColumn<QString>("listed");
    QTest::addColumn<bool>("validate");
    QTest::addColumn<QString>("text");

    QTest::newRow("filtered out like every control character") << "" << true << "Player_one";
    // The underscore does not split the name into two words, so one press empties the field.
    QTest::newRow("deletes a word when listed") << "\x7f" << true << "";
    QTest::newRow("deletes a word with validation off") << "" << false << "";
}

// Ctrl+Backspace types DEL: the name field lets no control character but
// plain backspace through.
void TestTumEdit::ctrlBackspace()
{
    QFETCH(QString, listed);
    QFETCH(bool, validate);
    QFETCH(QString, text);

    Form form;
    form.field->setValidChars(lobbyChars + listed);
    form.field->setValidateChars(validate);
    form.field->setMaxLength(10);
    form.field->setFocus();
    // These are exactly ten characters, all of them listed, so the whole name gets in and fills
    // the limit.
    type(form.field, QStringLiteral("Player_one"));
    QTest::keyClick(form.field, Qt::Key_Backspace, Qt::ControlModifier);
    QCOMPARE(form.field->text(), text);
    QTest::keyClick(form.field, Qt::Key_Backspace);
    // Plain backspace works in every row. Where the text is already empty the minimum is 0, which
    // keeps chopped() within its allowed range.
    QCOMPARE(form.field->text(), text.chopped(qMin(text.size(), qsizetype(1))));
}

void TestTumEdit::pasteThroughTheContextMenu_data()
{
    QTest::addColumn<bool>("validate");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QString>("text");

    // The list is not applied to a menu paste, although validation is on; only the length limit
    // is.
    QTest::newRow("characters not listed are pasted") << true << "ab"
                                                      << "1 \u00e9!"
                                                      << "ab1 \u00e9!";
    // Fifteen letters are offered and the first ten are kept, so a paste that is too long is
    // shortened, not refused.
    QTest::newRow("paste cut at the limit") << true << ""
                                            << "ABCDEFGHIJKLMNO"
                                            << "ABCDEFGHIJ";
    QTest::newRow("nothing pasted into a full field") << true << "abcdefghij"
                                                      << "XY"
                                                      << "abcdefghij";
    QTest::newRow("validation off") << false << ""
                                    << "x y"
                                    << "x y";
}

void TestTumEdit::pasteThroughTheContextMenu()
{
    QFETCH(bool, validate);
    QFETCH(QString, before);
    QFETCH(QString, clipboard);
    QFETCH(QString, text);

    TumValidEdit field;
    field.setValidChars(lobbyChars);
    field.setValidateChars(validate);
    field.setMaxLength(10);
    // Setting the text leaves the caret at its end, so the paste is appended.
    field.setText(before);
    QApplication::clipboard()->setText(clipboard);

    QVERIFY(pasteThroughContextMenu(&field));
    QCOMPARE(field.text(), text);
}

void TestTumEdit::inputMethodCommit_data()
{
    QTest::addColumn<QString>("commit");
    QTest::addColumn<QString>("text");

    QTest::newRow("listed letters committed") << "xy"
                                              << "abxy";
    QTest::newRow("accented letter dropped") << "\u00e9"
                                             << "ab";
    // The x alone would pass, but a commit is taken whole or not at all. Typed keys, in contrast,
    // are judged one by one.
    QTest::newRow("one unlisted character drops the commit") << "x\u4f60"
                                                             << "ab";
}

void TestTumEdit::inputMethodCommit()
{
    QFETCH(QString, commit);
    QFETCH(QString, text);

    TumValidEdit field;
    field.setValidChars(lobbyChars);
    // Validation is not switched on here; the dropped accented letter shows that it is on by
    // default.
    field.setText(QStringLiteral("ab"));
    QInputMethodEvent event;
    event.setCommitString(commit);
    QApplication::sendEvent(&field, &event);
    QCOMPARE(field.text(), text);
}

void TestTumEdit::alignmentOnlyWhileUnfocused_data()
{
    QTest::addColumn<Qt::Alignment>("alignment");
    QTest::addColumn<Qt::LayoutDirection>("direction");
    // Where the text shows while the field is not focused.
    QTest::addColumn<QString>("place");

    QTest::newRow("left") << Qt::Alignment(Qt::AlignLeft) << Qt::LeftToRight << "left";
    QTest::newRow("right") << Qt::Alignment(Qt::AlignRight) << Qt::LeftToRight << "right";
    QTest::newRow("centre") << Qt::Alignment(Qt::AlignHCenter) << Qt::LeftToRight << "centre";
    // Left means the side where reading starts, so in a right-to-left field the text shows on the
    // right.
    QTest::newRow("left and right swap right to left")
        << Qt::Alignment(Qt::AlignLeft) << Qt::RightToLeft << "right";
}

void TestTumEdit::alignmentOnlyWhileUnfocused()
{
    QFETCH(Qt::Alignment, alignment);
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(QString, place);

    Form form;
    // Keyboard focus takes effect only in an active window, so without this wait the focus checks
    // could fail at random.
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    form.other->setFocus();
    TumValidEdit *field = form.field;
    field->setLayoutDirection(direction);
    field->setText(QStringLiteral("Lobby"));
    field->setAlignment(alignment);
    // Alignment() returns what was set, whatever the focus; the inherited alignment() holds what
    // is in effect at the moment.
    QCOMPARE(field->Alignment(), alignment);
    const int width = field->width();
    const auto placedAt = [&] {
        const auto [first, last] = textColumns(field);
        // The middle of the text is compared with the middle of the field first. In a field 161
        // pixels wide that is column 80, give or take 3. Failing that, text that begins before
        // column 40 counts as left and the rest as right.
        if (qAbs((first + last) / 2 - width / 2) <= 3)
            return QStringLiteral("centre");
        return first < width / 4 ? QStringLiteral("left") : QStringLiteral("right");
    };

    QVERIFY(!field->HasFocus());
    QCOMPARE(placedAt(), place);

    field->setFocus();
    QVERIFY(field->HasFocus());
    // While the player edits, the text stays where typing starts.
    QCOMPARE(placedAt(),
             direction == Qt::LeftToRight ? QStringLiteral("left") : QStringLiteral("right"));

    // Losing the focus must bring the set alignment back, not leave the one used for editing.
    form.other->setFocus();
    QVERIFY(!field->HasFocus());
    QCOMPARE(placedAt(), place);
}

void TestTumEdit::contextMenuKeepsTheFocusState()
{
    Form form;
    QVERIFY(QTest::qWaitForWindowActive(&form.window));
    form.field->setAlignment(Qt::AlignRight);
    form.field->setFocus();
    // Qt sends this event when a popup such as the context menu opens. Sending it directly tests
    // the reaction without a menu, and the field must go on counting as focused.
    QFocusEvent popupOpens(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(form.field, &popupOpens);
    QVERIFY(form.field->HasFocus());
    // Still the editing alignment, although right was set. The absolute flag keeps Qt from
    // mirroring it in a right-to-left layout, and the horizontal mask includes that flag.
    QCOMPARE(form.field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft | Qt::AlignAbsolute);
}

void TestTumEdit::disabledColours_data()
{
    QTest::addColumn<QColor>("colorDisabled");
    // An invalid colour means that the test sets none and expects the default.
    QTest::newRow("default: the window colour") << QColor();
    QTest::newRow("a colour of its own") << QColor(255, 255, 0);
}

void TestTumEdit::disabledColours()
{
    QFETCH(QColor, colorDisabled);

    Form form;
    TumValidEdit *field = form.field;
    // Read while the field is enabled and before any colour is set, so it is the value the default
    // has to match.
    const QColor windowColour = field->palette().color(QPalette::Active, QPalette::Base);
    QCOMPARE(field->ColorDisabled(), windowColour);
    if (colorDisabled.isValid())
        field->setColorDisabled(colorDisabled);
    const QColor background = colorDisabled.isValid() ? colorDisabled : windowColour;
    field->setText(QStringLiteral("Lobby"));

    // Measured before the field is disabled, because the grey text is compared with it afterwards.
    const QColor enabledText = darkestTextPixel(field);
    QVERIFY(near(enabledText, field->palette().color(QPalette::Active, QPalette::Text)));

    field->setEnabled(false);
    const QImage image = field->grab().toImage();
    // Ten pixels from the right edge at half height lies inside the frame and beyond the short
    // text, so this pixel shows nothing but background.
    QCOMPARE(image.pixelColor(field->width() - 10, field->height() / 2), background);
    const QColor greyText = QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
    // If both text colours were the same, the next check would pass without any change in the
    // field, so the test insists that they differ.
    QVERIFY(greyText != enabledText);
    QVERIFY(near(darkestTextPixel(field), greyText));
}

QTEST_MAIN(TestTumEdit)
#include "tst_tumedit.moc"
