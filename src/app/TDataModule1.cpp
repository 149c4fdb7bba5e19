/*
 * Takes the program through its session: connect to a server or work in process, log in, load what
 * the user may do, and log out again. ExecuteLogin loops over SelectAppServer, the dialogs and
 * DoLogin until AfterLoginChecks succeeds or the attempt is given up. The steps share
 * TSessionVariables, which carries server, alias and credentials from one pass to the next and
 * into reconnects and second logins. The application methods, lookups and pickers are created on
 * one connection, which must outlive them. Batch mode takes the same path but ends with an exit
 * code where a user would be asked.
 */
#include "app/TDataModule1.h"

#include "VeskoVersion.h"
#include "app/CommandLine.h"
#include "app/LoginChecks.h"
#include "app/TDatabasePathForm.h"
#include "app/TfmForgotPasswordDlg.h"
#include "database/login/RecoveryToken.h"
#include "app/TLoginPrompts.h"
#include "app/TSessionVariables.h"
#include "app/TfmAdvancedConnectionDlg.h"
#include "app/TfmPromptSYSDBAPasswordDlg.h"
#include "app/TfmResetPasswordDlg.h"
#include "controls/ControlErrors.h"
#include "controls/TVKGLNoEdit.h"
#include "database/aliases/DatabaseAliases.h"
#include "database/login/DatabaseAdministrator.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/session/BaseDatabaseDM.h"
#include "foundation/log/DebugLog.h"
#include "foundation/system/GlobalConsts.h"
#include "foundation/system/MiscSystem.h"
#include "foundation/text/Misc.h"
#include "foundation/text/MiscNumbers.h"
#include "foundation/translation/TranslationManager.h"
#include "framework/client/TAppServerChooser.h"
#include "framework/client/SessionRoutines.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "framework/client/TDMLocalKDVUserProfile.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSecondLogin.h"
#include "framework/client/TSessionValues.h"
#include "ledger/ui/TDMLocalSelectGLAcct.h"
#include "ledger/ui/TfmBasePurge.h"
#include "ledger/ui/TfmJEDlg.h"
#include "ledger/ui/TfmPurgeChangeLog.h"
#include "platform/Exception.h"
#include "profiles/client/TDMLocalSelectProfile.h"
#include "setup/client/LoginSettings.h"
#include "setup/client/TdmLocalGlobal.h"
#include "setup/ui/LoginSettingsHooks.h"

#include <QDate>
#include <QFileInfo>
#include <QDialog>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QComboBox>
#include <QRegularExpression>

#include <cstdlib>

namespace
{
// Set at the end of the constructor and cleared by the destructor of the same object, so a second
// module's end leaves a newer instance registered.
TDataModule1 *g_instance = nullptr;

// The settings of the last backup, read in process only.
constexpr int kLastBackupDateSetting = 41;
constexpr int kLastBackupErrorSetting = 55;

void Log(const QString &Text)
{
    DebugLog().AddPriority(Text, 0);
}

TLoginPrompts &Prompts()
{
    return TLoginPrompts::Current();
}

// The embedded database of this computer: the path of the alias, agency 1.
TDataModule1::TLocalDatabase EmbeddedDatabase(const QString &, const QString &DatabasePath)
{
    // The alias name plays no part here, and the database password stays unset.
    TDataModule1::TLocalDatabase db;
    db.DBType = 0;
    db.DatabasePath = DatabasePath;
    db.DBUsername = DatabaseAdministrator::LoginName();
    db.AgencyNo = 1;
    return db;
}
} // namespace

// What one ExecuteLogin keeps between its passes.
struct TDataModule1::TLoginState
{
    // Credentials known beforehand are tried without a dialog on the first pass only. After one
    // failure the user gets the login dialog.
    bool FirstTry = true;
    // Set when the user gave up on purpose, so that ExecuteLogin ends without showing one more
    // message.
    bool Aborted = false;
    // Set by CheckLoginResult when the login asks for a new password; the next pass then opens the
    // reset dialog instead of the login dialog.
    bool ResetPassword = false;
    // Makes the next SelectAppServer ask for the server before it connects.
    bool ShowAdvanced = false;
    QString NewPassword;
    // Filled by the login dialog through a pointer. Its first entry replaces the typed password,
    // in process only.
    QStringList PasswordList;
};

TDataModule1::TDataModule1(const QStringList &CommandLine)
{
    // The first entry is the program and the rest its arguments; an empty list falls back on the
    // executable's own name. The line is logged through MaskedText, not as typed.
    const QString program = CommandLine.isEmpty() ? Misc::ExeFileName() : CommandLine.first();
    Log(CommandLine::MaskedText(program, CommandLine.mid(1)) + QLatin1Char(' ') +
        Misc::FileVersionStr(Misc::ExeFileName()));
    m_connection = std::make_unique<TDMAppServerClient>();
    m_connection->OnReconnect = [this] { DoReconnect(); };
    TDMAppServerClient::SetProcessConnection(m_connection.get());
    m_permissions = std::make_unique<TKDVUserPermissions>();
    m_appMethods = TDMBaseLocalDatasnap::Create<TDMLocalAppMethods>(m_connection.get());
    m_globalLookups = std::make_unique<TdmLocalGlobal>(m_connection.get());
    TdmLocalGlobal::SetInstance(m_globalLookups.get());
    // The pickers every profile and G/L account edit of the program searches through.
    m_profilePicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectProfile>(m_connection.get());
    m_glAcctPicker = TDMBaseLocalDatasnap::Create<TDMLocalSelectGLAcct>(m_connection.get());
    // -1 means not asked yet; UserAuthorization fetches the value when it is first needed.
    m_userAuthorization = -1;
    // Default way to end the process, used by DoReconnect when a lost session cannot be restored.
    Terminate = [](int Code) { std::exit(Code); };
    LocalDatabase = EmbeddedDatabase;
    // The alarms and other second connections log in the way this session did.
    TSecondLogin::Current() = [this](TDMLocalAppMethods &Methods, int AppType, const QString &AppName,
                                     QString &SessionId, QString &LoginError) {
        // The variables are read when the second login happens, not now, so it uses the alias and
        // password of the latest successful login.
        const TSessionVariables &v = Vars();
        return LoginAs(Methods, v.AliasName, v.DatabasePath, v.LoginName, v.LoginPassword, {}, AppType, AppName, 0,
                       false, SessionId, LoginError);
    };
    g_instance = this;
}

// Global hooks go first, since they hold this object or its members, then the objects working
// through the connection, and the connection last.
TDataModule1::~TDataModule1()
{
    if (g_instance == this) {
        // The second login and the closed-period reader captured this module and would call into a
        // destroyed object if they stayed.
        g_instance = nullptr;
        TSecondLogin::Current() = nullptr;
        TSessionValues::Current().EOPDateReader = nullptr;
    }
    // The hooks were installed with a pointer to the settings of m_appMethods, so they must go
    // before it is reset.
    LoginSettings::SetHooks({});
    TdmLocalGlobal::SetInstance(nullptr);
    m_glAcctPicker.reset();
    TVKGLNoEdit::SetDefaultRange(0, 0);
    m_profilePicker.reset();
    m_globalLookups.reset();
    m_appMethods.reset();
    if (TDMAppServerClient::ProcessConnection() == m_connection.get())
        TDMAppServerClient::SetProcessConnection(nullptr);
    m_connection.reset();
}

TDataModule1 *TDataModule1::Instance()
{
    return g_instance;
}

TSessionVariables &TDataModule1::Vars()
{
    return TSessionVariables::Current();
}

// Asks once per login and then answers from the cached value. DoLogin and DoLogout set it back to
// -1, so one user's level is not carried over to the next.
int TDataModule1::UserAuthorization()
{
    if (m_userAuthorization == -1)
        m_userAuthorization = int(m_appMethods->UserAuthorization());
    return m_userAuthorization;
}

// Session values from the arguments go straight into the session variables, while the debug
// switches are applied here. A priority that was not given leaves the log's present one alone.
void TDataModule1::SetCommandLineParams(const QStringList &Args)
{
    CommandLine::TDebugSwitches debug;
    CommandLine::Read(Args, Vars(), debug);
    if (debug.Enable)
        DebugLog().SetEnabled(true);
    if (debug.Priority)
        DebugLog().SetLogPriority(*debug.Priority);
    if (debug.ShowDebug && ShowDebugWindow)
        ShowDebugWindow();
}

void TDataModule1::LogMsg(const QString &TableName, const QString &LogAction, qint64 RecNo, const QString &Description,
                          const QString &FieldName, const QString &OldValue)
{
    m_appMethods->LogMessage(TableName, LogAction, RecNo, Description, FieldName, OldValue);
}

void TDataModule1::LogSystemMsg(const QString &LogAction, const QString &Description)
{
    LogMsg(QStringLiteral("System"), LogAction, -1, Description, QString(), QString());
}

// Returns true once a login has passed its checks. A std::exception that leaves the loop is turned
// into false after the connection is closed. Login errors stay inside the loop when a user is
// present, so they can be corrected and tried again; in batch mode the first one ends it.
bool TDataModule1::ExecuteLogin(bool ReLogin)
{
    TSessionVariables &v = Vars();
    Log(QStringLiteral("Login Starting..."));
    TLoginState s;
    try {
        for (;;) {
            // A new password counts for the pass in which it was entered, and a later try must not
            // send it again.
            s.NewPassword.clear();
            SelectAppServer(s, ReLogin);

            if (s.ResetPassword) {
                TfmResetPasswordDlg dlg;
                dlg.LoginName->setText(v.LoginName);
                // Both flags are cleared before the dialog opens, so cancelling it leads to the
                // login dialog on the next pass rather than back here.
                s.FirstTry = false;
                s.ResetPassword = false;
                if (Prompts().Exec(dlg) != QDialog::Accepted)
                    continue;
                s.NewPassword = dlg.NewPassword->text();
            } else if (v.BatchMode ||
                       (s.FirstTry && !v.LoginName.isEmpty() && !v.LoginPassword.isEmpty() && !v.AliasName.isEmpty())) {
                // No dialog on this path: either the run is unattended, or name, password and
                // alias were all known on the first pass. Batch mode can come here without an
                // alias, which is an error nobody could correct.
                if (v.AliasName.isEmpty())
                    throw Exception(QStringLiteral("Alias not specified"));
                // In process the alias has to become a database path. With a server only the alias
                // is sent.
                if (m_connection->LocalConnection())
                    v.DatabasePath = DatabaseAliases::FindAliasPath(v.AliasName);
            } else {
                ShowLoginDialog(s);
                // The user asked for the connection settings instead of logging in, so the loop
                // starts over and SelectAppServer opens its dialog.
                if (s.ShowAdvanced) {
                    s.FirstTry = false;
                    continue;
                }
            }

            try {
                s.FirstTry = false;
                const bool interactive = !v.BatchMode;
                QString error;
                if (v.AppServerName.isEmpty() && !s.PasswordList.isEmpty()) {
                    const QString recovered = s.PasswordList.first();
                    CheckLoginResult(DoLogin(v.AliasName, v.DatabasePath, v.LoginName, recovered, QString(),
                                             interactive, error),
                                     error, s);
                    // Reached only when CheckLoginResult did not throw, so the session keeps a
                    // password that has worked. Reconnects and second logins send it again.
                    v.LoginPassword = recovered;
                } else {
                    CheckLoginResult(DoLogin(v.AliasName, v.DatabasePath, v.LoginName, v.LoginPassword, s.NewPassword,
                                             interactive, error),
                                     error, s);
                    // The login was made with the old password and changed it to the new one, so
                    // from here on the new one must be kept for later logins.
                    if (!s.NewPassword.isEmpty()) {
                        if (DatabaseAdministrator::Is(v.LoginName) && OfferPasswordRecoveryFile)
                            OfferPasswordRecoveryFile(s.NewPassword);
                        v.LoginPassword = s.NewPassword;
                    }
                }
                // Runs within the same try as the login, so a failed check also brings an
                // interactive user back to the login dialog.
                AfterLoginChecks(ReLogin);
                return true;
            } catch (const std::exception &e) {
                // The reset pass skips the login dialog, which is where the path would be filled
                // in again, so the path is kept when a reset is pending.
                if (!s.ResetPassword)
                    v.DatabasePath.clear();
                const QString message = ControlErrors::MessageOf(e);
                Log(QStringLiteral("Login Failed: ") + message);
                if (v.BatchMode) {
                    // Set before rethrowing, so that the outer handler sees a non-zero code and
                    // does not log the same failure twice.
                    ExitCode = 1;
                    throw;
                }
                Prompts().ShowMessage(message);
            }
        }
    } catch (const std::exception &e) {
        const QString message = ControlErrors::MessageOf(e);
        if (!s.Aborted && !message.isEmpty() && !v.BatchMode)
            Prompts().ShowInformation(message);
        // An unattended run that could not even reach its login fails too.
        if (v.BatchMode && ExitCode == 0) {
            Log(QStringLiteral("Login Failed: ") + message);
            ExitCode = 1;
        }
        // A failure while closing is only logged, so the caller still gets its false.
        try {
            m_connection->Disconnect();
        } catch (const std::exception &x) {
            Log(QStringLiteral("Disconnect Error: ") + ControlErrors::MessageOf(x));
        }
        return false;
    }
}

namespace
{
// "host1:port1, host2" as its servers, blanks and empty names left out.
QStringList SplitServerList(const QString &Names)
{
    // "host1:port1, ,host2 " gives "host1:port1" and "host2": the split drops names of no length,
    // and the trim test drops those made of blanks.
    QStringList list;
    for (const QString &name : Names.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!name.trimmed().isEmpty())
            list << name.trimmed();
    return list;
}
} // namespace

// Leaves the connection ready and v.AppServerName set to the one server in use, or empty for in
// process. An interactive user is asked again after each failure, a reconnect offers retry or
// cancel, and batch mode or an in-process failure throws at once.
void TDataModule1::SelectAppServer(TLoginState &State, bool ReLogin)
{
    TSessionVariables &v = Vars();
    for (;;) {
        // One server per line, the last used first. A server name already set, for example from
        // the command line, takes precedence over the first line.
        QStringList remembered = SessionRoutines::GetRegString(QStringLiteral("LastAppServerName"), v.AppServerName, false)
                                     .split(QLatin1Char('\n'));
        for (QString &line : remembered)
            line = line.trimmed();
        // An empty first line remembers an in-process session.
        if (!remembered.isEmpty() && v.AppServerName.isEmpty())
            v.AppServerName = remembered.first();
        remembered.removeAll(QString());

        if (!v.BatchMode && State.ShowAdvanced) {
            QString server = v.AppServerName;
            if (!TfmAdvancedConnectionDlg::ShowAdvancedConnectionDialog(
                    remembered, server, [](QDialog &D) { return Prompts().Exec(D); })) {
                // Cancelling leaves the server name and the connection as they were, and the login
                // goes on from there.
                State.ShowAdvanced = false;
                return;
            }
            v.AppServerName = server;
        }

        try {
            m_connection->Disconnect();
            // Several servers named at once ("host1:port1,host2"): a ready one
            // is picked at random, so an office's sessions spread over them,
            // and every one is remembered for a fail-over.
            const QStringList named = SplitServerList(v.AppServerName);
            if (named.size() > 1) {
                // An entry with a comma is a whole list and not one server. Such entries make way
                // for the single names added below.
                remembered.removeIf([](const QString &line) { return line.contains(QLatin1Char(',')); });
                for (const QString &server : named)
                    if (!remembered.contains(server))
                        remembered << server;
                v.AppServerName = TAppServerChooser::Shared().Connect(*m_connection, named);
            } else if (ReLogin && !v.AppServerName.isEmpty()) {
                // The server stopped answering: the session moves on to
                // another of the remembered ones when it does not come back.
                const QString lost = v.AppServerName;
                v.AppServerName = TAppServerChooser::Shared().Reconnect(*m_connection, lost, remembered);
                // The session may now be on another server, which the user is told, since
                // v.AppServerName has changed under the running program.
                if (v.AppServerName != lost) {
                    Log(QStringLiteral("Failed Over From Server %1 To Server %2").arg(lost, v.AppServerName));
                    Prompts().ShowNotice(QStringLiteral("Server %1 Did Not Answer: Now Working On Server %2")
                                             .arg(lost, v.AppServerName));
                }
            } else {
                m_connection->Connect(v.AppServerName);
            }
            // Moves the server in use to the front without doubling it: with A and B remembered,
            // connecting to B stores B, A. In process an empty line is put in front.
            remembered.removeAll(v.AppServerName);
            remembered.prepend(v.AppServerName);
            SessionRoutines::SetRegString(QStringLiteral("LastAppServerName"), remembered.join(QLatin1Char('\n')), false);
            if (!v.AppServerName.isEmpty()) {
                // Asked right after connecting and before any login. A version that fails the
                // check is handled like a failed connection, by the handler below.
                const QString version = m_appMethods->VersionStr();
                Log(QStringLiteral("App Server Version=") + version);
                LoginChecks::CheckAppServerVersion(version);
            }
            State.Aborted = false;
            State.ShowAdvanced = false;
            return;
        } catch (const std::exception &e) {
            // Without a user there is no one to choose another server, and without a server name
            // there is no other server to offer.
            if (v.BatchMode || v.AppServerName.isEmpty())
                throw;
            if (ReLogin) {
                const QString text = QStringLiteral("Unable to Reconnect to Server ") + v.AppServerName;
                if (Prompts().AskRetryCancel(QStringLiteral("Warning"), text))
                    continue;
                // The user has just answered the question carrying this text, so ExecuteLogin must
                // not show it again.
                State.Aborted = true;
                throw Exception(text);
            }
            if (TDMAppServerClient::IsProviderConnectionException(e))
                Prompts().ShowMessage(QStringLiteral("Unable to Connect to Server ") + v.AppServerName);
            else
                Prompts().ShowMessage(ControlErrors::MessageOf(e));
            // The next round of the loop opens the server dialog before it tries to connect.
            State.ShowAdvanced = true;
        }
    }
}

// Puts what the user enters into the session variables. There are two other ways out: the request
// for connection settings returns with ShowAdvanced set, and a cancel throws. ExecuteLogin calls
// this outside its inner try, so the cancel ends the whole login instead of starting another pass.
void TDataModule1::ShowLoginDialog(TLoginState &State)
{
    TSessionVariables &v = Vars();
    TDatabasePathForm dlg;
    if (!v.AppServerName.isEmpty()) {
        Log(QStringLiteral("Reading AppServer Aliases..."));
        dlg.SetAppServerName(v.AppServerName);
        try {
            dlg.SetAppServerAliases(m_appMethods->GetAliasList().split(QRegularExpression(QStringLiteral("[\r\n]+"))));
        } catch (const std::exception &) {
            // The dialog still opens with an empty alias list, and the user is told why.
            dlg.SetAppServerAliases({});
            if (v.BatchMode)
                throw;
            Prompts().ShowMessage(QStringLiteral("Error Reading AppServer Aliases"));
        }
        // Mail recovery is offered with a server only. The callback holds the dialog by reference,
        // which is sound because both end with this method.
        dlg.SetMailRecovery([this, &dlg](const QString &LoginName) {
            RequestRecoveryMail(dlg.ComboBoxAlias->currentText().toUpper(), LoginName);
        });
    }
    try {
        dlg.ReadAlias(v.LoginName, v.LoginPassword, v.AliasName);
    } catch (const std::exception &e) {
        if (v.BatchMode)
            throw;
        Prompts().ShowMessage(ControlErrors::MessageOf(e));
    }
    // Emptied before the dialog gets the pointer, so a recovered password from an earlier pass
    // cannot replace what is typed now.
    State.PasswordList.clear();
    dlg.SetPasswordList(&State.PasswordList);
    if (Prompts().Exec(dlg) != QDialog::Accepted) {
        if (dlg.ShowAdvancedSettings) {
            State.ShowAdvanced = true;
            return;
        }
        State.Aborted = true;
        throw Exception(QStringLiteral("Cancel Login"));
    }
    v.LoginName = dlg.EditUserName->text();
    v.LoginPassword = dlg.EditPassword->text();
    v.AliasName = dlg.ComboBoxAlias->currentText().toUpper();
    // The path matters in process only; with a server it is cleared so that no old local path
    // stays behind.
    v.DatabasePath = v.AppServerName.isEmpty() ? dlg.ActualDatabasePath->text() : QString();
    State.ShowAdvanced = false;
}

void TDataModule1::RequestRecoveryMail(const QString &AliasName, const QString &LoginName)
{
    TfmForgotPasswordDlg dlg;
    dlg.LoginName->setText(LoginName);
    if (Prompts().Exec(dlg) != QDialog::Accepted)
        return;
    // Starts as a failure, so an exception ends in the same message as a refusal. Its details go
    // to the log alone.
    int code = 1;
    try {
        code = m_appMethods->RecoverPassword(AliasName, LoginName, dlg.EmailAddress->text().trimmed());
    } catch (const std::exception &e) {
        Log(QStringLiteral("RecoverPassword: ") + ControlErrors::MessageOf(e));
    }
    // The server answers alike for every name and address.
    if (code == 0)
        Prompts().ShowInformation(QStringLiteral("If the login name and e-mail address are those of a user, a one-time "
                                                 "password has been sent to that address. Log in with it within %1 "
                                                 "minutes to set a new password.")
                                      .arg(RecoveryToken::LifeMinutes));
    else
        Prompts().ShowMessage(QStringLiteral("Unable to Recover Password: Try Again Later"));
}

// Shared by the main login and the second logins. With a server and an alias it sends the alias
// and the user's credentials and leaves the database details empty; otherwise LocalDatabase
// supplies them. Callbacks are registered on the server path only.
int TDataModule1::LoginAs(TDMLocalAppMethods &Methods, const QString &AliasName, const QString &DatabasePath,
                          const QString &UserName, const QString &Password, const QString &NewPassword, int AppType,
                          const QString &AppName, int LoginCount, bool RegisterCallbacks, QString &SessionId,
                          QString &LoginError)
{
    if (!Vars().AppServerName.isEmpty() && !AliasName.isEmpty())
        return Methods.Login(AliasName, {}, {}, {}, UserName, Password, AppType, AppName, LoginCount, 0, 0, {}, {},
                             SessionId, LoginError, {}, RegisterCallbacks, NewPassword, {});
    // The user's own password is checked in process too: the embedded
    // engine checks no database password.
    const TLocalDatabase db = LocalDatabase(AliasName, DatabasePath);
    // Type 0 is opened by its path, so it gets no alias. For other types the alias named by
    // LocalDatabase wins over the one chosen: with "MAIN" chosen and no LoginAliasName, "MAIN" is
    // used.
    const QString loginAlias = db.DBType == 0 ? QString() : db.LoginAliasName.isEmpty() ? AliasName : db.LoginAliasName;
    return Methods.Login(loginAlias, db.DatabasePath, db.DBUsername, db.DBPassword, UserName, Password, AppType,
                         AppName, LoginCount, db.DBType, db.AgencyNo, db.AdminUserName, db.AdminPassword, SessionId,
                         LoginError, {}, false, NewPassword, {});
}

int TDataModule1::DoLogin(const QString &AliasName, const QString &DatabasePath, const QString &UserName,
                          const QString &Password, const QString &NewPassword, bool Interactive, QString &LoginError)
{
    QString sessionId;
    const int code = LoginAs(*m_appMethods, AliasName, DatabasePath, UserName, Password, NewPassword, 1, {},
                             Interactive ? 1 : 0, true, sessionId, LoginError);
    // A new login may be another user's, so what was cached for the last one is dropped and read
    // again. After a failure the old values stay.
    if (code == 0) {
        m_userAuthorization = -1;
        m_euaEnabled = m_appMethods->EUAEnabled();
    }
    return code;
}

// Turns a positive result code into an exception with the login's own text. Codes 3 and 8 also ask
// for a new password on the next pass, but not in batch mode, where no dialog could take one.
void TDataModule1::CheckLoginResult(int Code, const QString &LoginError, TLoginState &State)
{
    if (Code <= 0)
        return;
    if ((Code == 3 || Code == 8) && !Vars().BatchMode)
        State.ResetPassword = true;
    throw Exception(LoginError);
}

// Reads the user's permissions into m_permissions and hands them on to the places that obey them:
// lookup lists, session variables, journal entry and purge windows. It needs a completed login, as
// the profile number comes from the application methods. A permission added later must be passed
// on here as well.
void TDataModule1::LoadUserProfile()
{
    TSessionVariables &v = Vars();
    TKDVUserPermissions &p = *m_permissions;
    // The object is reused from login to login, so rights of the former user are cleared before
    // the new ones are read.
    p.Reset();
    // A LoadPermissions hook, if set, goes before both other sources. Without it the in-process
    // data module is used, and failing that a provider on the connection.
    if (LoadPermissions) {
        LoadPermissions(*m_connection, m_appMethods->UserProfileNo(), p);
    } else if (TBaseDatabaseDataModule *dm = m_connection->DatabaseDM()) {
        // In process the login has just read them, groups expanded.
        p = dm->KDVUserPermissions();
    } else {
        auto profile = TDMBaseLocalDatasnap::Create<TDMLocalKDVUserProfile>(m_connection.get());
        profile->LoadUserProfile(m_appMethods->UserProfileNo(), false);
        profile->GetPermissions(p);
    }
    // Where every bank, branch and G/L-branch picker and check list reads them.
    TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
    lists.AllowedBankList = p.AllowBankList;
    lists.AllowedBranchList = p.AllowBranchList;
    lists.AllowedGLBranchList = p.AllowGLBranchList;
    v.DisabledMenuTags = p.DisabledMenuItems;
    v.InvoicePermissionLevel = p.InvoicePermissions;
    v.PaymentPermissionLevel = p.PaymentPermissions;
    v.ProfilePermissionLevel = p.ProfilePermissions;
    v.GLPermissionLevel = p.GLPermissions;
    v.EnableViewFullCCNo = p.EnableViewFullCCNo;
    v.EnableCCReportGenerator = p.EnableCCReportGenerator;
    v.DisableJEClosedPeriod = p.DisableJEClosedPeriod;
    v.AllowVoidPayMethods = p.AllowVoidPayMethods;
    // The journal-entry screens obey the same two facts.
    TfmJEDlg::Session().GLPermissionLevel = p.GLPermissions;
    TfmJEDlg::Session().ProhibitClosedPeriod = p.DisableJEClosedPeriod;
    // The purge windows: delete rights, and the administrator login of the
    // change-history purge (the password typed each time, never kept).
    TfmBasePurge::Permissions() = {p.GLPermissions, p.PaymentPermissions, p.InvoicePermissions};
    TfmPurgeChangeLog::TAdministratorLogin &admin = TfmPurgeChangeLog::AdministratorLogin();
    admin.AdminName = DatabaseAdministrator::LoginName();
    admin.UserName = v.LoginName;
    admin.Authorization = UserAuthorization();
    admin.PromptPassword = [](QString &Password) {
        TfmPromptSYSDBAPasswordDlg prompt;
        prompt.setWindowTitle(QStringLiteral("Enter SYSDBA password"));
        prompt.Memo1->setPlainText(QStringLiteral("Purging the Change History requires entry of the SYSDBA password."));
        prompt.Label2->setText(QStringLiteral("After entering SYSDBA password, click Ok to continue purging."));
        // The dialog's check box and password field are put in the state this question needs; OK
        // starts disabled.
        prompt.CheckBox1->setChecked(true);
        prompt.CheckBox1->setVisible(false);
        prompt.LabelPassword->setEnabled(true);
        prompt.EditPassword->setEnabled(true);
        prompt.BtnOk->setEnabled(false);
        if (prompt.exec() != QDialog::Accepted)
            return false;
        Password = prompt.Password();
        // The password leaves through the reference parameter, and the field is emptied as soon as
        // it has been taken.
        prompt.EditPassword->clear();
        return true;
    };
    admin.Login = [this](const QString &Password) {
        std::unique_ptr<TDMAppServerClient> client;
        std::unique_ptr<TDMLocalAppMethods> methods;
        LoginOnBehalfOfSYSDBA(Password, client, methods);
        // The methods object works on the new client, so it is released first. The caller gets the
        // connection alone and owns it.
        methods.reset();
        return client;
    };
    admin.LogSystemMsg = [this](const QString &Action, const QString &Description) {
        LogMsg(QStringLiteral("System"), Action, -1, Description, QString(), QString());
    };
}

// Meant for in-process sessions with a user present; with a server or in batch mode it returns at
// once.
void TDataModule1::BackupWarnings(bool ReLogin)
{
    TSessionVariables &v = Vars();
    if (v.BatchMode || !v.AppServerName.isEmpty())
        return;
    TDMLocalGlobalSettings &settings = m_appMethods->dmGlobalSettings();
    const QString failed = settings.GetGlobalSetting(1, kLastBackupErrorSetting, QString());
    if (!failed.isEmpty())
        Prompts().ShowError(Misc::FormatTabArgs(QStringLiteral("Most Recent Backup Failed: %1"), failed));
    const QString age =
        LoginChecks::BackupAgeText(Misc::StrToInt32(settings.GetGlobalSetting(1, kLastBackupDateSetting, QString())),
                                   QDate::currentDate());
    // An empty age text means there is nothing to ask. The question is skipped on a reconnect, so
    // a restored session is not held up by it.
    if (!age.isEmpty() && !ReLogin && Prompts().AskOkCancel(LoginChecks::BackupQuestion(age)) && StartBackup)
        StartBackup();
}

// Makes a fresh login usable, or undoes it: any std::exception here logs the error, logs out and
// is passed on to ExecuteLogin. The order matters, since the permissions must be loaded before the
// void-payment setting is combined with them, and the global settings before the account range and
// agency name are taken from them.
void TDataModule1::AfterLoginChecks(bool ReLogin)
{
    TSessionVariables &v = Vars();
    try {
        LoginChecks::CheckProgramVersion(m_appMethods->MinVersion(), QStringLiteral(VESKO_VERSION_STR));
        v.TableVersionKnown = m_appMethods->TableVersion() > 0;
        v.DatabaseEncrypted = true;
        TSessionValues &session = TSessionValues::Current();
        session.LoginName = v.LoginName;
        // The closed period is read from the database when first asked and again after each
        // end of period, never kept from an earlier login.
        session.EOPDateReader = [this] {
            // No valid date from the database becomes a null QDate, which callers can test with
            // isValid.
            const QDateTime closed = m_appMethods->EOPDate();
            return closed.isValid() ? closed.date() : QDate();
        };
        // Drops a date cached under an earlier login, so the next request goes through the reader
        // just set.
        session.InvalidateEOPDate();

        Log(QStringLiteral("Validating User Profile"));
        LoadUserProfile();

        Log(QStringLiteral("Reading Global Settings"));
        // An agency without a default country code is asked for one, unless unattended.
        LoginSettingsHooks::Install(&m_appMethods->dmGlobalSettings(), v.BatchMode,
                                    [](QDialog &Dialog) { return Prompts().Exec(Dialog); });
        LoginSettings::LoadGlobalSettings(true, true);
        // Every G/L edit from now on keeps to the agency's account numbers.
        TVKGLNoEdit::SetDefaultRange(TGlobalDefaults::Instance().GLMin, TGlobalDefaults::Instance().GLMax);
        v.AgencyName = TGlobalDefaults::Instance().Title1;
        // Either the agency's setting or the user's own permission is enough to turn tracking on.
        v.TrackVoidPayments = TGlobalDefaults::Instance().TrackVoidPay || m_permissions->AlwaysTrackVoidPay;

        v.CountryVersionNo = m_appMethods->CountryVersionNo();
        session.CountryVersionNo = v.CountryVersionNo;
        // Codes 1 to 8 pass without a question. With 0 or 9 an interactive user may continue after
        // a warning, and a refusal undoes the login.
        if (v.CountryVersionNo < 1 || v.CountryVersionNo > 8) {
            const QString text = Misc::FormatTabArgs(
                Translate::TranslationManager().LookupString(
                    QStringLiteral("StrInvalidDBCountryCodeWarningMsg"),
                    QStringLiteral("Database Country Code (%1) Is Not Supported.  Continue?")),
                QString::number(v.CountryVersionNo));
            // Unattended, nobody can say yes.
            if (v.BatchMode || !Prompts().AskOkCancel(text))
                throw Exception(QStringLiteral("Operation aborted"));
        }

        BackupWarnings(ReLogin);

        Log(QStringLiteral("Login Complete."));
        // The language follows the country code, so it is set before the translated constants are
        // built from it.
        Translate::TranslationManager().SetCurrentCountryNo(v.CountryVersionNo);
        GlobalConsts::InitTranslatedConstants();
    } catch (const std::exception &e) {
        try {
            // Written before the logout, while the session it is sent through is still open.
            LogSystemMsg(QStringLiteral("Login Error"), ControlErrors::MessageOf(e));
        } catch (const std::exception &x) {
            Log(QStringLiteral("Login Error Not Logged: ") + ControlErrors::MessageOf(x));
        }
        try {
            DoLogout();
        } catch (const std::exception &x) {
            Log(QStringLiteral("Logout Error: ") + ControlErrors::MessageOf(x));
        }
        // The two steps above catch their own errors, so this passes on the failure that started
        // the handler and not one from cleaning up.
        throw;
    }
}

void TDataModule1::DoLogout()
{
    if (m_appMethods)
        m_appMethods->Logout();
    m_userAuthorization = -1;
}

// Ends the session without letting a failed logout stop the clean-up. Credentials, allowed lists
// and the closed-period reader are cleared before the connection is closed, while the server name
// stays for the next login. Without a connection it does nothing.
void TDataModule1::ExecuteLogout()
{
    if (!m_connection->Connected())
        return;
    TSessionVariables &v = Vars();
    try {
        DoLogout();
        Log(QStringLiteral("Logout Complete."));
    } catch (const std::exception &e) {
        Log(QStringLiteral("Logout Error: ") + ControlErrors::MessageOf(e));
    }
    v.AliasName.clear();
    v.LoginName.clear();
    v.LoginPassword.clear();
    TGlobalLookupLists::Instance().ClearAllowedLists();
    TSessionValues::Current().EOPDateReader = nullptr;
    TSessionValues::Current().InvalidateEOPDate();
    m_connection->Disconnect();
}

// Opens a second, separate connection as the administrator, in the name of the user logged in now.
// On success the caller owns both objects; on any failure both are empty and the exception goes
// on.
void TDataModule1::LoginOnBehalfOfSYSDBA(const QString &SYSDBAPassword,
                                         std::unique_ptr<TDMAppServerClient> &AppServerClient,
                                         std::unique_ptr<TDMLocalAppMethods> &AppMethods)
{
    const TSessionVariables &v = Vars();
    try {
        AppServerClient = std::make_unique<TDMAppServerClient>();
        AppMethods = TDMBaseLocalDatasnap::Create<TDMLocalAppMethods>(AppServerClient.get());
        AppServerClient->Connect(v.AppServerName);
        // The program's file name and version name this connection, where the main login passes an
        // empty application name.
        const QString appName = QFileInfo(Misc::ExeFileName()).fileName() + QLatin1Char(' ') +
                                QStringLiteral(VESKO_VERSION_STR);
        const QString admin = DatabaseAdministrator::LoginName();
        QString sessionId;
        QString error;
        if (!v.AppServerName.isEmpty() && !v.AliasName.isEmpty()) {
            AppMethods->Login(v.AliasName, {}, {}, {}, admin, SYSDBAPassword, 1, appName, 0, 0, 0, {}, {}, sessionId,
                              error, {}, false, {}, v.LoginName);
        } else {
            // In process the administrator proves the database's own credentials: the
            // typed password is the database user's.
            const TLocalDatabase db = LocalDatabase(v.AliasName, v.DatabasePath);
            const QString loginAlias =
                db.DBType == 0 ? QString() : db.LoginAliasName.isEmpty() ? v.AliasName : db.LoginAliasName;
            // In process the database's own user is used when one is given, else the administrator
            // name. It serves as both database user and login user, with the typed password for
            // both.
            const QString dbUser = db.DBUsername.isEmpty() ? admin : db.DBUsername;
            AppMethods->Login(loginAlias, db.DatabasePath, dbUser, SYSDBAPassword, dbUser, SYSDBAPassword, 1, appName,
                              0, db.DBType, db.AgencyNo, db.AdminUserName, db.AdminPassword, sessionId, error, {},
                              false, {}, v.LoginName);
        }
        // Success is judged by the error text, as the code returned by Login is not looked at.
        if (!error.isEmpty())
            throw Exception(QStringLiteral("Unable to create SYSDBA connection: ") + error);
    } catch (...) {
        // The methods object goes before the client it was created on.
        AppMethods.reset();
        AppServerClient.reset();
        throw;
    }
}

// Called by the connection through OnReconnect. The session variables still hold the credentials,
// so the first pass normally logs in without a dialog. If no login comes about, the process ends
// with code 1 rather than going on without a session.
void TDataModule1::DoReconnect()
{
    bool loggedIn = false;
    try {
        loggedIn = ExecuteLogin(true);
    } catch (const std::exception &e) {
        Log(QStringLiteral("Reconnect Failed: ") + ControlErrors::MessageOf(e));
    }
    if (!loggedIn)
        Terminate(1);
}
