/*
 * Routes a charge by card type to a UATP service or to a general card service, each reached with
 * one SOAP call. Both paths return early when a setting is missing, and both reduce the answer to
 * an approval flag and a message. The UATP path has separate operations for sale and refund and is
 * stricter with refunds, which also need a transaction number.
 */
#include "reconciliation/client/gateways/soap/TPinnaclePPSCharge.h"

#include "reconciliation/client/gateways/soap/SmartPaymentsSoap.h"
#include "reconciliation/client/gateways/TCCGatewaySettings.h"
#include "reconciliation/client/gateways/soap/UatpTransactionServiceSoap.h"

TCCChargeGateway::TResult TPinnaclePPSCharge::DoCharge(const TCharge &charge)
{
    return charge.CardType == UATPCardType ? ChargeUATP(charge) : ChargeCard(charge);
}

TCCChargeGateway::TResult TPinnaclePPSCharge::ChargeUATP(const TCharge &c)
{
    TResult result;
    const TCCGatewaySettings &s = Settings();
    if (MissingSetting(s.UATPHost, QStringLiteral("UATP Host"), result)
        || MissingSetting(s.UATPNamespace, QStringLiteral("UATP Namespace"), result)
        || MissingSetting(s.UATPAccessKeyId, QStringLiteral("UATP Access Key ID"), result))
        return result;
    const bool refund = c.Amount < 0;
    const QString ns = s.UATPNamespace.trimmed();
    const QString operation =
        refund ? QStringLiteral("BlindRefundRequest") : QStringLiteral("NonTicketRelatedTransactionRequest");
    const QString key = s.UATPAccessKeyId.trimmed();
    // The action is the namespace, a slash and the operation, so urn:a gives
    // urn:a/BlindRefundRequest. The envelope is chosen by the same flag as the operation name and
    // has to match it.
    const TransactionResponse r = UatpTransactionServiceSoap::ReadResponse(
        Call(s.UATPHost, UatpTransactionServiceSoap::AddressPath(), ns + QLatin1Char('/') + operation,
             refund ? UatpTransactionServiceSoap::BlindRefundRequest(ns, key, c)
                    : UatpTransactionServiceSoap::NonTicketRelatedTransactionRequest(ns, key, c),
             false, c.TimeOut));
    result.Approved = r.Success;
    // The conversion yields 0 for empty or non-numeric text, so such a refund is refused even when
    // the service reports success.
    if (refund && r.TransactionNumber.toLongLong() <= 0) {
        // a refund without a transaction number was not booked
        result.Approved = false;
        result.Message = r.Errors.value(0, QStringLiteral("Refund Not Accepted: No Transaction Number"));
        return result;
    }
    result.Message = r.Success ? r.ApprovalCode : r.Errors.value(0, QStringLiteral("Transaction Not Approved"));
    // The default above applies when the error list is empty; a first error that is itself blank
    // still leaves no message, which this catches.
    if (!r.Success && result.Message.isEmpty())
        result.Message = QStringLiteral("Transaction Not Approved");
    return result;
}

TCCChargeGateway::TResult TPinnaclePPSCharge::ChargeCard(const TCharge &c)
{
    TResult result;
    const TCCGatewaySettings &s = Settings();
    if (MissingSetting(s.SmartPaymentsHost, QStringLiteral("SmartPayments Host"), result)
        || MissingSetting(s.SmartPaymentsNamespace, QStringLiteral("SmartPayments Namespace"), result))
        return result;
    const QString ns = s.SmartPaymentsNamespace.trimmed();
    // This call uses SOAP 1.2, and its action is joined without a slash, so any separator has to
    // come from the namespace setting.
    const Response2 r = SmartPaymentsSoap::ReadResponse(Call(s.SmartPaymentsHost, SmartPaymentsSoap::AddressPath(),
                                                             ns + QStringLiteral("ProcessCreditCard"),
                                                             SmartPaymentsSoap::ProcessCreditCard(ns, c), true,
                                                             c.TimeOut));
    result.Message = r.RespMSG;
    // The match is exact and case-sensitive; any other text is a decline and is itself the
    // message.
    result.Approved = r.RespMSG == QLatin1String("Approved");
    if (result.Approved)
        result.Message = r.AuthCode;
    return result;
}
