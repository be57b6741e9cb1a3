/*
 * Lays out a fixed window with two groups of settings, one for a time limit and one for the number
 * of players. The constructor does all the work: it keeps no pointers to the controls, which
 * belong to their group box or to the window and are deleted with it. The texts are Danish and the
 * positions are fixed.
 */
#include "ui/advancedoptions.h"

#include "ui/tumnumberedit.h"
#include "ui/windowframe.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

using WindowFrame::addLabel;
using WindowFrame::place;

namespace {

const QString Enabled = QStringLiteral("Aktiveret");

} // namespace

TForm3::TForm3()
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Avancerede spilindstillinger"));
    WindowFrame::makeFixedDialog(this, QSize(313, 346));
    WindowFrame::setBackground(this, Qt::white);
    WindowFrame::setFontWhenFirstShown(this, QStringLiteral("Tahoma"), 11);
    WindowFrame::placeWhenFirstShown(this);

    // Positions inside a group count from the group's own corner: umNumberEdit1 at (128, 56) in a
    // box at (16, 16) stands at (144, 72) in the window.
    auto *groupBox1 = place(new QGroupBox(QStringLiteral("TimeTrial"), this), "GroupBox1",
                            QRect(16, 16, 281, 137));
    auto *checkBox1 = place(new QCheckBox(Enabled, groupBox1), "CheckBox1", QRect(16, 24, 97, 17));
    addLabel(groupBox1, "Label1", QStringLiteral("Find artiklen inden for "),
             QRect(16, 56, 107, 13));
    auto *umNumberEdit1 =
        place(new TumNumberEdit(groupBox1), "umNumberEdit1", QRect(128, 56, 49, 21));
    addLabel(groupBox1, "Label2", QStringLiteral("minutter"), QRect(184, 56, 40, 13));
    auto *label7 = WindowFrame::addFixedLabel(
        groupBox1, "Label7",
        QStringLiteral("Hvis ikke spillet bliver vundet inden for tidsrummet, afsluttes det"),
        QRect(16, 88, 249, 33));
    // The sentence is too long for one line of 249 pixels, so it wraps within the label's 33
    // pixels of height.
    label7->setWordWrap(true);
    label7->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    auto *groupBox2 = place(new QGroupBox(QStringLiteral("Spillerantal"), this), "GroupBox2",
                            QRect(16, 168, 281, 129));
    auto *checkBox2 = place(new QCheckBox(Enabled, groupBox2), "CheckBox2", QRect(16, 24, 97, 17));
    addLabel(groupBox2, "Label3", QStringLiteral("Minimum"), QRect(16, 56, 40, 13));
    auto *umNumberEdit2 =
        place(new TumNumberEdit(groupBox2), "umNumberEdit2", QRect(64, 56, 41, 21));
    addLabel(groupBox2, "Label4", QStringLiteral("spillere"), QRect(112, 56, 33, 13));
    addLabel(groupBox2, "Label5", QStringLiteral("Maximum "), QRect(16, 88, 47, 13));
    auto *umNumberEdit3 =
        place(new TumNumberEdit(groupBox2), "umNumberEdit3", QRect(64, 88, 41, 21));
    addLabel(groupBox2, "Label6", QStringLiteral("spillere"), QRect(112, 88, 33, 13));

    // It has no handler: the button does nothing, and only the frame's close
    // box hides the window.
    auto *button1 = WindowFrame::addButton(this, "Button1", QStringLiteral("Luk"), {224, 312});

    // Each call starts from the control that the one before ended with, which makes a single chain
    // down both groups to the button. A new control has to be linked in at its place.
    setTabOrder(checkBox1, umNumberEdit1);
    setTabOrder(umNumberEdit1, checkBox2);
    setTabOrder(checkBox2, umNumberEdit2);
    setTabOrder(umNumberEdit2, umNumberEdit3);
    setTabOrder(umNumberEdit3, button1);
}
