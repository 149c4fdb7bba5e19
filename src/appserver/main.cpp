#include "VeskoVersion.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>
#include <QTcpServer>
#include <cstdio>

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
                                  QStringLiteral("TCP port to listen on (default 211)."),
                                  QStringLiteral("port"), QStringLiteral("211"));
    QCommandLineOption listenOption(QStringLiteral("listen"),
                                    QStringLiteral("Address to listen on (default: all)."),
                                    QStringLiteral("address"));
    parser.addOption(versionOption);
    parser.addOption(portOption);
    parser.addOption(listenOption);
    parser.process(app);

    if (parser.isSet(versionOption)) {
        std::printf("veskoappserver %s\n", VESKO_VERSION_STR);
        return 0;
    }

    bool ok = false;
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        std::fprintf(stderr, "Invalid port: %s\n", qPrintable(parser.value(portOption)));
        return 2;
    }
    QHostAddress address = QHostAddress::Any;
    if (parser.isSet(listenOption))
        address = QHostAddress(parser.value(listenOption));

    QTcpServer server;
    if (!server.listen(address, static_cast<quint16>(port))) {
        std::fprintf(stderr, "Cannot listen on port %u: %s\n", port, qPrintable(server.errorString()));
        return 1;
    }
    std::printf("veskoappserver %s listening on port %u\n", VESKO_VERSION_STR, port);
    std::fflush(stdout);
    return app.exec();
}
