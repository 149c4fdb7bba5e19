/*
 * Builds the dialog that collects the details of an invoice or a vendor voucher and leaves them in
 * its public controls for the caller to read. The two radio buttons drive everything through
 * rbInvoiceClick, which relabels the number field and shows or hides the rows that only an invoice
 * has. Showing the dialog refills the group list and, the first time, the travel types. OK accepts
 * only once a client and a branch are set; the one thing created from here is a new client
 * profile, on request from the client field.
 */
#include "reconciliation/ui/TVoucherFm.h"

#include "controls/ControlErrors.h"
#include "controls/OkCancelRow.h"
#include "controls/TDecimalEdit.h"
#include "controls/TNumEdit.h"
#include "controls/TPickTypeForm.h"
#include "controls/TQLXComboBranch.h"
#include "controls/TVKProfileEdit.h"
#include "framework/client/TGlobalDefaults.h"
#include "profiles/ui/TProfileForm1.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace
{
const int kInvoiceGroupType = 5;
}

TVoucherFm::TVoucherFm(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("VoucherFm"));
    setWindowTitle(tr("Create Voucher"));
    auto *main = new QVBoxLayout(this);
    auto *choice = new QHBoxLayout;
    rbInvoice = new QRadioButton(tr("Invoice"), this);
    rbVoucher = new QRadioButton(tr("Voucher"), this);
    // Checked before the toggled signal is connected, so no slot runs here; the constructor calls
    // rbInvoiceClick itself at its end.
    rbInvoice->setChecked(true);
    choice->addWidget(rbInvoice);
    choice->addWidget(rbVoucher);
    choice->addStretch();
    main->addLayout(choice);

    auto *form = new QFormLayout;
    auto named = [](QWidget *W, const char *Name) {
        W->setObjectName(QString::fromLatin1(Name));
        return W;
    };
    EditVoucherNo = new TNumEdit(this);
    named(EditVoucherNo, "EditVoucherNo");
    LabelVoucherNo = new QLabel(tr("Invoice No"), this);
    form->addRow(LabelVoucherNo, EditVoucherNo);
    EditClient = new TVKProfileEdit(this);
    named(EditClient, "EditClient");
    EditClient->ProfileTypes = prIndividual | prCommercial;
    form->addRow(tr("Client"), EditClient);
    EditBranchNo = new TQLXComboBranch(this);
    named(EditBranchNo, "EditBranchNo");
    // A missing default branch leaves the choice to the user.
    EditBranchNo->SetAllowBlank(true);
    form->addRow(tr("Branch No"), EditBranchNo);
    ComboBoxInvoiceGroup = new QComboBox(this);
    named(ComboBoxInvoiceGroup, "ComboBoxInvoiceGroup");
    ComboBoxInvoiceGroup->setEditable(true);
    form->addRow(tr("Group"), ComboBoxInvoiceGroup);
    EditVoucherAmount = new TDecimalEdit(this);
    named(EditVoucherAmount, "EditVoucherAmount");
    EditVoucherAmount->SetDecimals(2);
    form->addRow(tr("Amount"), EditVoucherAmount);
    EditRemarks = new QLineEdit(this);
    named(EditRemarks, "EditRemarks");
    form->addRow(tr("Remarks"), EditRemarks);
    TravelType = new QComboBox(this);
    named(TravelType, "TravelType");
    EditTotalFare = new TDecimalEdit(this);
    named(EditTotalFare, "EditTotalFare");
    EditTotalFare->SetDecimals(2);
    EditTotalFare->SetValue(0);
    EditAgent = new TVKProfileEdit(this);
    named(EditAgent, "EditAgent");
    EditAgent->ProfileTypes = prAgent;
    auto *travelLabel = new QLabel(tr("Travel Type"), this);
    auto *fareLabel = new QLabel(tr("Total Fare"), this);
    auto *agentLabel = new QLabel(tr("Agent"), this);
    form->addRow(travelLabel, TravelType);
    form->addRow(fareLabel, EditTotalFare);
    form->addRow(agentLabel, EditAgent);
    // The labels are listed with their edits, otherwise a voucher would show captions with nothing
    // beside them.
    m_invoiceOnly = {TravelType, EditTotalFare, EditAgent, travelLabel, fareLabel, agentLabel};
    main->addLayout(form);

    const TOkCancelRow row = TOkCancelRow::Make(this);
    BtnOk = row.Ok;
    BtnCancel = row.Cancel;
    main->addLayout(row.Row);
    connect(BtnOk, &QPushButton::clicked, this, &TVoucherFm::BtnOkClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    // One connection is enough: the radio buttons share a parent and exclude each other, so
    // checking rbVoucher also toggles rbInvoice.
    connect(rbInvoice, &QRadioButton::toggled, this, &TVoucherFm::rbInvoiceClick);
    connect(EditClient, &TVKBaseComboEdit::OnCreateNew, this, &TVoucherFm::EditClientCreateNew);
    // textEdited fires for typing and not for text set by code, so a number filled in by the
    // caller leaves VoucherNoChanged false.
    connect(EditVoucherNo, &TNumEdit::textEdited, this, [this] { VoucherNoChanged = true; });
    rbInvoiceClick();
}

TVoucherFm::~TVoucherFm() = default;

bool TVoucherFm::IsVoucher() const
{
    return rbVoucher->isChecked();
}

qint64 TVoucherFm::InvoiceNumber()
{
    const qint64 n = EditVoucherNo->Value();
    // An empty or zero number counts as not given: 0 returns -1, 1205 returns 1205.
    return n != 0 ? n : -1;
}

void TVoucherFm::FormShow()
{
    // The text is kept across the refill because clear() empties the edit and addItems would then
    // select the first group. A text that is not in the group list survives too, as the box is
    // editable.
    const QString group = ComboBoxInvoiceGroup->currentText();
    ComboBoxInvoiceGroup->clear();
    ComboBoxInvoiceGroup->addItems(TGlobalDefaults::Instance().GroupNames(kInvoiceGroupType));
    ComboBoxInvoiceGroup->setCurrentText(group);
    // Filled once only, so a travel type already chosen is still there when the dialog is shown
    // again.
    if (TravelType->count() == 0) {
        TravelType->addItems(TGlobalDefaults::Instance().SortedTravelTypeList);
        TravelType->setCurrentIndex(TravelType->count() > 0 ? 0 : -1);
    }
    rbInvoiceClick();
}

void TVoucherFm::rbInvoiceClick()
{
    const bool invoice = rbInvoice->isChecked();
    LabelVoucherNo->setText(invoice ? tr("Invoice No") : tr("Voucher No"));
    for (QWidget *w : m_invoiceOnly) {
        w->setVisible(invoice);
        // Hidden controls are disabled as well but keep their values, so switching to Voucher and
        // back shows what was entered.
        w->setEnabled(invoice);
    }
}

void TVoucherFm::EditClientCreateNew()
{
    ControlErrors::Run(this, [this] {
        int kind = -1;
        if (AskClientKind) {
            kind = AskClientKind();
        } else {
            TPickTypeForm pick(this);
            pick.TypeSetting(5);
            kind = pick.exec() == QDialog::Accepted ? pick.ItemIndex() : -1;
        }
        // A cancelled choice is -1 and creates nothing. Of the rest, 0 gives type "I" and every
        // other value gives "C".
        if (kind < 0)
            return;
        const QString type = kind == 0 ? QStringLiteral("I") : QStringLiteral("C");
        const qint64 created =
            CreateProfile ? CreateProfile(type, EditClient->text()) : NewProfile(type, EditClient->text(), true, this);
        // A result of 0 or less means no profile was saved; the client field then stays as it was
        // typed.
        if (created > 0)
            EditClient->SetProfileNo(created);
    });
}

void TVoucherFm::BtnOkClick()
{
    ControlErrors::Run(this, [this] {
        // Both checks apply to an invoice as well as to a voucher, and the client comes first, so
        // with both missing only the client is reported.
        if (EditClient->ProfileNo() <= 0)
            ValidateError(tr("Client Must Be Specified For Vendor Vouchers."), EditClient);
        // Branch 0 is accepted; only a negative number counts as missing. The box allows a blank,
        // so this is where the choice is enforced.
        if (EditBranchNo->BranchNo() < 0)
            ValidateError(tr("Missing Branch Number"), EditBranchNo);
        accept();
    });
}
