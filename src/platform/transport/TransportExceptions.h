#pragma once

#include "platform/Exception.h"

// Failures of the server-method transport. ETransportConnectionLost carries
// "Connection Closed Gracefully" in its message so that the client modules'
// retry rule recognises a lost connection by its text alone.
VESKO_EXCEPTION(ETransportError, Exception);
VESKO_EXCEPTION(ETransportConnectionLost, ETransportError);
VESKO_EXCEPTION(ETransportConnectError, ETransportError);
VESKO_EXCEPTION(ETransportTimeout, ETransportError);
VESKO_EXCEPTION(ETransportFrameTooLarge, ETransportError);
VESKO_EXCEPTION(ETransportProtocolError, ETransportError);
VESKO_EXCEPTION(ETransportTypeError, ETransportError);
VESKO_EXCEPTION(ETransportUnknownMethod, ETransportError);
// The server is at its limit of connections or of a session's calls.
VESKO_EXCEPTION(ETransportBusy, ETransportError);
// A once-only key the server will not look up: too long, or sent before login.
VESKO_EXCEPTION(ETransportOnceRefused, Exception);

// An exception raised by a server method, raised again in the caller. It
// keeps the server's class name, so logs and ClassName() read as on the server.
class ERemoteException : public Exception
{
public:
    ERemoteException(const QString &className, const QString &message)
        : Exception(message), m_className(className) {}
    QString ClassName() const override { return m_className; }

private:
    QString m_className;
};
