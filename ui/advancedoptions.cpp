#include "advancedoptions.h"

#include "tumnumberedit.h"
#include "windowframe.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

namespace {

template <typename Control>
Control *addControl(QWidget *parent, const char *name, const QRect &place)
{
    auto *control = new Control(parent);
    control->setObjectName(QLatin1String(name));
    control->setGeometry(place);
    return control;
}

QGroupBox *addGroupBox(QWidget *parent, const char *name, const QString &title, const QRect &place)
{
    auto *groupBox = addControl<QGroupBox>(parent, name, place);
    groupBox->setTitle(title);
    return groupBox;
}

QCheckBox *addCheckBox(QWidget *parent, const char *name, const QRect &place)
{
    auto *checkBox = addControl<QCheckBox>(parent, name, place);
    checkBox->setText(QStringLiteral("Aktiveret"));
    return checkBox;
}

void addLabel(QWidget *parent, const char *name, const QString &text, const QRect &place)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    WindowFrame::placeLabel(label, place);
}

} // namespace

TForm3::TForm3()
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Avancerede spilindstillinger"));
    WindowFrame::makeFixedDialog(this, QSize(313, 346));
    WindowFrame::setBackground(this, Qt::white);
    WindowFrame::setFont(this, QStringLiteral("Tahoma"), 11);
    WindowFrame::placeWhenFirstShown(this);

    QGroupBox *groupBox1 =
        addGroupBox(this, "GroupBox1", QStringLiteral("TimeTrial"), QRect(16, 16, 281, 137));
    QCheckBox *checkBox1 = addCheckBox(groupBox1, "CheckBox1", QRect(16, 24, 97, 17));
    addLabel(groupBox1, "Label1", QStringLiteral("Find artiklen inden for "),
             QRect(16, 56, 107, 13));
    auto *umNumberEdit1 =
        addControl<TumNumberEdit>(groupBox1, "umNumberEdit1", QRect(128, 56, 49, 21));
    addLabel(groupBox1, "Label2", QStringLiteral("minutter"), QRect(184, 56, 40, 13));
    auto *label7 = addControl<QLabel>(groupBox1, "Label7", QRect(16, 88, 249, 33));
    label7->setTextFormat(Qt::PlainText);
    label7->setWordWrap(true);
    label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label7->setText(
        QStringLiteral("Hvis ikke spillet bliver vundet inden for tidsrummet, afsluttes det"));

    QGroupBox *groupBox2 =
        addGroupBox(this, "GroupBox2", QStringLiteral("Spillerantal"), QRect(16, 168, 281, 129));
    QCheckBox *checkBox2 = addCheckBox(groupBox2, "CheckBox2", QRect(16, 24, 97, 17));
    addLabel(groupBox2, "Label3", QStringLiteral("Minimum"), QRect(16, 56, 40, 13));
    auto *umNumberEdit2 =
        addControl<TumNumberEdit>(groupBox2, "umNumberEdit2", QRect(64, 56, 41, 21));
    addLabel(groupBox2, "Label4", QStringLiteral("spillere"), QRect(112, 56, 33, 13));
    addLabel(groupBox2, "Label5", QStringLiteral("Maximum "), QRect(16, 88, 47, 13));
    auto *umNumberEdit3 =
        addControl<TumNumberEdit>(groupBox2, "umNumberEdit3", QRect(64, 88, 41, 21));
    addLabel(groupBox2, "Label6", QStringLiteral("spillere"), QRect(112, 88, 33, 13));

    // It has no handler: the button does nothing, and only the frame's close
    // box hides the window.
    auto *button1 = addControl<QPushButton>(this, "Button1", QRect(224, 312, 75, 25));
    button1->setText(QStringLiteral("Luk"));

    setTabOrder(checkBox1, umNumberEdit1);
    setTabOrder(umNumberEdit1, checkBox2);
    setTabOrder(checkBox2, umNumberEdit2);
    setTabOrder(umNumberEdit2, umNumberEdit3);
    setTabOrder(umNumberEdit3, button1);
}
