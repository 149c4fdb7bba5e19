/*
 * Builds the two ATCANWS requests from a charge and reads their answers. UATPTransaction carries
 * the card and amount; ATCANTransaction sends the longer travel record, tied to a sale by the TTID
 * and approval code its caller passes in. Both readers first go through Value, so an answer
 * without a result ends in an exception instead of looking like a decline. Nothing is kept between
 * calls: the caller carries the values from one step to the next.
 */
#include "reconciliation/client/gateways/soap/ATCANWS.h"

#include "reconciliation/client/gateways/soap/TSOAPEnvelope.h"

#include <QLocale>

using P = TSOAPEnvelope;

namespace
{
// The sign is dropped, so a refund of -1250 cents goes out as "12.5". In ATCANTransaction the
// transactionType alone tells credit from debit; UATPTransaction sends no such mark, so its caller
// must not pass a refund.
QString Amount(const TCCChargeGateway::TCharge &c)
{
    return TCCChargeGateway::AmountText(c.Amount < 0 ? -c.Amount : c.Amount);
}

// Throws rather than returning null, so the readers can use the node unchecked.
const TSOAPNode &Value(const TSOAPNode &body)
{
    const TSOAPNode *value = P::ReturnValue(body);
    if (!value)
        throw ECCGatewayException(QStringLiteral("Invalid Card Gateway Answer: no ATCANWS result"));
    return *value;
}
} // namespace

QByteArray ATCANWS::UATPTransaction(const QString &ns, const TCCChargeGateway::TCharge &c)
{
    return P::RPCRequest(ns, QStringLiteral("UATPTransaction"),
                         {P::Str(QStringLiteral("Login"), c.Username), P::Str(QStringLiteral("Passwd"), c.Password),
                          P::Str(QStringLiteral("CreditCardNumber"), c.CardNumber),
                          P::Str(QStringLiteral("CardExpirationDate"), c.ExpDate),
                          P::Double(QStringLiteral("Amount"), Amount(c)), P::Str(QStringLiteral("Comment"), {})});
}

QByteArray ATCANWS::ATCANTransaction(const QString &ns, const TCCChargeGateway::TCharge &c, double ttid,
                                     const QString &transactionType, const QString &approvalCode)
{
    // The payment date fills three parameters: 5 March 2024 gives "20240305" for both the issue
    // and the invoice date, and "05MAR" as the flight date. The C locale keeps that month name
    // English on any workstation.
    const QString issued = c.PaymentDate.toString(QStringLiteral("yyyyMMdd"));
    // Fifteen significant digits keep a long TTID whole: with the default of six, 123456789 would
    // be sent as "1.23457e+08".
    P::TParams params{P::Str(QStringLiteral("Login"), c.Username),
                      P::Str(QStringLiteral("Passwd"), c.Password),
                      P::Double(QStringLiteral("UATPTTID"), QString::number(ttid, 'g', 15)),
                      P::Str(QStringLiteral("TransactionType"), transactionType),
                      P::Double(QStringLiteral("Amount"), Amount(c)),
                      P::Str(QStringLiteral("CurrencyType"), QStringLiteral("USD2")),
                      P::Str(QStringLiteral("CountryCode"), QStringLiteral("US")),
                      P::Str(QStringLiteral("CreditCardNumber"), c.CardNumber),
                      P::Str(QStringLiteral("ExpirationDate"), c.ExpDate),
                      P::Str(QStringLiteral("ApprovalCode"), approvalCode),
                      P::Str(QStringLiteral("TicketNumber"), {}),
                      P::Int(QStringLiteral("ETicketIndicator"), 0),
                      P::Str(QStringLiteral("DateOfIssue"), issued),
                      P::Str(QStringLiteral("MerchantInvoiceDate"), issued),
                      P::Str(QStringLiteral("PassengerName"), {}),
                      P::Str(QStringLiteral("CustomerFileReference"), c.InvoiceRef),
                      P::Str(QStringLiteral("FlightDate"), QLocale::c().toString(c.PaymentDate, QStringLiteral("ddMMM")).toUpper()),
                      P::Str(QStringLiteral("PassengerSpecificData"), {}),
                      P::Int(QStringLiteral("ConjunctionTicketIndicator"), 0)};
    // Four numbered legs of six parameters each are sent even though no itinerary is filled in.
    // Just the stop-over code has a value, the letter O and not a zero.
    for (int i = 1; i <= 4; ++i) {
        const QString n = QString::number(i);
        params << P::Str(QStringLiteral("Origin") + n, {}) << P::Str(QStringLiteral("Destination") + n, {})
               << P::Str(QStringLiteral("StopOverCode") + n, QStringLiteral("O"))
               << P::Str(QStringLiteral("BookingIndicator") + n, {}) << P::Str(QStringLiteral("Carrier") + n, {})
               << P::Str(QStringLiteral("FareBasis") + n, {});
    }
    return P::RPCRequest(ns, QStringLiteral("ATCANTransaction"), params);
}

UATPResponseStruct ATCANWS::ReadUATPResponse(const TSOAPNode &body)
{
    return UATPResponseStruct::Read(Value(body));
}

double ATCANWS::ReadATCANResult(const TSOAPNode &body)
{
    // Text that is not a number gives 0, the same as a real 0, so the caller cannot tell the two
    // apart. A missing result still throws, in Value.
    bool ok = false;
    const double n = Value(body).Text.trimmed().toDouble(&ok);
    return ok ? n : 0;
}
