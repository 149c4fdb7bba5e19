/*
 * Declares the request builders and the answer reader of one SOAP service. They do no network work
 * themselves: a gateway passes the built envelope to its SOAP call and gives the Body that comes
 * back to the reader.
 */
#pragma once

#include "reconciliation/client/gateways/TCCChargeGateway.h"
#include "reconciliation/client/gateways/soap/TransactionResponse.h"

// Pinnacle PPS's UATP transaction service (document style).
class UatpTransactionServiceSoap
{
public:
    static QString AddressPath() { return QStringLiteral("/uatpws/UatpTransactionService.asmx"); }

    static QByteArray NonTicketRelatedTransactionRequest(const QString &ns, const QString &accessKeyId,
                                                         const TCCChargeGateway::TCharge &charge);
    static QByteArray BlindRefundRequest(const QString &ns, const QString &accessKeyId,
                                         const TCCChargeGateway::TCharge &charge);
    static TransactionResponse ReadResponse(const TSOAPNode &body);
};
