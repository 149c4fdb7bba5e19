#pragma once

#include "reconciliation/client/gateways/soap/TSOAPNode.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Writing the requests and reading the answers of the SOAP card gateways.
// RPC requests are SOAP 1.1 encoded with typed parameters; document requests
// are literal, SOAP 1.1 or 1.2.
class TSOAPEnvelope
{
public:
    struct TParam
    {
        QString Name;
        QString Value;
        QString Type = QStringLiteral("string"); // xsd type of an RPC parameter
    };
    using TParams = QList<TParam>;

    static TParam Str(const QString &name, const QString &value) { return {name, value, QStringLiteral("string")}; }
    static TParam Int(const QString &name, qint64 value) { return {name, QString::number(value), QStringLiteral("int")}; }
    static TParam Double(const QString &name, const QString &value) { return {name, value, QStringLiteral("double")}; }
    static TParam Bool(const QString &name, bool value)
    {
        return {name, value ? QStringLiteral("true") : QStringLiteral("false"), QStringLiteral("boolean")};
    }

    static QByteArray RPCRequest(const QString &ns, const QString &operation, const TParams &params);
    static QByteArray DocumentRequest(const QString &ns, const QString &operation, const TParams &params, bool soap12);

    // The Body element of an answer. A fault raises ECCGatewayException with
    // its message; so does an answer that is not a SOAP envelope.
    static TSOAPNode ReadBody(const QByteArray &xml);
    // The element an RPC return or output element stands for (following href).
    static const TSOAPNode *Resolve(const TSOAPNode &body, const TSOAPNode *node);
    // The return value of an operation's answer: the first child of the
    // body's first element, resolved.
    static const TSOAPNode *ReturnValue(const TSOAPNode &body);
};
