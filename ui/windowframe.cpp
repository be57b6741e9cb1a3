#include "ui/windowframe.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <functional>

namespace WindowFrame {

void makeFixedDialog(QWidget *window, QSize clientSize)
{
    window->setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    window->setFixedSize(clientSize);
}

void setBackground(QWidget *widget, const QColor &colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, colour);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

void setFont(QWidget *widget, const QString &family, int pixelSize, bool bold)
{
    QFont font(family);
    // The windows' texts were laid out for Tahoma, which is narrow. Where it
    // is missing, the usual stand-in (DejaVu Sans, as wide as Verdana) runs
    // labels into the fields beside them; the condensed cut is to DejaVu Sans
    // what Tahoma is to Verdana.
    if (family == QLatin1String("Tahoma"))
        font.setFamilies({family, QStringLiteral("DejaVu Sans Condensed")});
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    widget->setFont(font);
}

namespace {

// Runs an action on a window once, when it is first shown.
class FirstShow : public QObject
{
public:
    FirstShow(QWidget *window, std::function<void(QWidget *)> action)
        : QObject(window)
        , m_action(std::move(action))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            watched->removeEventFilter(this);
            m_action(static_cast<QWidget *>(watched));
            deleteLater();
        }
        return false;
    }

private:
    std::function<void(QWidget *)> m_action;
};

void placeCentred(QWidget *window, const QWidget *anchor, QSize outerSize)
{
    QMargins frame;
    if (const QWindow *handle = window->windowHandle())
        frame = handle->frameMargins();
    if (outerSize.isValid())
        window->resize(outerSize.shrunkBy(frame));
    QRect area;
    if (anchor) {
        area = anchor->frameGeometry();
    } else if (const QScreen *screen = window->screen()) {
        area = screen->availableGeometry();
    } else {
        return;
    }
    QRect outer(QPoint(), window->size().grownBy(frame));
    outer.moveCenter(area.center());
    window->move(outer.topLeft());
}

// Measuring a text loads its font, which a window that is never shown has no
// need of: the label takes the room its text needs when it is first shown,
// and again when its font changes after that.
class LabelFitter : public QObject
{
public:
    LabelFitter(QLabel *label, const QRect &place)
        : QObject(label)
        , m_place(place)
    {
        label->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *label = static_cast<QLabel *>(watched);
        if (event->type() == QEvent::Show
            || (event->type() == QEvent::FontChange && label->isVisible()))
            label->setGeometry(
                QRect(m_place.topLeft(), m_place.size().expandedTo(label->sizeHint())));
        return false;
    }

private:
    QRect m_place;
};

} // namespace

QPushButton *addButton(QWidget *parent, const char *name, const QString &caption, QPoint topLeft)
{
    return place(new QPushButton(caption, parent), name, QRect(topLeft, QSize(75, 25)));
}

QLabel *placeLabel(QLabel *label, const char *name, const QRect &rect)
{
    label->setTextFormat(Qt::PlainText);
    place(label, name, rect);
    new LabelFitter(label, rect);
    return label;
}

QLabel *addLabel(QWidget *parent, const char *name, const QString &text, const QRect &rect)
{
    return placeLabel(new QLabel(text, parent), name, rect);
}

QLabel *addFixedLabel(QWidget *parent, const char *name, const QString &text, const QRect &rect)
{
    auto *label = place(new QLabel(parent), name, rect);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

void setFontWhenFirstShown(QWidget *window, const QString &family, int pixelSize)
{
    new FirstShow(window,
                  [family, pixelSize](QWidget *shown) { setFont(shown, family, pixelSize); });
}

void placeWhenFirstShown(QWidget *window, const QWidget *anchor, QSize outerSize)
{
    new FirstShow(window, [anchor = QPointer<const QWidget>(anchor), outerSize](QWidget *shown) {
        placeCentred(shown, anchor, outerSize);
    });
}

} // namespace WindowFrame
