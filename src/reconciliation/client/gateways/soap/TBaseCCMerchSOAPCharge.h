#pragma once

#include "reconciliation/client/gateways/TCCChargeGateway.h"
#include "reconciliation/client/gateways/soap/TSOAPNode.h"

// A gateway reached through SOAP services. A fault, a transport error or an
// answer that cannot be read raises ECCGatewayException, which ends the run.
class TBaseCCMerchSOAPCharge : public TCCChargeGateway
{
public:
    using TCCChargeGateway::TCCChargeGateway;

    // Posts the envelope to https://host + path and returns the answer's Body.
    // An empty action sends the SOAP 1.1 header empty; soap12 sends it in the content type.
    TSOAPNode Call(const QString &host, const QString &path, const QString &action, const QByteArray &envelope,
                   bool soap12, int timeOut) const;
};
