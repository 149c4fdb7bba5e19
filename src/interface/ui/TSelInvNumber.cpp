/*
 * Collects an invoice number and branch and closes with OK once the pair has been checked against
 * the invoices already on the server. The number may be left at 0, in which case BtnOKClick draws
 * the next one for the branch and InvType before the same duplicate check. Callers set InvType
 * before showing the dialog, since FormShow turns it into the displayed type.
 */
#include "interface/ui/TSelInvNumber.h"

#include "controls/ControlErrors.h"
#include "controls/OkCancelRow.h"
#include "controls/TNumEdit.h"
#include "controls/TQLXComboBranch.h"
#include "framework/client/TDMAppServerClient.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "invoices/client/TInvoiceHeaderCheck.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

TSelInvNumber::TSelInvNumber(QWidget *Owner, TDMAppServerClient *Connection)
    : TfmBaseKDVDlg(Owner, true), m_connection(Connection ? Connection : TDMAppServerClient::ProcessConnection())
{
    setObjectName(QStringLiteral("SelInvNumber"));
    setWindowTitle(QStringLiteral("Select Invoice Number"));
    ShowError = [this](const QString &Text) { QMessageBox::critical(this, windowTitle(), Text); };
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    EditInvoiceNo = new TNumEdit(this);
    EditInvoiceNo->setObjectName(QStringLiteral("EditInvoiceNo"));
    // Zero has to stay enterable, because BtnOKClick reads it as a request for the next number.
    EditInvoiceNo->SetMin(0);
    EditInvoiceNo->SetMax(TInvoiceHeaderCheck::MaxInvoiceNumber);
    EditBranch = new TQLXComboBranch(this);
    EditBranch->setObjectName(QStringLiteral("EditBranch"));
    EditBranch->SetAllowBlank(true);
    EditInvoiceType = new QLineEdit(this);
    EditInvoiceType->setObjectName(QStringLiteral("EditInvoiceType"));
    EditInvoiceType->setReadOnly(true);
    form->addRow(QStringLiteral("Invoice No"), EditInvoiceNo);
    form->addRow(QStringLiteral("Branch"), EditBranch);
    form->addRow(QStringLiteral("Invoice Type"), EditInvoiceType);
    layout->addLayout(form);
    TOkCancelRow buttons = TOkCancelRow::Make(this);
    BtnOK = buttons.Ok;
    BtnCancel = buttons.Cancel;
    layout->addLayout(buttons.Row);
    connect(BtnOK, &QPushButton::clicked, this, &TSelInvNumber::BtnOKClick);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
    Created();
}

void TSelInvNumber::FormShow()
{
    TfmBaseKDVDlg::FormShow();
    EditInvoiceType->setText(InvType == QLatin1String("R") ? QStringLiteral("Refund") : QStringLiteral("Sale"));
}

void TSelInvNumber::BtnOKClick()
{
    // A negative number means that no branch is chosen, which the edit permits because blank is
    // allowed. The check comes first because both server calls need the branch.
    const qint64 branch = EditBranch->BranchNo();
    if (branch < 0) {
        ShowError(QStringLiteral("Missing Branch Number"));
        return;
    }
    // Set only at the end of the guarded block, so an early return or an exception on the way
    // leaves the dialog open.
    bool ok = false;
    ControlErrors::Run(this, [&] {
        auto invoices = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(m_connection);
        qint64 number = EditInvoiceNo->Value();
        if (number == 0) {
            number = invoices->GetNextInvoiceNumber(InvType, qint32(branch));
            // The drawn number goes into the edit before it is checked. After a duplicate message
            // the next OK therefore tests the number shown instead of drawing another, unless the
            // user sets it back to 0.
            EditInvoiceNo->SetValue(number);
            if (number <= 0) {
                ShowError(TInvoiceHeaderCheck::RangeMessage());
                return;
            }
        }
        // Type, branch, then the number.
        if (invoices->CheckDupeInvoice(InvType, branch, number)) {
            ShowError(QStringLiteral("Duplicate Invoice Number: %1").arg(number));
            return;
        }
        ok = true;
    });
    if (ok)
        accept();
}
