/*
 * Loads the server certificate and key from PEM files and scales the configured call limits to the
 * number of workers. LoadTlsFiles assigns its fields only after both files have parsed, so a
 * failure raises ETransportError and leaves the earlier settings intact.
 */
#include "platform/transport/TTransportServerOptions.h"

#include "platform/transport/TransportExceptions.h"

#include <QFile>

namespace {

QByteArray ReadFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ETransportError(QStringLiteral("Cannot read %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

} // namespace

void TTransportServerOptions::LoadTlsFiles(const QString &certificatePath, const QString &keyPath,
                                           const QByteArray &keyPassPhrase)
{
    const QList<QSslCertificate> chain = QSslCertificate::fromData(ReadFile(certificatePath), QSsl::Pem);
    if (chain.isEmpty())
        throw ETransportError(QStringLiteral("No PEM certificate in %1").arg(certificatePath));
    const QByteArray keyData = ReadFile(keyPath);
    QSslKey key(keyData, QSsl::Rsa, QSsl::Pem, QSsl::PrivateKey, keyPassPhrase);
    // The key's type is not known beforehand: RSA is tried first, then EC.
    if (key.isNull())
        key = QSslKey(keyData, QSsl::Ec, QSsl::Pem, QSsl::PrivateKey, keyPassPhrase);
    if (key.isNull())
        throw ETransportError(QStringLiteral("No usable PEM private key in %1").arg(keyPath));
    certificate = chain.first();
    certificateChain = chain.mid(1);
    privateKey = key;
}

int TTransportServerOptions::CallsPerSessionCap() const
{
    // 16 calls with 8 workers gives 7; the floor of 1 still lets a session call when there is one
    // worker.
    return qMax(1, qMin(maxCallsPerSession, maxWorkers - 1));
}

int TTransportServerOptions::QuickAnonymousCallsCap() const
{
    // Must come before the floor below, which would turn 0 into 1.
    if (maxQuickAnonymousCalls <= 0)
        return 0;
    return qMax(1, qMin(maxQuickAnonymousCalls, maxWorkers / 4));
}

int TTransportServerOptions::AnonymousCallsCap() const
{
    if (maxAnonymousCalls <= 0)
        return 0;
    // 4 calls with 6 workers gives 3.
    return qMax(1, qMin(maxAnonymousCalls, maxWorkers / 2));
}
