/*
 * Opens the interface-log purge window modally. The constructor hands the title to TfmBasePurge,
 * supplies the module behind DMLocalPurge and calls Created() last, when both are in place.
 */
#include "ledger/ui/TfmPurgeInterfaceLogsDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TShellActions.h"
#include "ledger/client/TDMLocalPurgeInterfaceLogs.h"
#include "platform/Exception.h"

TfmPurgeInterfaceLogsDlg::TfmPurgeInterfaceLogsDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TfmBasePurge(Owner, Connection, QStringLiteral("Purge Interface Logs"))
{
    setObjectName(QStringLiteral("fmPurgeInterfaceLogsDlg"));
    DMLocalPurge = TDMBaseLocalDatasnap::Create<TDMLocalPurgeInterfaceLogs>(Connection);
    Created();
}

VESKO_REGISTER_SHELL_ACTION(TfmPurgeInterfaceLogsDlg, QStringLiteral("TfmPurgeInterfaceLogsDlg"), [](QWidget *Owner, const QVariantMap &) {
    std::unique_ptr<TfmPurgeInterfaceLogsDlg> dlg;
    try {
        dlg = std::make_unique<TfmPurgeInterfaceLogsDlg>(Owner);
    } catch (const std::exception &e) {
        // dlg is still null after a failed construction, so returning here keeps exec() from
        // dereferencing it.
        ControlErrors::Show(Owner, e);
        return;
    }
    dlg->exec();
})
