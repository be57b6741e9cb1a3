/*
 * Checks which TLS mode, port and authority file GameSettings takes from environment variables.
 * Each row of ircConnection_data() lists variables and the expected settings; ircConnection()
 * builds an environment from them alone and compares the outcome.
 */
#include "settings/gamesettings.h"

#include <QTest>

// Where the IRC connection goes, from the environment the program starts in.
class TestGameSettings : public QObject
{
    Q_OBJECT

private slots:
    void ircConnection_data();
    void ircConnection();
};

void TestGameSettings::ircConnection_data()
{
    // Entries have the form NAME=value; an empty list means that nothing is set.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<bool>("tls");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("caFile");

    QTest::newRow("nothing set: TLS on its port") << QStringList() << true << "6697"
                                                  << "";
    QTest::newRow("TLS off: the plain-text port")
        << QStringList{"QUORVANE_IRC_TLS=0"} << false << "6667"
        << "";
    // Blanks around the value and its letter case do not matter: " Off " turns TLS off just as 0
    // does.
    QTest::newRow("TLS off in words") << QStringList{"QUORVANE_IRC_TLS= Off "} << false << "6667"
                                      << "";
    QTest::newRow("TLS on said outright") << QStringList{"QUORVANE_IRC_TLS=1"} << true << "6697"
                                          << "";
    // Only a recognised "off" gives up encryption, so a typing error cannot cause a plain-text
    // connection.
    QTest::newRow("a mistyped value keeps TLS on")
        << QStringList{"QUORVANE_IRC_TLS=nope"} << true << "6697"
        << "";
    QTest::newRow("an empty value keeps TLS on")
        << QStringList{"QUORVANE_IRC_TLS="} << true << "6697"
        << "";
    // A port that is set wins over the default in both modes, here over 6697 and in the next row
    // over 6667.
    QTest::newRow("port over TLS") << QStringList{"QUORVANE_IRC_PORT=7000"} << true << "7000"
                                   << "";
    QTest::newRow("port in plain text")
        << QStringList{"QUORVANE_IRC_TLS=0", "QUORVANE_IRC_PORT=7000"} << false << "7000"
        << "";
    QTest::newRow("an authority of one's own")
        << QStringList{"QUORVANE_IRC_CA_FILE=/etc/quorvane/ca.pem"} << true << "6697"
        << "/etc/quorvane/ca.pem";
}

void TestGameSettings::ircConnection()
{
    QFETCH(QStringList, environment);
    QFETCH(bool, tls);
    QFETCH(QString, port);
    QFETCH(QString, caFile);

    // Starts empty, so variables set on the machine running the test have no influence.
    QProcessEnvironment env;
    // Splits at the first equals sign only. "QUORVANE_IRC_TLS=" thus gives a variable that is set
    // but empty, which is a different case from one that is missing.
    for (const QString &variable : environment)
        env.insert(variable.section('=', 0, 0), variable.section('=', 1));
    const GameSettings settings = GameSettings::fromEnvironment(env);
    QCOMPARE(settings.Tls, tls);
    QCOMPARE(settings.ServerPort, port);
    QCOMPARE(settings.CaFile, caFile);
    // No row sets a host, so the default must come through untouched.
    QCOMPARE(settings.ServerHost, GameSettings::defaults().ServerHost);
}

QTEST_GUILESS_MAIN(TestGameSettings)
#include "tst_gamesettings.moc"
