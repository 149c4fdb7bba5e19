/*
 * Drives the quick edit window next to the payment dialog's item list. A row change marks the
 * window stale and, while it is visible, reloads it from the selected booking; the window's
 * buttons come back through one action handler that updates, creates an adjustment, moves on or
 * closes. The list's dataset is a shared cursor: rows are read by moving its current record, so
 * whichever method moved it last decides what the field reads return. Corrections copy the invoice
 * and booking numbers first, save, reread the invoice's items, then find the booking again by
 * number before closing it.
 */
#include "payments/ui/TPaymentQuickEdit.h"

#include "controls/ControlErrors.h"
#include "controls/TCDSListView.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TSessionValues.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "invoices/ui/TfmInvoiceDlg.h"
#include "payments/client/TDMLocalPaymentBookingQuery.h"
#include "payments/client/TPaymentApplyList.h"
#include "payments/ui/TfmPayQuickEditDlg.h"
#include "payments/ui/TfmPaymentDlg.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

namespace {
TField *F(TClientDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}

// Decodes as UTF-8 because some captions contain an en dash.
QString Tr(const char *Text)
{
    return Translate::TranslationManager().StrSubstitute(QString::fromUtf8(Text));
}

// A null field gives an invalid QDate, which the callers test with isValid or hand on as "no
// date".
QDate DateOf(TField *Field)
{
    return Field->IsNull() ? QDate() : Field->AsDateTime().date();
}
} // namespace

TPaymentQuickEdit::TPaymentQuickEdit(TfmPaymentDlg &Dialog) : QObject(&Dialog), m_dialog(Dialog)
{
    // Held as a replaceable function, so the callers depend only on the modal result and not on
    // the invoice window itself. The adjustment values are set after the record is loaded and
    // before exec, and the window is gone when this returns.
    ShowInvoice = [this](const TInvoiceRequest &R) {
        TfmInvoiceDlg dlg(&m_dialog, true, m_dialog.m_connection);
        dlg.InvoiceView = true;
        dlg.SkipPaymentPrompt = true;
        dlg.LoadRecord(R.InvoiceNo, -1);
        // A request without a booking carries -1, so only a real number is searched for.
        if (R.BookingNo > 0)
            dlg.FindBooking(R.BookingNo);
        dlg.ShowBookingNo = R.BookingNo;
        dlg.CreateAdjustmentBooking = R.Adjust;
        dlg.AdjustedFare = R.AdjustedAmount;
        dlg.AdjustedGSTAmount = R.AdjustedTax;
        dlg.ConfNo = R.ConfirmationNo;
        dlg.DepDate = R.DepartDate;
        dlg.RetDate = R.ReturnDate;
        return dlg.exec();
    };
    m_dialog.fPayQuickEditDlg->SetOnUpdate([this](int Action) { QuickEditUpdate(Action); });
}

// True only while the combo exists and stands on its first entry, the "All" that the closed-period
// message asks the user to choose.
bool TPaymentQuickEdit::SubmitToAll() const
{
    return m_dialog.ComboSubmitTo && m_dialog.ComboSubmitTo->currentIndex() == 0;
}

// Succeeds only with loaded items and exactly one selected row, and then leaves the dataset on
// that row so callers can read fields at once. On failure Row is not written.
bool TPaymentQuickEdit::SingleRow(int &Row)
{
    if (!m_dialog.ItemsLoaded())
        return false;
    const QVector<int> selected = m_dialog.BookingListView->SelectedRows();
    if (selected.size() != 1)
        return false;
    Row = selected.first();
    // List rows count from 0 and dataset records from 1, so row 0 is record 1.
    m_dialog.BookingListView->SetCurrentRecNo(Row + 1);
    return true;
}

// The order of the && matters: SingleRow moves the dataset first, and the BookingNo test then
// reads that row. An invoice's own row has a null BookingNo and is rejected.
bool TPaymentQuickEdit::SingleBookingRow()
{
    int row = -1;
    return SingleRow(row) && !F(*m_dialog.DMBooking->MainQueryDataset(), "BookingNo")->IsNull();
}

void TPaymentQuickEdit::BtnQuickEditClick()
{
    m_dialog.fPayQuickEditShowing = !m_dialog.fPayQuickEditShowing;
    if (m_dialog.fPayQuickEditShowing) {
        m_dialog.BtnShowQuickEdit->setText(QStringLiteral("Hide Quick Edit"));
        // Marks the selection as new so that LoadQuickEdit cannot take its early return and show
        // the fields of an earlier booking.
        NewQueryForPayQuickEdit = true;
        ControlErrors::Run(&m_dialog, [this] { LoadQuickEdit(); });
        m_dialog.fPayQuickEditDlg->show();
    } else {
        m_dialog.BtnShowQuickEdit->setText(QStringLiteral("Show Quick Edit"));
        m_dialog.fPayQuickEditDlg->hide();
    }
}

// The mark is set even while the window is hidden; only the loading is skipped then, since showing
// the window loads it anyway.
void TPaymentQuickEdit::BookingListViewSelectItem()
{
    NewQueryForPayQuickEdit = true;
    if (m_dialog.fPayQuickEditShowing && m_dialog.fPayQuickEditDlg->isVisible())
        ControlErrors::Run(&m_dialog, [this] { LoadQuickEdit(); });
}

// Fills the window from the selected row and picks header, message and enabled state by the kind
// of booking. Nothing or several rows selected, or an invoice row, ends early with the form
// disabled or its adjustment state cleared.
void TPaymentQuickEdit::LoadQuickEdit()
{
    TfmPayQuickEditDlg &w = *m_dialog.fPayQuickEditDlg;
    // An adjustment being entered survives reloads of the same selection.
    if (!NewQueryForPayQuickEdit && w.BtnCreateAdj->isEnabled())
        return;
    // Clears the mark on every way out from here on, including the early returns and an exception.
    auto done = qScopeGuard([this] { NewQueryForPayQuickEdit = false; });
    w.BtnNext->setEnabled(true);
    const QVector<int> selected =
        m_dialog.ItemsLoaded() ? m_dialog.BookingListView->SelectedRows() : QVector<int>();
    const auto disableAll = [&w] {
        w.SetPassengerName(QString());
        w.SetConfirmationNo(QString());
        w.SetFormEnabled(false);
    };
    if (selected.isEmpty()) {
        w.SetAdjustmentEnabled(QString(), false, false, false, true);
        return;
    }
    if (selected.size() > 1) {
        disableAll();
        return;
    }
    TClientDataSet &ds = *m_dialog.DMBooking->MainQueryDataset();
    m_dialog.BookingListView->SetCurrentRecNo(selected.first() + 1);
    if (F(ds, "BookingNo")->IsNull()) {
        disableAll();
        return;
    }
    const qint64 invoice = F(ds, "InvoiceNo")->AsLargeInt();
    const qint64 booking = F(ds, "BookingNo")->AsLargeInt();
    // Trimmed before it is compared, so padding around the one-letter code does not matter.
    const QString submitTo = F(ds, "SubmitTo_LinkCode")->AsString().trimmed();
    const bool refund = F(ds, "InvoiceType_LinkCode")->AsString() == QLatin1String("R");
    const QDate issued = DateOf(F(ds, "IssueDate"));
    w.SetTotalFare(F(ds, "TotalFare")->AsLargeInt());
    w.SetCommAmt(F(ds, "CommAmt")->AsLargeInt());
    w.SetGSTAmt(F(ds, "GSTAmt")->AsLargeInt());
    w.SetDepartDate(DateOf(F(ds, "DepartDate")));
    w.SetReturnDate(DateOf(F(ds, "ReturnDate")));
    w.SetPassengerName(F(ds, "PassengerName")->AsString());
    w.SetConfirmationNo(F(ds, "ConfirmNo")->AsString());

    const bool all = SubmitToAll();
    const QColor red(Qt::red);
    // Taken from the window and not from the header label, whose own palette may still hold the
    // red of the booking loaded before.
    const QColor normal = w.palette().color(QPalette::WindowText);
    const auto header = [&w](const QString &Text, const QColor &Colour, const QString &Message) {
        w.PanelQEHeader->setVisible(true);
        w.lblQEHeader1->setText(Text);
        QPalette p = w.lblQEHeader1->palette();
        p.setColor(QPalette::WindowText, Colour);
        w.lblQEHeader1->setPalette(p);
        w.lblAdjMsg->setText(Message);
    };
    const QString agentPaidMsg = Tr("Amounts cannot be edited because an agent paid date exists for this booking.");
    // A lambda, so the lookup runs only in the "C" and "S" branches; refunds and vouchers never
    // ask for it.
    const auto agentPaid = [&] { return IsBookingAgentPaid(booking, invoice, m_dialog.m_connection); };
    // Refund is tested before the submit-to code: a refunded "C" or "S" booking stops here and
    // never reaches the editable branches.
    if (refund) {
        header(Tr("Supplier Booking – Refund Issued:"), normal, Tr("Refund amounts cannot be updated."));
        w.SetAdjustmentEnabled(QStringLiteral("R"), false, false, false, false);
    } else if (submitTo == QLatin1String("C")) {
        if (agentPaid()) {
            header(Tr("Quorvel Booking - Agent Paid:"), red, agentPaidMsg);
            w.SetAdjustmentEnabled(QStringLiteral("C"), false, true, all, false);
        } else {
            header(Tr("Quorvel Booking:"), normal,
                   Tr("Enter amounts received and click 'Update' to update the booking."));
            w.SetAdjustmentEnabled(QStringLiteral("C"), false, false, all, false);
        }
    } else if (submitTo == QLatin1String("S")) {
        const QDate eop = TSessionValues::Current().GetEOPDate();
        if (agentPaid()) {
            header(Tr("Supplier Booking - Agent Paid:"), red, agentPaidMsg);
            // The period's last day still counts as closed: with a period end of 31 March, a
            // booking issued on 31 March lands here and one issued on 1 April goes to the ordinary
            // branch. Both dates must be valid, because an invalid QDate sorts before every valid
            // one and would pass the comparison. Only this branch passes true as the second
            // argument, the one that offers the adjustment.
            w.SetAdjustmentEnabled(QStringLiteral("S"), false, true, all, false);
        } else if (eop.isValid() && issued.isValid() && issued <= eop) {
            header(Tr("Supplier Booking – In EOP:"), red,
                   all ? Tr("Enter commission received to create a Quorvel adjustment booking.")
                       : Tr("Set 'Submit To' setting to 'All' to create an adjustment booking using Quick Edit."));
            w.SetAdjustmentEnabled(QStringLiteral("S"), true, false, all, false);
        } else {
            header(Tr("Supplier Booking:"), normal,
                   Tr("Enter commission amount received and click 'Update' to update the booking."));
            w.SetAdjustmentEnabled(QStringLiteral("S"), false, false, all, false);
        }
    } else if (submitTo == QLatin1String("V")) {
        header(Tr("Voucher – Amount Paid:"), normal, Tr("Voucher amounts cannot be updated."));
        w.SetAdjustmentEnabled(QStringLiteral("V"), false, false, false, false);
    } else {
        w.PanelQEHeader->setVisible(false);
        w.SetUpdateEnabled(false);
    }
}

// Entry point for the window's buttons; Action is one of the window's own action constants, and an
// unknown value does nothing.
void TPaymentQuickEdit::QuickEditUpdate(int Action)
{
    ControlErrors::Run(&m_dialog, [this, Action] {
        switch (Action) {
        case TfmPayQuickEditDlg::aUpdate: ApplyQuickEdit(); break;
        case TfmPayQuickEditDlg::aClose:
            // The window hides itself; the flag and caption follow.
            if (m_dialog.fPayQuickEditShowing)
                BtnQuickEditClick();
            break;
        case TfmPayQuickEditDlg::aNext: SelectNextBooking(); break;
        case TfmPayQuickEditDlg::aCreateAdj: CreateAdjustmentBooking(); break;
        default: break;
        }
    });
}

// Saves the window's values to the selected booking, then rereads the invoice and closes the
// booking if it is open.
void TPaymentQuickEdit::ApplyQuickEdit()
{
    if (!SingleBookingRow())
        return;
    TClientDataSet &ds = *m_dialog.DMBooking->MainQueryDataset();
    // Both numbers are copied out now, because the refresh below reads the items again and the
    // dataset's position cannot be relied on afterwards.
    const qint64 invoice = F(ds, "InvoiceNo")->AsLargeInt();
    const qint64 booking = F(ds, "BookingNo")->AsLargeInt();
    TfmPayQuickEditDlg &w = *m_dialog.fPayQuickEditDlg;
    TInvoiceBookingEdits::TQuickEdit values;
    values.TotalFare = w.TotalFare();
    values.CommAmt = w.CommAmt();
    values.GSTAmt = w.GSTAmt();
    // A valid date with an empty QTime becomes midnight of that day; an invalid date becomes a
    // null QDateTime.
    values.DepartDate = w.DepartDate().isValid() ? QDateTime(w.DepartDate(), QTime()) : QDateTime();
    values.ReturnDate = w.ReturnDate().isValid() ? QDateTime(w.ReturnDate(), QTime()) : QDateTime();
    values.ConfNo = w.ConfirmationNo();
    // Refused (a paid agent or booking): the row keeps its values and status.
    QuickEditBooking(values, booking, invoice, m_dialog.m_connection);
    RefreshInvoiceItems(invoice);
    if (SelectBooking(invoice, booking))
        CloseSelectedWhenOpen();
    w.SetUpdateEnabled(false);
}

// Works on the dataset's current row, so call it right after SelectBooking returned true. The
// status test matters because the button toggles: on a row that is already closed it would open
// it.
void TPaymentQuickEdit::CloseSelectedWhenOpen()
{
    TClientDataSet &ds = *m_dialog.DMBooking->MainQueryDataset();
    if (F(ds, "PayStatus")->AsString() == QLatin1String("O"))
        m_dialog.BtnToggleClosedClick();
}

// Walks the list moving the dataset row by row until invoice and booking match. A BookingNo of 0
// or less looks for the invoice's own row, the one whose BookingNo is null. When nothing matches,
// the selection is untouched but the dataset stays on the last row visited.
bool TPaymentQuickEdit::SelectBooking(qint64 InvoiceNo, qint64 BookingNo)
{
    TCDSListView &list = *m_dialog.BookingListView;
    TClientDataSet &ds = *m_dialog.DMBooking->MainQueryDataset();
    for (int row = 0; row < list.ItemCount(); ++row) {
        list.SetCurrentRecNo(row + 1);
        TField *b = F(ds, "BookingNo");
        if (F(ds, "InvoiceNo")->AsLargeInt() != InvoiceNo)
            continue;
        if (BookingNo <= 0 ? b->IsNull() : !b->IsNull() && b->AsLargeInt() == BookingNo) {
            list.SelectRow(row);
            // Set again after SelectRow, so the dataset is on the found row whatever the selection
            // change made its listeners do.
            list.SetCurrentRecNo(row + 1);
            return true;
        }
    }
    return false;
}

void TPaymentQuickEdit::SelectNextBooking()
{
    TCDSListView &list = *m_dialog.BookingListView;
    TClientDataSet &ds = *m_dialog.DMBooking->MainQueryDataset();
    if (!m_dialog.ItemsLoaded())
        return;
    const QVector<int> selected = list.SelectedRows();
    // With nothing selected the search starts at row 0; with row 4 selected it starts at row 5.
    // Invoice rows are passed over, and if no booking follows, the selection stays as it was.
    int row = selected.isEmpty() ? -1 : selected.last();
    while (++row < list.ItemCount()) {
        list.SetCurrentRecNo(row + 1);
        if (!F(ds, "BookingNo")->IsNull()) {
            list.SelectRow(row);
            break;
        }
    }
    m_dialog.fPayQuickEditDlg->activateWindow();
}

// Opens the invoice window prepared with the difference between what was entered and what the
// booking holds. Once accepted on a new payment, it closes the original booking and then looks for
// the adjustment to close that too.
void TPaymentQuickEdit::CreateAdjustmentBooking()
{
    if (!SingleBookingRow())
        return;
    TClientDataSet &ds = *m_dialog.DMBooking->MainQueryDataset();
    TfmPayQuickEditDlg &w = *m_dialog.fPayQuickEditDlg;
    TInvoiceRequest r;
    r.InvoiceNo = F(ds, "InvoiceNo")->AsLargeInt();
    r.BookingNo = F(ds, "BookingNo")->AsLargeInt();
    r.Adjust = true;
    // Only the difference is adjusted: 12000 entered against a stored 10000 gives 2000, and a
    // smaller entry gives a negative amount. The search below recognises the new booking by this
    // same value.
    r.AdjustedAmount = w.CommAmt() - F(ds, "CommAmt")->AsLargeInt();
    r.AdjustedTax = w.GSTAmt() - F(ds, "GSTAmt")->AsLargeInt();
    r.ConfirmationNo = w.ConfirmationNo();
    r.DepartDate = w.DepartDate();
    r.ReturnDate = w.ReturnDate();
    w.hide();
    // Brings the quick edit window back on every exit, also when the invoice is cancelled or an
    // exception passes, unless quick edit was switched off meanwhile.
    auto showAgain = qScopeGuard([this, &w] {
        if (m_dialog.fPayQuickEditShowing)
            w.show();
    });
    // The list is reread only for a new payment; otherwise the invoice window's own saving is all
    // that happens.
    if (ShowInvoice(r) != QDialog::Accepted || !m_dialog.IsNewPayment())
        return;
    RefreshInvoiceItems(r.InvoiceNo);
    if (SelectBooking(r.InvoiceNo, r.BookingNo))
        CloseSelectedWhenOpen();
    // Closing the original moved the selection on to another row; it is dropped so that the next
    // toggle does not take that row.
    m_dialog.BookingListView->clearSelection();
    if (!SubmitToAll())
        return;
    // The adjustment: a Quorvel booking of the difference on the same invoice.
    TCDSListView &list = *m_dialog.BookingListView;
    // Takes the first "C" booking of this invoice whose commission equals the difference, and
    // stops there even if it is not open.
    for (int at = 0; at < list.ItemCount(); ++at) {
        list.SetCurrentRecNo(at + 1);
        if (F(ds, "InvoiceNo")->AsLargeInt() == r.InvoiceNo && !F(ds, "BookingNo")->IsNull() &&
            F(ds, "SubmitTo_LinkCode")->AsString().trimmed() == QLatin1String("C") &&
            F(ds, "CommAmt")->AsLargeInt() == r.AdjustedAmount) {
            if (F(ds, "PayStatus")->AsString() == QLatin1String("O")) {
                list.SelectRow(at);
                list.SetCurrentRecNo(at + 1);
                m_dialog.BtnToggleClosedClick();
            }
            break;
        }
    }
}

void TPaymentQuickEdit::BtnEditInvoiceClick()
{
    ControlErrors::Run(&m_dialog, [this] {
        int row = -1;
        if (!SingleRow(row))
            return;
        TClientDataSet &ds = *m_dialog.DMBooking->MainQueryDataset();
        TInvoiceRequest r;
        r.InvoiceNo = F(ds, "InvoiceNo")->AsLargeInt();
        TField *b = F(ds, "BookingNo");
        // Null and 0 both become -1, so the window opens without a booking and SelectBooking later
        // returns to the invoice's own row.
        r.BookingNo = b->IsNull() || b->AsLargeInt() == 0 ? -1 : b->AsLargeInt();
        if (ShowInvoice(r) != QDialog::Accepted || !m_dialog.IsNewPayment())
            return;
        RefreshInvoiceItems(r.InvoiceNo);
        SelectBooking(r.InvoiceNo, r.BookingNo);
    });
}

bool TPaymentQuickEdit::VoidBookingEnabled()
{
    // SingleBookingRow must come first, as it puts the dataset on the row whose code is then read.
    return SingleBookingRow() &&
           F(*m_dialog.DMBooking->MainQueryDataset(), "SubmitTo_LinkCode")->AsString().trimmed() != QLatin1String("V");
}

void TPaymentQuickEdit::VoidBooking1Click()
{
    ControlErrors::Run(&m_dialog, [this] {
        // Checked again here, which also leaves the dataset on the selected row for the two reads
        // below.
        if (!VoidBookingEnabled())
            return;
        TClientDataSet &ds = *m_dialog.DMBooking->MainQueryDataset();
        const qint64 invoice = F(ds, "InvoiceNo")->AsLargeInt();
        const qint64 booking = F(ds, "BookingNo")->AsLargeInt();
        if (!m_dialog.AskYesNo(QStringLiteral("Void Booking?")))
            return;
        {
            // The inner block releases the data module before the items are read again.
            auto dm = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(m_dialog.m_connection);
            dm->VoidBooking(booking);
        }
        RefreshInvoiceItems(invoice);
    });
}

void TPaymentQuickEdit::RefreshInvoiceItems(qint64 InvoiceNo)
{
    m_dialog.RefreshInvoiceItems(InvoiceNo);
}
