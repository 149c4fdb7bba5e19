/*
 * Carries out the start-up steps around the session: the local alias, the update check, the main
 * window's hooks, the first login and the logging of fatal failures. The login fills the report
 * values before anything else uses them, and only then is an unattended mode run or the window
 * left to the user. Failures that nobody catches end in the terminate handler, which logs them
 * with a stack and aborts.
 */
#include "app/ProgramStart.h"

#include "app/BatchReportRuns.h"
#include "app/ReportSessionSetup.h"
#include "app/TDataModule1.h"
#include "app/TMainForm.h"
#include "app/TSessionVariables.h"
#include "app/TUpdateCheck.h"
#include "app/TVeskoApplication.h"
#include "app/UnattendedModes.h"
#include "database/aliases/TAliasList.h"
#include "foundation/log/DebugLog.h"
#include "framework/client/TDMBaseLocalDatasnap.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "framework/client/TDMLocalGlobalSettings.h"

#include <QCoreApplication>
#include <QStringList>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <execinfo.h>

QString ProgramStart::LocalAliasName()
{
    return QStringLiteral("VESKO");
}

bool ProgramStart::EnsureLocalAlias(const QString &Path)
{
    TAliasList aliases(true, adtIB);
    aliases.RefreshList();
    // An alias that already exists keeps its path, even when it differs from Path.
    if (aliases.IndexOfAliasName(LocalAliasName()) >= 0)
        return false;
    aliases.AddAlias(false, LocalAliasName(), Path);
    return true;
}

void ProgramStart::StartupUpdateCheck(TSessionVariables &Vars)
{
    Vars.CommonFilesFolder = TUpdateCheck::GetCommonFilesFolder();
    // The files form one list separated by semicolons, with the running program first. The
    // server's name is appended without a separator, so the folder has to end in one.
    QStringList files{QCoreApplication::applicationFilePath()};
    // The application server is installed with the shared files.
    if (!Vars.CommonFilesFolder.isEmpty())
        files << Vars.CommonFilesFolder + QStringLiteral("veskoappserver");
    Vars.UpdateFileList = files.join(QLatin1Char(';'));
    // An interactive run stops here, with the folder and the file list already filled in.
    if (!Vars.BatchMode || Vars.SkipUpdateCheck)
        return;
    TUpdateCheck check;
    check.NoRestart = true;
    check.CheckForUpdates(Vars.UpdateFileList, check.ServerURL(Vars.UpdateCheckURL), false, Vars.ForceUpdateCheck, 0,
                          false, QStringLiteral("N"), QString());
}

QString ProgramStart::StackTrace()
{
    // At most 64 frames are kept; a deeper stack loses its outermost callers.
    void *frames[64];
    const int count = backtrace(frames, 64);
    char **symbols = backtrace_symbols(frames, count);
    QStringList lines;
    // The symbol array is null when its memory could not be allocated; the raw addresses are
    // listed then.
    for (int i = 0; i < count; ++i)
        lines.append(symbols ? QString::fromLocal8Bit(symbols[i]) : QString::asprintf("%p", frames[i]));
    // The array and its strings are one allocated block, so one free releases them all.
    std::free(symbols);
    return lines.join(QLatin1Char('\n'));
}

void ProgramStart::LogException(const QString &Message)
{
    DebugLog().AddPriority(Message + QLatin1Char('\n') + StackTrace(), TDebugLog::CriticalPriority);
}

void ProgramStart::InstallTerminateHandler()
{
    std::set_terminate([] {
        QString message = QStringLiteral("Unhandled failure");
        // Terminate can also be reached with no exception in flight; the pointer is null then and
        // the general message stands alone. An exception whose text is "disk full" gives
        // "Unhandled failure: disk full".
        if (std::exception_ptr p = std::current_exception()) {
            try {
                std::rethrow_exception(p);
            } catch (const std::exception &e) {
                message += QStringLiteral(": ") + QString::fromUtf8(e.what());
            } catch (...) {
            }
        }
        LogException(message);
        // Abort runs no destructors, so the log has to be written out before it.
        DebugLog().Flush();
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        std::abort();
    });
}

void ProgramStart::ConnectMainForm(TMainForm &MainForm, TDataModule1 &Session)
{
    // The hooks hold Session by reference, so it must outlive every call the main window makes
    // through them.
    MainForm.UserAuthorization = [&Session] { return Session.UserAuthorization(); };
    MainForm.LoggedIn = [&Session] { return Session.DMLocalAppMethods().LoggedIn(); };
    MainForm.NewLogin = [&Session] {
        // The batch window goes first, while its session is still logged in. A login that does not
        // succeed returns false after the logout has been done and leaves the report values
        // unfilled.
        BatchReportRuns::FreeBatchReportWindow();
        Session.ExecuteLogout();
        if (!Session.ExecuteLogin(false))
            return false;
        ReportSessionSetup::Fill();
        return true;
    };
    MainForm.GlobalSetting = [&Session](int FieldNo, const QString &Default) {
        return TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(&Session.DMAppServerClient())
            ->GetGlobalSetting(1, FieldNo, Default);
    };
}

int ProgramStart::LoginAndDispatch(QWidget &MainForm, TDataModule1 &Session)
{
    bool loggedIn = false;
    try {
        // Both ways of failing close the window, but a login that throws gives ecLoginFailed while
        // one that returns false gives the session's own exit code.
        loggedIn = Session.ExecuteLogin(false);
    } catch (const std::exception &e) {
        TVeskoApplication::ExceptionHandler(e);
        MainForm.close();
        return UnattendedModes::ecLoginFailed;
    }
    if (!loggedIn) {
        MainForm.close();
        return Session.ExitCode;
    }
    // Unattended modes may make reports, so the report values must be in place before Run.
    ReportSessionSetup::Fill();
    const TSessionVariables &v = TSessionVariables::Current();
    if (UnattendedModes::Requested(v)) {
        const int code = UnattendedModes::Run(v, &MainForm);
        MainForm.close();
        return code;
    }
    return -1;
}
