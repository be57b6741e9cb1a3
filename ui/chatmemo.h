#pragma once

#include <QPlainTextEdit>

// A chat input: several lines of plain text, where Enter sends instead of
// breaking the line.
class ChatMemo : public QPlainTextEdit
{
    Q_OBJECT

public:
    explicit ChatMemo(QWidget *parent = nullptr);

signals:
    void enterPressed();
    void clicked();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
