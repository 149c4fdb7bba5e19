/*
 * Applies a payment to the items of the dialog's booking list: toggling the selected ones,
 * toggling all, closing given bookings or paying one in part. The work on an item is done by the
 * dialog's m_apply on the dataset's current record, so each path moves to the item first. Because
 * a toggle can reorder the rows, items are remembered by invoice and booking number, not by row.
 * The dialog's totals are updated after the changes.
 */
#include "payments/ui/TPaymentItemToggles.h"

#include "controls/TCDSListView.h"
#include "payments/client/TDMLocalPaymentBookingQuery.h"
#include "payments/client/TPaymentApplyList.h"
#include "payments/ui/TfmPaymentDlg.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QScopeGuard>

namespace
{
TField *F(TClientDataSet &Ds, const char *Name)
{
    return Ds.FieldByName(QString::fromLatin1(Name));
}
} // namespace

TPaymentItemToggles::TPaymentItemToggles(TfmPaymentDlg &Dialog) : QObject(&Dialog), m_dialog(Dialog)
{
    m_list = m_dialog.BookingListView;
    m_list->installEventFilter(this);
}

// Moves the dataset to the row as a side effect, which callers use. A row without a booking number
// gets -1, which marks it as an invoice row.
TPaymentItemToggles::TItemKey TPaymentItemToggles::ItemKeyAt(int Row)
{
    m_dialog.BookingListView->SetCurrentRecNo(Row + 1);
    TClientDataSet &ds = *m_dialog.DMBooking->MainQueryDataset();
    TField *booking = F(ds, "BookingNo");
    return {F(ds, "InvoiceNo")->AsLargeInt(), booking->IsNull() ? -1 : booking->AsLargeInt()};
}

// Leaves the dataset on the item it finds, ready for m_apply. When it gives -1 the current record
// is some other row, so the caller must not go on.
int TPaymentItemToggles::RowOfItem(const TItemKey &Key)
{
    for (int row = 0; row < m_dialog.BookingListView->ItemCount(); ++row)
        if (ItemKeyAt(row) == Key)
            return row;
    return -1;
}

void TPaymentItemToggles::ToggleBookings(const QList<TItemKey> &Keys, bool CloseOnly)
{
    for (const TItemKey &key : Keys) {
        // Found again each time: the previous toggle's save may have moved it.
        if (key.BookingNo < 0 || RowOfItem(key) < 0)
            continue;
        m_dialog.m_apply->ToggleItem(CloseOnly, false);
        m_dialog.m_apply->UpdateInvoiceStatus(key.InvoiceNo);
    }
}

void TPaymentItemToggles::ToggleSelected()
{
    if (!m_dialog.ItemsLoaded() || !m_dialog.BtnToggleClosed->isEnabled())
        return;
    TCDSListView &list = *m_dialog.BookingListView;
    const QVector<int> selected = list.SelectedRows();
    if (selected.isEmpty())
        return;
    if (selected.size() == 1) {
        const int row = selected.first();
        const bool hasNext = row + 1 < list.ItemCount();
        // The following item's key is read first and the selected one's last, so the dataset ends
        // on the row to be toggled.
        const TItemKey next = hasNext ? ItemKeyAt(row + 1) : TItemKey();
        const TItemKey key = ItemKeyAt(row);
        if (key.BookingNo < 0) {
            m_dialog.m_apply->ToggleInvoice(key.InvoiceNo, false, m_dialog.PartialEnabled());
        } else {
            m_dialog.m_apply->ToggleItem(false, m_dialog.PartialEnabled());
            m_dialog.m_apply->UpdateInvoiceStatus(key.InvoiceNo);
        }
        list.viewport()->update();
        // On to the item that followed as the user saw it, wherever the toggle moved the rows.
        if (hasNext) {
            const int at = RowOfItem(next);
            if (at >= 0)
                list.SelectRow(at);
        }
    } else {
        // All keys are collected before the first toggle, while the selected row numbers still fit
        // the list.
        QList<TItemKey> keys;
        for (int row : selected)
            keys << ItemKeyAt(row);
        ToggleBookings(keys, false);
        list.viewport()->update();
    }
    m_dialog.UpdateTotals();
}

void TPaymentItemToggles::CloseBookings(const QList<qint64> &BookingNos)
{
    if (!m_dialog.ItemsLoaded())
        return;
    QList<TItemKey> keys;
    for (int row = 0; row < m_dialog.BookingListView->ItemCount(); ++row) {
        const TItemKey key = ItemKeyAt(row);
        if (key.BookingNo >= 0 && BookingNos.contains(key.BookingNo))
            keys << key;
    }
    ToggleBookings(keys, true);
    m_dialog.BookingListView->viewport()->update();
    m_dialog.UpdateTotals();
    m_dialog.UpdateItemButtons();
}

void TPaymentItemToggles::ToggleAll(bool CloseOnly)
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto cursor = qScopeGuard([] { QApplication::restoreOverrideCursor(); });
    TCDSListView &list = *m_dialog.BookingListView;
    list.DisableControls();
    {
        // The inner block enables the controls again before the list is reloaded, also when the
        // toggle throws.
        auto enable = qScopeGuard([&list] { list.EnableControls(); });
        m_dialog.m_apply->ToggleAll(CloseOnly, m_dialog.PartialEnabled());
    }
    list.OnOpenDataset();
    m_dialog.UpdateTotals();
    m_dialog.UpdateItemButtons();
}

void TPaymentItemToggles::PartialPay()
{
    if (!m_dialog.ItemsLoaded() || !m_dialog.BtnPartialPay->isEnabled())
        return;
    TCDSListView &list = *m_dialog.BookingListView;
    const QVector<int> selected = list.SelectedRows();
    if (selected.size() != 1)
        return;
    // Puts the dataset on the selected item, from which the preset amount is then taken.
    const TItemKey key = ItemKeyAt(selected.first());
    qint64 amount = m_dialog.m_apply->PartialPreset();
    if (!m_dialog.AskPartialAmount(amount))
        return;
    // Asking for the amount may have moved the current record, so the item is found again before
    // the payment is applied to it.
    if (RowOfItem(key) < 0)
        return;
    m_dialog.m_apply->PartialPayment(amount);
    list.viewport()->update();
    m_dialog.UpdateTotals();
}

// Plain Space acts as the toggle button and is consumed even when that is disabled. With a
// modifier held, the key goes on to the list.
bool TPaymentItemToggles::eventFilter(QObject *Watched, QEvent *Event)
{
    if (Event->type() == QEvent::KeyPress && Watched == m_list) {
        const auto *key = static_cast<QKeyEvent *>(Event);
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            if (m_dialog.BtnToggleClosed->isEnabled())
                m_dialog.BtnToggleClosedClick();
            return true;
        }
    }
    return QObject::eventFilter(Watched, Event);
}
