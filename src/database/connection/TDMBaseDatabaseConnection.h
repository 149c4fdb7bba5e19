#pragma once

#include "database/connection/TDatabaseInfo.h"
#include "database/connection/VeskoDatabaseExceptions.h"
#include "platform/sql/SqlTypes.h"

#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

class TClock;
class TSqlConnection;
class TSqlResult;
class TSqlStatement;
class TSqlTransaction;
struct TSqlConnectParams;
struct TSqlTransactionOptions;

// Parameters handed to a query by name, in order; a null value leaves the
// query's parameter as it is.
using TQueryParams = QList<QPair<QString, QVariant>>;

// One physical database connection of the server, lent by a connection pool
// to one session at a time. Transactions nest: only the outermost start and
// the last commit or rollback reach the database, and a rollback anywhere in
// the nest turns the final commit into a rollback. The engine modules
// (Firebird, PostgreSQL) fill in the engine's answers.
class TDMBaseDatabaseConnection
{
public:
    explicit TDMBaseDatabaseConnection(TClock *Clock = nullptr);
    virtual ~TDMBaseDatabaseConnection();

    TDMBaseDatabaseConnection(const TDMBaseDatabaseConnection &) = delete;
    TDMBaseDatabaseConnection &operator=(const TDMBaseDatabaseConnection &) = delete;

    // Reconnects first when the connection was marked invalid.
    bool Connected();
    const TDatabaseInfo &DatabaseInfo() const { return m_databaseInfo; }
    // Copies where and as whom to connect; alias and numbers stay.
    void SetDatabaseInfo(const TDatabaseInfo &Info) { m_databaseInfo.AssignConnection(Info); }
    int AgencyNo() const { return m_agencyNo; }
    void SetAgencyNo(int Value) { m_agencyNo = Value; }
    int DBType();
    QString DBUserName() const { return m_databaseInfo.Username; }
    QString DBPassword() const { return m_databaseInfo.Password; }
    void SetDBPassword(const QString &Value) { m_databaseInfo.Password = Value; }
    TSqlConnection *DBConnection() const { return m_connection.get(); }
    TSqlStatement *ReadOnlyQuery() const { return m_readOnlyQuery.get(); }
    QString AppUsername() const { return m_appUserName; }
    // The "DATABASE" parameter while connected, else empty.
    QString DatabasePath();
    QString SessionID() const { return m_sessionID; }
    void SetSessionID(const QString &Value) { m_sessionID = Value; }
    int NestedTransactionCount() const { return m_nestedTransactionCount; }
    // A rollback inside the open transaction has made its commit a rollback.
    bool RollbackPending() const { return m_rollbackInProgress; }
    bool ConnectionInvalid() const { return m_connectionInvalid; }
    TClock &Clock() const { return m_clock; }

    void Connect(int AgencyNo, const QString &AppUserName);
    void Disconnect();
    // Proves the connection with a query, reconnecting up to MaxRetries
    // times; a bad login is raised at once.
    void TestConnection(int MaxRetries);

    virtual void StartDBTransaction(bool AllowNested);
    // The isolation of the next outermost transaction StartDBTransaction
    // begins; back to read committed once it has begun.
    void SetNextTransactionIsolation(TSqlIsolation Isolation) { m_nextIsolation = Isolation; }
    void CommitDBTransaction();
    void RollbackDBTransaction();
    // Makes Running, an active transaction of this connection begun outside
    // StartDBTransaction (one holding a row lock, say), the outermost
    // transaction: nested starts join it and the last commit or rollback
    // ends it. The connection's own write transaction serves again after.
    // ContextKey, when not empty, is the Key of the context items a
    // statement on Running selected since Running began: while it still
    // names this module's agency and login, they are not set again.
    void StartDBTransactionOn(TSqlTransaction &Running, const QString &ContextKey = QString());

    // Select-list items that set this module's agency context for the rest
    // of the transaction of the statement that selects them, taking one
    // result column each.
    struct TContextItems
    {
        QString Sql;
        QVariantMap Params;
        int Columns = 0;
        // The agency and login they set.
        QString Key;
    };
    // None where the context costs no statement per transaction, or where
    // setting it must raise (a blank login).
    virtual std::optional<TContextItems> AgencyContextItems() const { return std::nullopt; }

    // The shared query: prepared with SQL (closing the previous one); the
    // caller may set its parameters before RunPreparedQuery.
    TSqlStatement &PrepareQuery(const QString &SQL);
    // Opens the shared query. ByAgencyNo sets the parameter AgencyNo.
    TSqlResult &RunPreparedQuery(bool ByAgencyNo, bool DebugLog, const TQueryParams *Params = nullptr);
    TSqlResult &RunQuery(const QString &SQL, bool ByAgencyNo, bool DebugLog, const TQueryParams *Params = nullptr);

    // Writes one ChangeLog row in a (nested) transaction of its own. RecNo
    // -1 writes NULL. A UserID other than the application user acts as the
    // transaction's user for this call.
    void LogMsg(const QString &TableName, const QString &LogAction, qint64 RecNo, const QString &Description,
                const QString &FieldName, const QString &OldValue, const QString &NewValue, const QString &UserID);

    // The connection broke: the next use reconnects.
    void FDConnectionLosted();

    // The connection parameters, "NAME=value" lines.
    void SetConnectionParam(const QString &Name, const QString &Value);
    QString GetConnectionParam(const QString &Name) const;
    const QStringList &ConnectionParams() const { return m_params; }

    // Engine answers.
    QString GenericTableName() { return GetGenericTableName(); }
    virtual QString GetGenericTableName() = 0;
    virtual QString GetSyncGuid() = 0;
    virtual int GetSyncGuidNo() = 0;
    virtual void SetAgencyConnectionValues();
    virtual void ClearAgencyConnectionValues();
    virtual int DBServerVersion() { return 0; }
    virtual QString DBServerVersionStr() { return QString(); }
    virtual int DBClientVersion() { return 0; }
    virtual QString DBClientVersionStr() { return QString(); }
    virtual int DBODSVersion() { return 0; }
    virtual QString DBUsersLoggedIn() { return QString(); }
    virtual void CheckUDFVersion(QString &UDFVer) { Q_UNUSED(UDFVer); }
    virtual bool EUAEnabled() { return false; }
    virtual QString GetDatabaseName() = 0;
    virtual int DBWriteMode() { return 0; }
    virtual int DBSweepInterval() { return 0; }
    virtual bool GetTransactionActive();
    // The read-only transaction of reads, made on first use (null while not connected).
    virtual TSqlTransaction *ReadOnlyTransaction();
    // The transaction of StartDBTransaction, null while none is active.
    virtual TSqlTransaction *ReadWriteTransaction();
    virtual void SetDBInfo(const QString &AliasName, const QString &DatabasePath, const QString &DBUsername,
                           const QString &DBPassword, const QString &AdminUsername, const QString &AdminPassword) = 0;
    virtual std::array<std::uint8_t, 16> GetEncryptionCipherKey(const QString &AgencyGUID) = 0;
    virtual QString GetGeneratorSQL(const QString &GeneratorName, int Count) = 0;
    virtual QString GetCurrentServerTimeSQL() = 0;
    // Asks the server to stop what this connection runs; any thread.
    virtual void CancelQuery() {}
    virtual void AddModifyDBUser(const QString &Username, const QString &Password);
    virtual void DeleteDBUser(const QString &Username);
    virtual QString GetPPSQL(const QString &TableAlias, const QString &ProfileNoColName, int CommType);
    virtual void GrantOrRevoke(bool IsGrant, const QString &LName, bool GrantAll);

protected:
    virtual void DoConnect();
    virtual void DoDisconnect();
    virtual void DoStartTransaction();
    virtual void DoCommit();
    virtual void DoRollback();
    // Connect ran: a pool lends the module to a session, whose agency and
    // user it now works for.
    virtual void ConnectionLent() {}
    // Our SQL layer's parameters from the connection parameters.
    virtual TSqlConnectParams MakeConnectParams() = 0;
    // Where the shared query and the test query run: the write transaction
    // while one is active (so a caller sees its own changes), else a
    // read-only one.
    virtual TSqlTransaction &QueryTransaction();
    // Options of the transaction of reads.
    virtual TSqlTransactionOptions ReadTransactionOptions() const;
    TSqlTransaction &WriteTransaction();
    TSqlTransaction &ReadTransaction();
    void EnsureConnected();
    // First column of the first row (null without a row), read on the
    // query transaction.
    QVariant SelectFirstValue(const QString &SQL, const QVariantMap &Params = {});
    void ResetReadTransaction();
    void LogWithSession(const QString &Msg, int Priority);
    // Runs Work; a lost connection marks the module invalid on the way out.
    template <class F>
    auto Guarded(F Work) -> decltype(Work());

    TDatabaseInfo m_databaseInfo;
    int m_nestedTransactionCount = 0;
    bool m_rollbackInProgress = false;
    int m_agencyNo = 0;
    bool m_connectionInvalid = false;
    QString m_appUserName;
    QString m_sessionID;
    bool m_transactionActive = false;

private:
    void DropConnection();
    QString ParamText(const QVariant &V) const;

    TClock &m_clock;
    QStringList m_params;
    std::unique_ptr<TSqlConnection> m_connection;
    std::unique_ptr<TSqlTransaction> m_readTransaction;
    std::unique_ptr<TSqlTransaction> m_writeTransaction;
    // The transaction StartDBTransactionOn lent, while it is the outermost one.
    TSqlTransaction *m_lentTransaction = nullptr;
    TSqlIsolation m_nextIsolation = TSqlIsolation::ReadCommitted;
    std::unique_ptr<TSqlStatement> m_readOnlyQuery;
    std::unique_ptr<TSqlStatement> m_testQuery;
};
