/*
 * Starts the desktop program, logs in and carries the result out as the process exit code. The
 * command line is examined before Qt exists, because it decides whether the run is unattended and
 * needs the offscreen platform. Then the main window and the session are built, a local database
 * is made ready if no server is named, and the login is queued to run inside the event loop. After
 * the loop ends, the batch window, the login and the debug window are closed in that order while
 * the session still exists.
 */
#include "VeskoVersion.h"
#include "app/BatchReportRuns.h"
#include "app/CommandLine.h"
#include "app/ProgramStart.h"
#include "app/TDataModule1.h"
#include "app/TFmDebugWindow.h"
#include "app/TInitialScreen.h"
#include "app/TMainForm.h"
#include "app/TSessionVariables.h"
#include "app/TVeskoApplication.h"
#include "app/passwordarchive/PasswordRecoveryOffer.h"
#include "database/schema/EmbeddedDatabase.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMBaseLocalDatasnap.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/system/ProcessHeap.h"
#include "foundation/system/TerminalInput.h"
#include "foundation/sql/SqlLogSink.h"
#include "foundation/translation/TranslationManager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QCommandLineParser>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMessageBox>
#include <QStatusBar>
#include <cstdio>
#include <memory>
#include <unistd.h>

namespace {

// The administrator's password for a new database: VESKO_ADMIN_PASSWORD for
// scripts and tests, else asked twice on the terminal or in a dialog.
QString AskAdminPassword()
{
    // A variable that is set but empty counts as not set, and the question is asked.
    const QString fromEnv = qEnvironmentVariable("VESKO_ADMIN_PASSWORD");
    if (!fromEnv.isEmpty())
        return fromEnv;
    if (isatty(STDIN_FILENO))
        return TerminalInput::AskNewPassword("New database: administrator (ADMIN) password: ");
    // Allows three tries at typing the same password twice. Cancelling either dialog, leaving the
    // first one empty or differing three times returns an empty string.
    for (int attempt = 0; attempt < 3; ++attempt) {
        bool ok = false;
        const QString first = QInputDialog::getText(
            nullptr, QStringLiteral("Vesko Back Office"),
            QStringLiteral("A new database is being created.\nPassword for the administrator (ADMIN):"), QLineEdit::Password,
            QString(), &ok);
        if (!ok || first.isEmpty())
            return {};
        const QString second = QInputDialog::getText(nullptr, QStringLiteral("Vesko Back Office"),
                                                     QStringLiteral("Repeat the password:"), QLineEdit::Password, QString(), &ok);
        if (!ok)
            return {};
        if (first == second)
            return first;
        std::fprintf(stderr, "The passwords differ.\n");
    }
    return {};
}

// Whether the session starts in process: no server on the command line and
// none remembered first.
bool StartsInProcess(const TSessionVariables &Vars)
{
    if (!Vars.AppServerName.isEmpty())
        return false;
    // The remembered value holds one server per line and the first line decides: "srv1\nsrv2"
    // means a server, while an empty value means in process. Splitting an empty string still
    // yields one empty element, so first() has something to return.
    return SessionRoutines::GetRegString(QStringLiteral("LastAppServerName"), QString(), false)
        .split(QLatin1Char('\n'))
        .first()
        .trimmed()
        .isEmpty();
}

} // namespace

int main(int argc, char *argv[])
{
    ProcessHeap::KeepLargeBlocks();
    // --version must work without a display (scripts, CI).
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--version") == 0 || qstrcmp(argv[i], "-VERSION") == 0) {
            std::printf("veskowin %s\n", VESKO_VERSION_STR);
            return 0;
        }
    }
    // Collected by hand because QApplication, which would otherwise supply the arguments, cannot
    // be created until the platform is chosen.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    // Unattended runs never show a window, with or without a display.
    const bool unattended = CommandLine::IsUnattended(arguments.mid(1));
    // Qt reads this variable while QApplication is constructed, so setting it any later would have
    // no effect.
    if (unattended)
        qputenv("QT_QPA_PLATFORM", "offscreen");

    TVeskoApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("veskowin"));
    QApplication::setOrganizationName(QStringLiteral("VESKO"));
    QApplication::setApplicationVersion(QStringLiteral(VESKO_VERSION_STR));
    QApplication::setApplicationDisplayName(QStringLiteral("Vesko Back Office"));
    // The event loop would otherwise end by itself when the last visible window closes, for
    // instance between the start-up screen and a login dialog.
    QApplication::setQuitOnLastWindowClosed(false);
    ProgramStart::InstallTerminateHandler();

    // The named interface strings are filled before any window exists, so
    // captions with placeholders come out translated.
    Translate::TranslationManager();
    GlobalConsts::InitTranslatedConstants();
    SqlLogSink::Install();

    // Declared outside the session's block, so the window outlives the session that is connected
    // to it.
    TMainForm window;
    // Shown while the program starts and logs in; gone once the login is over.
    std::unique_ptr<TInitialScreen> initialScreen;
    if (!unattended) {
        initialScreen = std::make_unique<TInitialScreen>();
        initialScreen->show();
        initialScreen->repaint();
        // The event loop is not running yet, so the screen's pending events are handled here,
        // before the slower start-up steps.
        QApplication::processEvents();
    }

    // Lives outside the block so that the session is destroyed before the code is returned.
    int exitCode = 0;
    {
        TDataModule1 session(arguments);
        session.ShowDebugWindow = [] { TFmDebugWindow::ShowDebugWindow(); };
        // The server and ODS versions are fetched when the offer is made, not when this callback
        // is set.
        session.OfferPasswordRecoveryFile = [&session, &window](const QString &Password) {
            TDMLocalAppMethods &m = session.DMLocalAppMethods();
            PasswordRecoveryOffer::OfferPasswordRecoveryFile(Password, m.DBServerVersionStr(), m.DBODSVersion(), &window);
        };
        try {
            // A module registered twice at start-up is a broken build.
            TDMBaseLocalDatasnap::CheckRegistry();
            session.SetCommandLineParams(arguments.mid(1));
        } catch (const std::exception &e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        ProgramStart::ConnectMainForm(window, session);
        TSessionVariables &vars = TSessionVariables::Current();
        ProgramStart::StartupUpdateCheck(vars);
        if (StartsInProcess(vars)) {
            try {
                // An unattended run takes the password from the environment alone, because nobody
                // could answer a dialog. It also has no start-up screen, hence the null test in
                // the progress callback.
                const QString path = EmbeddedDatabase::DefaultPath();
                // Making the database takes a few seconds: the start-up screen says what is being done.
                EmbeddedDatabase::Ensure(path,
                                         unattended ? [] { return qEnvironmentVariable("VESKO_ADMIN_PASSWORD"); }
                                                    : EmbeddedDatabase::TPasswordPrompt(AskAdminPassword),
                                         [&initialScreen](const QString &Step) {
                                             if (initialScreen)
                                                 initialScreen->ShowMsg(Step, false);
                                         });
                ProgramStart::EnsureLocalAlias(path);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "%s\n", e.what());
                // The message box is for an attended start without a terminal, where the line on
                // stderr could go unseen.
                if (!isatty(STDIN_FILENO) && !unattended)
                    QMessageBox::critical(nullptr, GlobalConsts::StrVeskoForWindows, QString::fromUtf8(e.what()));
                return 1;
            }
        }

        // A zero timer fires once app.exec() runs, so the login and its dialogs work inside a live
        // event loop. The locals captured by reference stay valid because exec returns within this
        // same block.
        QTimer::singleShot(0, &window, [&] {
            const int code = ProgramStart::LoginAndDispatch(window, session);
            initialScreen.reset();
            // Zero or more means the program is finished and this is its exit code; a negative
            // value means the user goes on working in the main window.
            if (code >= 0) {
                exitCode = code;
                QCoreApplication::exit(code);
                return;
            }
            window.AfterLogin();
            if (!vars.SkipUpdateCheck)
                window.CheckUpdatesAtStart();
        });
        if (!unattended)
            window.show();
        const int rc = app.exec();
        // A code set by the login wins over the loop's own: after a login result of 3 the program
        // returns 3, and if exitCode is still 0 the value from exec is used.
        if (exitCode == 0)
            exitCode = rc;
        // Its batch module lives on the session's connection.
        BatchReportRuns::FreeBatchReportWindow();
        // Comes after the batch window is freed and before the block ends, as it needs the
        // session.
        session.ExecuteLogout();
        TFmDebugWindow::CloseDebugWindow();
    }
    return exitCode;
}
