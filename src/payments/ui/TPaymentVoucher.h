#pragma once
// The voucher invoice that a payment's unapplied amount becomes: the voucher
// window opened for the payment's client or vendor, its branch and remarks
// proposed from the payment, and what the user confirms turned into the
// payment's voucher request, which the server makes into the invoice with the
// payment's own save.

#include "payments/ui/TfmPaymentDlg.h"

#include <QVariantMap>

class TPaymentVoucher
{
public:
    explicit TPaymentVoucher(TfmPaymentDlg &Dialog) : m_dialog(Dialog) {}

    // False when the user cancels; otherwise Voucher holds the voucher's keys and
    // amount and Request the payment row's voucher fields.
    bool Run(qint64 Amount, TfmPaymentDlg::TVoucher &Voucher, QVariantMap &Request);

private:
    TfmPaymentDlg &m_dialog;
};
