/*
 * Deletes settled invoices together with the rows that hang on them. One condition, kCondition,
 * selects the invoices for the count, for each child delete and for the final delete. The child
 * rows go first, because they are found through invoices that must still exist; the base then
 * deletes the invoices themselves.
 */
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
    // The alias i is required: kCondition refers to the invoice by it, also inside its subselects.
    PurgeQuery.SetSQL(QStringLiteral("delete from invoice i ") + kCondition);
    PurgeCountQuery.SetSQL(QStringLiteral("select count(i.invoiceno) from invoice i ") + kCondition);
}

void TdmServerPurgeInvoice::DoPurge()
{
    const QString invoices = QStringLiteral("(select i.invoiceno from invoice i ") + kCondition + QLatin1Char(')');
    // Tax details are reached through their booking, so they must go before the bookings do.
    m_childQuery.SetSQL(QStringLiteral("delete from taxdetail where agency_linkno=:AgencyNo and booking_linkno in "
                                       "(select bookingno from booking where invoice_linkno in ") +
                        invoices + QLatin1Char(')'));
    RunPurgeStatement(m_childQuery, QStringLiteral("Running Query"));
    // Each statement evaluates kCondition anew. The set of invoices stays the same throughout,
    // since only rows of qualifying invoices are removed and never a row that holds another
    // invoice back.
    for (const char *table : {"citypair", "segments", "agentbkg", "udids", "attachmentinvoice", "booking"}) {
        m_childQuery.SetSQL(QStringLiteral("delete from %1 where agency_linkno=:AgencyNo and invoice_linkno in ")
                                .arg(QLatin1String(table)) +
                            invoices);
        RunPurgeStatement(m_childQuery, QStringLiteral("Running Query"));
    }
    TdmServerBasePurge::DoPurge();
}

void TdmServerPurgeInvoice::SetPurgeParams()
{
    CheckFirstEOPDate(kFirstEOP);
    fLogAction = QStringLiteral("Purge Invoices");
    TdmServerBasePurge::SetPurgeParams();
}

int TdmServerPurgeInvoice::DoGetPurgeCount(const QDateTime &AsOfDate)
{
    // CheckFirstEOPDate is given only the message, so the date has to be in the field before the
    // call.
    fAsOfDate = AsOfDate;
    CheckFirstEOPDate(kFirstEOP);
    return TdmServerBasePurge::DoGetPurgeCount(AsOfDate);
}
