#pragma once

#include "ProxyCatalogue.h"

#include <QMap>

// Writes the client classes and the server-side dispatch of a catalogue as
// file name -> text. Nothing is written to disk here.
namespace ProxyWriter
{
// "<ServerClass>Client.h/.cpp" per class and "<unit>.h" including them all.
QMap<QString, QString> ClientFiles(const TProxyCatalogue &catalogue,
                                   const QString &unit = QStringLiteral("VeskoAppServerProxy"));
// "<ServerClass>Dispatch.cpp" per class and "<unit>.h/.cpp" (namespace <unit>).
// A class whose server header is missing from the build is left out of the
// registration, so the client side may run ahead of its server module.
QMap<QString, QString> DispatchFiles(const TProxyCatalogue &catalogue,
                                     const QString &unit = QStringLiteral("VeskoAppServerDispatch"));

// The C++ signature of a client stub, "QString GetStatus()" (for tests).
QString StubSignature(const TProxyCatalogue &catalogue, const TCatalogueMethod &method, const QString &scope = {});
}
