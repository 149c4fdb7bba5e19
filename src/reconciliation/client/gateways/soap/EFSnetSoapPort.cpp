/*
 * Builds EFSnet charge and credit requests from one shared parameter list and reads the answer's
 * output parameters. Params takes a flag because a charge has fields that a credit lacks; the rest
 * is the same for both and keeps its place in the list. Unlike a single return value, the results
 * are separate children of the response element, so ReadOutput looks up each by name.
 */
#include "reconciliation/client/gateways/soap/EFSnetSoapPort.h"

#include "reconciliation/client/gateways/soap/TSOAPEnvelope.h"

using P = TSOAPEnvelope;

namespace
{
// With charge set the list has 32 parameters, without it 23: the card verification value and the
// eight shipping fields are left out. Those sit in the middle of the list, which is why it is
// built in stages.
P::TParams Params(const TCCChargeGateway::TCharge &c, bool charge)
{
    // A credit of -500 cents is sent as "5"; the operation chosen by the caller gives the
    // direction.
    const qint64 amount = c.Amount < 0 ? -c.Amount : c.Amount;
    // Amount and expiry go out as text here, so "0927" keeps its zero and is sent as "09" and
    // "27".
    P::TParams p{P::Str(QStringLiteral("StoreID"), c.Username),
                 P::Str(QStringLiteral("StoreKey"), c.Password),
                 P::Str(QStringLiteral("ApplicationID"), QStringLiteral("VESKO")),
                 P::Str(QStringLiteral("TerminalID"), {}),
                 P::Str(QStringLiteral("CashierNumber"), {}),
                 P::Str(QStringLiteral("ReferenceNumber"), c.InvoiceRef),
                 P::Str(QStringLiteral("TransactionAmount"), TCCChargeGateway::AmountText(amount)),
                 P::Str(QStringLiteral("SalesTaxAmount"), {}),
                 P::Str(QStringLiteral("Currency"), {}),
                 P::Str(QStringLiteral("AccountNumber"), c.CardNumber),
                 P::Str(QStringLiteral("ExpirationMonth"), c.ExpDate.mid(0, 2)),
                 P::Str(QStringLiteral("ExpirationYear"), c.ExpDate.mid(2, 2))};
    if (charge)
        p << P::Str(QStringLiteral("CardVerificationValue"), {});
    p << P::Str(QStringLiteral("Track1"), {}) << P::Str(QStringLiteral("Track2"), {})
      << P::Str(QStringLiteral("BillingName"), c.Name) << P::Str(QStringLiteral("BillingAddress"), c.Address1)
      << P::Str(QStringLiteral("BillingCity"), c.City) << P::Str(QStringLiteral("BillingState"), c.State)
      << P::Str(QStringLiteral("BillingPostalCode"), c.ZipCode) << P::Str(QStringLiteral("BillingCountry"), {})
      << P::Str(QStringLiteral("BillingPhone"), {}) << P::Str(QStringLiteral("BillingEmail"), {});
    // The shipping fields are sent empty, as a charge has no shipping data to fill them with.
    if (charge)
        for (const char *name : {"ShippingName", "ShippingAddress", "ShippingCity", "ShippingState",
                                 "ShippingPostalCode", "ShippingCountry", "ShippingPhone", "ShippingEmail"})
            p << P::Str(QLatin1String(name), {});
    p << P::Str(QStringLiteral("ClientIPAddress"), {});
    return p;
}
} // namespace

QByteArray EFSnetSoapPort::CreditCardCharge(const QString &ns, const TCCChargeGateway::TCharge &c)
{
    return P::RPCRequest(ns, QStringLiteral("CreditCardCharge"), Params(c, true));
}

QByteArray EFSnetSoapPort::CreditCardCredit(const QString &ns, const TCCChargeGateway::TCharge &c)
{
    return P::RPCRequest(ns, QStringLiteral("CreditCardCredit"), Params(c, false));
}

EFSnetSoapPort::TOutput EFSnetSoapPort::ReadOutput(const TSOAPNode &body)
{
    // The first element in the body is taken as the response whatever its name. An empty body
    // throws, which ends the run.
    const TSOAPNode *response = body.FirstChild();
    if (!response)
        throw ECCGatewayException(QStringLiteral("Invalid Card Gateway Answer: no EFSnet result"));
    // A name that leads to no node reads as an empty string and raises no error. The caller
    // therefore cannot tell a missing output from an empty one, and must not take an empty
    // ResultCode as approval.
    const auto out = [&](const char *name) {
        const TSOAPNode *n = P::Resolve(body, response->Child(QLatin1String(name)));
        return n ? n->Text.trimmed() : QString();
    };
    TOutput o;
    o.ResultCode = out("ResultCode");
    o.ResultMessage = out("ResultMessage");
    o.TransactionID = out("TransactionID");
    o.AVSResponseCode = out("AVSResponseCode");
    o.CVVResponseCode = out("CVVResponseCode");
    o.ApprovalNumber = out("ApprovalNumber");
    o.AuthorizationNumber = out("AuthorizationNumber");
    o.TransactionDate = out("TransactionDate");
    o.TransactionTime = out("TransactionTime");
    return o;
}
