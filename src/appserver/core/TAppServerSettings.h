#pragma once

#include <QString>
#include <QStringList>

struct TTransportServerOptions;

// The application server's own settings under its registry key
// "\Software\vesko\appserver"; the pools read theirs there too.
struct TAppServerSettings
{
    quint16 Port = 211;
    QString ListenAddress;      // empty: every address
    // TLS on every connection when both files are set (PEM).
    QString CertificateFile;
    QString PrivateKeyFile;
    // Calls run at once. By default 16 for each processor the server may
    // use, from 16 to 64: a call mostly waits for the database, but on a
    // small machine more calls at once only queue for the processor, and a
    // session that moves here from a stopped server waits behind them all.
    int MaxWorkers = DefaultWorkers();
    // Serve clients of other computers without TLS (their passwords cross
    // the network in clear).
    bool AllowPlainRemote = false;
    // Minutes between idle clean-ups of the connection pools (0: none), and
    // how many idle connections one clean-up closes at most. A connection
    // counts as idle after the pools' "IdleConnectionThreshold" (120 s).
    int PoolMaintenanceMinutes = 1;
    int PoolMaintenanceIterations = 1000;
    // Seconds the database engine may take to shut down at the server's
    // stop before the process ends without it.
    int EngineShutdownSeconds = 10;
    // Limits of the connections (TTransportServerOptions): open connections,
    // calls of one session at once, the frame size before login, and the
    // seconds a connection may stay without a login (0: no limit).
    int MaxConnections = 1000;
    int MaxCallsPerSession = 16;
    int PreLoginFrameKB = 1024;
    int LoginTimeoutSeconds = 30;
    // Calls of connections not logged in, from one address and from all
    // together, beyond which the answer is "busy" (0: no bound).
    int MaxLoginCallsPerAddress = 2;
    int MaxLoginCalls = 4;

    static int DefaultWorkers();

    // Keeps the server's secrets to its own user, before anything reads them.
    // OwnFile (the --settings file) becomes the server's machine settings
    // (RegistryStore's root, the shared file until then),
    // readable by its user only; on its first start it takes what older
    // set-ups kept in the shared machine settings under the server's key (its
    // aliases and their credentials), which is then removed there. The clear
    // credential pass phrase of older set-ups leaves the shared file for the
    // pass phrase's own file. Returns what the administrator should be told.
    static QStringList SecureStore(const QString &OwnFile);

    // Defaults for what the key does not hold.
    static TAppServerSettings Read();
    // Copies the connection limits and the workers into the server's options.
    void ApplyLimits(TTransportServerOptions &Options) const;
};
