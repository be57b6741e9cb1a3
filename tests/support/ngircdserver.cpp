#include "ngircdserver.h"

#include <QFile>

QString NgircdServer::program() const {
    return QStringLiteral("ngircd");
}

QStringList NgircdServer::prepare(const QString &dir, quint16 port) {
    // No pid file: started as root the server runs as nobody, who could not
    // write one here.
    const QString path = dir + QStringLiteral("/ngircd.conf");
    QFile config(path);
    if (!config.open(QIODevice::WriteOnly))
        return {};
    config.write(QStringLiteral("[Global]\n"
                                "Name = irc.test\n"
                                "Info = Quorvane test server\n"
                                "Listen = 127.0.0.1\n"
                                "Ports = %1\n"
                                "MotdPhrase = Welcome to the test server\n"
                                "[Limits]\n"
                                "MaxPenaltyTime = 0\n"
                                "MaxConnectionsIP = 0\n"
                                "MaxNickLength = 30\n"
                                "[Options]\n"
                                "DNS = no\n"
                                "Ident = no\n"
                                "PAM = no\n")
                     .arg(port)
                     .toUtf8());
    return {QStringLiteral("-n"), QStringLiteral("-f"), path};
}
