/*
 * Starts a real server inside the test process and gives tests ready connections to it. The
 * constructor does the whole start-up, so a built fixture is already listening; a test then calls
 * Connect for a raw connection and passes it to Login to get a session. Connect does not log in by
 * itself, which leaves room to test calls made before a login.
 */
#pragma once

#include "AppServerTestModules.h"
#include "TestAppDispatch.h"
#include "TdmServerAppTestItemClient.h"
#include "TdmTestAppMethodsClient.h"

#include "appserver/core/TVeskoAppServer.h"
#include "platform/transport/RemoteExceptions.h"
#include "platform/transport/TTransportBusyRetry.h"
#include "platform/transport/TTransportClient.h"

// An application server on a loopback port with the test modules.
struct TAppServerFixture
{
    std::unique_ptr<TVeskoAppServer> Server;
    // Zero until the constructor has started the server; after that it holds the port Start
    // returned, which Address and Connect both use.
    quint16 Port = 0;

    explicit TAppServerFixture(TTransportServerOptions options = TTransportServerOptions())
    {
        // Address and port are overwritten whatever the caller passed, while the other options go
        // through. Port 0 lets the system pick a free port, so test programs running side by side
        // do not clash over a fixed number.
        options.address = QHostAddress::LocalHost;
        options.port = 0;
        Server = std::make_unique<TVeskoAppServer>(options, false);
        // The modules, the methods callable before login and the login class are all registered
        // before Start, so the first connection already finds them.
        TestAppDispatch::RegisterAll(Server->Dispatcher(), Server->Store());
        Server->AddPreLoginMethods(TestAppDispatch::PreLoginMethods());
        Server->UseLoginClass<TdmTestAppMethods>(QStringLiteral("TdmTestAppMethods"));
        Port = Server->Start();
    }

    QString Address() const { return QStringLiteral("127.0.0.1:%1").arg(Port); }

    std::unique_ptr<TTransportClient> Connect() const
    {
        auto client = std::make_unique<TTransportClient>();
        client->Connect(QStringLiteral("127.0.0.1"), Port);
        return client;
    }

    // Logs the connection in; returns the session id, raises on a refused login.
    // A busy answer is asked again, as the program's client does.
    static QString Login(TTransportClient &Client, const QString &User, const QString &Password, qint32 *Code = nullptr)
    {
        TdmTestAppMethodsClient methods(&Client, false);
        QString sessionId, error;
        // The lambda captures by reference because each attempt writes its results into the same
        // sessionId and error; after a retry they hold what the last attempt left.
        const qint32 code = TTransportBusyRetry().Run([&] {
            return methods.Login(QStringLiteral("TESTALIAS"), {}, {}, {}, {}, {}, User, Password, 1,
                                 QStringLiteral("tst_AppServer 4.10.00.002"), 1, 0, 0, sessionId, error, {}, {}, {});
        });
        // Passing Code turns the exception off: the caller must then check the value itself. A
        // wrong password stores 1 there, while without Code it raises an Exception with the text
        // "Invalid Username Or Password".
        if (Code)
            *Code = code;
        else if (code != 0)
            throw Exception(error);
        return sessionId;
    }
};
