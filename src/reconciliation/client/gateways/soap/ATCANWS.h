#pragma once

#include "reconciliation/client/gateways/TCCChargeGateway.h"
#include "reconciliation/client/gateways/soap/UATPResponseStruct.h"

// Pinnacle's service for UATP cards (RPC; its namespace names the gateway's host).
class ATCANWS
{
public:
    static QString AddressPath() { return QStringLiteral("/ATCANWS/ATCANWS.cfc"); }

    static QByteArray UATPTransaction(const QString &ns, const TCCChargeGateway::TCharge &charge);
    // The travel data of an approved sale ("DB"), or a refund ("CR", TTID 0, no approval).
    static QByteArray ATCANTransaction(const QString &ns, const TCCChargeGateway::TCharge &charge, double ttid,
                                       const QString &transactionType, const QString &approvalCode);
    static UATPResponseStruct ReadUATPResponse(const TSOAPNode &body);
    static double ReadATCANResult(const TSOAPNode &body);
};
