/*
 * Builds the sale and refund requests of the UATP service and reads its answer. Both requests are
 * SOAP 1.1 documents made from the same charge, and the operation name, not the amount, tells the
 * service which way the money goes. The reader takes the answer's Body and returns a copy of its
 * values.
 */
#include "reconciliation/client/gateways/soap/UatpTransactionServiceSoap.h"

#include "reconciliation/client/gateways/soap/TSOAPEnvelope.h"

using P = TSOAPEnvelope;

namespace
{
// Drops the sign, so a refund of -25 is passed on as 25; the operation already says that it is a
// refund.
QString Amount(const TCCChargeGateway::TCharge &c)
{
    return TCCChargeGateway::AmountText(c.Amount < 0 ? -c.Amount : c.Amount);
}
} // namespace

QByteArray UatpTransactionServiceSoap::NonTicketRelatedTransactionRequest(const QString &ns, const QString &key,
                                                                          const TCCChargeGateway::TCharge &c)
{
    // Elements are written in the order of this list. Fields the charge does not fill, such as
    // posName, are still sent as empty elements. The invoice reference travels in userDefined.
    return P::DocumentRequest(
        ns, QStringLiteral("NonTicketRelatedTransactionRequest"),
        {P::Str(QStringLiteral("accessKeyId"), key), P::Str(QStringLiteral("userName"), c.Username),
         P::Str(QStringLiteral("password"), c.Password), P::Str(QStringLiteral("posName"), {}),
         P::Bool(QStringLiteral("refundRelated"), false), P::Str(QStringLiteral("transactionAmount"), Amount(c)),
         P::Str(QStringLiteral("passengerName"), {}), P::Str(QStringLiteral("cardHolderCompanyName"), c.Name),
         P::Str(QStringLiteral("cardNumber"), c.CardNumber), P::Str(QStringLiteral("cardExpiration"), c.ExpDate),
         P::Str(QStringLiteral("documentNumber"), {}), P::Str(QStringLiteral("userDefined"), c.InvoiceRef),
         P::Str(QStringLiteral("comments"), {})},
        false);
}

QByteArray UatpTransactionServiceSoap::BlindRefundRequest(const QString &ns, const QString &key,
                                                          const TCCChargeGateway::TCharge &c)
{
    // The refund has no refundRelated, passengerName or documentNumber, so the two lists cannot
    // simply be shared.
    return P::DocumentRequest(
        ns, QStringLiteral("BlindRefundRequest"),
        {P::Str(QStringLiteral("accessKeyId"), key), P::Str(QStringLiteral("userName"), c.Username),
         P::Str(QStringLiteral("password"), c.Password), P::Str(QStringLiteral("posName"), {}),
         P::Str(QStringLiteral("transactionAmount"), Amount(c)), P::Str(QStringLiteral("cardHolderCompanyName"), c.Name),
         P::Str(QStringLiteral("cardNumber"), c.CardNumber), P::Str(QStringLiteral("cardExpiration"), c.ExpDate),
         P::Str(QStringLiteral("userDefined"), c.InvoiceRef), P::Str(QStringLiteral("comments"), {})},
        false);
}

TransactionResponse UatpTransactionServiceSoap::ReadResponse(const TSOAPNode &body)
{
    const TSOAPNode *value = P::ReturnValue(body);
    // An empty body or an empty response element has no result to read; raising here keeps it from
    // passing as a decline.
    if (!value)
        throw ECCGatewayException(QStringLiteral("Invalid Card Gateway Answer: no UATP result"));
    return TransactionResponse::Read(*value);
}
