/*
 * Has the openssl program write a new key and certificate into a temporary directory and reads
 * both back into memory. A failure on the way leaves its reason in m_error and a certificate or
 * key that is null, so callers check isNull() before using either.
 */
#include "tools/sampleencyclopedia/selfsignedcertificate.h"

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

SelfSignedCertificate SelfSignedCertificate::make()
{
    SelfSignedCertificate made;
    // Removed with its files when make() returns, so both have to be read before then.
    QTemporaryDir dir;
    if (!dir.isValid()) {
        made.m_error = dir.errorString();
        return made;
    }
    const QString keyFile = dir.filePath(QStringLiteral("key.pem"));
    const QString certificateFile = dir.filePath(QStringLiteral("certificate.pem"));
    QProcess openssl;
    // Puts openssl's complaints, which go to standard error, into what readAll() returns below.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                   QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                   QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"),
                   QStringLiteral("-keyout"), keyFile, QStringLiteral("-out"), certificateFile});
    // The wait also fails when the program could not be started or runs beyond 30 seconds. After a
    // failed start there is no output to quote, so Qt's own message is used.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit
        || openssl.exitCode() != 0) {
        made.m_error = QStringLiteral("openssl could not make a certificate: ")
                       + (openssl.error() == QProcess::FailedToStart
                              ? openssl.errorString()
                              : QString::fromLocal8Bit(openssl.readAll()).trimmed());
        return made;
    }
    QFile keyIn(keyFile);
    QFile certificateIn(certificateFile);
    if (!keyIn.open(QIODevice::ReadOnly) || !certificateIn.open(QIODevice::ReadOnly)) {
        made.m_error = QStringLiteral("openssl wrote no certificate");
        return made;
    }
    // The algorithm has to match the "ec" asked of openssl above, or the key comes out null.
    made.m_key = QSslKey(keyIn.readAll(), QSsl::Ec);
    made.m_certificate = QSslCertificate(certificateIn.readAll());
    if (made.m_key.isNull() || made.m_certificate.isNull())
        made.m_error = QStringLiteral("openssl wrote a certificate that cannot be read");
    return made;
}

bool SelfSignedCertificate::isNull() const
{
    return m_certificate.isNull() || m_key.isNull();
}

QString SelfSignedCertificate::errorString() const
{
    return m_error;
}

QSslCertificate SelfSignedCertificate::certificate() const
{
    return m_certificate;
}

QSslKey SelfSignedCertificate::key() const
{
    return m_key;
}

QByteArray SelfSignedCertificate::publicKeyHash() const
{
    // The hash covers the DER form of the public key, not the whole certificate; its 32 bytes
    // become 44 characters.
    return QCryptographicHash::hash(m_certificate.publicKey().toDer(), QCryptographicHash::Sha256)
        .toBase64();
}
