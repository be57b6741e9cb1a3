#pragma once

#include <QWidget>

class BrowserView;
class PastRacesModel;
class QLabel;
class QSplitter;
class QTableView;

// "Past races": the races of the history, newest first, and the results page
// of the one picked, drawn again from the data it was drawn with at the end.
// A view over PastRacesModel; the web view is made when the first race is
// opened.
class PastRacesWindow : public QWidget
{
    Q_OBJECT

public:
    PastRacesWindow(const QString &historyFile, const QString &winPageUrl,
                    const QString &gameOverPageUrl, QWidget *parent = nullptr);

    // Reads the history again, races kept since included, and shows the
    // window in front.
    void open();

    PastRacesModel *model() const { return m_model; }
    // Null until a race is opened.
    BrowserView *resultsView() const { return m_view; }

private:
    void openRace(int row);

    const QString m_historyFile;
    const QString m_winPageUrl;
    const QString m_gameOverPageUrl;
    PastRacesModel *m_model;
    QLabel *m_note;
    QTableView *m_list;
    QSplitter *m_splitter;
    BrowserView *m_view = nullptr;
};
