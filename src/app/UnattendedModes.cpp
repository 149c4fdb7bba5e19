/*
 * Carries out the one job an unattended start asks for and answers with a process exit code. Run
 * picks the mode from the session variables, and RunAction starts the matching action by name and
 * turns a refusal or an exception into ecWorkFailed with a log line. The names returned here must
 * be the ones the actions are registered under.
 */
#include "app/UnattendedModes.h"

#include "app/TSessionVariables.h"
#include "controls/ControlErrors.h"
#include "controls/TShellActions.h"
#include "foundation/log/DebugLog.h"
#include "platform/Exception.h"

#include <QFile>

namespace
{
void Log(const QString &Text)
{
    DebugLog().AddPriority(Text, 0);
}

// Runs a registered action; the exit code of its outcome.
int RunAction(const QString &Name, const QString &What, QWidget *Owner, const QVariantMap &Args,
              const std::function<void()> &After = {})
{
    // Checked outside the try block: an unregistered action is an ordinary outcome that needs only
    // a log line.
    if (!TShellActions::Has(Name)) {
        Log(What + QStringLiteral(" Is Not Available In This Program"));
        return UnattendedModes::ecWorkFailed;
    }
    try {
        if (!TShellActions::Run(Name, Owner, Args))
            throw Exception(What + QStringLiteral(" Is Not Available In This Program"));
        // After runs inside the same try block, so a failure there also makes the whole job
        // ecWorkFailed. It is skipped when the action itself fails.
        if (After)
            After();
        return UnattendedModes::ecDone;
    } catch (const std::exception &e) {
        Log(ControlErrors::MessageOf(e));
        return UnattendedModes::ecWorkFailed;
    }
}
} // namespace

QString UnattendedModes::AutoInterfaceAction()
{
    return QStringLiteral("AutoInterfaceProcessing");
}

QString UnattendedModes::BatchReportAction()
{
    return QStringLiteral("BatchReportProcessing");
}

QString UnattendedModes::InterfaceFileAction()
{
    return QStringLiteral("InterfaceFileImport");
}

bool UnattendedModes::Requested(const TSessionVariables &Vars)
{
    // These are the same three conditions that Run tests. A new mode must be added to both, so
    // that Run answers -1 only when this is false.
    return Vars.AutoInterface || !Vars.BatchReportList.isEmpty() || !Vars.InterfaceFileName.isEmpty();
}

int UnattendedModes::Run(const TSessionVariables &Vars, QWidget *Owner)
{
    // The first mode that applies ends the run, even if it fails: with AutoInterface and a batch
    // list both set, a refused import doesn't go on to the reports.
    if (Vars.AutoInterface) {
        Log(QStringLiteral("Starting Auto Interface Processing"));
        // Both permissions are required; lacking either one refuses the import before any action
        // is started.
        if (!Vars.EnableViewFullCCNo || !Vars.EnableCCReportGenerator) {
            Log(QStringLiteral("Access Denied, User Permission Setting"));
            return ecWorkFailed;
        }
        return RunAction(AutoInterfaceAction(), QStringLiteral("Auto Interface Processing"), Owner, {});
    }
    if (!Vars.BatchReportList.isEmpty()) {
        Log(QStringLiteral("Starting Auto Batch Report Processing: ") + Vars.BatchReportList);
        return RunAction(BatchReportAction(), QStringLiteral("Batch Report Processing"), Owner,
                         {{QStringLiteral("ReportList"), Vars.BatchReportList},
                          {QStringLiteral("EmailAddress"), Vars.BatchEmailAddress}});
    }
    if (!Vars.InterfaceFileName.isEmpty()) {
        Log(QStringLiteral("Starting Interface Import From File"));
        // A copy of the name, which the clean-up step captures by value and which also serves as
        // the action's argument.
        const QString file = Vars.InterfaceFileName;
        return RunAction(InterfaceFileAction(), QStringLiteral("Interface Import From File"), Owner,
                         {{QStringLiteral("FileName"), file}}, [file] {
                             // The file is deleted only after a successful import, so a failed one
                             // can be repeated. If deletion fails, the exit code is ecWorkFailed
                             // although the records are already in.
                             if (!QFile::remove(file))
                                 throw Exception(QStringLiteral("Interface Import File Not Deleted: ") + file);
                             Log(QStringLiteral("Interface Import File Deleted: ") + file);
                         });
    }
    return -1;
}
