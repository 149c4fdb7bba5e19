/*
 * Declares the request builders and the answer reader for EFSnet; all are static and hold no
 * state, so the caller sends the envelope itself between building and reading.
 */
#pragma once

#include "reconciliation/client/gateways/TCCChargeGateway.h"
#include "reconciliation/client/gateways/soap/TSOAPNode.h"

// Card Services Intl's EFSnet service (RPC); its results are output parameters.
class EFSnetSoapPort
{
public:
    // Each value is trimmed text as the gateway sent it, codes included, and is empty when the
    // answer lacks it.
    struct TOutput
    {
        QString ResultCode, ResultMessage, TransactionID, AVSResponseCode, CVVResponseCode, ApprovalNumber,
            AuthorizationNumber, TransactionDate, TransactionTime;
    };

    static QString AddressPath() { return QStringLiteral("/EFSnet2.wsdl"); }

    static QByteArray CreditCardCharge(const QString &ns, const TCCChargeGateway::TCharge &charge);
    // Takes the refund's negative amount as it is; the sign is removed while building.
    static QByteArray CreditCardCredit(const QString &ns, const TCCChargeGateway::TCharge &charge);
    static TOutput ReadOutput(const TSOAPNode &body);
};
