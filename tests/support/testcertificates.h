#pragma once

#include <QString>
#include <QTemporaryDir>

// Certificates for TLS tests, made with openssl when the object is made: an
// authority that the test trusts, and server certificates that verify against
// it or fail to in one way each. Keys are readable by anyone, since a server
// started as root reads them as another user.
class TestCertificates
{
public:
    enum class Server {
        // Issued by the trusted authority for "localhost" and 127.0.0.1.
        Trusted,
        // Issued for "localhost" and 127.0.0.1 by an authority nobody trusts.
        UnknownAuthority,
        // Issued by the trusted authority for another host name only.
        OtherHostName,
    };

    TestCertificates();

    // False when openssl failed; error() says why.
    bool isValid() const { return m_error.isEmpty(); }
    const QString &error() const { return m_error; }

    // The trusted authority's certificate (PEM).
    QString caFile() const;
    QString certificateFile(Server server) const;
    QString keyFile(Server server) const;
    // Diffie-Hellman parameters for the servers, which would otherwise make
    // their own at start and take seconds doing so.
    QString dhFile() const;

private:
    bool run(const QStringList &arguments);
    bool makeAuthority(const QString &name, const QString &subject);
    bool makeServer(const QString &name, const QString &authority, const QString &hostNames);
    QString path(const QString &name) const;

    QTemporaryDir m_dir;
    QString m_error;
};
