#pragma once

#include "database/connection/TDMBaseDatabaseConnection.h"

// The connection module of type-0 databases, on Firebird: embedded for a
// local file, through a server for "host:path". Writing goes through one
// read-write transaction; the shared query reads on a read-only one. The
// agency and login change-log rows take are context variables of the
// attachment, seen by every transaction on it.
class TIBDatabaseDataModule : public TDMBaseDatabaseConnection
{
public:
    explicit TIBDatabaseDataModule(TClock *Clock = nullptr);
    ~TIBDatabaseDataModule() override;

    QString GetGenericTableName() override { return QStringLiteral("RDB$DATABASE"); }
    QString GetSyncGuid() override;
    int GetSyncGuidNo() override;
    void SetAgencyConnectionValues() override;
    void ClearAgencyConnectionValues() override;
    int DBServerVersion() override;
    QString DBServerVersionStr() override;
    int DBClientVersion() override;
    QString DBClientVersionStr() override;
    int DBODSVersion() override;
    QString DBUsersLoggedIn() override;
    void CheckUDFVersion(QString &UDFVer) override;
    bool EUAEnabled() override;
    QString GetDatabaseName() override;
    int DBWriteMode() override;
    int DBSweepInterval() override;
    bool GetTransactionActive() override;
    void SetDBInfo(const QString &AliasName, const QString &DatabasePath, const QString &DBUsername,
                   const QString &DBPassword, const QString &AdminUsername, const QString &AdminPassword) override;
    void StartDBTransaction(bool AllowNested) override;
    std::array<std::uint8_t, 16> GetEncryptionCipherKey(const QString &AgencyGUID) override;
    QString GetGeneratorSQL(const QString &GeneratorName, int Count) override;
    QString GetCurrentServerTimeSQL() override { return QStringLiteral("'NOW'"); }
    void CancelQuery() override;
    void AddModifyDBUser(const QString &Username, const QString &Password) override;
    void DeleteDBUser(const QString &Username) override;
    void GrantOrRevoke(bool IsGrant, const QString &LName, bool GrantAll) override;

    // Revises the card-number ranges of two card types once per login of
    // the administrator.
    void PerformMinorUpdates();

    static void SetItemInfo(TDatabaseInfo &DBInfo, const QString &AliasName, const QString &DatabasePath,
                            const QString &DBUsername, const QString &DBPassword, const QString &AdminUsername,
                            const QString &AdminPassword);
    static bool GetTCP_ServerName(QString &ATemp, QString &ServerName, QString &FileName);

    // A user name for user statements: letters, digits, "_" and "$", at most
    // 31 characters, upper-cased and quoted. Raises for anything else.
    static QString QuotedUserName(const QString &Username);
    // The statements of ManageDBUser (0 add, 1 delete, 2 modify).
    static QString UserStatement(int Action, const QString &Username, const QString &Password);

protected:
    void DoConnect() override;
    void ConnectionLent() override;
    TSqlConnectParams MakeConnectParams() override;
    TSqlTransaction &QueryTransaction() override;

private:
    void ManageDBUser(int Action, const QString &Username, const QString &Password);
    // The login the agency context names: the application user, else the
    // database user.
    QString ContextLoginName() const;
    // Whether the database keeps the agency context with the attachment
    // (else per transaction), asked once per attachment on T.
    bool ContextOfAttachment(TSqlTransaction &T);
    // Sets the attachment's agency context on T unless it already holds
    // this module's agency and login.
    void SetAttachmentContext(TSqlTransaction &T, const QString &LoginName);

    int m_dbServerVersionNo = 0;
    // The agency and login the attachment's context variables hold; they
    // outlive transactions, so they are only set again when these differ
    // (another session, another agency) or the attachment is new.
    enum class TContextForm { Unknown, Attachment, Transaction };
    TContextForm m_contextForm = TContextForm::Unknown;
    bool m_contextKnown = false;
    int m_contextAgencyNo = 0;
    QString m_contextLoginName;
};
