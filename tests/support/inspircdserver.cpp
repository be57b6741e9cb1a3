/*
 * Writes a message of the day and a configuration for InspIRCd into the given directory and
 * returns the arguments that start it there. prepare() assembles the configuration from a fixed
 * frame and two parts that depend on the object's settings: tlsConfig() adds whole tags for a
 * second, encrypted port, and floodConfig() adds attributes inside the connect tag.
 */
#include "tests/support/inspircdserver.h"

#include <QFile>

namespace {

// WriteOnly alone truncates an existing file in Qt, so an earlier configuration is replaced.
bool writeFile(const QString &path, const QString &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text.toUtf8()) >= 0;
}

} // namespace

QString InspircdServer::tlsConfig() const
{
    // An empty string leaves its place in the configuration blank, and the plain port is then the
    // sole one.
    if (!hasTls())
        return QString();
    return QStringLiteral("<module name=\"ssl_gnutls\">\n"
                          "<sslprofile name=\"Clients\" provider=\"gnutls\" certfile=\"%1\" "
                          "keyfile=\"%2\" dhfile=\"%3\" hash=\"sha256\" "
                          "requestclientcert=\"no\">\n"
                          "<bind address=\"127.0.0.1\" port=\"%4\" type=\"clients\" "
                          "sslprofile=\"Clients\">\n")
        .arg(tlsFiles().certificate, tlsFiles().key, tlsFiles().dhParameters)
        .arg(tlsPort());
}

QString InspircdServer::floodConfig() const
{
    // The values of the "main" <connect> block of InspIRCd's example
    // configuration (inspircd.conf.example); without fake lag, queues that
    // no test's flood fills.
    if (m_fakeLag)
        return QStringLiteral("threshold=\"10\" commandrate=\"1000\" fakelag=\"yes\" "
                              "recvq=\"10K\" softsendq=\"10240\" hardsendq=\"1M\"");
    // Fake lag delays a client's commands; with it off, the receive queue is 65536 bytes instead
    // of 10K.
    return QStringLiteral("fakelag=\"off\" recvq=\"65536\" softsendq=\"1048576\" "
                          "hardsendq=\"1048576\"");
}

QString InspircdServer::program() const
{
    return QStringLiteral("inspircd");
}

QStringList InspircdServer::prepare(const QString &dir, quint16 port)
{
    const QString motd = dir + QStringLiteral("/motd.txt");
    const QString path = dir + QStringLiteral("/inspircd.conf");
    // The placeholders are filled by number, not by position: %1 is the port, then %2, %3 and %4
    // take the motd path, the TLS tags and the flood attributes in one call, so percent signs in
    // those texts stay untouched.
    const bool written =
        writeFile(motd, QStringLiteral("Welcome to the test server\n"))
        && writeFile(
            path,
            QStringLiteral(
                "<server name=\"irc.test\" description=\"Quorvane test server\" network=\"Test\">\n"
                "<admin name=\"test\" nick=\"test\" email=\"test@localhost\">\n"
                "<bind address=\"127.0.0.1\" port=\"%1\" type=\"clients\">\n"
                "%3"
                "<connect allow=\"*\" timeout=\"60\" pingfreq=\"120\" localmax=\"1000\" "
                "globalmax=\"1000\" maxconnwarn=\"off\" resolvehostnames=\"no\" %4>\n"
                "<files motd=\"%2\">\n")
                .arg(port)
                .arg(motd, tlsConfig(), floodConfig()));
    if (!written)
        return {};
    // With --nofork the server stays in the process that was started instead of going to the
    // background.
    return {QStringLiteral("--nofork"), QStringLiteral("--runasroot"), QStringLiteral("--nopid"),
            QStringLiteral("--config=") + path};
}
