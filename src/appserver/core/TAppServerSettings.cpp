#include "appserver/core/TAppServerSettings.h"

#include "database/aliases/DatabaseAliases.h"
#include "platform/transport/TTransportServerOptions.h"

#include <QThread>

namespace
{
int IntValue(QSettings &key, const char *name, int fallback, int low, int high)
{
    bool ok = false;
    const int v = key.value(QLatin1String(name)).toInt(&ok);
    return ok && v >= low && v <= high ? v : fallback;
}
} // namespace

int TAppServerSettings::DefaultWorkers()
{
    // Counts the processors this process may run on, not the machine's.
    return qBound(16, 16 * QThread::idealThreadCount(), 64);
}

TAppServerSettings TAppServerSettings::Read()
{
    TAppServerSettings s;
    auto key = DatabaseAliases::OpenAppServerRegKey();
    if (!key)
        return s;
    s.Port = quint16(IntValue(*key, "Port", s.Port, 1, 65535));
    s.ListenAddress = key->value(QStringLiteral("ListenAddress")).toString().trimmed();
    s.CertificateFile = key->value(QStringLiteral("CertificateFile")).toString().trimmed();
    s.PrivateKeyFile = key->value(QStringLiteral("PrivateKeyFile")).toString().trimmed();
    s.MaxWorkers = IntValue(*key, "MaxWorkers", s.MaxWorkers, 1, 1024);
    s.AllowPlainRemote = IntValue(*key, "AllowPlainRemote", 0, 0, 1) == 1;
    s.PoolMaintenanceMinutes = IntValue(*key, "PoolMaintenanceMinutes", s.PoolMaintenanceMinutes, 0, 24 * 60);
    s.PoolMaintenanceIterations = IntValue(*key, "PoolMaintenanceIterations", s.PoolMaintenanceIterations, 1, 1000000);
    s.EngineShutdownSeconds = IntValue(*key, "EngineShutdownSeconds", s.EngineShutdownSeconds, 1, 3600);
    s.MaxConnections = IntValue(*key, "MaxConnections", s.MaxConnections, 1, 100000);
    s.MaxCallsPerSession = IntValue(*key, "MaxCallsPerSession", s.MaxCallsPerSession, 1, 1024);
    s.PreLoginFrameKB = IntValue(*key, "PreLoginFrameKB", s.PreLoginFrameKB, 1, 256 * 1024);
    s.LoginTimeoutSeconds = IntValue(*key, "LoginTimeoutSeconds", s.LoginTimeoutSeconds, 0, 24 * 3600);
    s.MaxLoginCallsPerAddress = IntValue(*key, "MaxLoginCallsPerAddress", s.MaxLoginCallsPerAddress, 0, 1024);
    s.MaxLoginCalls = IntValue(*key, "MaxLoginCalls", s.MaxLoginCalls, 0, 1024);
    return s;
}

void TAppServerSettings::ApplyLimits(TTransportServerOptions &Options) const
{
    Options.maxWorkers = MaxWorkers;
    Options.maxConnections = MaxConnections;
    Options.maxCallsPerSession = MaxCallsPerSession;
    Options.maxFrameSizeBeforeLogin = qint64(PreLoginFrameKB) * 1024;
    Options.loginTimeoutMs = LoginTimeoutSeconds * 1000;
    Options.maxAnonymousCallsPerPeer = MaxLoginCallsPerAddress;
    Options.maxAnonymousCalls = MaxLoginCalls;
}
