// Time from the start of a race (the host settings made, the view asked for
// the first page) to the first article loaded, from the sample encyclopedia
// over HTTPS playing a far server: every answer a round trip after its
// request, every new connection some round trips more for its set-up (name
// look-up, TCP and TLS handshakes). A race without a start asks for
// Special:Random, whose redirect costs a round trip before the article; a
// race with the host's start asks for the article itself. Beside each the
// floor: the round trips it needs (two, or one), plus the time that the same
// start takes on loopback.
//
// Every sample is a fresh process, with a server of its own in this one:
// only the first article after the start counts. The cases:
//   loopback        no distance; the engine and a connection warm, as in the game
//   warm            far; the engine warm, a connection kept warm, as in the game
//   cold            far; the engine warm, no connection kept warm
//   cold engine     far; the view and the engine made at the start
//   start loopback  loopback, the game's start article asked for
//   start warm      warm, the game's start article asked for
//
// usage: browserbench [ROUNDS] [ROUND_TRIP_MS] [SETUP_ROUND_TRIPS]

#include "game/browserview.h"
#include "game/configurebrowserview.h"
#include "tools/sampleencyclopedia/sampleencyclopedia.h"
#include "tools/sampleencyclopedia/selfsignedcertificate.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The player reads the target before pressing "I'm Ready"; two seconds are
// short, and time enough for the connection to be warmed from far away.
constexpr int ReadingTimeMs = 2000;

struct Case
{
    const char *name;
    bool far;
    bool warmEngine;
    bool warmConnection;
    // The host's start article rather than a random one.
    bool start;
};

constexpr Case Cases[] = {
    {"loopback", false, true, true, false},      {"warm", true, true, true, false},
    {"cold", true, true, false, false},          {"cold engine", true, false, false, false},
    {"start loopback", false, true, true, true}, {"start warm", true, true, true, true},
};

// An article of the sample encyclopedia, as a host's start would be.
const QString StartArticle = QStringLiteral("Coffee");

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// One sample: prints the time from the start to the first article, in ms.
int sample(int argc, char *argv[], const Case &which, const QString &articleBaseUrl)
{
    QApplication app(argc, argv);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    window.resize(861, 725);
    BrowserView *view = nullptr;
    const auto makeView = [&] {
        view = new BrowserView(&window);
        layout->addWidget(view);
        view->show();
    };
    if (which.warmEngine)
        makeView();
    if (which.warmConnection)
        view->keepConnectionWarm(articleBaseUrl);
    window.show();

    QElapsedTimer clock;
    QTimer::singleShot(ReadingTimeMs, &app, [&] {
        clock.start();
        if (!view)
            makeView();
        ConfigureBrowserView(view);
        QObject::connect(view->page(), &QWebEnginePage::loadFinished, &app, [&](bool ok) {
            QTextStream(stdout) << clock.nsecsElapsed() / 1e6 << Qt::endl;
            app.exit(ok ? 0 : 1);
        });
        view->navigate(articleBaseUrl
                       + (which.start ? StartArticle : QStringLiteral("Special:Random")));
    });
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 4 && qstrcmp(argv[1], "--sample") == 0) {
        const Case &which = Cases[QByteArray(argv[2]).toInt()];
        return sample(argc, argv, which, QString::fromUtf8(argv[3]));
    }

    QCoreApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 11;
    const int roundTripMs = argc > 2 ? QByteArray(argv[2]).toInt() : 100;
    const int setupRoundTrips = argc > 3 ? QByteArray(argv[3]).toInt() : 3;
    QTextStream out(stdout);
    const SelfSignedCertificate certificate = SelfSignedCertificate::make();
    if (certificate.isNull()) {
        out << certificate.errorString() << Qt::endl;
        return 1;
    }
    // The samples' engines take this one certificate, and no other one that
    // no authority vouches for.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"),
                       environment.value(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"))
                           + QStringLiteral(" --ignore-certificate-errors-spki-list=")
                           + QString::fromLatin1(certificate.publicKeyHash()));

    out << "platform: " << qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default"))
        << ", rounds: " << rounds << ", HTTPS, round trip " << roundTripMs
        << " ms, a new connection " << setupRoundTrips << " round trips more" << Qt::endl;
    QHash<QString, double> medians;
    for (int c = 0; c < int(std::size(Cases)); ++c) {
        const Case &which = Cases[c];
        QList<double> starts;
        for (int i = 0; i < rounds; ++i) {
            SampleEncyclopedia encyclopedia(quint32(i + 1));
            encyclopedia.useTls(certificate.certificate(), certificate.key());
            if (which.far)
                encyclopedia.setDistance({std::chrono::milliseconds(roundTripMs), setupRoundTrips});
            if (!encyclopedia.listen()) {
                out << encyclopedia.errorString() << Qt::endl;
                return 1;
            }
            QProcess child;
            child.setProcessEnvironment(environment);
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            QEventLoop loop;
            QObject::connect(&child, &QProcess::finished, &loop, &QEventLoop::quit);
            QObject::connect(&child, &QProcess::errorOccurred, &loop, &QEventLoop::quit);
            QTimer::singleShot(60000, &loop, &QEventLoop::quit);
            // The server answers from this event loop while the sample runs.
            child.start(
                QCoreApplication::applicationFilePath(),
                {QStringLiteral("--sample"), QString::number(c), encyclopedia.articleBaseUrl()});
            loop.exec();
            if (child.state() != QProcess::NotRunning || child.exitCode() != 0) {
                child.kill();
                child.waitForFinished();
                out << which.name << ": sample " << i << " failed" << Qt::endl;
                return 1;
            }
            starts << child.readAllStandardOutput().trimmed().toDouble();
        }
        medians.insert(QString::fromLatin1(which.name), median(starts));
        out << qSetFieldWidth(15) << Qt::left << which.name << qSetFieldWidth(0)
            << " start to first article, median " << median(starts) << " ms (min "
            << *std::min_element(starts.begin(), starts.end()) << ", max "
            << *std::max_element(starts.begin(), starts.end()) << ")" << Qt::endl;
    }
    const double floor = 2 * roundTripMs + medians.value(QStringLiteral("loopback"));
    out << "floor: two round trips and the loopback time, " << floor << " ms" << Qt::endl;
    for (const char *name : {"warm", "cold", "cold engine"})
        out << name << " / floor: " << medians.value(QString::fromLatin1(name)) / floor << "x"
            << Qt::endl;
    const double startFloor = roundTripMs + medians.value(QStringLiteral("start loopback"));
    out << "start floor: one round trip and the loopback time, " << startFloor << " ms" << Qt::endl;
    out << "start warm / start floor: " << medians.value(QStringLiteral("start warm")) / startFloor
        << "x" << Qt::endl;
    out << "target: warm within 1.2x the floor, start warm within 1.2x the start floor" << Qt::endl;
    return 0;
}
