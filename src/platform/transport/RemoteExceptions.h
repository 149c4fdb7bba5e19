#pragma once

#include <QString>

#include <functional>

// Raises, in the caller, the exception that a server method raised. Classes
// registered here are raised as themselves (so callers can catch them by
// type); any other class arrives as ERemoteException keeping its name.
// The transport's own exception classes are registered from the start.
namespace RemoteExceptions {

using TRaiser = std::function<void(const QString &message)>;

// Registration is meant for program start-up; later lookups take a lock.
void Register(const QString &className, TRaiser raiser);

template <class E> void Register(const QString &className)
{
    Register(className, [](const QString &message) { throw E(message); });
}

[[noreturn]] void Raise(const QString &className, const QString &message);

} // namespace RemoteExceptions
