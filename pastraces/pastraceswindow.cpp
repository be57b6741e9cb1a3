/*
 * Shows the stored races in a table above and the results page of the current row below. The
 * constructor wires the table to the model, open() refreshes both from the history file, and a
 * change of current row leads to openRace(), which hands that row's data to the web view and
 * navigates it to the win or the game-over page.
 */
#include "pastraces/pastraceswindow.h"

#include "game/browserpage.h"
#include "game/browserview.h"
#include "game/configurebrowserview.h"
#include "pastraces/pastracesmodel.h"
#include "ui/handlerguard.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QSplitter>
#include <QTableView>
#include <QVBoxLayout>

PastRacesWindow::PastRacesWindow(const QString &historyFile, const QString &winPageUrl,
                                 const QString &gameOverPageUrl, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_historyFile(historyFile)
    , m_winPageUrl(winPageUrl)
    , m_gameOverPageUrl(gameOverPageUrl)
    , m_model(new PastRacesModel(this))
{
    setObjectName(QStringLiteral("PastRaces"));
    setWindowTitle(QStringLiteral("Past races"));
    resize(900, 700);

    m_note = new QLabel(this);
    m_note->setObjectName(QStringLiteral("Note"));
    // Plain text keeps Qt from reading anything in the note as markup.
    m_note->setTextFormat(Qt::PlainText);
    m_note->setWordWrap(true);

    m_list = new QTableView(this);
    m_list->setObjectName(QStringLiteral("RaceList"));
    m_list->setAccessibleName(QStringLiteral("Past races"));
    m_list->setModel(m_model);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setWordWrap(false);
    m_list->verticalHeader()->hide();
    m_list->horizontalHeader()->setStretchLastSection(true);
    // Connected after setModel(), because that call gives the table a new selection model and a
    // connection to an earlier one would not follow it. The current row can also become invalid,
    // for example when the model is reset, and then there is no race to open.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid())
                    runGuarded(this, [&] { openRace(current.row()); });
            });

    auto *listPart = new QWidget(this);
    auto *listLayout = new QVBoxLayout(listPart);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->addWidget(m_note);
    listLayout->addWidget(m_list);

    m_splitter = new QSplitter(Qt::Vertical, this);
    m_splitter->addWidget(listPart);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_splitter);
}

void PastRacesWindow::open()
{
    m_model->read(m_historyFile);
    // The note and the column widths both depend on what read() has just loaded, so they come
    // after it.
    m_note->setText(m_model->note());
    m_note->setVisible(!m_note->text().isEmpty());
    m_list->resizeColumnsToContents();
    show();
    raise();
    activateWindow();
}

void PastRacesWindow::openRace(int row)
{
    if (!m_view) {
        m_view = new BrowserView(this);
        m_view->setObjectName(QStringLiteral("ResultsView"));
        m_view->setAccessibleName(QStringLiteral("Results"));
        ConfigureBrowserView(m_view);
        m_splitter->addWidget(m_view);
        // Sizes are given only now that the splitter holds both parts: the list gets 2 shares of
        // the height to the results' 5.
        m_splitter->setSizes({200, 500});
    }
    // The data is set before navigating, so that it is in place when the results page loads.
    m_view->browserPage()->setResults(m_model->pageData(row));
    m_view->navigate(m_model->won(row) ? m_winPageUrl : m_gameOverPageUrl);
}
