/*
 * Turns a charge into a CCWS sale or return request and the answer into a CCWSResponseStruct. Both
 * requests start with the parameters from CardParams and then add their own, so a change there
 * reaches both. The caller picks the operation, since the amount is sent without its sign.
 */
#include "reconciliation/client/gateways/soap/CCWS.h"

#include "reconciliation/client/gateways/soap/TSOAPEnvelope.h"

#include "foundation/text/MiscNumbers.h"

using P = TSOAPEnvelope;

namespace
{
// Sale and return begin alike.
P::TParams CardParams(const TCCChargeGateway::TCharge &c)
{
    // -1250 and 1250 cents both become "12.5"; the operation name is what makes it a refund.
    const qint64 amount = c.Amount < 0 ? -c.Amount : c.Amount;
    // The expiry MMYY is cut into two integers, which lose their leading zeros: "0927" is sent as
    // month 9 and year 27.
    return {P::Str(QStringLiteral("Login"), c.Username), P::Str(QStringLiteral("Passwd"), c.Password),
            P::Double(QStringLiteral("Amount"), TCCChargeGateway::AmountText(amount)),
            P::Str(QStringLiteral("CardNumber"), c.CardNumber),
            P::Int(QStringLiteral("CardExpirationMonth"), Misc::StrToInt32(c.ExpDate.mid(0, 2))),
            P::Int(QStringLiteral("CardExpirationYear"), Misc::StrToInt32(c.ExpDate.mid(2, 2))),
            P::Str(QStringLiteral("CardHolderName"), c.Name)};
}
} // namespace

QByteArray CCWS::CCSale(const TCCChargeGateway::TCharge &c)
{
    // A sale carries the invoice reference in Comments and leaves OrderNumber empty.
    return P::RPCRequest(Namespace(), QStringLiteral("CCSale"),
                         CardParams(c) << P::Str(QStringLiteral("AVSAddress"), c.Address1)
                                       << P::Str(QStringLiteral("AVSZip"), c.ZipCode) << P::Str(QStringLiteral("CVV2"), {})
                                       << P::Str(QStringLiteral("OrderNumber"), {})
                                       << P::Double(QStringLiteral("TaxAmount"), QStringLiteral("0"))
                                       << P::Str(QStringLiteral("ClerkID"), {}) << P::Str(QStringLiteral("StationID"), {})
                                       << P::Str(QStringLiteral("Comments"), c.InvoiceRef));
}

QByteArray CCWS::CCReturn(const TCCChargeGateway::TCharge &c)
{
    // Here the invoice reference travels in OrderNumber and Comments stays empty, the reverse of
    // the sale. A return also sends no address, zip or tax.
    return P::RPCRequest(Namespace(), QStringLiteral("CCReturn"),
                         CardParams(c) << P::Str(QStringLiteral("OrderNumber"), c.InvoiceRef)
                                       << P::Str(QStringLiteral("ClerkID"), {}) << P::Str(QStringLiteral("StationID"), {})
                                       << P::Str(QStringLiteral("Comments"), {}));
}

CCWSResponseStruct CCWS::ReadResponse(const TSOAPNode &body)
{
    // An answer without a return value throws and so ends the run; a decline comes back as a
    // filled structure for the caller to judge.
    const TSOAPNode *value = P::ReturnValue(body);
    if (!value)
        throw ECCGatewayException(QStringLiteral("Invalid Card Gateway Answer: no CCWS result"));
    return CCWSResponseStruct::Read(*value);
}
