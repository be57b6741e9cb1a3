/*
 * Reads the command line, sets the server up and runs the event loop. The values are all checked
 * together before anything is built: a wrong one prints the usage and ends with 2, while a failing
 * certificate or port ends with 1. Graph, distance and TLS are applied before listening starts,
 * because TLS replaces the server object and a connection takes its distance when it is made. The
 * code here writes only the base address to the standard output; timing, key hash and errors go to
 * the standard error, so a script can read the address alone.
 */
#include "tools/sampleencyclopedia/sampleencyclopedia.h"
#include "tools/sampleencyclopedia/selfsignedcertificate.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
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
    const QCommandLineOption tls(
        QStringLiteral("tls"),
        QStringLiteral("Serve HTTPS with a certificate made at start, which no browser trusts "
                       "unless told to; the hash of its key goes to the standard error."));
    // Defaults are strings that go through the same parsing as given values, so an option left out
    // needs no case of its own.
    const QCommandLineOption roundTrip(
        QStringLiteral("round-trip"),
        QStringLiteral("Play a far server: every answer leaves this many ms after its request."),
        QStringLiteral("ms"), QStringLiteral("0"));
    const QCommandLineOption setupRoundTrips(
        QStringLiteral("setup-round-trips"),
        QStringLiteral("Round trips a new connection takes before its first answer can leave "
                       "(name look-up, TCP and TLS handshakes)."),
        QStringLiteral("count"), QStringLiteral("0"));
    const QCommandLineOption graph(
        QStringLiteral("graph"),
        QStringLiteral("Serve a large encyclopedia made up from the seed instead of the sample "
                       "articles: this many pages. The time it took goes to the standard error."),
        QStringLiteral("pages"));
    const QCommandLineOption graphLinks(
        QStringLiteral("graph-links"),
        QStringLiteral("Links a page of the made-up encyclopedia has on average."),
        QStringLiteral("count"), QStringLiteral("85"));
    const QCommandLineOption graphShape(
        QStringLiteral("shape"),
        QStringLiteral("Shape of the made-up encyclopedia: uniform (every page about as many "
                       "links) or real (links spread as on the real encyclopedia, list pages, "
                       "topics, redirects to the most linked pages)."),
        QStringLiteral("shape"), QStringLiteral("uniform"));
    parser.addOptions({tls, roundTrip, setupRoundTrips, graph, graphLinks, graphShape});
    // Ends the program by itself on --help or an unknown option; what follows sees only options
    // declared above.
    parser.process(app);

    const QStringList args = parser.positionalArguments();
    // These start as true because a conversion sets its flag only when it runs: an argument left
    // out counts as valid.
    bool portOk = true;
    bool seedOk = true;
    bool roundTripOk = true;
    bool setupOk = true;
    // The 16-bit conversion also does the range check: 70000 or -1 clears portOk.
    const quint16 port = args.size() > 0 ? args.at(0).toUShort(&portOk) : 0;
    // With --graph this one seed makes both the graph and the sequence of random articles, so
    // giving it again repeats both.
    const quint32 seed =
        args.size() > 1 ? args.at(1).toUInt(&seedOk) : QRandomGenerator::global()->generate();
    const uint roundTripMs = parser.value(roundTrip).toUInt(&roundTripOk);
    const uint setup = parser.value(setupRoundTrips).toUInt(&setupOk);
    bool graphOk = true;
    bool graphLinksOk = true;
    // This option has no default, and converting its empty value would clear graphOk, hence the
    // isSet test. A 0 here means that no graph was asked for.
    const int graphPages = parser.isSet(graph) ? parser.value(graph).toInt(&graphOk) : 0;
    const int linksPerPage = parser.value(graphLinks).toInt(&graphLinksOk);
    // An explicit "--graph 0" is refused, though 0 pages is fine when the option is absent. The
    // link count and the shape are checked even without --graph.
    if (!portOk || !seedOk || !roundTripOk || !setupOk || args.size() > 2 || !graphOk
        || graphPages < 0 || (parser.isSet(graph) && graphPages == 0) || !graphLinksOk
        || linksPerPage < 0
        || (parser.value(graphShape) != u"uniform" && parser.value(graphShape) != u"real")) {
        QTextStream(stderr) << "usage: sample-encyclopedia [--tls] [--round-trip ms] "
                               "[--setup-round-trips count] "
                               "[--graph pages [--graph-links count] [--shape uniform|real]] "
                               "[port] [seed]\n";
        return 2;
    }

    SampleEncyclopedia encyclopedia(seed);
    if (parser.isSet(graph)) {
        QElapsedTimer clock;
        clock.start();
        // The clock covers the generation only. The pages reported include redirects but no
        // missing pages, and the links are counted after repeats were dropped.
        encyclopedia.generateGraph(graphPages, linksPerPage, seed,
                                   parser.value(graphShape) == u"real"
                                       ? GraphGenerator::Shape::Real
                                       : GraphGenerator::Shape::Uniform);
        QTextStream(stderr) << "Made " << encyclopedia.linkGraph().writtenCount() << " pages with "
                            << encyclopedia.linkGraph().linkCount() << " links in "
                            << clock.elapsed() << " ms\n";
    }
    encyclopedia.setDistance({std::chrono::milliseconds(roundTripMs), int(setup)});
    // This has to come before listen(): useTls() puts a new server in place of the old one, and
    // the new one is not listening yet.
    if (parser.isSet(tls)) {
        const SelfSignedCertificate certificate = SelfSignedCertificate::make();
        if (certificate.isNull()) {
            QTextStream(stderr) << certificate.errorString() << '\n';
            return 1;
        }
        encyclopedia.useTls(certificate.certificate(), certificate.key());
        QTextStream(stderr) << "Certificate key hash (SHA-256): " << certificate.publicKeyHash()
                            << '\n';
    }
    // With port 0 the system picks a free port, which articleBaseUrl() then reads back from the
    // server.
    if (!encyclopedia.listen(port)) {
        QTextStream(stderr) << "Cannot listen on port " << port << ": "
                            << encyclopedia.errorString() << '\n';
        return 1;
    }
    // Qt::endl flushes, so a program reading through a pipe gets the address before the event loop
    // starts waiting.
    QTextStream(stdout) << encyclopedia.articleBaseUrl() << Qt::endl;
    return app.exec();
}
