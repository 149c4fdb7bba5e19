#pragma once

#include "reconciliation/client/gateways/soap/CCWSResponseStruct.h"
#include "reconciliation/client/gateways/TCCChargeGateway.h"

// Pinnacle's card service for cards other than UATP (RPC, namespace "CCWS").
class CCWS
{
public:
    static QString AddressPath() { return QStringLiteral("/CCWS/CCWS.cfc"); }
    static QString Namespace() { return QStringLiteral("CCWS"); }

    static QByteArray CCSale(const TCCChargeGateway::TCharge &charge);
    static QByteArray CCReturn(const TCCChargeGateway::TCharge &charge);
    static CCWSResponseStruct ReadResponse(const TSOAPNode &body);
};
