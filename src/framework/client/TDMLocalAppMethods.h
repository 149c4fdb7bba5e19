#pragma once

#include "framework/client/TDMBaseLocalDatasnap.h"
#include "platform/dataset/Params.h"

#include <QDateTime>

class TDMLocalGlobalSettings;
class TVeskoAppServerMethods;

// The client of the application server methods: the program logs in and
// out through it, reads the session's and the database's facts, writes
// change-log entries and gets the alias list for the login dialog. In
// two-tier a successful login hands the session's database module to every
// client module of the connection.
class TDMLocalAppMethods : public TDMBaseLocalDatasnap
{
    VESKO_CLIENT_DM("TDMLocalAppMethods", "TVeskoAppServerMethods")

public:
    explicit TDMLocalAppMethods(TDMAppServerClient *ParamDMAppServerClient);
    ~TDMLocalAppMethods() override;

    // The name the class is registered under.
    static QString RegisteredName() { return QStringLiteral("TDMServerTVeskoAppServerMethods"); }

    void Disconnect() override;

    // The result code of the server's Login (0 logged in); a second login
    // while logged in answers 0 and does nothing. Over the transport no
    // database path or credentials are sent: the server's alias gives them.
    int Login(const QString &aAliasName, const QString &aDatabasePath, const QString &aDBUsername,
              const QString &aDBPassword, const QString &aAppUsername, const QString &aAppPassword, int aAppType,
              const QString &aAppName, int aLoginCount, int aDBType, int AgencyNo, const QString &aAdminUserName,
              const QString &aAdminPassword, QString &aSessionID, QString &LoginErrorMsg, const QString &DomainName,
              bool RegisterCallbacks, const QString &NewPassword, const QString &PseudoAppUserName);
    // Errors are logged and raised; the module is logged out either way.
    void Logout();
    void LogMessage(const QString &TableName, const QString &LogAction, qint64 RecNo, const QString &Description,
                    const QString &FieldName, const QString &OldValue);
    QString GetAliasList();
    // Asks the server to mail a one-time password to the user's address;
    // the same answer (0) whoever the name and address belong to, 1 when
    // the server could not try.
    int RecoverPassword(const QString &AliasName, const QString &Username, const QString &EmailAddress);

    bool LoggedIn() const { return m_loggedIn; }
    QString DBUsername() const { return m_dbUsername; }
    QString AliasName() const { return m_aliasName; }
    QString DatabasePath() const { return m_databasePath; }
    QString AppUsername() const { return m_appUsername; }
    QString SessionID() const { return m_sessionID; }
    void SetSessionID(const QString &Value) { m_sessionID = Value; }
    int AppType() const { return m_appType; }

    // Read from the server.
    QString VersionStr();
    QString MinVersion();
    QDateTime EOPDate();
    int TableVersion();
    int TableMinorVersion();
    QString CipherKeyString();
    // The card-data key for display, released by the server to a Manager or Admin who
    // gives the access code; refused otherwise.
    QString ReleaseCipherKeyString(const QString &AccessCode);
    bool EUAEnabled();
    QString DBPath();
    int DBType();
    int CountryVersionNo();
    int DBServerVersion();
    QString DBServerVersionStr();
    QString DBClientVersionStr();
    int DBODSVersion();
    int DBSweepInterval();
    int DBWriteMode();
    bool SyncCopyEnabled();
    QString PoolStatusJSON();
    QString ServerStatusJSON();
    qint64 UserProfileNo();
    qint64 UserAuthorization();
    qint64 QMAgentProfileNo();
    // The server name split at its first blank: the program file, then the computer.
    QString ModuleName();
    QString MachineName();
    QString DBXSessionID();
    // Not asked of a remote server: nil, empty, 0, true, empty, empty.
    void *InterbaseDBHandle();
    QString SyncGUID();
    int SyncGUIDNo();
    bool SyncAllowCC();
    QString QMWUpdateURL();
    QString GetWhoIsLoggedIn();

    // The connection-wide global settings, made on first use on this
    // module's connection.
    TDMLocalGlobalSettings &dmGlobalSettings();

    // The module has no dataset of its own.
    qint64 ApplyUpdates(const QString &FormName) override;
    qint64 GetNewRecNo() override;
    QString DeleteRecord(qint64 RecNo) override;
    TClientDataSet *GetMainQueryDataset() override { return nullptr; }
    TParams &GetParams() override { return m_params; }

    // Splits a server name "<file> <computer>".
    static void SplitServerName(const QString &ServerName, QString &ModuleName, QString &MachineName);

private:
    // The in-process server module; null over the transport.
    TVeskoAppServerMethods *Server() const;
    QString ServerName();
    template <class T, class L, class R> T Ask(const QString &Method, L Local, R Remote);
    template <class T, class L, class R> T AskRetried(const QString &Method, L Local, R Remote);
    // Over the transport: the session the last login opened, taken over by
    // the server now connected, with the key that login was given. False
    // when there is none to take over or the server refused it.
    bool Resume(const QString &AliasName, const QString &AppUsername, const QString &AppPassword, int AppType,
                const QString &AppName, const QString &NewPassword, const QString &PseudoAppUserName,
                QString &SessionID);
    // Asks the server for the key with which another server of the database
    // resumes this session; none when it refuses.
    void KeepResumeKey(const QString &AppUsername, const QString &AppPassword, const QString &PseudoAppUserName);
    // Ties the key to the password of the login that got it.
    QByteArray ResumeProof(const QString &Password) const;

    bool m_loggedIn = false;
    QString m_dbUsername;
    QString m_aliasName;
    QString m_databasePath;
    QString m_appUsername;
    QString m_sessionID;
    int m_appType = 0;
    // Kept over a lost connection; a logout ends it.
    QString m_resumeKey;
    QByteArray m_resumeProof;
    TParams m_params;
    std::unique_ptr<TDMLocalGlobalSettings> m_dmGlobalSettings;
};
