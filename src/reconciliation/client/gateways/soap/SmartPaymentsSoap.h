#pragma once

#include "reconciliation/client/gateways/soap/Response2.h"
#include "reconciliation/client/gateways/TCCChargeGateway.h"

// Pinnacle PPS's SmartPayments service for cards other than UATP (document style, SOAP 1.2).
class SmartPaymentsSoap
{
public:
    static QString AddressPath() { return QStringLiteral("/smartpayments/transact.asmx"); }

    static QByteArray ProcessCreditCard(const QString &ns, const TCCChargeGateway::TCharge &charge);
    static Response2 ReadResponse(const TSOAPNode &body);
};
