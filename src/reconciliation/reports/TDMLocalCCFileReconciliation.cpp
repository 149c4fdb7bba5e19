/*
 * Lists the columns a mail merge of the compared statement rows offers, with both amounts marked
 * as Currency.
 */
#include "reconciliation/reports/TDMLocalCCFileReconciliation.h"

#include "framework/client/ClientModuleRegistration.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalCCFileReconciliation, "")

void TDMLocalCCFileReconciliation::GetMailmergeFields(QString &Fields)
{
    Fields = QStringLiteral("TicketNo,CCNo,PassengerName,ChargeAmt:Currency,BookingAmt:Currency,ExceptionMsg\\Msg,"
                            "BookingNo,AirlineNo,TransDate");
}
