/*
 * Checks the model of past races against real files in a temporary directory: the cells and page
 * data of a history written by KeptRaces, the file's bytes after reading, and the note shown when
 * no race could be read. Each test makes its own directory and model, so no state passes between
 * them. KeptRaces::write returns its races in the order in which the model lists them, which lets
 * one row number index both.
 */
#include "pastraces/pastracesmodel.h"
#include "tests/pastraces/keptraces.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// The list of past races as a model, read from a history file as the game
// keeps it; no display, no web engine.
class TestPastRacesModel : public QObject
{
    Q_OBJECT

private slots:
    void listsTheRacesNewestFirst();
    void readingLeavesTheFileAsItWas();
    void noRacesYet_data();
    void noRacesYet();
};

void TestPastRacesModel::listsTheRacesNewestFirst()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("races.jsonl"));
    const QList<KeptRaces::Kept> kept = KeptRaces::write(path);
    PastRacesModel model;
    model.read(path);

    // The file keeps UTC and the model shows local time, so the expected text goes through the
    // same conversion and holds in any time zone.
    const auto when = [](int hour) {
        return QDateTime(QDate(2024, 5, 1), QTime(hour, 0), Qt::UTC)
            .toLocalTime()
            .toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    };
    // Iliad's own pages at 0, 4000 and 9000 ms make 2 clicks and 0:09. In the other two races
    // Alice did not finish, so the time runs to the end: 60000 ms is 1:00.
    const QList<QStringList> rows{
        {when(22), "Troy", "nobody", "0", "1:00", "Alice, Carol"},
        {when(21), "Chair", "<b>Bob</b>", "0", "0:30", "<b>Bob</b>, Alice"},
        {when(20), "Iliad", "Alice (you)", "2", "0:09", "Alice, <b>Bob</b>"},
    };
    QCOMPARE(model.rowCount(), rows.size());
    QCOMPARE(model.columnCount(), int(PastRacesModel::ColumnCount));
    QStringList headers;
    for (int column = 0; column < model.columnCount(); ++column)
        headers << model.headerData(column, Qt::Horizontal).toString();
    QCOMPARE(headers,
             QStringList({"When", "Target", "Winner", "Your clicks", "Your time", "Players"}));
    for (int row = 0; row < model.rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < model.columnCount(); ++column)
            cells << model.index(row, column).data().toString();
        QCOMPARE(cells, rows.at(row));

        // The page of each, as it was drawn at the end.
        QJsonObject page = model.pageData(row);
        // The page drawn at the end lacks lookingBack; take() removes it so that the rest can be
        // compared whole.
        QCOMPARE(page.take(QStringLiteral("lookingBack")).toBool(), true);
        QCOMPARE(page, kept.at(row).page);
        QCOMPARE(model.won(row), kept.at(row).won);
    }
    QCOMPARE(model.skipped(), 1);
    QCOMPARE(model.note(),
             QStringLiteral("1 line of the history could not be read and is left out."));
}

void TestPastRacesModel::readingLeavesTheFileAsItWas()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("races.jsonl"));
    KeptRaces::write(path);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray before = file.readAll();
    file.close();
    PastRacesModel model;
    model.read(path);
    // A second read has to replace the rows of the first: the count below stays 3, not 6.
    model.read(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), before);
    QCOMPARE(model.rowCount(), 3);
}

void TestPastRacesModel::noRacesYet_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("note");

    // A null QByteArray means that no file is written; the empty but non-null one in the next row
    // gives a file of 0 bytes.
    QTest::newRow("no file") << QByteArray()
                             << "No races yet: every race you finish is listed here.";
    QTest::newRow("an empty file")
        << QByteArray("") << "No races yet: every race you finish is listed here.";
    // The first line is JSON but lacks a time and players, the second is no JSON at all.
    QTest::newRow("nothing readable")
        << QByteArray("{\"target\": \"Iliad\"}\n\x01\x02\n")
        << "No races yet: every race you finish is listed here. 2 lines of the history could "
           "not be read and are left out.";
}

void TestPastRacesModel::noRacesYet()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, note);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("races.jsonl"));
    if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    PastRacesModel model;
    model.read(path);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.note(), note);
    // Reading must not create a file where there was none.
    QCOMPARE(QFile::exists(path), !content.isNull());
}

QTEST_GUILESS_MAIN(TestPastRacesModel)
#include "tst_pastracesmodel.moc"
