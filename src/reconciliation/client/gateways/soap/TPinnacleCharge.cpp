/*
 * Routes a charge by card type to one of two SOAP services and turns either answer into an
 * approval flag and a message. Both paths check their settings before sending and treat a negative
 * amount as a refund. A UATP sale can make two calls, and their order matters: the second carries
 * the transaction id and approval code returned by the first.
 */
#include "reconciliation/client/gateways/soap/TPinnacleCharge.h"

#include "reconciliation/client/gateways/soap/ATCANWS.h"
#include "reconciliation/client/gateways/soap/CCWS.h"
#include "reconciliation/client/gateways/TCCGatewaySettings.h"

#include "foundation/log/DebugLog.h"

TCCChargeGateway::TResult TPinnacleCharge::DoCharge(const TCharge &charge)
{
    return charge.CardType == UATPCardType ? ChargeUATP(charge) : ChargeCard(charge);
}

TCCChargeGateway::TResult TPinnacleCharge::ChargeUATP(const TCharge &c)
{
    TResult result;
    const TCCGatewaySettings &s = Settings();
    if (MissingSetting(s.ATCANWSHost, QStringLiteral("ATCANWS Host"), result)
        || MissingSetting(s.ATCANWSNamespace, QStringLiteral("ATCANWS Namespace"), result))
        return result;
    const QString ns = s.ATCANWSNamespace.trimmed();
    // A refund has no earlier answer to take an id or approval code from, so it passes 0 and an
    // empty code with the type CR.
    if (c.Amount < 0) {
        // a refund counts only when the service returns its transaction number
        const double number = ATCANWS::ReadATCANResult(
            Call(s.ATCANWSHost, ATCANWS::AddressPath(), {}, ATCANWS::ATCANTransaction(ns, c, 0, QStringLiteral("CR"), {}),
                 false, c.TimeOut));
        result.Approved = number > 0;
        // Fifteen significant digits keep a number such as 123456789012 whole; the default of six
        // would show 1.23457e+11.
        result.Message = result.Approved ? QString::number(number, 'g', 15)
                                         : QStringLiteral("Refund Not Accepted: No Transaction Number");
        return result;
    }
    const UATPResponseStruct r = ATCANWS::ReadUATPResponse(
        Call(s.ATCANWSHost, ATCANWS::AddressPath(), {}, ATCANWS::UATPTransaction(ns, c), false, c.TimeOut));
    // The approval code is taken before the outcome is known; a decline that carries none gets the
    // result description further down.
    result.Message = r.ApprovalCode;
    result.Approved = r.ActionCode == QLatin1String("0") || r.ActionCode == QLatin1String("1")
                      || r.ActionCode == QLatin1String("S");
    if (result.Approved) {
        // The travel data only completes the record: the charge is approved
        // already, so a failure here must not lose that.
        try {
            // The answer is dropped on purpose: nothing in it can change the result. A gateway
            // exception ends in the log instead of reaching the caller.
            Call(s.ATCANWSHost, ATCANWS::AddressPath(), {},
                 ATCANWS::ATCANTransaction(ns, c, r.TTID, QStringLiteral("DB"), r.ApprovalCode), false, c.TimeOut);
        } catch (const ECCGatewayException &e) {
            DebugLog().Add(QStringLiteral("TPinnacleCharge: travel data not sent: ") + Scrub(e.Message()));
        }
    } else if (result.Message.isEmpty()) {
        result.Message = r.ResultDescription.trimmed();
    }
    return result;
}

TCCChargeGateway::TResult TPinnacleCharge::ChargeCard(const TCharge &c)
{
    TResult result;
    if (MissingSetting(Settings().CCWSHost, QStringLiteral("CCWS Host"), result))
        return result;
    const bool refund = c.Amount < 0;
    const CCWSResponseStruct r = CCWS::ReadResponse(Call(Settings().CCWSHost, CCWS::AddressPath(), {},
                                                         refund ? CCWS::CCReturn(c) : CCWS::CCSale(c), false,
                                                         c.TimeOut));
    // sale and return alike are approved only with an authorization code
    result.Approved = !r.auth.isEmpty();
    // A decline shows the transaction text, or the status when that text is blank.
    result.Message = result.Approved ? r.auth : r.transactionText.trimmed();
    if (!result.Approved && result.Message.isEmpty())
        result.Message = r.status.trimmed();
    return result;
}
