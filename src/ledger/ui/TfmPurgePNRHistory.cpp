/*
 * Opens the PNR history purge window modally, with TfmBasePurge providing the form and
 * TDMLocalPurgePNRHistory the module behind it. The constructor itself tests no permission level.
 */
#include "ledger/ui/TfmPurgePNRHistory.h"

#include "controls/ControlErrors.h"
#include "controls/TShellActions.h"
#include "ledger/client/TDMLocalPurgePNRHistory.h"
#include "platform/Exception.h"

TfmPurgePNRHistory::TfmPurgePNRHistory(QWidget *Owner, TDMAppServerClient *Connection)
    : TfmBasePurge(Owner, Connection, QStringLiteral("Purge PNR History"))
{
    setObjectName(QStringLiteral("fmPurgePNRHistory"));
    DMLocalPurge = TDMBaseLocalDatasnap::Create<TDMLocalPurgePNRHistory>(Connection);
    Created();
}

VESKO_REGISTER_SHELL_ACTION(TfmPurgePNRHistory, QStringLiteral("TfmPurgePNRHistory"), [](QWidget *Owner, const QVariantMap &) {
    std::unique_ptr<TfmPurgePNRHistory> dlg;
    try {
        dlg = std::make_unique<TfmPurgePNRHistory>(Owner);
    } catch (const std::exception &e) {
        // Only construction is guarded; an exception that leaves exec() is not caught in this
        // lambda.
        ControlErrors::Show(Owner, e);
        return;
    }
    dlg->exec();
})
