// Time from the start of a race (the host settings made, the view asked for
// Special:Random on the sample encyclopedia) to the first article loaded,
// with the engine warmed up as the game window opens, and cold.
// Every sample is a fresh process: only the first article after the start
// counts.
//
// usage: browserbench [ROUNDS]

#include "browserview.h"
#include "configurebrowserview.h"
#include "sampleencyclopedia.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The player reads the target before pressing "I'm Ready"; a second is short.
constexpr int ReadingTimeMs = 1000;

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// One sample: prints the time to open the window and the time from the start
// to the first article, in ms. Warm, the view opens with the window and warms
// up as it is shown; cold, the window opens without it, and the view, the
// engine and the page are made at the start.
int sample(int argc, char *argv[], bool warm)
{
    QApplication app(argc, argv);
    SampleEncyclopedia encyclopedia(1);
    if (!encyclopedia.listen())
        return 1;
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    window.resize(861, 725);
    BrowserView *view = nullptr;
    const auto makeView = [&] {
        view = new BrowserView(&window);
        layout->addWidget(view);
        view->show();
    };

    QElapsedTimer clock;
    clock.start();
    if (warm)
        makeView();
    window.show();
    const double openMs = clock.nsecsElapsed() / 1e6;

    QTimer::singleShot(ReadingTimeMs, &app, [&] {
        clock.start();
        if (!warm)
            makeView();
        ConfigureBrowserView(view);
        QObject::connect(view->page(), &QWebEnginePage::loadFinished, &app, [&](bool ok) {
            QTextStream(stdout) << openMs << ' ' << clock.nsecsElapsed() / 1e6 << Qt::endl;
            app.exit(ok ? 0 : 1);
        });
        view->navigate(encyclopedia.articleBaseUrl() + QStringLiteral("Special:Random"));
    });
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--sample") == 0)
        return sample(argc, argv, qstrcmp(argv[2], "warm") == 0);

    const int rounds = argc > 1 ? QByteArray(argv[1]).toInt() : 11;
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);
    out << "platform: " << qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("default"))
        << ", rounds: " << rounds << Qt::endl;
    for (const char *mode : {"warm", "cold"}) {
        QList<double> opens;
        QList<double> starts;
        for (int i = 0; i < rounds; ++i) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--sample"), QString::fromLatin1(mode)});
            if (!child.waitForFinished(60000) || child.exitCode() != 0) {
                out << mode << ": sample " << i << " failed" << Qt::endl;
                return 1;
            }
            const QList<QByteArray> figures = child.readAllStandardOutput().simplified().split(' ');
            opens << figures.value(0).toDouble();
            starts << figures.value(1).toDouble();
        }
        out << mode << ": start to first article, median " << median(starts) << " ms (min "
            << *std::min_element(starts.begin(), starts.end()) << ", max "
            << *std::max_element(starts.begin(), starts.end()) << ")";
        out << "; opening the window, median " << median(opens) << " ms" << Qt::endl;
    }
    out << "target: warm start to first article at most 300 ms" << Qt::endl;
    return 0;
}
