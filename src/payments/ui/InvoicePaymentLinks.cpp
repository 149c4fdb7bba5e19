// The invoice window voids a booking's payment through the payment query's
// confirmation and void, which this area puts into its hook.

#include "invoices/ui/TfmInvoiceDlg.h"
#include "payments/ui/TFmPaymentQueryDlg.h"

namespace {

const bool kInvoicePaymentLinksInstalled = [] {
    TfmInvoiceDlg::VoidPaymentHook() = [](qint64 PaymentNo, QWidget *Owner, TDMAppServerClient *Connection) {
        return TFmPaymentQueryDlg::ConfirmAndVoidPayment(PaymentNo, Owner, Connection);
    };
    return true;
}();

} // namespace
