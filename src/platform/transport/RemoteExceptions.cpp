/*
 * Turns an exception's class name and message, received as text, back into a C++ throw. One
 * process-wide table maps each name to a function that throws that class; it starts with the
 * transport's own classes. Register adds to it and Raise looks names up, both under one read-write
 * lock.
 */
#include "platform/transport/RemoteExceptions.h"

#include "platform/transport/TransportExceptions.h"

#include <QHash>
#include <QReadWriteLock>

namespace RemoteExceptions {

namespace {

struct TRegistry
{
    QReadWriteLock lock;
    QHash<QString, TRaiser> raisers;

    TRegistry()
    {
        const auto add = [this](const QString &name, TRaiser r) { raisers.insert(name, std::move(r)); };
        add(QStringLiteral("Exception"), [](const QString &m) { throw Exception(m); });
        add(QStringLiteral("ETransportError"), [](const QString &m) { throw ETransportError(m); });
        add(QStringLiteral("ETransportFrameTooLarge"), [](const QString &m) { throw ETransportFrameTooLarge(m); });
        add(QStringLiteral("ETransportProtocolError"), [](const QString &m) { throw ETransportProtocolError(m); });
        add(QStringLiteral("ETransportTypeError"), [](const QString &m) { throw ETransportTypeError(m); });
        add(QStringLiteral("ETransportUnknownMethod"), [](const QString &m) { throw ETransportUnknownMethod(m); });
        add(QStringLiteral("ETransportBusy"), [](const QString &m) { throw ETransportBusy(m); });
        add(QStringLiteral("ETransportTimeout"), [](const QString &m) { throw ETransportTimeout(m); });
    }
};

TRegistry &Registry()
{
    // Built on first use, so a Register call from another file's static initialiser finds it
    // ready.
    static TRegistry registry;
    return registry;
}

} // namespace

void Register(const QString &className, TRaiser raiser)
{
    TRegistry &r = Registry();
    QWriteLocker lock(&r.lock);
    r.raisers.insert(className, std::move(raiser));
}

void Raise(const QString &className, const QString &message)
{
    TRaiser raiser;
    {
        TRegistry &r = Registry();
        QReadLocker lock(&r.lock);
        // Copied out so that the raiser runs with the lock released; an unknown name gives an
        // empty function.
        raiser = r.raisers.value(className);
    }
    if (raiser)
        raiser(message);
    // Also reached when a registered raiser returns without throwing.
    throw ERemoteException(className, message);
}

} // namespace RemoteExceptions
