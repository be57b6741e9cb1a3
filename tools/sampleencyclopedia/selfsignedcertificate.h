#pragma once

#include <QSslCertificate>
#include <QSslKey>
#include <QString>

// A certificate for 127.0.0.1 and localhost, signed by its own key and made
// at run time with the openssl program, valid for a day: a test server's
// identity, which nothing trusts unless told to.
class SelfSignedCertificate
{
public:
    // Empty when it could not be made; errorString() says why.
    static SelfSignedCertificate make();

    bool isNull() const;
    QString errorString() const;
    QSslCertificate certificate() const;
    QSslKey key() const;
    // The base64 of the SHA-256 of the certificate's public key, the form
    // in which Chromium's --ignore-certificate-errors-spki-list takes it.
    QByteArray publicKeyHash() const;

private:
    QSslCertificate m_certificate;
    QSslKey m_key;
    QString m_error;
};
