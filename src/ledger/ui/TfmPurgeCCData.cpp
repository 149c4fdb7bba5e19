/*
 * Supplies the common purge window with the client module for credit card data and registers the
 * window as a shell action.
 */
#include "ledger/ui/TfmPurgeCCData.h"

#include "controls/ControlErrors.h"
#include "controls/TShellActions.h"
#include "ledger/client/TDMLocalPurgeCCData.h"
#include "platform/Exception.h"

TfmPurgeCCData::TfmPurgeCCData(QWidget *Owner, TDMAppServerClient *Connection)
    : TfmBasePurge(Owner, Connection, QStringLiteral("Purge Credit Card Data"))
{
    setObjectName(QStringLiteral("fmPurgeCCData"));
    DMLocalPurge = TDMBaseLocalDatasnap::Create<TDMLocalPurgeCCData>(Connection);
    Created();
}

VESKO_REGISTER_SHELL_ACTION(TfmPurgeCCData, QStringLiteral("TfmPurgeCCData"), [](QWidget *Owner, const QVariantMap &) {
    std::unique_ptr<TfmPurgeCCData> dlg;
    // The constructor creates the client module, so an exception from it is caught here and shown
    // over the owner, and no window opens.
    try {
        dlg = std::make_unique<TfmPurgeCCData>(Owner);
    } catch (const std::exception &e) {
        ControlErrors::Show(Owner, e);
        return;
    }
    dlg->exec();
})
