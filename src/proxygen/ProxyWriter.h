#pragma once

#include "ProxyCatalogue.h"

#include <QMap>

#include <optional>

// Writes the client classes and the server-side dispatch of a catalogue as
// file name -> text. Nothing is written to disk here.
namespace ProxyWriter
{
// "<ServerClass>Client.h/.cpp" per class and "<unit>.h" including them all.
QMap<QString, QString> ClientFiles(const TProxyCatalogue &catalogue,
                                   const QString &unit = QStringLiteral("VeskoAppServerProxy"));
// "<ServerClass>Dispatch.cpp" per class and "<unit>.h/.cpp" (namespace <unit>).
// Available: the server classes whose module is in the build; the others
// get no dispatch yet. Every class when not given.
QMap<QString, QString> DispatchFiles(const TProxyCatalogue &catalogue,
                                     const QString &unit = QStringLiteral("VeskoAppServerDispatch"),
                                     const std::optional<QStringList> &available = std::nullopt);

// The C++ signature of a client stub, "QString GetStatus()" (for tests).
QString StubSignature(const TProxyCatalogue &catalogue, const TCatalogueMethod &method, const QString &scope = {});
}
