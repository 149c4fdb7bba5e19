#include "VeskoVersion.h"

#include "appserver/core/AliasDatabaseCreation.h"
#include "appserver/core/TAppServerSettings.h"
#include "appserver/core/TVeskoAppServer.h"
#include "database/pools/TAgencySettingsPool.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "database/pools/TUserSettingsPool.h"
#include "foundation/log/DebugLog.h"
#include "foundation/system/TerminalInput.h"
#include "platform/Exception.h"
#include "platform/sql/FirebirdDriver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include <csignal>
#include <cstdio>
#include <malloc.h>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace
{
// SIGINT and SIGTERM end the event loop, so the server stops cleanly. They
// are blocked first thing (threads inherit the mask; so do programs started
// with QProcess::start) and taken by a thread of their own once the event
// loop exists. With a signal handler instead, which runs on whichever thread
// the signal lands on, the database engine's shutdown later spun without end.
sigset_t StopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

void QuitOnSignals()
{
    std::thread([set = StopSignals()] {
        int signal = 0;
        while (sigwait(&set, &signal) == 0)
            QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }).detach();
}

// Memory a burst of clients took goes back once they leave. Blocks of 1 MB
// and more (a login's password hashing takes several) are mapped and
// unmapped each time: left to glibc, that threshold rises to the largest
// block freed so far, and such blocks then stay for good in the arenas of
// the many worker threads (64 logins at once kept over a gigabyte). The log
// is never written to a file here, so it keeps few lines waiting for one.
void KeepMemoryReturnable()
{
    mallopt(M_MMAP_THRESHOLD, 1024 * 1024);
    DebugLog().SetPendingLimitWhileDisabled(TDebugLog::RecentLimit);
}

// Closes the pooled connections and shuts the embedded engine down while
// the program still runs, within a bound: left to the client library's
// destructor at exit, a shutdown that never finishes would hold the engine's
// machine-wide lock. When it does not finish in time the process ends
// without its destructors, so none of them starts it again.
void StopDatabaseEngines(int Seconds, int ExitCode)
{
    const bool done = FirebirdDriver::ShutdownEngine(Seconds * 1000, [] {
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            if (const int held = pool->FreeAll())
                std::fprintf(stderr, "%s: %d connection(s) still held at stop\n", qPrintable(pool->PoolName()), held);
    });
    if (done)
        return;
    const QString text =
        QStringLiteral("veskoappserver: the database engine did not shut down in %1 s; exiting without it").arg(Seconds);
    DebugLog().AddPriority(text, TDebugLog::CriticalPriority);
    DebugLog().Flush();
    std::fprintf(stderr, "%s\n", qPrintable(text));
    std::fflush(nullptr);
    ::_exit(ExitCode);
}
// --create-database: the alias's database made and the engine shut down again.
int CreateAliasDatabase(const QString &Alias)
{
    // Asked only when a database is to be filled.
    auto password = [] {
        const QString given = qEnvironmentVariable("VESKO_ADMIN_PASSWORD");
        return given.isEmpty() ? TerminalInput::AskNewPassword("New database: administrator (ADMIN) password: ")
                               : given;
    };
    int rc = 0;
    try {
        AliasDatabaseCreation::Create(Alias, password, [](const QString &Step) {
            std::printf("%s\n", qPrintable(Step));
            std::fflush(stdout);
        });
        std::printf("The database of alias %s is ready; log in as ADMIN.\n", qPrintable(Alias));
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        rc = 1;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    StopDatabaseEngines(30, rc);
    return rc;
}
} // namespace

int main(int argc, char *argv[])
{
    const sigset_t stopSignals = StopSignals();
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    KeepMemoryReturnable();
    QCoreApplication app(argc, argv);
    QuitOnSignals();
    QCoreApplication::setApplicationName(QStringLiteral("veskoappserver"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VESKO_VERSION_STR));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Vesko application server"));
    parser.addHelpOption();
    QCommandLineOption versionOption(QStringLiteral("version"), QStringLiteral("Print the version and exit."));
    QCommandLineOption portOption(QStringList{QStringLiteral("p"), QStringLiteral("port")},
                                  QStringLiteral("TCP port to listen on (default: the setting \"Port\", else 211)."),
                                  QStringLiteral("port"));
    QCommandLineOption listenOption(QStringLiteral("listen"),
                                    QStringLiteral("Address to listen on (default: all)."),
                                    QStringLiteral("address"));
    QCommandLineOption certOption(QStringLiteral("certificate"),
                                  QStringLiteral("PEM certificate (chain) for TLS."), QStringLiteral("file"));
    QCommandLineOption keyOption(QStringLiteral("key"), QStringLiteral("PEM private key for TLS."),
                                 QStringLiteral("file"));
    QCommandLineOption createOption(
        QStringLiteral("create-database"),
        QStringLiteral("Make the database of one of this server's aliases, with its first agency and administrator "
                       "(ADMIN; password from VESKO_ADMIN_PASSWORD or asked), then exit."),
        QStringLiteral("alias"));
    QCommandLineOption settingsOption(
        QStringLiteral("settings"),
        QStringLiteral("The server's own settings file, readable by its user only (default: the machine settings, "
                       "/etc/xdg/VESKO/registry.ini). Made on first use from the server's key in the machine "
                       "settings, which is removed there."),
        QStringLiteral("file"));
    parser.addOption(createOption);
    parser.addOption(settingsOption);
    parser.addOption(versionOption);
    parser.addOption(portOption);
    parser.addOption(listenOption);
    parser.addOption(certOption);
    parser.addOption(keyOption);
    parser.process(app);

    if (parser.isSet(versionOption)) {
        std::printf("veskoappserver %s\n", VESKO_VERSION_STR);
        return 0;
    }

    // Before anything reads a credential or the pass phrase that deciphers them.
    try {
        for (const QString &note : TAppServerSettings::SecureStore(parser.value(settingsOption)))
            std::fprintf(stderr, "%s\n", qPrintable(note));
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 2;
    }

    if (parser.isSet(createOption))
        return CreateAliasDatabase(parser.value(createOption));

    TAppServerSettings settings = TAppServerSettings::Read();
    if (parser.isSet(portOption)) {
        bool ok = false;
        const uint port = parser.value(portOption).toUInt(&ok);
        if (!ok || port == 0 || port > 65535) {
            std::fprintf(stderr, "Invalid port: %s\n", qPrintable(parser.value(portOption)));
            return 2;
        }
        settings.Port = quint16(port);
    }
    if (parser.isSet(listenOption))
        settings.ListenAddress = parser.value(listenOption);
    if (parser.isSet(certOption))
        settings.CertificateFile = parser.value(certOption);
    if (parser.isSet(keyOption))
        settings.PrivateKeyFile = parser.value(keyOption);

    TTransportServerOptions options;
    options.port = settings.Port;
    settings.ApplyLimits(options);
    if (!settings.ListenAddress.isEmpty()) {
        options.address = QHostAddress(settings.ListenAddress);
        if (options.address.isNull()) {
            std::fprintf(stderr, "Invalid listen address: %s\n", qPrintable(settings.ListenAddress));
            return 2;
        }
    }
    try {
        if (!settings.CertificateFile.isEmpty() || !settings.PrivateKeyFile.isEmpty())
            options.LoadTlsFiles(settings.CertificateFile, settings.PrivateKeyFile);
    } catch (const Exception &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        return 2;
    }

    // The pools live for the whole run; idle connections are closed on a timer.
    for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()}) {
        pool->SetMaintenanceIterations(settings.PoolMaintenanceIterations);
        pool->SetMaintenanceInterval(settings.PoolMaintenanceMinutes);
    }
    AgencySettingsPool();
    UserSettingsPool();

    TVeskoAppServer server(options);
    server.SetAllowPlainRemote(settings.AllowPlainRemote);
    quint16 port = 0;
    try {
        port = server.Start();
    } catch (const Exception &e) {
        std::fprintf(stderr, "Cannot listen on port %u: %s\n", unsigned(settings.Port), qPrintable(e.Message()));
        return 1;
    }
    std::printf("veskoappserver %s listening on port %u%s\n", VESKO_VERSION_STR, unsigned(port),
                server.UsesTls() ? " (TLS)" : "");
    if (!options.UsesTls() && !settings.AllowPlainRemote)
        std::printf("No certificate configured: only clients on this computer are served\n");
    std::fflush(stdout);
    const int rc = app.exec();
    server.Stop();
    StopDatabaseEngines(settings.EngineShutdownSeconds, rc);
    return rc;
}
