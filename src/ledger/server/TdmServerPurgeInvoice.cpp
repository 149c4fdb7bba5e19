#include "ledger/server/TdmServerPurgeInvoice.h"

#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerPurgeInvoice)

namespace {

const QString kFirstEOP = QStringLiteral("Invoice Purge Date Must Be Prior To First End Of Period Date");

// Settled invoices with no partial payment, no payment applied, no open or
// reservation-linked booking and no paid agent booking.
const QString kCondition = QStringLiteral(
    "where i.issuedate<=:Date and i.agency_linkno=:AgencyNo and i.paystatus_linkcode<>'O' and i.partpayamt=0 and "
    "not exists (select * from paydtl where invoice_linkno=i.invoiceno) and "
    "not exists (select * from booking where invoice_linkno=i.invoiceno and "
    "(clientpaystatus_linkcode='O' or vendorpaystatus_linkcode='O' or reservation_linkno is not null)) and "
    "not exists (select * from agentbkg where invoice_linkno=i.invoiceno and payment_linkno is not null)");

} // namespace

TdmServerPurgeInvoice::TdmServerPurgeInvoice()
{
    PurgeQuery.SetSQL(QStringLiteral("delete from invoice i ") + kCondition);
    PurgeCountQuery.SetSQL(QStringLiteral("select count(i.invoiceno) from invoice i ") + kCondition);
}

void TdmServerPurgeInvoice::SetPurgeParams()
{
    CheckFirstEOPDate(kFirstEOP);
    fLogAction = QStringLiteral("Purge Invoices");
    TdmServerBasePurge::SetPurgeParams();
}

int TdmServerPurgeInvoice::DoGetPurgeCount(const QDateTime &AsOfDate)
{
    fAsOfDate = AsOfDate;
    CheckFirstEOPDate(kFirstEOP);
    return TdmServerBasePurge::DoGetPurgeCount(AsOfDate);
}
