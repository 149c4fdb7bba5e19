/*
 * Opens the voucher window with values proposed from the payment dialog and, once it is accepted,
 * copies the result into two outputs: the request fields for the payment row and the short voucher
 * record. The client or vendor choice decides the title, the voucher type and which inputs are
 * open. Cancelling leaves both outputs untouched, though a payment number drawn on the way stays
 * with the dialog.
 */
#include "payments/ui/TPaymentVoucher.h"

#include "controls/TDecimalEdit.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "invoices/ui/TFmVoucherDlg.h"
#include "payments/client/TDMLocalPayment.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace
{
// The agency's default branch, for a payment that names none.
constexpr int kDefaultBranchSetting = 38;
} // namespace

bool TPaymentVoucher::Run(qint64 Amount, TfmPaymentDlg::TVoucher &Voucher, QVariantMap &Request)
{
    const bool vendor = m_dialog.ProfileType->currentIndex() == TfmPaymentDlg::ptVendor;
    TFmVoucherDlg dlg(&m_dialog, m_dialog.m_connection);
    auto &tm = Translate::TranslationManager();
    dlg.setWindowTitle(vendor ? tm.LookupString(QStringLiteral("StrCreateVendorVoucher"), QStringLiteral("Create Vendor Voucher"))
                              : tm.LookupString(QStringLiteral("StrCreateClientVoucher"), QStringLiteral("Create Client Voucher")));
    dlg.Voucher_Type = vendor ? TFmVoucherDlg::vtVendor : TFmVoucherDlg::vtClient;
    // A vendor voucher still needs its client chosen, so that field starts empty and enabled and
    // the confirmation number is shown. For a client payment the client is the payment's own and
    // is locked.
    if (vendor) {
        dlg.EditClient->SetProfileNo(0);
        dlg.EditClient->setEnabled(true);
        dlg.LabelConfirmNo->show();
        dlg.ConfirmNo->show();
        dlg.ConfirmNo->setEnabled(true);
    } else {
        dlg.EditClient->SetProfileNo(m_dialog.ProfileName->ProfileNo());
        dlg.EditClient->setEnabled(false);
    }
    dlg.EditVoucherAmount->SetValue(Amount);
    qint64 branch = m_dialog.PayBranch->BranchNo();
    // A negative number means the payment names no branch, so the global setting is asked. A
    // missing setting falls back to the text "-1", and text that is not a number also ends as -1.
    if (branch < 0) {
        auto settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(m_dialog.m_connection);
        bool ok = false;
        branch = settings->GetGlobalSetting(1, kDefaultBranchSetting, QStringLiteral("-1")).toInt(&ok);
        if (!ok)
            branch = -1;
    }
    dlg.EditBranchNo->SetBranchNo(branch);
    // The voucher names the payment, so its number is drawn now.
    if (m_dialog.PaymentNo == -1)
        m_dialog.PaymentNo = m_dialog.DMPayment->GetNewRecNo();
    // The number must be known before this text is built. Since it is kept in the dialog, a second
    // attempt after a cancel uses the same one.
    dlg.EditRemarks->setText(QStringLiteral("Pymt #%1 %2").arg(m_dialog.PaymentNo).arg(m_dialog.Remarks->toPlainText()));
    dlg.ComboBoxInvoiceGroup->setCurrentText(m_dialog.PayGroup->currentText());
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // Turns the -1 of "none" into a null value: -1 gives null and 12 gives 12. It is applied just
    // to the booking, home and host numbers; the other keys are passed as they are.
    const auto orNull = [](qint64 V) { return V == -1 ? QVariant() : QVariant(V); };
    // The assignment replaces the whole map, so nothing from an earlier request survives.
    Request = {
        {QStringLiteral("Voucher_Type"), dlg.Voucher_Type},
        {QStringLiteral("Voucher_InvoiceNo"), qint64(dlg.Voucher_InvoiceNo)},
        {QStringLiteral("Voucher_BookingNo"), orNull(dlg.Voucher_BookingNo)},
        {QStringLiteral("Voucher_InvoiceNumber"), qint64(dlg.Voucher_InvoiceNumber)},
        {QStringLiteral("Voucher_ClientNo"), qint64(dlg.Voucher_ClientNo)},
        {QStringLiteral("Voucher_AgentNo"), qint64(dlg.Voucher_AgentNo)},
        {QStringLiteral("Voucher_BranchNo"), qint64(dlg.Voucher_BranchNo)},
        {QStringLiteral("Voucher_Remarks"), dlg.Voucher_Remarks},
        {QStringLiteral("Voucher_InvoiceGroup"), dlg.Voucher_InvoiceGroup},
        {QStringLiteral("Voucher_Amount"), dlg.Voucher_Amount},
        {QStringLiteral("Voucher_TravelType"), dlg.Voucher_TravelType},
        {QStringLiteral("Voucher_TotalFare"), dlg.Voucher_TotalFare},
        {QStringLiteral("Voucher_HomeNo"), orNull(dlg.Voucher_HomeNo)},
        {QStringLiteral("Voucher_HostNo"), orNull(dlg.Voucher_HostNo)},
        {QStringLiteral("Voucher_ConfirmNo"), dlg.Voucher_ConfirmNo},
    };
    Voucher.InvoiceNo = dlg.Voucher_InvoiceNo;
    Voucher.BookingNo = dlg.Voucher_BookingNo;
    Voucher.Amount = dlg.Voucher_Amount;
    return true;
}

