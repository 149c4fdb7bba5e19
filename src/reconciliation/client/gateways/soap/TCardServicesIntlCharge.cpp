/*
 * Sends a charge or refund as a single SOAP 1.1 call and reduces the answer to an approval flag
 * and a message. The required settings are checked first, so an incomplete setup returns before
 * anything is sent.
 */
#include "reconciliation/client/gateways/soap/TCardServicesIntlCharge.h"

#include "reconciliation/client/gateways/soap/EFSnetSoapPort.h"
#include "reconciliation/client/gateways/TCCGatewaySettings.h"

TCCChargeGateway::TResult TCardServicesIntlCharge::DoCharge(const TCharge &c)
{
    TResult result;
    const TCCGatewaySettings &s = Settings();
    if (MissingSetting(s.EFSnetHost, QStringLiteral("EFSnet Host"), result)
        || MissingSetting(s.EFSnetNamespace, QStringLiteral("EFSnet Namespace"), result)
        || MissingSetting(s.EFSnetActionBase, QStringLiteral("EFSnet Action"), result))
        return result;
    const bool refund = c.Amount < 0;
    // The same flag picks the action name here and the envelope below; the two must stay in step.
    const QString operation = refund ? QStringLiteral("CreditCardCredit") : QStringLiteral("CreditCardCharge");
    const QString ns = s.EFSnetNamespace.trimmed();
    const EFSnetSoapPort::TOutput o = EFSnetSoapPort::ReadOutput(
        Call(s.EFSnetHost, EFSnetSoapPort::AddressPath(), s.EFSnetActionBase.trimmed() + operation,
             refund ? EFSnetSoapPort::CreditCardCredit(ns, c) : EFSnetSoapPort::CreditCardCharge(ns, c), false,
             c.TimeOut));
    // Any code but 00 is a decline and shows the service's own text.
    result.Approved = o.ResultCode == QLatin1String("00");
    result.Message = result.Approved ? o.ApprovalNumber : o.ResultMessage;
    return result;
}
