#pragma once

#include <QLabel>

// A label used as a link: blue text, a pointing hand over it, and a click
// that a window can act upon.
class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    LinkLabel(const QString &text, QWidget *parent);

signals:
    // The left button was pressed and released on the label.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_pressed = false;
};
