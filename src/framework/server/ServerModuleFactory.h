#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TdmBaseDataSnap;

// Server module classes by class name ("TdmServerBank"), so that a client
// module can make its server module in-process from the same name it
// addresses over the transport. Names are compared without letter case.
// Server module units register at start-up; lookups may come from any thread.
namespace ServerModuleFactory
{
using TCreator = std::function<std::unique_ptr<TdmBaseDataSnap>()>;

// A second registration of a name replaces the first.
void Register(const QString &ClassName, TCreator Creator);
bool IsRegistered(const QString &ClassName);
QStringList RegisteredNames();
// Raises Exception "Server Module Class Not Registered: <ClassName>" for an unknown name.
std::unique_ptr<TdmBaseDataSnap> Create(const QString &ClassName);

template <class T> void Register(const QString &ClassName)
{
    Register(ClassName, [] { return std::unique_ptr<TdmBaseDataSnap>(new T()); });
}
} // namespace ServerModuleFactory
