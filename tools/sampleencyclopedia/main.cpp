#include "sampleencyclopedia.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRandomGenerator>
#include <QTextStream>

// Serves the sample encyclopedia for playing offline: start the game with
// QUORVANE_ARTICLE_BASE_URL set to the address this prints.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Serves the sample encyclopedia on the loopback interface."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("port"),
                                 QStringLiteral("Port to listen on; 0 or none takes a free one."));
    parser.addPositionalArgument(
        QStringLiteral("seed"),
        QStringLiteral("Seed of the random-article page; none picks one at random."));
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    bool portOk = true;
    bool seedOk = true;
    const quint16 port = args.size() > 0 ? args.at(0).toUShort(&portOk) : 0;
    const quint32 seed =
        args.size() > 1 ? args.at(1).toUInt(&seedOk) : QRandomGenerator::global()->generate();
    if (!portOk || !seedOk || args.size() > 2) {
        QTextStream(stderr) << "usage: sample-encyclopedia [port] [seed]\n";
        return 2;
    }

    SampleEncyclopedia encyclopedia(seed);
    if (!encyclopedia.listen(port)) {
        QTextStream(stderr) << "Cannot listen on port " << port << ": "
                            << encyclopedia.errorString() << '\n';
        return 1;
    }
    QTextStream(stdout) << encyclopedia.articleBaseUrl() << Qt::endl;
    return app.exec();
}
