#pragma once

#include <QString>

class QWidget;
class TDataModule1;
class TMainForm;
struct TSessionVariables;

// Start-up steps of the desktop program that are not the session's.
namespace ProgramStart
{
// The alias of the embedded database, "VESKO".
QString LocalAliasName();

// Makes the local alias "VESKO" lead to Path when no InterBase alias of that
// name exists yet; an existing one is left as it is. True when it was added.
bool EnsureLocalAlias(const QString &Path);

// After the command line is read: the shared program folder and the files
// the update check looks after; an unattended run then checks for
// maintenance updates at once, silently (no window, nothing restarted).
void StartupUpdateCheck(TSessionVariables &Vars);

// The main window's hooks into the session: the user's authorization, a new login (File >
// Login) and the global settings.
void ConnectMainForm(TMainForm &MainForm, TDataModule1 &Session);

// The first show of the main window: the login, then the one unattended
// mode asked for. Returns the program's exit code when it is to end now (the
// main window is then closed), -1 for interactive use. A login that raises
// is shown and ends the program with exit code 1.
int LoginAndDispatch(QWidget &MainForm, TDataModule1 &Session);

// Unhandled failures: an exception that ends the program is written to the
// critical log with the stack at that point, and the log is written out.
void InstallTerminateHandler();

// The stack of the calling thread, one frame per line.
QString StackTrace();

// Logs E with the current stack at priority 9 (critical).
void LogException(const QString &Message);
} // namespace ProgramStart
