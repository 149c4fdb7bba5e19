/*
 * Opens the invoice purge window modally for users with invoice permission level 2. A refusal is
 * thrown from the constructor, so the shell action shows the message and no window appears.
 */
#include "ledger/ui/TfmPurgeInvoiceDlg.h"

#include "controls/ControlErrors.h"
#include "controls/TShellActions.h"
#include "ledger/client/TDMLocalPurgeInvoice.h"
#include "platform/Exception.h"

TfmPurgeInvoiceDlg::TfmPurgeInvoiceDlg(QWidget *Owner, TDMAppServerClient *Connection)
    : TfmBasePurge(Owner, Connection, QStringLiteral("Purge Invoices"))
{
    // Exactly 2 is required: levels 1 and 3 are both refused. Throwing before the module is
    // created leaves only the base part to unwind.
    if (Permissions().InvoicePermissionLevel != 2)
        throw Exception(QStringLiteral("You Do Not Have Permission To Purge Invoices"));
    setObjectName(QStringLiteral("fmPurgeInvoiceDlg"));
    DMLocalPurge = TDMBaseLocalDatasnap::Create<TDMLocalPurgeInvoice>(Connection);
    Created();
}

VESKO_REGISTER_SHELL_ACTION(TfmPurgeInvoiceDlg, QStringLiteral("TfmPurgeInvoiceDlg"), [](QWidget *Owner, const QVariantMap &) {
    std::unique_ptr<TfmPurgeInvoiceDlg> dlg;
    try {
        dlg = std::make_unique<TfmPurgeInvoiceDlg>(Owner);
    } catch (const std::exception &e) {
        ControlErrors::Show(Owner, e);
        return;
    }
    dlg->exec();
})
