/*
 * Asks whether to void an invoice and whether to track it, then has the invoice module do the
 * voiding. ConfirmAndVoidInvoice runs the check, the question and the void in that order, and the
 * TrackVoid value carries the user's choice from the question to the final call.
 */
#include "invoices/ui/TfmVoidInvDlg.h"

#include "controls/OkCancelRow.h"
#include "foundation/text/Misc.h"
#include "framework/client/TDMAppServerClient.h"
#include "invoices/client/TDMLocalInvoice.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfmVoidInvDlg::TfmVoidInvDlg(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmVoidInvDlg"));
    setWindowTitle(QStringLiteral("Confirm Void Invoice"));
    auto *layout = new QVBoxLayout(this);
    LabelText = new QLabel(QStringLiteral("Void %1 %2 ?"), this);
    LabelText->setObjectName(QStringLiteral("LabelText"));
    layout->addWidget(LabelText);
    CheckBoxTrackVoid = new QCheckBox(QStringLiteral("Track Voided Invoice"), this);
    CheckBoxTrackVoid->setObjectName(QStringLiteral("CheckBoxTrackVoid"));
    layout->addWidget(CheckBoxTrackVoid);
    TOkCancelRow row = TOkCancelRow::Make(this, QStringLiteral("Ok"));
    BtnOK = row.Ok;
    BtnCancel = row.Cancel;
    layout->addLayout(row.Row);
    connect(BtnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

bool AskVoidInvoice(qint64 InvoiceNo, const QString &First, const QString &Second, int &TrackVoid)
{
    Q_UNUSED(InvoiceNo);
    TfmVoidInvDlg dlg;
    dlg.LabelText->setText(Misc::FormatTabArgs(QStringLiteral("Void %1 %2 ?"), First + u'\t' + Second));
    // Any value but 2 checks the box, so a caller passing 0 for "not decided" starts with tracking
    // on.
    dlg.CheckBoxTrackVoid->setChecked(TrackVoid != 2);
    const bool ok = dlg.exec() == QDialog::Accepted;
    // This is written after Cancel too, so callers must test the result before using TrackVoid.
    TrackVoid = dlg.CheckBoxTrackVoid->isChecked() ? 1 : 2;
    return ok;
}

void ConfirmAndVoidInvoice(qint64 InvoiceNo, const QString &Text, int TrackVoid, TDMAppServerClient *Connection)
{
    TDMAppServerClient *c = Connection ? Connection : TDMAppServerClient::ProcessConnection();
    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(c);
    // The check comes first so that a refusal leaves by exception before the user is asked
    // anything.
    dm->Check_VoidInvoice(InvoiceNo);
    // A TrackVoid of 1 or 2 skips the question; 0 asks, and Ok with the box left checked passes 1
    // on.
    if (TrackVoid <= 0 && !AskVoidInvoice(InvoiceNo, Text, QStringLiteral("Invoice"), TrackVoid))
        return;
    dm->VoidInvoice(InvoiceNo, TrackVoid);
}
