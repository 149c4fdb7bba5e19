#include "VeskoVersion.h"

#include "appserver/core/TAppServerSettings.h"
#include "appserver/core/TVeskoAppServer.h"
#include "database/TAgencySettingsPool.h"
#include "database/TDatabaseConnectionPool.h"
#include "database/TUserSettingsPool.h"
#include "foundation/DebugLog.h"
#include "platform/Exception.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace
{
int g_signalPipe[2] = {-1, -1};

void OnSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &c, 1);
}

// SIGINT and SIGTERM end the event loop, so the server stops cleanly.
void QuitOnSignals(QCoreApplication &app)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
    QObject::connect(notifier, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
}
} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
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
    for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
        pool->SetMaintenanceInterval(settings.PoolMaintenanceMinutes);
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
    QuitOnSignals(app);
    std::printf("veskoappserver %s listening on port %u%s\n", VESKO_VERSION_STR, unsigned(port),
                server.UsesTls() ? " (TLS)" : "");
    if (!options.UsesTls() && !settings.AllowPlainRemote)
        std::printf("No certificate configured: only clients on this computer are served\n");
    std::fflush(stdout);
    const int rc = app.exec();
    server.Stop();
    return rc;
}
