/*
 * Applies a payment to open-item rows by editing them in place. The dataset cursor is the silent
 * argument: ToggleItem, SetApplied, PartialPreset and PartialPayment act on whichever row is
 * current. Each application changes AppliedAmount and TotalApplied together, so the sum stays
 * right without a new Recount. UpdateInvoiceStatus then derives the invoice-level row's PayStatus
 * from its bookings and its own amounts. UpdateTotals reads TotalApplied and so belongs after the
 * changes.
 */
#include "payments/client/TPaymentApplyList.h"

#include "framework/client/SessionRoutines.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QScopeGuard>

namespace
{
TField *F(TClientDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QLatin1String(Name));
}
} // namespace

bool TPaymentApplyList::IsInvoiceRow() const
{
    return F(m_items, "BookingNo")->IsNull();
}

void TPaymentApplyList::Recount()
{
    BookingTotal = TotalApplied = 0;
    if (!m_items.Active())
        return;
    // Rows hidden by the view filter count too, so it is lifted for the loop. The cursor ends on
    // the first row of the restored view, not where it stood before.
    const QString filter = m_items.Filter();
    const bool filtered = m_items.Filtered();
    m_items.SetFiltered(false);
    for (m_items.First(); !m_items.Eof(); m_items.Next()) {
        BookingTotal += F(m_items, "OpenAmount")->AsLargeInt();
        TotalApplied += F(m_items, "AppliedAmount")->AsLargeInt();
    }
    m_items.SetFilter(filter);
    m_items.SetFiltered(filtered);
    m_items.First();
}

void TPaymentApplyList::ApplyViewFilter()
{
    if (!m_items.Active())
        return;
    const TViewFilter f = FilterEnabled ? ViewFilter : vfAll;
    if (f == vfAll) {
        m_items.SetFiltered(false);
        m_items.SetFilter(QString());
    } else {
        m_items.SetFilter(f == vfInvoicesOnly ? QStringLiteral("BookingNo is null") : QStringLiteral("BookingNo is not null"));
        m_items.SetFiltered(true);
    }
    m_items.First();
}

void TPaymentApplyList::SetApplied(qint64 Applied, const QString &Status)
{
    if (m_items.State() != dsEdit && m_items.State() != dsInsert)
        m_items.Edit();
    F(m_items, "AppliedAmount")->SetAsLargeInt(Applied);
    // An empty Status leaves PayStatus alone; the invoice-level calls pass none because
    // UpdateInvoiceStatus works it out.
    if (!Status.isEmpty())
        F(m_items, "PayStatus")->SetAsString(Status);
    m_items.Post();
}

void TPaymentApplyList::ToggleItem(bool CloseOnly, bool PartialEnabled)
{
    if (!m_items.Active() || m_items.IsEmpty())
        return;
    const qint64 open = F(m_items, "OpenAmount")->AsLargeInt();
    const qint64 applied = F(m_items, "AppliedAmount")->AsLargeInt();
    if (!IsInvoiceRow()) {
        // A booking is closed in full or not at all. With open 1000 and applied 300, closing adds
        // 700 to TotalApplied; toggling again takes 1000 off. Under CloseOnly a row already at C
        // stays as it is.
        if (F(m_items, "PayStatus")->AsString() != QLatin1String("C")) {
            SetApplied(open, QStringLiteral("C"));
            TotalApplied += open - applied;
        } else if (!CloseOnly) {
            SetApplied(0, QStringLiteral("O"));
            TotalApplied -= applied;
        }
        return;
    }
    if ((!PartialEnabled && !CloseOnly) || open == 0)
        return;
    // Repeating CloseOnly does not distort the sum: once applied equals open, the difference added
    // is 0. Otherwise a second toggle clears whatever was applied, a partial amount included.
    if (applied == 0 || CloseOnly) {
        TotalApplied += open - applied;
        SetApplied(open, QString());
    } else {
        TotalApplied -= applied;
        SetApplied(0, QString());
    }
}

void TPaymentApplyList::ToggleInvoice(qint64 InvoiceNo, bool CloseOnly, bool PartialEnabled)
{
    const QString filter = m_items.Filter();
    const bool filtered = m_items.Filtered();
    const auto mark = m_items.GetBookmark();
    m_items.SetFiltered(false);
    for (m_items.First(); !m_items.Eof(); m_items.Next())
        if (F(m_items, "InvoiceNo")->AsLargeInt() == InvoiceNo)
            ToggleItem(CloseOnly, PartialEnabled);
    // This call restores the lifted filter it finds here, so the view's own filter still has to be
    // put back below.
    UpdateInvoiceStatus(InvoiceNo);
    m_items.SetFilter(filter);
    m_items.SetFiltered(filtered);
    if (m_items.BookmarkValid(mark))
        m_items.GotoBookmark(mark);
}

void TPaymentApplyList::UpdateInvoiceStatus(qint64 InvoiceNo)
{
    if (!FilterEnabled || !m_items.Active())
        return;
    const QString filter = m_items.Filter();
    const bool filtered = m_items.Filtered();
    const auto mark = m_items.GetBookmark();
    // Filter and cursor go back on each way out, including the return when the invoice has no
    // invoice-level row.
    auto restore = qScopeGuard([&] {
        m_items.SetFilter(filter);
        m_items.SetFiltered(filtered);
        if (m_items.BookmarkValid(mark))
            m_items.GotoBookmark(mark);
    });
    m_items.SetFiltered(false);
    // One open booking settles the result: C is taken only while this is empty, so it cannot
    // replace an O. Empty after the loop means the invoice has no booking rows.
    QString bookings;
    int invoiceRow = -1;
    for (m_items.First(); !m_items.Eof(); m_items.Next()) {
        if (F(m_items, "InvoiceNo")->AsLargeInt() != InvoiceNo)
            continue;
        if (IsInvoiceRow()) {
            invoiceRow = m_items.RecNo();
        } else if (F(m_items, "PayStatus")->AsString() != QLatin1String("C")) {
            bookings = QStringLiteral("O");
        } else if (bookings.isEmpty()) {
            bookings = QStringLiteral("C");
        }
    }
    if (invoiceRow < 0)
        return;
    m_items.SetRecNo(invoiceRow);
    QString status = bookings;
    // Closed bookings are not enough: the row's own amount must be applied in full. With open -500
    // and applied 0 the status is O, with applied -500 it is C.
    if (status != QLatin1String("O"))
        status = F(m_items, "AppliedAmount")->AsLargeInt() == F(m_items, "OpenAmount")->AsLargeInt()
                     ? QStringLiteral("C")
                     : QStringLiteral("O");
    if (F(m_items, "PayStatus")->AsString() != status) {
        m_items.Edit();
        F(m_items, "PayStatus")->SetAsString(status);
        m_items.Post();
    }
}

void TPaymentApplyList::ToggleAll(bool CloseOnly, bool PartialEnabled)
{
    if (!m_items.Active())
        return;
    const QString index = m_items.IndexFieldNames();
    // A sort on a field edited here, such as PayStatus, could move rows during the run.
    m_items.SetIndexFieldNames(QString());
    const bool invoicesOnly = FilterEnabled && ViewFilter == vfInvoicesOnly;
    // Rows as listed now; toggling an invoice moves the cursor.
    QList<std::pair<qint64, bool>> rows;
    for (m_items.First(); !m_items.Eof(); m_items.Next())
        rows << std::make_pair(qint64(m_items.GetBookmark()), IsInvoiceRow());
    for (const auto &[mark, invoiceRow] : rows) {
        m_items.GotoBookmark(mark);
        const qint64 invoice = F(m_items, "InvoiceNo")->AsLargeInt();
        // The invoices-only view hides the bookings, so each listed invoice is toggled as a whole.
        // In other views the listed row alone changes and the invoice status follows.
        if (invoicesOnly) {
            ToggleInvoice(invoice, CloseOnly, PartialEnabled);
        } else {
            ToggleItem(CloseOnly, PartialEnabled);
            UpdateInvoiceStatus(invoice);
        }
    }
    m_items.SetIndexFieldNames(index);
    m_items.First();
}

qint64 TPaymentApplyList::PartialPreset() const
{
    const qint64 applied = F(m_items, "AppliedAmount")->AsLargeInt();
    return applied != 0 ? applied : F(m_items, "OpenAmount")->AsLargeInt();
}

qint64 TPaymentApplyList::InvoiceOpen(qint64 InvoiceNo)
{
    const QString filter = m_items.Filter();
    const bool filtered = m_items.Filtered();
    const auto mark = m_items.GetBookmark();
    m_items.SetFiltered(false);
    // The invoice row's own application is not taken off, since a new partial payment replaces it.
    // An invoice row with open -200, a closed booking of 1000 and an open one of 500 give -200 + 0
    // + 500 = 300.
    qint64 open = 0;
    for (m_items.First(); !m_items.Eof(); m_items.Next()) {
        if (F(m_items, "InvoiceNo")->AsLargeInt() != InvoiceNo)
            continue;
        open += F(m_items, "OpenAmount")->AsLargeInt();
        if (!IsInvoiceRow())
            open -= F(m_items, "AppliedAmount")->AsLargeInt();
    }
    m_items.SetFilter(filter);
    m_items.SetFiltered(filtered);
    if (m_items.BookmarkValid(mark))
        m_items.GotoBookmark(mark);
    return open;
}

void TPaymentApplyList::PartialPayment(qint64 Amount)
{
    if (!IsInvoiceRow())
        return;
    const qint64 invoice = F(m_items, "InvoiceNo")->AsLargeInt();
    const qint64 open = InvoiceOpen(invoice);
    // A payment beyond what is owed, or against it, would leave the
    // invoice wrongly paid; the user enters the amount again.
    if (Amount != 0 && (open == 0 || (Amount > 0) != (open > 0)))
        throw Exception(QStringLiteral("The Partial Payment Must Have The Same Sign As The Open Amount Of The Invoice (%1).")
                            .arg(SessionRoutines::FormatAmount(open)));
    // The signs already agree here, so sizes can be compared: with open -500, -500 passes and -501
    // is refused. Zero skips both checks and clears the application.
    if (Amount != 0 && qAbs(Amount) > qAbs(open))
        throw Exception(QStringLiteral("The Partial Payment Cannot Be More Than The Open Amount Of The Invoice (%1).")
                            .arg(SessionRoutines::FormatAmount(open)));
    const qint64 old = F(m_items, "AppliedAmount")->AsLargeInt();
    // The old amount is swapped for the new one: replacing 300 by 450 raises a total of 1000 to
    // 1150.
    TotalApplied = TotalApplied - old + Amount;
    SetApplied(Amount, QString());
    UpdateInvoiceStatus(invoice);
}

void TPaymentApplyList::UpdateTotals(bool IsNew, int PayType, bool ByCard, qint64 EquivAmount, qint64 StoredUnapplied)
{
    if (!IsNew) {
        TotalUnapplied = StoredUnapplied;
        return;
    }
    // With PayType 2, EquivAmount 500 and TotalApplied -400 the result is -100; a PriorUnapplied
    // of 30 makes it -70 unless paid by card.
    const qint64 signedEquiv = PayType == 1 ? EquivAmount : -EquivAmount;
    TotalUnapplied = signedEquiv - TotalApplied;
    if (!ByCard)
        TotalUnapplied += PriorUnapplied;
}
