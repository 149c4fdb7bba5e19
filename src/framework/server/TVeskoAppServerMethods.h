#pragma once

#include "database/aliases/AppServerAlias.h"
#include "framework/server/TdmBaseDataSnap.h"

#include <QDateTime>
#include <QString>

#include <memory>

class TBaseDatabaseDataModule;

// The application-level server methods every session starts with: login and
// logout, password recovery, change-log entries, the ad-hoc query, the alias
// list, and facts about the session, the database and the server.
//
// Before login only GetVersionStr, GetAliasList, Login, RecoverPassword and
// ResumeSession answer; every other method
// raises EVeskoNotLoggedInException "Not logged in". Login and
// RecoverPassword never raise: they answer a result code and a message.
class TVeskoAppServerMethods : public TdmBaseDataSnap
{
public:
    // Result codes of Login.
    enum TLoginResult {
        lrLoggedIn = 0,
        lrInvalidLogin = 1,
        lrUserDisabled = 2,
        lrPasswordExpired = 3,
        lrAccountLocked = 4,
        lrPasswordChangeRefused = 8,
        lrAliasNotFound = 9,
        lrOtherError = 99
    };

    // SessionDM: the session module to log in. Without one (a module made by
    // class name, which is handed its session module afterwards) a login
    // makes one of its own.
    explicit TVeskoAppServerMethods(TBaseDatabaseDataModule *SessionDM = nullptr);
    // Enters the class in the server module factory (once).
    static void RegisterServerModule();
    ~TVeskoAppServerMethods() override;

    QString ClassName() const override { return QStringLiteral("TVeskoAppServerMethods"); }
    // Whether a method answers a session that has not logged in.
    static bool CallableBeforeLogin(const QString &Method);
    bool LoggedIn() const;
    // The session logged in as the database's own user with the database's
    // own password (the alias's credentials), for itself: the one user who
    // works across agencies. A program user of the same name is not.
    bool IsDatabaseAdministrator() const { return m_databaseAdministrator; }
    // For a session module logged in other than by Login.
    void SetDatabaseAdministrator(bool Value) { m_databaseAdministrator = Value; }

    int Login(QString AliasName, QString DatabasePath, QString DBUsername, QString DBPassword, QString AdminUserName,
              QString AdminPassword, const QString &AppUsername, const QString &AppPassword, int AppType,
              const QString &AppName, int LoginCount, int DBType, int AgencyNo, QString &SessionId,
              QString &LoginErrorMsg, const QString &DomainName, const QString &NewPassword,
              const QString &PseudoAppUserName);
    // Takes over a session another application server of the database
    // logged in, when that server stopped answering: the key NewResumeKey
    // gave the session stands for its password. Codes as Login's; the
    // session id it had comes back in SessionId.
    int ResumeSession(const QString &AliasName, const QString &AppUsername, const QString &ResumeKey, int AppType,
                      const QString &AppName, QString &SessionId, QString &LoginErrorMsg);
    // A new key with which any server of the database resumes this session;
    // the session's logout ends it. Application-user sessions only.
    QString NewResumeKey();
    // 0 a new password was mailed, 2 refused for the database user, 1 any
    // failure (an unknown user or address included).
    int RecoverPassword(const QString &AliasName, const QString &Username, const QString &EmailAddress,
                        const QString &AppName);
    void Logout(const QString &SessionID);
    void LogMsg(const QString &TableName, const QString &LogAction, qint64 RecNo, const QString &Description,
                const QString &FieldName, const QString &OldValue);
    // The database administrator's session only (IsDatabaseAdministrator()),
    // from the server's own computer; a single SELECT (or WITH) statement run in a read-only transaction,
    // moving no generator, and recorded in the change log.
    QString AdHocQueryJSON(const QString &SQLText, const QString &JSONParams);

    // Administrator sessions only: they show the agency's sessions; the
    // server's log and pools only to the database administrator.
    QString GetStatus();
    QString GetServerStatusJSON();

    QString GetVersionStr();
    QString GetServerName();
    QString GetDBXSessionID();
    QString GetSessionClientIP();
    QString GetWhoIsLoggedIn();
    QString GetAliasList();
    QString GetAliasListJSON();
    bool SyncCopyEnabled();
    QString SyncGUID();
    int SyncGUIDNo();
    bool SyncAllowCC();
    QString MinVersion();
    QDateTime EOPDate();
    int TableVersion();
    int TableMinorVersion();
    // The agency's card-data key stays on the server: card numbers are
    // deciphered there for users allowed to see them. Always refused.
    QString CipherKeyString();
    // The same key for outside utilities, to the database administrator only,
    // who gives the access code set on the server's computer (no code set: no
    // release); each release is written to the change log.
    QString ReleaseCipherKeyString(const QString &AccessCode);
    bool EUAEnabled();
    // No engine handle leaves the server; null.
    void *InterbaseDBHandle();
    int GetDBServerVersion();
    QString GetDBServerVersionStr();
    QString GetDBClientVersionStr();
    int GetDBODSVersion();
    int GetDBSweepInterval();
    int GetDBWriteMode();
    // The database administrator only.
    QString GetDBPath();
    int GetDBType();
    int GetCountryVersionNo();
    qint64 GetUserProfileNo();
    int GetUserAuthorization();
    qint64 GetQMAgentProfileNo();
    QString QMWUpdateURL();
    // The database administrator only: the pools are every agency's.
    QString GetPoolStatusJSON();
    int GetAppType();
    void UpdateSession(const QString &SessionID, const QString &SessionMsg);

    // The module has no request parameters.
    QString GetParamAsString(const QString &) override { return {}; }
    int GetParamAsInteger(const QString &) override { return 0; }
    qint64 GetParamAsLargeInt(const QString &) override { return 0; }
    QDateTime GetParamAsDateTime(const QString &) override { return {}; }
    bool GetParamAsBoolean(const QString &) override { return false; }
    double GetParamAsFloat(const QString &) override { return 0; }
    bool IsParamNull(const QString &) override { return true; }
    QString ExpandMacros(const QString &SQL) override { return SQL; }

    // The database path, engine, credentials and agency of an alias from the
    // application server's key; raises EVeskoDatabaseAliasNotFoundException
    // "Alias <name> Not Found".
    static TAppServerAlias ResolveAlias(const QString &AliasName);

    // Set for the module of a client session of the application server: its
    // logins name an alias only, never a database path or credentials.
    void SetServedRemotely(bool Value) { m_servedRemotely = Value; }
    // Whether the caller runs on the server's own computer (always so in
    // process); the free query is served there only.
    void SetCallerOnServerMachine(bool Value) { m_callerOnServerMachine = Value; }

private:
    void EnsureDatabaseDM();
    void RequireLogin() const;
    // The code and message of a login or resume that raised.
    int Refused(const std::exception &e, QString &LoginErrorMsg);
    void RequireAdministrator() const;
    void RequireDatabaseAdministrator() const;
    // Whether a session of this process works for this session's agency.
    bool SameAgency(const TVeskoAppServerMethods &Other) const;
    static QString CutSessionID(const QString &SessionID);

    std::unique_ptr<TBaseDatabaseDataModule> m_ownedDM;
    bool m_servedRemotely = false;
    bool m_callerOnServerMachine = true;
    bool m_databaseAdministrator = false;
};
