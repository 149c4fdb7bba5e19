/*
 * Keeps the one batch window opened from the menu and runs unattended batches in separate windows.
 * The menu's window is made on first use, reused while it lives and found again through a guarded
 * pointer. The two registrations at the end connect both ways of working to the shell's actions by
 * name.
 */
#include "app/BatchReportRuns.h"

#include "app/UnattendedModes.h"
#include "controls/TShellActions.h"
#include "foundation/log/DebugLog.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/Exception.h"
#include "reporting/dialogs/TfmBatchRep.h"

#include <QPointer>

namespace
{
QPointer<TfmBatchRep> &MenuWindow()
{
    // QPointer turns null when the window is destroyed by anyone, its Owner included, so callers
    // never get a dangling pointer.
    static QPointer<TfmBatchRep> w;
    return w;
}
} // namespace

TfmBatchRep *BatchReportRuns::BatchReportWindow()
{
    return MenuWindow().data();
}

TfmBatchRep &BatchReportRuns::OpenBatchReportWindow(QWidget *Owner)
{
    QPointer<TfmBatchRep> &w = MenuWindow();
    // Owner counts only when a window is made; an existing window keeps its parent.
    if (!w) {
        w = new TfmBatchRep(TDMAppServerClient::ProcessConnection(), Owner);
        w->Building = true;
        TBatchTarget::SetCurrent(w.data());
    }
    w->show();
    w->raise();
    w->activateWindow();
    return *w;
}

void BatchReportRuns::FreeBatchReportWindow()
{
    // Deleting null does nothing, and the guarded pointer is null afterwards, so the next opening
    // makes a new window.
    delete MenuWindow().data();
}

void BatchReportRuns::RunUnattended(QWidget *Owner, const QString &ReportList, const QString &EmailAddress)
{
    // A window of its own: the menu's batch, if any, is not touched, and no report
    // dialog adds to this one.
    TfmBatchRep w(TDMAppServerClient::ProcessConnection(), Owner);
    w.show();
    w.LoadBatch(0, ReportList);
    const QStringList failed = EmailAddress.isEmpty() ? w.PrintReports() : w.EmailReports(EmailAddress);
    // Each failure is logged before the raise, because the exception carries only their number.
    for (const QString &f : failed)
        DebugLog().AddPriority(f, 0);
    if (!failed.isEmpty())
        throw Exception(QStringLiteral("Batch Reports Not Produced: %1").arg(failed.size()));
}

VESKO_REGISTER_SHELL_ACTION(TfmBatchRep, QStringLiteral("TfmBatchRep"),
                            [](QWidget *Owner, const QVariantMap &) { BatchReportRuns::OpenBatchReportWindow(Owner); })
VESKO_REGISTER_SHELL_ACTION(BatchReportProcessing, UnattendedModes::BatchReportAction(),
                            [](QWidget *Owner, const QVariantMap &Args) {
                                // A missing argument reads as empty text, so a call without
                                // EmailAddress prints.
                                BatchReportRuns::RunUnattended(Owner, Args.value(QStringLiteral("ReportList")).toString(),
                                                               Args.value(QStringLiteral("EmailAddress")).toString());
                            })
