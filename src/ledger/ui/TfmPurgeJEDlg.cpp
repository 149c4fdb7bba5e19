/*
 * Opens the journal-entry purge window modally for users with G/L permission level 2, and adds one
 * option to the common purge form. The shell action turns a constructor exception into an error
 * message.
 */
#include "ledger/ui/TfmPurgeJEDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TShellActions.h"
#include "ledger/client/TDMLocalPurgeJE.h"
#include "platform/Exception.h"

TfmPurgeJEDlg::TfmPurgeJEDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TfmBasePurge(Owner, Connection, QStringLiteral("Purge Journal Entries"))
{
    if (Permissions().GLPermissionLevel != 2)
        throw Exception(QStringLiteral("You Do Not Have Permission To Purge Journal Entries"));
    setObjectName(QStringLiteral("fmPurgeJEDlg"));
    // Added before Created(), like the module below, so the form is complete when that call runs.
    AddFixedCheckBox(QStringLiteral("Create New Beginning Balance Entry"));
    DMLocalPurge = TDMBaseLocalDatasnap::Create<TDMLocalPurgeJE>(Connection);
    Created();
}

VESKO_REGISTER_SHELL_ACTION(TfmPurgeJEDlg, QStringLiteral("TfmPurgeJEDlg"), [](QWidget *Owner, const QVariantMap &) {
    std::unique_ptr<TfmPurgeJEDlg> dlg;
    try {
        dlg = std::make_unique<TfmPurgeJEDlg>(Owner);
    } catch (const std::exception &e) {
        ControlErrors::Show(Owner, e);
        return;
    }
    dlg->exec();
})
