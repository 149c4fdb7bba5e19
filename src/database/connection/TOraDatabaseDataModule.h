#pragma once

#include "database/connection/TDMBaseDatabaseConnection.h"

// The connection module of type-1 databases, on PostgreSQL. The alias path
// is "host[/port]:database". With an administrator login it first reads the
// active key-encryption value, from which the agencies' card keys come.
class TOraDatabaseDataModule : public TDMBaseDatabaseConnection
{
public:
    explicit TOraDatabaseDataModule(TClock *Clock = nullptr);
    ~TOraDatabaseDataModule() override;

    QString GetGenericTableName() override;
    QString GetSyncGuid() override;
    int GetSyncGuidNo() override;
    bool EUAEnabled() override { return true; }
    QString GetDatabaseName() override;
    void SetDBInfo(const QString &AliasName, const QString &DatabasePath, const QString &DBUsername,
                   const QString &DBPassword, const QString &AdminUsername, const QString &AdminPassword) override;
    std::array<std::uint8_t, 16> GetEncryptionCipherKey(const QString &AgencyGUID) override;
    QString GetGeneratorSQL(const QString &GeneratorName, int Count) override;
    QString GetCurrentServerTimeSQL() override { return QStringLiteral("localtimestamp"); }
    void CancelQuery() override;
    void SetAgencyConnectionValues() override;
    void ClearAgencyConnectionValues() override;
    std::optional<TContextItems> AgencyContextItems() const override;

    // The key-encryption value read at the last connect; empty without an
    // administrator login. Kept in memory only.
    bool HasKEK() const { return !m_kek.isEmpty(); }

    static void SetItemInfo(TDatabaseInfo &DBInfo, const QString &AliasName, const QString &DatabasePath,
                            const QString &DBUsername, const QString &DBPassword, const QString &AdminUsername,
                            const QString &AdminPassword);

protected:
    void DoConnect() override;
    TSqlConnectParams MakeConnectParams() override;
    // Reads may advance generators, which PostgreSQL refuses in a
    // read-only transaction.
    TSqlTransactionOptions ReadTransactionOptions() const override;

private:
    QString ServiceName() const;
    // The login the agency context names: the application user, else the
    // database user.
    QString ContextLoginName() const;
    // The active key-encryption value, read over a connection of the administrator's own.
    QString ReadKEK();

    QString m_kek;
};
