/*
 * Builds the one SmartPayments card request, used for sales and refunds alike, and unwraps its
 * answer. Unlike the services with an operation for each direction, the sign of the amount selects
 * the transaction type inside the request.
 */
#include "reconciliation/client/gateways/soap/SmartPaymentsSoap.h"

#include "reconciliation/client/gateways/soap/TSOAPEnvelope.h"

using P = TSOAPEnvelope;

QByteArray SmartPaymentsSoap::ProcessCreditCard(const QString &ns, const TCCChargeGateway::TCharge &c)
{
    // The amount loses its sign but TransType still tests the original: -1250 cents becomes
    // "Return" with "12.5", 1250 becomes "Sale" with "12.5". Testing the local amount instead
    // would turn each refund into a sale.
    const qint64 amount = c.Amount < 0 ? -c.Amount : c.Amount;
    return P::DocumentRequest(
        ns, QStringLiteral("ProcessCreditCard"),
        {P::Str(QStringLiteral("UserName"), c.Username), P::Str(QStringLiteral("Password"), c.Password),
         P::Str(QStringLiteral("TransType"), c.Amount < 0 ? QStringLiteral("Return") : QStringLiteral("Sale")),
         P::Str(QStringLiteral("CardNum"), c.CardNumber), P::Str(QStringLiteral("ExpDate"), c.ExpDate),
         P::Str(QStringLiteral("MagData"), {}), P::Str(QStringLiteral("NameOnCard"), c.Name),
         P::Str(QStringLiteral("Amount"), TCCChargeGateway::AmountText(amount)),
         P::Str(QStringLiteral("InvNum"), c.InvoiceRef), P::Str(QStringLiteral("PNRef"), {}),
         P::Str(QStringLiteral("Zip"), c.ZipCode), P::Str(QStringLiteral("Street"), c.Address1),
         P::Str(QStringLiteral("CVNum"), {}), P::Str(QStringLiteral("ExtData"), {})},
        true);
}

Response2 SmartPaymentsSoap::ReadResponse(const TSOAPNode &body)
{
    const TSOAPNode *response = body.FirstChild();
    // The result sits one level below the response element. If either is absent, the same
    // exception is thrown.
    const TSOAPNode *result = response ? response->Child(QStringLiteral("ProcessCreditCardResult")) : nullptr;
    if (!result)
        throw ECCGatewayException(QStringLiteral("Invalid Card Gateway Answer: no SmartPayments result"));
    return Response2::Read(*result);
}
