#pragma once

#include "framework/client/TDMLocalBaseQuery.h"

// The items of the payment dialog's application list, with the merge of
// re-read rows that keeps the amounts the user applied.
class TDMLocalPaymentBookingQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalPaymentBookingQuery", "TdmServerPaymentBookingQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;

    // Merges the refresh dataset into the list for one invoice, one booking
    // or (both 0) every row: rows no longer open go, new open rows come, and
    // the two totals follow. The list stays filtered to that invoice or booking.
    void RefreshRecords(qint64 InvoiceNo, qint64 BookingNo, qint64 &BookingTotal, qint64 &TotalApplied);
    // Re-reads every listed row into the refresh dataset, for RefreshRecords(0, 0, ...).
    void RefreshReapply(int ProfileType);
};
