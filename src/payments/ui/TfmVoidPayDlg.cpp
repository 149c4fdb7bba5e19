/*
 * Asks the user to confirm voiding or re-applying a saved payment and changes nothing on the
 * payment itself. ConfirmVoidPayment checks the user's right, loads the payment and tests it
 * against the period and pay method rules before any dialog is built. The dialog then runs through
 * Show(), and the caller gets the answer as the result and the tracking choice in TrackVoid.
 */
#include "payments/ui/TfmVoidPayDlg.h"

#include "foundation/text/Misc.h"
#include "framework/client/SessionRoutines.h"
#include "payments/client/PaymentVoidRules.h"
#include "payments/client/TDMLocalPayment.h"
#include "payments/client/TPaymentUserRights.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace
{
const QString kTrackValue = QStringLiteral("TrackVoidPayment");
}

TfmVoidPayDlg::TfmVoidPayDlg(QWidget *Owner) : TfmBaseDlg(Owner, true)
{
    setObjectName(QStringLiteral("fmVoidPayDlg"));
    // The placeholders here and in Label1 stay until ConfirmVoidPayment reads the texts back and
    // fills them in.
    setWindowTitle(QStringLiteral("Confirm %1 Payment"));
    auto *outer = new QVBoxLayout(this);
    Label1 = new QLabel(QStringLiteral("%1 Payment %2 ?"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    outer->addWidget(Label1);
    CheckBoxTrackVoid = new QCheckBox(QStringLiteral("Track Voided Payment"), this);
    CheckBoxTrackVoid->setObjectName(QStringLiteral("CheckBoxTrackVoid"));
    outer->addWidget(CheckBoxTrackVoid);
    auto *row = new QHBoxLayout;
    row->addStretch();
    ButtonOk = new QPushButton(QStringLiteral("Ok"), this);
    ButtonOk->setObjectName(QStringLiteral("ButtonOk"));
    ButtonOk->setDefault(true);
    ButtonCancel = new QPushButton(QStringLiteral("Cancel"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    row->addWidget(ButtonOk);
    row->addWidget(ButtonCancel);
    outer->addLayout(row);
    // The dialog keeps to its layout's size, so it still fits after Label1 gets its final text.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    connect(ButtonOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Returns a reference to one shared function, so assigning to it replaces the dialog run for every
// later call.
TfmVoidPayDlg::TShow &TfmVoidPayDlg::Show()
{
    static TShow show = [](TfmVoidPayDlg &Dialog) { return Dialog.exec() == QDialog::Accepted; };
    return show;
}

bool TfmVoidPayDlg::ConfirmVoidPayment(qint64 PaymentNo, const QString &Action, bool &TrackVoid, QWidget *Owner,
                                       TDMAppServerClient *Connection)
{
    const TPaymentUserRights rights = TPaymentUserRights::Read(Connection);
    // A refusal leaves by exception, before the payment is loaded and with TrackVoid unchanged.
    PaymentVoidRules::CheckPermission(rights.PaymentPermissions);

    auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPayment>(Connection);
    dm->LoadPayment(PaymentNo, false);
    TClientDataSet &pay = *dm->GetMainQueryDataset();
    if (!pay.Active() || pay.IsEmpty())
        return false;
    PaymentVoidRules::TVoidTarget target;
    target.PayType = pay.FieldByName(QStringLiteral("PayType_LinkNo"))->AsInteger();
    target.ProfileType = pay.FieldByName(QStringLiteral("ProfileType_LinkCode"))->AsString();
    target.PaymentDate = pay.FieldByName(QStringLiteral("PaymentDate"))->AsDate();
    target.PayMethod = pay.FieldByName(QStringLiteral("PayMethod_LinkNo"))->AsInteger();
    PaymentVoidRules::CheckPayment(target, SessionRoutines::GetEOPDate(), rights.AllowVoidPayMethods);

    TfmVoidPayDlg dialog(Owner);
    dialog.setWindowTitle(Misc::FormatTabArgs(dialog.windowTitle(), Action));
    // The tab separates the two arguments: "Void" and 1234 give "Void Payment 1234 ?".
    dialog.Label1->setText(
        Misc::FormatTabArgs(dialog.Label1->text(), Action + QLatin1Char('\t') + QString::number(PaymentNo)));
    // TrackVoid still holds the caller's offer here; it is overwritten once the dialog has closed.
    const PaymentVoidRules::TTrackBox box =
        PaymentVoidRules::TrackBox(TrackVoid, SessionRoutines::GetPerUserRegString(kTrackValue), rights.TrackVoidPayments);
    dialog.CheckBoxTrackVoid->setChecked(box.Checked);
    dialog.CheckBoxTrackVoid->setEnabled(box.Enabled);
    const bool ok = Show()(dialog);
    // Read after Cancel too, so the result, not TrackVoid, tells whether to go ahead.
    TrackVoid = dialog.CheckBoxTrackVoid->isChecked();
    if (box.Remember)
        SessionRoutines::SetPerUserRegString(kTrackValue, TrackVoid ? QStringLiteral("Y") : QStringLiteral("N"));
    return ok;
}
