// The number field under any sequence of texts set, pasted and typed, values
// and maxima written, and notations switched. With the notation and the
// maximum fixed from the start, the value always stands for the text, and
// within the maximum; whatever the sequence, nothing faults or loops.

#include "fuzz/fuzzcheck.h"
#include "ui/numbertext.h"
#include "ui/tumnumberedit.h"

#include <QApplication>
#include <QKeyEvent>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

enum Operation : uint8_t {
    SetText,
    Paste,
    Type,
    Backspace,
    Delete,
    Select,
    Clear,
    Undo,
    SetValue,
    SetKind,
    SetMaxValue,
    LastOperation = SetMaxValue,
};

QString textOf(FuzzedDataProvider &input)
{
    const std::string bytes = input.ConsumeRandomLengthString(24);
    return input.ConsumeBool() ? QString::fromLatin1(bytes.data(), qsizetype(bytes.size()))
                               : utf16Text(bytes.data(), bytes.size());
}

void press(TumNumberEdit &edit, int key, const QString &text,
           Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QKeyEvent event(QEvent::KeyPress, key, modifiers, text);
    QApplication::sendEvent(&edit, &event);
}

qint32 reading(const TumNumberEdit &edit)
{
    switch (edit.Kind()) {
    case TumNumberEditKind::neHex:
        return HexTextToInt(edit.text());
    case TumNumberEditKind::neBin:
        return BinTextToInt(edit.text());
    case TumNumberEditKind::neDec:
        break;
    }
    return edit.text().toInt();
}

QString written(const TumNumberEdit &edit, qint32 value)
{
    switch (edit.Kind()) {
    case TumNumberEditKind::neHex:
        return IntToHexText(value);
    case TumNumberEditKind::neBin:
        return IntToBinText(value);
    case TumNumberEditKind::neDec:
        break;
    }
    return QString::number(value);
}

void checkConsistent(const TumNumberEdit &edit)
{
    if (edit.text().isEmpty()) {
        check(edit.Value() == 0, "an empty field with a value");
        return;
    }
    check(edit.Value() == reading(edit), "a value that is not the text's");
    if (edit.MaxValue() == 0)
        return;
    check(edit.Value() >= 0 && edit.Value() <= edit.MaxValue(), "a value past the maximum");
    check(edit.text().size() <= written(edit, edit.MaxValue()).size(),
          "more digits than the maximum has");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz_numberedit";
    static char *argv[] = {name, nullptr};
    // Never destroyed: the end of the process tears Qt down in its own order.
    new QApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    // Switching the notation or the maximum later may leave a text that the
    // value no longer stands for, as it should; only a fixed field is held
    // to the value.
    const bool fixed = input.ConsumeBool();
    TumNumberEdit edit;
    edit.setKind(TumNumberEditKind(input.ConsumeIntegralInRange(0, 2)));
    // The windows never set a negative maximum.
    edit.setMaxValue(input.ConsumeIntegralInRange<qint32>(0, INT32_MAX));
    if (input.ConsumeBool())
        edit.setMaxValue(input.ConsumeIntegralInRange<qint32>(0, 300));

    // Texts set or pasted whole reach any state of the field in a few steps;
    // longer sequences would only slow the runs down.
    constexpr int MaxSteps = 16;
    for (int step = 0; step < MaxSteps && input.remaining_bytes() > 0; ++step) {
        switch (Operation(input.ConsumeIntegralInRange<uint8_t>(0, LastOperation))) {
        case SetText:
            edit.setText(textOf(input));
            break;
        case Paste:
            edit.insert(textOf(input));
            break;
        case Type: {
            const QString character =
                input.ConsumeBool() ? QString(edit.AdmittedChars().at(
                    input.ConsumeIntegralInRange<qsizetype>(0, edit.AdmittedChars().size() - 1)))
                                    : textOf(input).left(1);
            press(edit, Qt::Key_unknown, character);
            break;
        }
        case Backspace:
            press(edit, Qt::Key_Backspace, QStringLiteral("\b"));
            break;
        case Delete:
            press(edit, Qt::Key_Delete, QString());
            break;
        case Select: {
            const int start = input.ConsumeIntegralInRange<int>(0, int(edit.text().size()));
            const int length = input.ConsumeIntegralInRange<int>(-3, 3);
            if (length == 0)
                edit.setCursorPosition(start);
            else
                edit.setSelection(start, length);
            break;
        }
        case Clear:
            edit.clear();
            break;
        case Undo:
            press(edit, Qt::Key_Z, QString(QChar(0x1a)), Qt::ControlModifier);
            edit.undo();
            break;
        case SetValue:
            edit.setValue(input.ConsumeIntegral<qint32>());
            break;
        case SetKind:
            if (!fixed)
                edit.setKind(TumNumberEditKind(input.ConsumeIntegralInRange(0, 2)));
            break;
        case SetMaxValue:
            if (!fixed)
                edit.setMaxValue(input.ConsumeIntegralInRange<qint32>(0, INT32_MAX));
            break;
        }
        if (fixed)
            checkConsistent(edit);
        if (edit.MaxValue() != 0)
            check(edit.Value() <= edit.MaxValue(), "a value above the maximum");
    }
    return 0;
}
