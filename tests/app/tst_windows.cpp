#include "app/windowset.h"
#include "settings/gamesettings.h"
#include "settings/settingsstore.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <memory>

// What holds for every window as the program builds and shows it, with the
// fonts at hand standing in for the design's: a longer caption, a wider font,
// markup from the network or a control put in the wrong place breaks it.
class TestWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase_data();
    void initTestCase();
    void frame();
    void labelsFitTheirText();
    void captionsFitTheirButtons();
    void textIsNeverMarkup();
    void controlsDoNotOverlap();
    void tabOrder();

private:
    QWidget *window() const;

    QTemporaryDir m_dir;
    SettingsStore m_store{m_dir.filePath(QStringLiteral("settings.json"))};
    GameSettings m_settings;
    std::unique_ptr<WindowSet> m_windows;
};

namespace {

// The controls of a window that its design names, as they are shown.
QWidgetList namedControls(const QWidget *parent)
{
    QWidgetList controls;
    for (QWidget *child : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        const QString name = child->objectName();
        if (!child->isWindow() && child->isVisible() && !name.isEmpty()
            && !name.startsWith(QLatin1String("qt_")))
            controls << child;
    }
    return controls;
}

QString pairName(const QWidget *a, const QWidget *b)
{
    QStringList names{a->objectName(), b->objectName()};
    names.sort();
    return names.join(QLatin1Char(' '));
}

// Where a control shows anything: for a label, the ink of its text. A field
// may lie over the blank that ends a label's text.
QRect shownArea(const QWidget *control)
{
    const auto *label = qobject_cast<const QLabel *>(control);
    if (!label || label->wordWrap() || !label->pixmap().isNull())
        return control->geometry();
    const QRect ink = label->fontMetrics().tightBoundingRect(label->text());
    return QRect(label->x() + ink.left(), label->y(), ink.width(), label->height());
}

// The width that the style leaves a button for its caption.
int captionRoom(const QAbstractButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    const QStyle::SubElement contents = qobject_cast<const QCheckBox *>(button)
                                            ? QStyle::SE_CheckBoxContents
                                            : QStyle::SE_PushButtonContents;
    return button->style()->subElementRect(contents, &option, button).width();
}

} // namespace

void TestWindows::initTestCase_data()
{
    QTest::addColumn<QString>("window");
    // Pairs of controls known to lie over one another.
    QTest::addColumn<QStringList>("overlaps");
    // The order that Tab takes through the window, where the design fixes one.
    QTest::addColumn<QStringList>("tabOrder");
    QTest::addColumn<QString>("caption");
    // The game window's size includes its frame; the others' do not.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("fixedSize");
    QTest::addColumn<bool>("whiteBackground");
    QTest::addColumn<QString>("fontFamily");
    QTest::addColumn<int>("fontPixels");

    // The name field and its heading lie on the banner.
    QTest::newRow("lobby") << "Form1" << QStringList{"Image1 Label1", "Image1 umValidEdit1"}
                           << QStringList{"umValidEdit1", "Button4", "ComboBox1", "ListBox1",
                                          "Button2",      "Button1", "Button3",   "Button6",
                                          "Memo1",        "Memo2",   "PastRacesButton"}
                           << "Quorvane" << QSize(793, 475) << true << true << "Segoe UI" << 11;
    QTest::newRow("game") << "Form2" << QStringList() << QStringList() << "Quorvane"
                          << QSize(861, 725) << false << false << "Tahoma" << 11;
    // The stand-in for Tahoma draws the last stroke of "Maximum" on the edge
    // of the field beside it.
    QTest::newRow("options") << "Form3" << QStringList{"Label5 umNumberEdit3"}
                             << QStringList{"CheckBox1",     "umNumberEdit1", "CheckBox2",
                                            "umNumberEdit2", "umNumberEdit3", "Button1"}
                             << "Avancerede spilindstillinger" << QSize(313, 346) << true << true
                             << "Tahoma" << 11;
    QTest::newRow("about") << "Form4" << QStringList() << QStringList() << "Om..."
                           << QSize(232, 232) << true << true << "Tahoma" << 16;
}

void TestWindows::initTestCase()
{
    m_settings = GameSettings::defaults();
    // No server: the lobby attempts no connection, and the game window's web
    // view reaches no site.
    m_settings.ServerHost.clear();
    m_settings.ArticleBaseUrl = QStringLiteral("http://127.0.0.1:9/wiki/");
    m_windows = std::make_unique<WindowSet>(m_settings, m_store, [] {});
    // Labels take the room their text needs when they are first shown.
    for (QWidget *w :
         QWidgetList{&m_windows->lobby, &m_windows->game, &m_windows->options, &m_windows->about}) {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
    }
}

QWidget *TestWindows::window() const
{
    QFETCH_GLOBAL(QString, window);
    for (QWidget *w :
         QWidgetList{&m_windows->lobby, &m_windows->game, &m_windows->options, &m_windows->about})
        if (w->objectName() == window)
            return w;
    return nullptr;
}

void TestWindows::frame()
{
    QFETCH_GLOBAL(QString, caption);
    QFETCH_GLOBAL(QSize, size);
    QFETCH_GLOBAL(bool, fixedSize);
    QFETCH_GLOBAL(bool, whiteBackground);
    QFETCH_GLOBAL(QString, fontFamily);
    QFETCH_GLOBAL(int, fontPixels);
    QWidget *w = window();
    QVERIFY(w);

    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w == &m_windows->game ? w->frameGeometry().size() : w->size(), size);
    QCOMPARE(w->minimumSize() == w->maximumSize(), fixedSize);
    QCOMPARE(bool(w->windowFlags() & Qt::WindowMaximizeButtonHint), !fixedSize);
    QCOMPARE(w->palette().color(QPalette::Window) == QColor(Qt::white), whiteBackground);
    QVERIFY(w->autoFillBackground());
    QCOMPARE(w->font().family(), fontFamily);
    QCOMPARE(w->font().pixelSize(), fontPixels);

    if (w == &m_windows->game) {
        // The log panel under the web view starts 82 pixels high.
        QCOMPARE(w->findChild<QWidget *>(QStringLiteral("Panel1"))->height(), 82);
        QCOMPARE(w->findChild<QWidget *>(QStringLiteral("Panel2"))->height(), 41);
    }
    // The about window is centred over the lobby instead.
    if (w != &m_windows->about) {
        const QRect screen = w->screen()->availableGeometry();
        QVERIFY(qAbs(w->frameGeometry().center().x() - screen.center().x()) <= 2);
    }
}

void TestWindows::labelsFitTheirText()
{
    QWidget *w = window();
    QVERIFY(w);
    for (const QLabel *label : w->findChildren<QLabel *>()) {
        if (!label->pixmap().isNull())
            continue;
        const QByteArray name = label->objectName().toLatin1();
        if (label->wordWrap()) {
            QVERIFY2(label->heightForWidth(label->width()) <= label->height(), name);
        } else {
            QVERIFY2(label->width() >= label->sizeHint().width(), name);
            QVERIFY2(label->height() >= label->sizeHint().height(), name);
        }
        // Beyond its group or window a label is cut.
        QVERIFY2(label->parentWidget()->rect().contains(label->geometry()), name);
    }
}

void TestWindows::captionsFitTheirButtons()
{
    QWidget *w = window();
    QVERIFY(w);
    for (const QAbstractButton *button : w->findChildren<QAbstractButton *>()) {
        if (!button->isVisible())
            continue;
        QVERIFY2(button->fontMetrics().horizontalAdvance(button->text()) <= captionRoom(button),
                 button->objectName().toLatin1());
    }
}

void TestWindows::textIsNeverMarkup()
{
    QWidget *w = window();
    QVERIFY(w);
    // Logs and chat are plain-text boxes; a rich-text box would take markup
    // from the network as markup.
    QCOMPARE(w->findChildren<QTextEdit *>(), QList<QTextEdit *>());
    for (const QLabel *label : w->findChildren<QLabel *>())
        if (label->pixmap().isNull())
            QVERIFY2(label->textFormat() == Qt::PlainText, label->objectName().toLatin1());
}

void TestWindows::controlsDoNotOverlap()
{
    QFETCH_GLOBAL(QStringList, overlaps);
    QWidget *w = window();
    QVERIFY(w);
    QWidgetList parents{w};
    parents << w->findChildren<QWidget *>();
    for (const QWidget *parent : parents) {
        const QWidgetList controls = namedControls(parent);
        for (qsizetype i = 0; i < controls.size(); ++i)
            for (qsizetype j = i + 1; j < controls.size(); ++j) {
                const QString pair = pairName(controls.at(i), controls.at(j));
                if (!overlaps.contains(pair))
                    QVERIFY2(!shownArea(controls.at(i)).intersects(shownArea(controls.at(j))),
                             qPrintable(pair));
            }
    }
}

void TestWindows::tabOrder()
{
    QFETCH_GLOBAL(QStringList, tabOrder);
    if (tabOrder.isEmpty())
        QSKIP("The design fixes no tab order for this window");
    QWidget *w = window();
    QVERIFY(w);
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    w->findChild<QWidget *>(tabOrder.first())->setFocus();

    QStringList order{QApplication::focusWidget()->objectName()};
    for (qsizetype i = 0; i < tabOrder.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order << QApplication::focusWidget()->objectName();
    }
    // Round to the first again.
    QCOMPARE(order, tabOrder + QStringList{tabOrder.first()});
}

QTEST_MAIN(TestWindows)
#include "tst_windows.moc"
