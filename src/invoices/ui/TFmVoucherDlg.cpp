/*
 * Collects the data of a voucher and leaves it in the Voucher_ fields for the caller. The caller
 * sets Voucher_Type and the preset edits before the dialog is shown, because showEvent picks the
 * visible code lists by type and draws the first number for the branch that is set by then. Until
 * the user types a number, each branch choice draws a new one. OK runs CollectVoucher, which
 * checks first, then fills the results, and the dialog closes only if nothing threw on the way.
 */
#include "invoices/ui/TFmVoucherDlg.h"

#include "controls/ControlErrors.h"
#include "controls/OkCancelRow.h"
#include "controls/TDecimalEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TQLXComboHomeAgencyNo.h"
#include "controls/TQLXComboHostAgencyNo.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/text/Misc.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "invoices/client/TInvoiceHeaderCheck.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const int kInvoiceGroupType = 5;
}

TFmVoucherDlg::TFmVoucherDlg(QWidget *Owner, TDMAppServerClient *Connection) : TfmBaseKDVDlg(Owner, true)
{
    setObjectName(QStringLiteral("FmVoucherDlg"));
    setWindowTitle(QStringLiteral("Create Voucher"));
    TDMAppServerClient *c = Connection ? Connection : TDMAppServerClient::ProcessConnection();
    m_dm = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(c);

    auto *layout = new QVBoxLayout(this);
    // The %1 here and in the number label is a placeholder that showEvent fills in.
    GroupBoxInvoice = new QGroupBox(QStringLiteral("%1 Invoice "), this);
    auto *form = new QFormLayout(GroupBoxInvoice);
    auto named = [](QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };
    EditVoucherNo = new TNumEdit(GroupBoxInvoice);
    named(EditVoucherNo, "EditVoucherNo");
    EditVoucherNo->SetMin(0);
    EditVoucherNo->SetMax(TInvoiceHeaderCheck::MaxInvoiceNumber);
    EditVoucherNo->SetAllowBlank(true);
    LabelVoucherNo = new QLabel(QStringLiteral("%1 No"), GroupBoxInvoice);
    form->addRow(LabelVoucherNo, EditVoucherNo);
    EditBranchNo = new TQLXComboBranch(GroupBoxInvoice);
    named(EditBranchNo, "EditBranchNo");
    EditBranchNo->SetAllowBlank(false);
    form->addRow(QStringLiteral("Branch No"), EditBranchNo);
    ComboBoxInvoiceGroup = new QComboBox(GroupBoxInvoice);
    named(ComboBoxInvoiceGroup, "ComboBoxInvoiceGroup");
    ComboBoxInvoiceGroup->setEditable(true);
    ComboBoxInvoiceGroup->lineEdit()->setMaxLength(128);
    form->addRow(QStringLiteral("Group"), ComboBoxInvoiceGroup);
    EditRemarks = new QLineEdit(GroupBoxInvoice);
    named(EditRemarks, "EditRemarks");
    EditRemarks->setMaxLength(512);
    form->addRow(QStringLiteral("Remarks"), EditRemarks);
    EditVoucherAmount = new TDecimalEdit(GroupBoxInvoice);
    named(EditVoucherAmount, "EditVoucherAmount");
    EditVoucherAmount->SetDecimals(2);
    EditVoucherAmount->setEnabled(false);
    form->addRow(QStringLiteral("Amount"), EditVoucherAmount);
    EditClient = new TVKProfileEdit(GroupBoxInvoice);
    named(EditClient, "EditClient");
    form->addRow(QStringLiteral("Client"), EditClient);
    ComboBoxHomeCode = new TQLXComboHomeAgencyNo(GroupBoxInvoice);
    named(ComboBoxHomeCode, "ComboBoxHomeCode");
    ComboBoxHomeCode->SetAllowBlank(true);
    LabelHomeCode = new QLabel(QStringLiteral("IC Code"), GroupBoxInvoice);
    form->addRow(LabelHomeCode, ComboBoxHomeCode);
    ComboBoxHostCode = new TQLXComboHostAgencyNo(GroupBoxInvoice);
    named(ComboBoxHostCode, "ComboBoxHostCode");
    ComboBoxHostCode->SetAllowBlank(true);
    LabelHostCode = new QLabel(QStringLiteral("Host Code"), GroupBoxInvoice);
    form->addRow(LabelHostCode, ComboBoxHostCode);
    ConfirmNo = new QLineEdit(GroupBoxInvoice);
    named(ConfirmNo, "ConfirmNo");
    ConfirmNo->setMaxLength(512);
    LabelConfirmNo = new QLabel(QStringLiteral("Confirmation No"), GroupBoxInvoice);
    form->addRow(LabelConfirmNo, ConfirmNo);
    ConfirmNo->hide();
    LabelConfirmNo->hide();
    // textEdited comes from the user's typing only, so the setText below does not call this
    // handler again. setText moves the cursor to the end, hence the saved position: without it,
    // typing in the middle of the text would jump away after each character.
    connect(ConfirmNo, &QLineEdit::textEdited, this, [this](const QString &Text) {
        const int pos = ConfirmNo->cursorPosition();
        ConfirmNo->setText(Text.toUpper());
        ConfirmNo->setCursorPosition(pos);
    });
    layout->addWidget(GroupBoxInvoice);
    TOkCancelRow row = TOkCancelRow::Make(this);
    BtnOK = row.Ok;
    BtnCancel = row.Cancel;
    layout->addLayout(row.Row);
    connect(BtnOK, &QPushButton::clicked, this, &TFmVoucherDlg::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // Numbers set by DrawVoucherNumber do not raise textEdited, so the flag marks only what the
    // user typed.
    connect(EditVoucherNo, &QLineEdit::textEdited, this, [this] { m_numberTyped = true; });
    connect(EditBranchNo, qOverload<int>(&QComboBox::activated), this, [this] { EditBranchNoChange(); });
}

TFmVoucherDlg::~TFmVoucherDlg() = default;

void TFmVoucherDlg::showEvent(QShowEvent *E)
{
    TfmBaseKDVDlg::showEvent(E);
    if (m_prepared)
        return;
    // The preparation runs on the first show only. A later show would otherwise draw another
    // number over a typed one.
    m_prepared = true;
    // clear() also empties the edit line of an editable combo box, so the group the caller set is
    // saved and put back. It need not be one of the listed names.
    const QString current = ComboBoxInvoiceGroup->currentText();
    ComboBoxInvoiceGroup->clear();
    ComboBoxInvoiceGroup->addItems(TGlobalDefaults::Instance().GroupNames(kInvoiceGroupType));
    ComboBoxInvoiceGroup->setCurrentText(current);
    const QString word = QStringLiteral("Voucher");
    LabelVoucherNo->setText(Misc::FormatTabArgs(QStringLiteral("%1 No"), word));
    GroupBoxInvoice->setTitle(Misc::FormatTabArgs(QStringLiteral("%1 Invoice "), word));
    const TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
    // Home codes belong to client vouchers and host codes to vendor vouchers, so at most one of
    // the two boxes shows, and neither does when its list is empty.
    const bool home = !lists.HomeCodeList.isEmpty() && Voucher_Type == vtClient;
    ComboBoxHomeCode->setVisible(home);
    LabelHomeCode->setVisible(home);
    const bool host = !lists.HostCodeList.isEmpty() && Voucher_Type == vtVendor;
    ComboBoxHostCode->setVisible(host);
    LabelHostCode->setVisible(host);
    ControlErrors::Run(this, [this] { DrawVoucherNumber(); });
}

void TFmVoucherDlg::DrawVoucherNumber()
{
    const qint64 branch = EditBranchNo->BranchNo();
    EditVoucherNo->SetValue(m_dm->GetNextInvoiceNumber(QStringLiteral("V"), qint32(branch)));
    // The number in the edit is a drawn one again, so the next branch choice may replace it.
    m_numberTyped = false;
}

void TFmVoucherDlg::EditBranchNoChange()
{
    if (m_numberTyped)
        return;
    ControlErrors::Run(this, [this] { DrawVoucherNumber(); });
}

bool TFmVoucherDlg::CollectVoucher()
{
    const qint64 client = EditClient->ProfileNo();
    // A client voucher may go without a client, a vendor voucher may not. No return follows
    // ValidateError here, so the checks rely on it leaving by an exception.
    if (Voucher_Type == vtVendor && client <= 0)
        ValidateError(QStringLiteral("Client Must Be Specified For Vendor Vouchers."), EditClient);
    // Branch 0 is accepted; only a negative number counts as missing.
    const qint64 branch = EditBranchNo->BranchNo();
    if (branch < 0)
        ValidateError(QStringLiteral("Missing Branch Number"), EditBranchNo);
    // A typed number is the user's: it may not repeat the number of any
    // document of the branch, which would read as that document.
    if (m_numberTyped) {
        // A drawn number skips this check. A typed one is compared with all four document types,
        // so a voucher 1200 is refused when the branch has a document 1200 of type S.
        const qint64 number = EditVoucherNo->Value();
        for (const char *type : {"V", "S", "R", "A"})
            if (m_dm->CheckDupeInvoice(QString::fromLatin1(type), branch, number))
                ValidateError(QStringLiteral("Duplicate Invoice Number: %1").arg(EditVoucherNo->text()), EditVoucherNo);
    }
    // New record numbers are taken only after the checks have passed, so a refused entry uses none
    // up. A client voucher takes one, a vendor voucher a second one for its booking.
    Voucher_InvoiceNo = m_dm->RecNoIndex();
    Voucher_BookingNo = Voucher_Type == vtVendor ? m_dm->RecNoIndex() : -1;
    Voucher_InvoiceNumber = EditVoucherNo->Value();
    Voucher_ClientNo = qint32(client);
    Voucher_AgentNo = 0;
    Voucher_BranchNo = qint32(branch);
    Voucher_Remarks = EditRemarks->text();
    Voucher_InvoiceGroup = ComboBoxInvoiceGroup->currentText().toUpper();
    Voucher_ConfirmNo = Voucher_Type == vtVendor ? ConfirmNo->text() : QString();
    Voucher_Amount = EditVoucherAmount->Value();
    Voucher_TravelType = 1;
    // isHidden tells whether showEvent hid the box for this type; a hidden box gives -1 whatever
    // it holds.
    Voucher_HomeNo = !ComboBoxHomeCode->isHidden() ? qint32(ComboBoxHomeCode->HomeNo()) : -1;
    Voucher_HostNo = !ComboBoxHostCode->isHidden() ? qint32(ComboBoxHostCode->GetNumber()) : -1;
    // Comes last, after all checks: if it throws, true is not returned and the dialog is not
    // accepted.
    m_dm->SetNextInvoiceNumber(QStringLiteral("V"), Voucher_BranchNo, Voucher_InvoiceNumber);
    return true;
}

void TFmVoucherDlg::BtnOKClick()
{
    // An exception from the checks or the data module skips accept(), so the entries stay on
    // screen to be corrected.
    ControlErrors::Run(this, [this] {
        if (CollectVoucher())
            accept();
    });
}
