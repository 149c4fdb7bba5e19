#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class TDMAppServerClient;
class TDMLocalAppMethods;
class TDMLocalSelectGLAcct;
class TDMLocalSelectProfile;
class TKDVUserPermissions;
class TdmLocalGlobal;
struct TSessionVariables;

// The session module: it owns the session's connection and the client
// modules every part of the program shares, reads the command line, logs
// the user in (through the chosen application server or in process) and
// out, and logs in again silently when the connection was lost. One per
// process (Instance); main thread only.
class TDataModule1
{
public:
    // The database an in-process session opens for an alias and its path.
    struct TLocalDatabase
    {
        int DBType = 0;
        QString DatabasePath;
        QString DBUsername;
        QString DBPassword;
        QString AdminUserName;
        QString AdminPassword;
        int AgencyNo = 1;
        // The alias the login names on an engine that needs one (empty: the
        // session's alias); Firebird logs in by path alone.
        QString LoginAliasName;
    };

    // CommandLine: the program and its arguments, logged (password masked)
    // with the program's version.
    explicit TDataModule1(const QStringList &CommandLine);
    ~TDataModule1();
    TDataModule1(const TDataModule1 &) = delete;
    TDataModule1 &operator=(const TDataModule1 &) = delete;

    // The process's session module, null before it is made.
    static TDataModule1 *Instance();

    TDMAppServerClient &DMAppServerClient() { return *m_connection; }
    TDMLocalAppMethods &DMLocalAppMethods() { return *m_appMethods; }
    TKDVUserPermissions &UserPermissions() { return *m_permissions; }
    TdmLocalGlobal &GlobalLookups() { return *m_globalLookups; }

    // 0 Manager, 1 User, 2 Admin; read from the server once per login.
    int UserAuthorization();
    bool EUAEnabled() const { return m_euaEnabled; }

    // Reads the switches into the session variables and applies the debug
    // switches to the log (opening the debug window for "-SHOWDEBUG").
    void SetCommandLineParams(const QStringList &Args);

    // True when a user is logged in and every check passed; false when the
    // user cancelled or an unattended login failed (ExitCode is then 1).
    bool ExecuteLogin(bool ReLogin);
    void ExecuteLogout();

    // One change-log entry, and one of table "System".
    void LogMsg(const QString &TableName, const QString &LogAction, qint64 RecNo, const QString &Description,
                const QString &FieldName, const QString &OldValue);
    void LogSystemMsg(const QString &LogAction, const QString &Description);

    // The handler of a lost connection: logs in again without asking, or
    // ends the process with exit code 1.
    void DoReconnect();

    // Opens a second connection to the session's server or database logged
    // in as the database administrator on behalf of the logged-in user;
    // both modules belong to the caller. Raises "Unable to create SYSDBA
    // connection: ..." (nothing kept) when the login fails.
    void LoginOnBehalfOfSYSDBA(const QString &SYSDBAPassword, std::unique_ptr<TDMAppServerClient> &AppServerClient,
                               std::unique_ptr<TDMLocalAppMethods> &AppMethods);

    // The process's exit code so far: 1 after a refused unattended login.
    int ExitCode = 0;

    // Hooks of the program around the login; tests replace them.
    // Ends the process at once (std::exit by default).
    std::function<void(int Code)> Terminate;
    // Where an in-process alias leads: the embedded database by default.
    std::function<TLocalDatabase(const QString &AliasName, const QString &DatabasePath)> LocalDatabase;
    // Fills the user's permissions after the login; by default, in process,
    // the session's own, else the user's profile read from the server.
    std::function<void(TDMAppServerClient &Connection, qint64 UserProfileNo, TKDVUserPermissions &Permissions)>
        LoadPermissions;
    // Starts the backup program the backup warning offers; unset: nothing.
    std::function<void()> StartBackup;
    // Offers to write the administrator's password to a recovery file
    // after it was changed at login; unset: not offered.
    std::function<void(const QString &NewPassword)> OfferPasswordRecoveryFile;
    // The debug window "-SHOWDEBUG" opens; unset: none.
    std::function<void()> ShowDebugWindow;

private:
    struct TLoginState;

    void SelectAppServer(TLoginState &State, bool ReLogin);
    void ShowLoginDialog(TLoginState &State);
    // "Forgot My Password" through a server: asks for the address and has
    // the server mail a one-time password.
    void RequestRecoveryMail(const QString &AliasName, const QString &LoginName);
    // One login of Methods to the session's server or in-process database.
    int LoginAs(TDMLocalAppMethods &Methods, const QString &AliasName, const QString &DatabasePath,
                const QString &UserName, const QString &Password, const QString &NewPassword, int AppType,
                const QString &AppName, int LoginCount, bool RegisterCallbacks, QString &SessionId,
                QString &LoginError);
    int DoLogin(const QString &AliasName, const QString &DatabasePath, const QString &UserName,
                const QString &Password, const QString &NewPassword, bool Interactive, QString &LoginError);
    void CheckLoginResult(int Code, const QString &LoginError, TLoginState &State);
    void AfterLoginChecks(bool ReLogin);
    void LoadUserProfile();
    void BackupWarnings(bool ReLogin);
    void DoLogout();
    TSessionVariables &Vars();

    std::unique_ptr<TDMAppServerClient> m_connection;
    std::unique_ptr<TKDVUserPermissions> m_permissions;
    std::unique_ptr<TDMLocalAppMethods> m_appMethods;
    std::unique_ptr<TdmLocalGlobal> m_globalLookups;
    std::unique_ptr<TDMLocalSelectProfile> m_profilePicker;
    std::unique_ptr<TDMLocalSelectGLAcct> m_glAcctPicker;
    int m_userAuthorization = -1;
    bool m_euaEnabled = false;
};
