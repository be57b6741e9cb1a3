/*
 * Runs the openssl program to write two authorities, three server certificates and Diffie-Hellman
 * parameters into a temporary folder that lives as long as the object. The constructor does the
 * work in one chain that stops at the first failure, whose text stays in m_error and makes
 * isValid() false. The authorities come before the servers because their files sign the server
 * certificates. The file accessors only put paths together and do not look whether a file is
 * there, so a test checks isValid() first.
 */
#include "tests/support/testcertificates.h"

#include <QDir>
#include <QFile>
#include <QProcess>

namespace {

// The file name without its ending for a server's certificate and key. The constructor writes
// under it and certificateFile() and keyFile() look under it: Trusted gives trusted.pem and
// trusted.key.
QString baseName(TestCertificates::Server server)
{
    switch (server) {
    case TestCertificates::Server::Trusted:
        return QStringLiteral("trusted");
    case TestCertificates::Server::UnknownAuthority:
        return QStringLiteral("stranger");
    case TestCertificates::Server::OtherHostName:
        return QStringLiteral("elsewhere");
    }
    // Reached only by a value outside the enumeration.
    return QString();
}

// Elliptic-curve keys: made at once, where RSA keys take a while.
const QStringList NewKey{QStringLiteral("-newkey"), QStringLiteral("ec"),
                         QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"),
                         QStringLiteral("-nodes")};

} // namespace

TestCertificates::TestCertificates()
{
    // Without a folder there is nowhere to write, so no command is run and m_error alone marks the
    // object as failed.
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder");
        return;
    }
    // QTemporaryDir makes its folder for the owner alone. Another user needs the execute
    // permission on it to open a file inside, whatever the file's own permissions are.
    QFile::setPermissions(m_dir.path(), QFile::permissions(m_dir.path()) | QFile::ReadOther
                                            | QFile::ExeOther | QFile::ReadGroup | QFile::ExeGroup);
    // The && chain skips all commands after a failed one, so m_error keeps the message of the one
    // that failed. makeServer() reads the .pem and .key of its authority, which must exist by
    // then.
    const bool made =
        makeAuthority(QStringLiteral("ca"), QStringLiteral("/CN=Quorvane Test CA"))
        && makeAuthority(QStringLiteral("strangerca"), QStringLiteral("/CN=Unknown Test CA"))
        && makeServer(baseName(Server::Trusted), QStringLiteral("ca"),
                      QStringLiteral("DNS:localhost,IP:127.0.0.1"))
        && makeServer(baseName(Server::UnknownAuthority), QStringLiteral("strangerca"),
                      QStringLiteral("DNS:localhost,IP:127.0.0.1"))
        && makeServer(baseName(Server::OtherHostName), QStringLiteral("ca"),
                      QStringLiteral("DNS:irc.elsewhere.test"))
        // A well-known group (RFC 7919): nothing to compute.
        && run({QStringLiteral("genpkey"), QStringLiteral("-genparam"),
                QStringLiteral("-algorithm"), QStringLiteral("DH"), QStringLiteral("-pkeyopt"),
                QStringLiteral("group:ffdhe2048"), QStringLiteral("-out"), dhFile()});
    if (!made)
        return;
    // openssl keeps a new private key to its owner, so the permissions are widened once the files
    // are there. Going through the folder covers the ten certificate and key files and dh.pem
    // alike.
    const QStringList files = QDir(m_dir.path()).entryList(QDir::Files);
    for (const QString &file : files)
        QFile::setPermissions(path(file), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                              | QFile::ReadOther);
}

QString TestCertificates::caFile() const
{
    return path(QStringLiteral("ca.pem"));
}

QString TestCertificates::certificateFile(Server server) const
{
    return path(baseName(server) + QStringLiteral(".pem"));
}

QString TestCertificates::keyFile(Server server) const
{
    return path(baseName(server) + QStringLiteral(".key"));
}

QString TestCertificates::dhFile() const
{
    return path(QStringLiteral("dh.pem"));
}

QString TestCertificates::path(const QString &name) const
{
    return m_dir.filePath(name);
}

// Runs one openssl command to its end, blocking the caller for up to 30 seconds, and leaves the
// reason in m_error when it fails.
bool TestCertificates::run(const QStringList &arguments)
{
    QProcess openssl;
    // openssl writes its complaints to standard error; merged, they are part of what readAll()
    // returns for the message.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // waitForFinished() is also false when the program could not be started. The exit code means
    // something only after a normal exit, so that is checked before it.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        m_error = QStringLiteral("openssl %1: %2 %3")
                      .arg(arguments.join(QLatin1Char(' ')), openssl.errorString(),
                           QString::fromLocal8Bit(openssl.readAll()));
        return false;
    }
    return true;
}

// Without -CA, req -x509 signs the certificate with its own new key. CA:TRUE and keyCertSign let a
// verifier accept it as the issuer of others.
bool TestCertificates::makeAuthority(const QString &name, const QString &subject)
{
    return run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + NewKey
               + QStringList{QStringLiteral("-keyout"), path(name + QStringLiteral(".key")),
                             QStringLiteral("-out"), path(name + QStringLiteral(".pem")),
                             QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                             subject, QStringLiteral("-addext"),
                             QStringLiteral("basicConstraints=critical,CA:TRUE"),
                             QStringLiteral("-addext"),
                             QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")});
}

bool TestCertificates::makeServer(const QString &name, const QString &authority,
                                  const QString &hostNames)
{
    return run(
        QStringList{QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-CA"),
                    path(authority + QStringLiteral(".pem")), QStringLiteral("-CAkey"),
                    path(authority + QStringLiteral(".key"))}
        + NewKey
        + QStringList{QStringLiteral("-keyout"), path(name + QStringLiteral(".key")),
                      QStringLiteral("-out"), path(name + QStringLiteral(".pem")),
                      QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                      QStringLiteral("/CN=Quorvane test server"), QStringLiteral("-addext"),
                      QStringLiteral("subjectAltName=") + hostNames, QStringLiteral("-addext"),
                      QStringLiteral("basicConstraints=critical,CA:FALSE"),
                      QStringLiteral("-addext"), QStringLiteral("extendedKeyUsage=serverAuth")});
}
