/*
 * Opens the purge window for payments and payables modally, provided the user's payment permission
 * level is 2. It extends the common purge form with an option for new beginning bank balances.
 */
#include "ledger/ui/TfmPurgePayDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TShellActions.h"
#include "ledger/client/TDMLocalPurgePayment.h"
#include "platform/Exception.h"

TfmPurgePayDlg::TfmPurgePayDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TfmBasePurge(Owner, Connection, QStringLiteral("Purge Payments/Payables"))
{
    // The base constructor has already run, since Permissions() is read from it; the throw then
    // stops the rest, so the shell action never reaches exec().
    if (Permissions().PaymentPermissionLevel != 2)
        throw Exception(QStringLiteral("You Do Not Have Permission To Purge Payments"));
    setObjectName(QStringLiteral("fmPurgePayDlg"));
    AddFixedCheckBox(QStringLiteral("Create New Beginning Bank Balance Entries"));
    DMLocalPurge = TDMBaseLocalDatasnap::Create<TDMLocalPurgePayment>(Connection);
    Created();
}

VESKO_REGISTER_SHELL_ACTION(TfmPurgePayDlg, QStringLiteral("TfmPurgePayDlg"), [](QWidget *Owner, const QVariantMap &) {
    std::unique_ptr<TfmPurgePayDlg> dlg;
    try {
        dlg = std::make_unique<TfmPurgePayDlg>(Owner);
    } catch (const std::exception &e) {
        ControlErrors::Show(Owner, e);
        return;
    }
    dlg->exec();
})
