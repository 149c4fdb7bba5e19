#pragma once

// A throw-away self-signed certificate for 127.0.0.1, made with the openssl
// command for TLS tests on loopback.

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>

struct TTestCertificate
{
    QString certFile;
    QSslCertificate certificate;
    QSslKey key;

    // Writes cert.pem and key.pem into dir; false when openssl failed.
    bool Make(const QString &dir)
    {
        certFile = dir + QStringLiteral("/cert.pem");
        const QString keyFile = dir + QStringLiteral("/key.pem");
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", keyFile, "-out", certFile, "-days",
                       "2", "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1"});
        if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0)
            return false;
        QFile cf(certFile), kf(keyFile);
        if (!cf.open(QIODevice::ReadOnly) || !kf.open(QIODevice::ReadOnly))
            return false;
        certificate = QSslCertificate(&cf, QSsl::Pem);
        key = QSslKey(&kf, QSsl::Rsa, QSsl::Pem);
        return !certificate.isNull() && !key.isNull();
    }
};
