#pragma once

#include <QString>

class QWidget;
struct TSessionVariables;

// The unattended work a run was started for: importing the pending
// interface records, printing or e-mailing report batches, or importing one
// interface file. Each is an action of the area that does the work,
// registered in TShellActions under the names below; a run whose area is not
// part of the program says so and fails.
namespace UnattendedModes
{
// Args: none.
QString AutoInterfaceAction();
// Args: "ReportList" (a batch number or a comma list), "EmailAddress"
// (empty: print).
QString BatchReportAction();
// Args: "FileName"; the action logs "Records Imported: <n>".
QString InterfaceFileAction();

enum TExitCode { ecDone = 0, ecLoginFailed = 1, ecWorkFailed = 2 };

// Whether Vars ask for one of the modes.
bool Requested(const TSessionVariables &Vars);

// Runs the one mode Vars ask for (the interface import before the batches,
// the batches before the file import) and answers the exit code: ecDone, or
// ecWorkFailed when the work failed, was refused or is not built in. The
// failure is logged. -1 when no mode is asked for.
int Run(const TSessionVariables &Vars, QWidget *Owner);
} // namespace UnattendedModes
