/*
 * Runs a real transport server inside the test process and gives it small remote methods that each
 * bring out one behaviour, such as an in-out value, an error, a slow call, a bulky reply or a
 * cancelled query. The methods are registered while the fixture is constructed, but the port is
 * known only after Start. Tests reach the dispatcher and the server directly to add methods and
 * hooks of their own.
 */
#pragma once

#include "platform/transport/TTransportCallContext.h"
#include "platform/transport/TTransportDispatcher.h"
#include "platform/transport/TTransportServer.h"
#include "platform/transport/TransportExceptions.h"

#include <QThread>

#include <memory>

VESKO_EXCEPTION(ETestRefused, Exception);
VESKO_EXCEPTION(EQueryCancelled, Exception);

// Closes the session's connection and waits until the network thread did it.
inline void CloseAndWait(TTransportSession &session)
{
    session.Close();
    // Polls at most 1000 times 5 ms, about five seconds, and then returns even if the session is
    // still open.
    for (int i = 0; i < 1000 && session.IsOpen(); ++i)
        QThread::msleep(5);
}

// A transport server on a free loopback port with the test methods.
struct TTransportTestServer
{
    // Declared before the server and so destroyed after it. The server works with this very
    // object, which is why methods that a test registers later are found too.
    TTransportDispatcher dispatcher;
    std::unique_ptr<TTransportServer> server;
    quint16 port = 0;

    explicit TTransportTestServer(TTransportServerOptions options = TTransportServerOptions())
    {
        // Address and port are overwritten whatever the caller passed. Port 0 lets the system
        // choose a free one, which Start then reports.
        options.address = QHostAddress::LocalHost;
        options.port = 0;
        RegisterMethods();
        server = std::make_unique<TTransportServer>(dispatcher, options);
    }

    quint16 Start()
    {
        port = server->Start();
        return port;
    }

    void RegisterMethods()
    {
        // Echo(value, var copy): result = value, copy = value.
        dispatcher.Register(QStringLiteral("TTest.Echo"), [](TTransportCallContext &, TTransportValues &args) {
            // The caller must pass two values. Only position 1, named in the list at the end,
            // travels back as in-out.
            args[1] = args.at(0);
            return args.at(0);
        }, {1});
        dispatcher.Register(QStringLiteral("TTest.Add"), [](TTransportCallContext &, TTransportValues &args) {
            return TTransportValue::Int64(args.at(0).AsInt64() + args.at(1).AsInt64());
        });
        dispatcher.Register(QStringLiteral("TTest.Nothing"), [](TTransportCallContext &, TTransportValues &) {
            return TTransportValue();
        });
        dispatcher.Register(QStringLiteral("TTest.Refuse"), [](TTransportCallContext &, TTransportValues &args) -> TTransportValue {
            // Changed before the throw on purpose: the caller can then check that a failed call
            // brings no in-out value back.
            args[0] = TTransportValue::Text(QStringLiteral("changed"));
            throw ETestRefused(args.at(1).AsText());
        }, {0});
        dispatcher.Register(QStringLiteral("TTest.StdFailure"), [](TTransportCallContext &, TTransportValues &) -> TTransportValue {
            // Not derived from Exception, so this shows how a foreign exception type reaches the
            // client.
            throw std::runtime_error("plain failure");
        });
        dispatcher.Register(QStringLiteral("TTest.Sleep"), [](TTransportCallContext &, TTransportValues &args) {
            QThread::msleep(args.at(0).AsInt32());
            return TTransportValue::Boolean(true);
        });
        dispatcher.Register(QStringLiteral("TTest.Blob"), [](TTransportCallContext &, TTransportValues &args) {
            return TTransportValue::Blob(QByteArray(args.at(0).AsInt32(), 'x'));
        });
        dispatcher.Register(QStringLiteral("TTest.SessionInfo"), [](TTransportCallContext &c, TTransportValues &) {
            return TTransportValue::Text(c.Session().SessionId() + (c.Session().IsEncrypted() ? "|tls" : "|plain"));
        });
        dispatcher.Register(QStringLiteral("TTest.CloseSession"), [](TTransportCallContext &c, TTransportValues &) {
            CloseAndWait(c.Session()); // the connection is gone before this reply is sent
            return TTransportValue::Boolean(true);
        });
        // The application's login and logout, as far as the transport sees them.
        dispatcher.Register(QStringLiteral("TTest.LogIn"), [](TTransportCallContext &c, TTransportValues &) {
            c.Session().SetLoggedIn(true);
            return TTransportValue::Boolean(true);
        });
        dispatcher.Register(QStringLiteral("TTest.LogOut"), [](TTransportCallContext &c, TTransportValues &) {
            c.Session().SetLoggedIn(false);
            return TTransportValue::Boolean(true);
        });
        // Query(rows): reports "Fetching<TAB>n" for each row; stops when told.
        dispatcher.Register(QStringLiteral("TTest.Query"), [](TTransportCallContext &c, TTransportValues &args) {
            const int rows = args.at(0).AsInt32();
            for (int i = 1; i <= rows; ++i) {
                // A true answer means cancel. With rows = 0 nothing is asked and 0 is returned.
                if (c.QueryStatus(QStringLiteral("Fetching"), i))
                    throw EQueryCancelled(QStringLiteral("Query Cancelled"));
            }
            return TTransportValue::Int32(rows);
        });
    }
};
