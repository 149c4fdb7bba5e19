#pragma once
// Closing and opening the payment dialog's open items: the selected rows (the
// "Toggle Closed" button, the space bar), the bookings another window names,
// the whole list, and an invoice's partial payment. Rows are taken by the
// booking they show, not by their place: in a sorted list each toggle's save
// moves its row, and the next toggle must still reach the item the user chose.

#include <QList>
#include <QObject>

class QEvent;
class TfmPaymentDlg;

class TPaymentItemToggles : public QObject
{
    Q_OBJECT

public:
    explicit TPaymentItemToggles(TfmPaymentDlg &Dialog);

    // An open item by what it is; BookingNo -1 is the invoice's own row.
    struct TItemKey
    {
        qint64 InvoiceNo = -1;
        qint64 BookingNo = -1;
        bool operator==(const TItemKey &) const = default;
    };

    // One selected row: toggled (a whole invoice for its own row) and the
    // selection on the item that followed it; several: each selected booking.
    void ToggleSelected();
    // Closes the listed bookings among BookingNos that are open.
    void CloseBookings(const QList<qint64> &BookingNos);
    // Every row: closes the open ones (CloseOnly) or inverts them.
    void ToggleAll(bool CloseOnly);
    // The one selected invoice row takes the amount the user enters.
    void PartialPay();

protected:
    // The space bar in the list toggles like the button; the list would take
    // it for type-ahead.
    bool eventFilter(QObject *Watched, QEvent *Event) override;

private:
    // The item at a list row, the dataset left on it.
    TItemKey ItemKeyAt(int Row);
    // The list row of an item, the dataset left on it; -1 when not listed.
    int RowOfItem(const TItemKey &Key);
    void ToggleBookings(const QList<TItemKey> &Keys, bool CloseOnly);

    TfmPaymentDlg &m_dialog;
    // The list watched, kept apart: its events still come while the dialog is
    // being destroyed, when the dialog's members may no longer be read.
    QObject *m_list = nullptr;
};
