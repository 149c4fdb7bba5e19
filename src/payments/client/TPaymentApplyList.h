#pragma once

#include <QString>

class TClientDataSet;

// Applying a new payment to the rows of its open-item list: booking rows
// closed in full, invoice-level rows (BookingNo null) carrying a partial
// payment or, closed with their bookings, settling earlier partial
// payments; the totals that follow. Works on the open-item dataset itself
// (fields BookingNo, InvoiceNo, OpenAmount, AppliedAmount, PayStatus), so
// the list and a merge of re-read rows see the same applications.
class TPaymentApplyList
{
public:
    enum TViewFilter { vfAll, vfInvoicesOnly, vfBookingsOnly };

    explicit TPaymentApplyList(TClientDataSet &Items) : m_items(Items) {}

    qint64 BookingTotal = 0;
    qint64 TotalApplied = 0;
    qint64 PriorUnapplied = 0;
    qint64 TotalUnapplied = 0;
    // The view filter takes part (client payments).
    bool FilterEnabled = true;
    TViewFilter ViewFilter = vfAll;

    // The sums after a query or a load: BookingTotal over OpenAmount,
    // TotalApplied over AppliedAmount.
    void Recount();
    void ApplyViewFilter();

    // The current row. PartialEnabled: the "Partial Payment" action is
    // available at this moment, the one way besides CloseOnly to apply an
    // invoice-level row.
    void ToggleItem(bool CloseOnly, bool PartialEnabled);
    // Every row of one invoice, whatever the view filter shows.
    void ToggleInvoice(qint64 InvoiceNo, bool CloseOnly, bool PartialEnabled);
    void UpdateInvoiceStatus(qint64 InvoiceNo);
    // "Close All" (CloseOnly) and "Invert" over every listed row.
    void ToggleAll(bool CloseOnly, bool PartialEnabled);

    // What the partial-payment dialog starts with for the current
    // invoice-level row.
    qint64 PartialPreset() const;
    // What is still owed on the invoice besides this payment's closed
    // bookings: the limit of a partial payment.
    qint64 InvoiceOpen(qint64 InvoiceNo);
    // Applies Amount to the current invoice-level row; refuses an amount
    // beyond what the invoice still owes or of the opposite sign.
    void PartialPayment(qint64 Amount);

    // Recomputes TotalUnapplied: for a new payment the signed equivalent
    // (received positive, every other pay type negative) less what is
    // applied, plus the prior unapplied balance unless paid by card; an
    // existing payment keeps its stored StoredUnapplied.
    void UpdateTotals(bool IsNew, int PayType, bool ByCard, qint64 EquivAmount, qint64 StoredUnapplied);
    qint64 TotalOpen() const { return BookingTotal - TotalApplied; }
    qint64 BalanceDue() const { return BookingTotal - TotalApplied - TotalUnapplied; }

    bool IsInvoiceRow() const;

private:
    void SetApplied(qint64 Applied, const QString &Status);

    TClientDataSet &m_items;
};
