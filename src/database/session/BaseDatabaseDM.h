#pragma once

#include "database/ciphers/RijndaelCipher.h"
#include "database/pools/TAgencySettingsRec.h"
#include "database/connection/TDMBaseDatabaseConnection.h"
#include "database/connection/TDatabaseInfo.h"
#include "database/pools/TPoolMember.h"
#include "database/connection/VeskoDatabaseExceptions.h"
#include "platform/dataset/ClientDataSet.h"

#include <QDateTime>
#include <QHash>
#include <QJsonObject>

#include <memory>

class QIODevice;
class TClock;
class TField;
class TKDVUserPermissions;
class TQMUserPermissions;

// The database is older than this program needs, or newer than it knows.
VESKO_EXCEPTION(EVeskoDatabaseVersionException, EVeskoDatabaseConnectException);

// The per-session face of the database on the server. It holds who the
// session is and a copy of the agency's settings, and borrows a pooled
// connection module for each piece of work: nested borrows share one pool
// member, which goes back to the pool at the outermost release.
//
// One caller at a time: the module keeps no lock of its own. Every query
// result lands in the one read-only dataset, so a caller reads a result
// before it runs the next query through the module.
class TBaseDatabaseDataModule
{
public:
    // A null clock means the system clock.
    explicit TBaseDatabaseDataModule(TClock *Clock = nullptr);
    virtual ~TBaseDatabaseDataModule();

    TBaseDatabaseDataModule(const TBaseDatabaseDataModule &) = delete;
    TBaseDatabaseDataModule &operator=(const TBaseDatabaseDataModule &) = delete;

    // Who the session is. The login fills these.
    QString SessionID() const { return m_sessionID; }
    void SetSessionID(const QString &Value) { m_sessionID = Value; }
    int AgencyNo() const { return m_agencyNo; }
    void SetAgencyNo(int Value) { m_agencyNo = Value; }
    // Upper-cased on the way in.
    QString AppUserName() const { return m_appUserName; }
    void SetAppUserName(const QString &Value) { m_appUserName = Value.toUpper(); }
    QString Username() const { return m_username; }
    void SetUsername(const QString &Value) { m_username = Value.toUpper(); }
    int AppType() const { return m_appType; }
    void SetAppType(int Value) { m_appType = Value; }
    QString AppName() const { return m_appName; }
    void SetAppName(const QString &Value) { m_appName = Value; }
    int LoginCount() const { return m_loginCount; }
    void SetLoginCount(int Value) { m_loginCount = Value; }
    QString DomainName() const { return m_domainName; }
    void SetDomainName(const QString &Value) { m_domainName = Value; }
    qint64 UserProfileNo() const { return m_userProfileNo; }
    void SetUserProfileNo(qint64 Value) { m_userProfileNo = Value; }
    qint64 QMAgentProfileNo() const { return m_qmAgentProfileNo; }
    void SetQMAgentProfileNo(qint64 Value) { m_qmAgentProfileNo = Value; }
    int UserAuthorization() const { return m_userAuthorization; }
    void SetUserAuthorization(int Value) { m_userAuthorization = Value; }
    bool LoggedIn() const { return m_loggedIn; }
    void SetLoggedIn(bool Value) { m_loggedIn = Value; }
    bool ConnectionInvalid() const { return m_connectionInvalid; }
    void SetConnectionInvalid(bool Value) { m_connectionInvalid = Value; }
    int PasswordExpireXDays() const { return m_passwordExpireXDays; }
    bool PasswordExpired() const { return m_passwordExpired; }
    void SetPasswordExpired(bool Value) { m_passwordExpired = Value; }
    TKDVUserPermissions &KDVUserPermissions() const { return *m_kdvUserPermissions; }
    TQMUserPermissions &QMUserPermissions() const { return *m_qmUserPermissions; }

    // Where the session's database is and as whom to connect.
    TDatabaseInfo &DatabaseInfo() { return *m_databaseInfo; }
    const TDatabaseInfo &DatabaseInfo() const { return *m_databaseInfo; }
    // Fills the database info from an alias path as the engine's module reads
    // it; DBType 0 Firebird, 1 PostgreSQL, anything else "Invalid DB Type".
    void SetDBInfo(int DBType, const QString &AliasName, const QString &DatabasePath, const QString &DBUsername,
                   const QString &DBPassword, const QString &AdminUsername, const QString &AdminPassword);

    // Connections. Action names the caller's work in the pool's bookkeeping.
    void GrabDatabaseConnection(const QString &Action);
    // ForceFree gives the member back at once, whatever the nesting; its
    // module is freed only when the session has no application user.
    void ReleaseDatabaseConnection(bool ForceFree = false);
    int DatabaseConnectionCount() const { return m_databaseConnectionCount; }
    bool Connected();
    // The borrowed module; null while none is held.
    TDMBaseDatabaseConnection *DatabaseConnection() const;
    int DBType() const { return m_databaseInfo->DBType; }
    QString DBUsername() const { return m_databaseInfo->Username; }
    QString DatabasePath() const;
    // The tag of every per-agency cache.
    QString AliasName() const;
    // The tag of the agency's settings record in the agency-settings pool:
    // the alias and the agency, since agencies that share a database have
    // keys and settings of their own.
    QString AgencySettingsTag() const;
    QString GenericTableName();
    TSqlConnection *DBConnection();
    TSqlTransaction *ReadOnlyTransaction();
    TSqlTransaction *ReadWriteTransaction();
    int DBWriteMode();
    int DBSweepInterval();
    QString DBUsersLoggedIn();
    QJsonObject PoolStatusJSON() const;

    // Transactions of the held connection; they nest, and the outermost
    // commit decides (a rollback inside turns it into a rollback). Name is
    // the operation, kept in the pool's bookkeeping and in error lines.
    // Isolation applies when this start begins the outermost transaction.
    void StartDBTransaction(bool AllowNested, const QString &Name = QString(),
                            TSqlIsolation Isolation = TSqlIsolation::ReadCommitted);
    void CommitDBTransaction();
    void RollbackDBTransaction();
    // Makes Running, an active transaction of the held connection begun
    // outside these calls, the outermost transaction: starts nest in it and
    // the last commit or rollback ends it.
    void StartDBTransactionOn(TSqlTransaction &Running, const QString &Name = QString(),
                              const QString &ContextKey = QString());
    bool InTransaction() const;
    // The open transaction can only be rolled back: a rollback inside it has
    // decided.
    bool TransactionRollbackPending() const;
    void CancelQuery();

    // Queries. A prepared query lives in the borrowed module: a caller that
    // prepares and then runs holds its own borrow around both.
    TSqlStatement &PrepareQuery(const QString &SQL);
    TClientDataSet &RunPreparedQuery(bool ByAgencyNo, bool DebugLog, const TQueryParams *Params = nullptr,
                                     bool FirstRowOnly = false);
    TClientDataSet &RunQuery(const QString &SQL, bool ByAgencyNo, bool DebugLog,
                             const TQueryParams *Params = nullptr);
    // True when the query has no row; the result dataset is closed after.
    bool RunQueryEOF(const QString &SQL, bool ByAgencyNo, bool DebugLog);
    bool RunPreparedQueryEOF(bool ByAgencyNo, bool DebugLog);
    TClientDataSet &ReadOnlyCDS() { return m_readOnlyCDS; }

    // Reserves Count values of the generator and returns the first: the
    // block belongs to the caller alone, also against other sessions.
    qint64 GetGeneratorValue(const QString &GeneratorName, int Count = 1);
    // One key of the generator from a block this session reserved: a
    // generator call per block instead of per key. A key is handed out once
    // (a rolled-back row leaves a gap, as the generator itself does), and
    // the blocks are dropped when the session is pointed at another database.
    qint64 TakeGeneratorKey(const QString &GeneratorName);
    // Whether this session, logged in to its present agency, drew Key from
    // the generator (upper-case name): a row with that key is the agency's
    // own or not written yet, so a save linking it needs no look-up.
    bool DrewGeneratorKey(const QString &UpperGeneratorName, qint64 Key) const;
    QString GetNextGeneratorValueSQL(const QString &GeneratorName);
    QString GetCurrentServerTimeSQL();
    QString GetPPSQL(const QString &TableAlias, const QString &ProfileNoColName, int CommType);

    // Global settings of the session's agency (table Vesko_Settings).
    QString GetGlobalSetting(int SettingNo);
    void SetGlobalSetting(int SettingNo, const QString &FieldName, const QString &Value, int AppType_LinkNo);
    // Null when the agency has none.
    QDateTime EOPDate();

    // Loads the agency's settings, checks the database version and finds or
    // creates the card-data key. Run by the login with the connection held.
    void LoadAgencySettings();
    const TAgencySettingsRec &AgencySettings() const { return m_agencySettings; }
    const RijndaelCipher::TKeyBlock &CipherKey128() const { return m_agencySettings.CipherKey; }
    QString CipherKeyString() const;
    QString MinVersion() const { return m_agencySettings.MinVersion; }
    int TableVersion() const { return m_agencySettings.TableVersion; }
    int TableMinorVersion() const { return m_agencySettings.TableMinorVersion; }
    bool EUAEnabled() const { return m_agencySettings.EUAEnabled; }
    int PasswordStrength() const { return m_agencySettings.PasswordStrength; }
    int AllowBranch() const { return m_agencySettings.AllowBranch; }
    // Also stores the whole record in the agency-settings pool.
    void SetAllowBranch(int Value);
    QString QMWUpdateURL() const { return m_agencySettings.QMWUpdateURL; }
    QString SyncGUID() const { return m_agencySettings.SyncGUID; }
    int SyncGUIDNo() const { return m_agencySettings.SyncGUIDNo; }
    bool SyncAllowCC() const { return m_agencySettings.SyncAllowCC; }
    int CountryVersionNo() const { return m_agencySettings.CountryVersionNo; }
    bool SyncCopyEnabled() const { return m_agencySettings.SyncGUIDNo > 1; }

    // Version messages. The oldest database this program runs on is
    // 117.RequiredMinor; the newest is the program's own schema version.
    static int RequiredMinorVersion(int DBType) { return DBType == 1 ? 0 : 3; }
    static QString TooOldMessage(int DBType, const QString &AppName);
    static QString TooNewMessage(int TableVersion, int TableMinorVersion, const QString &MinVersion,
                                 const QString &AppName);
    // Raises EVeskoDatabaseVersionException when the version is outside what
    // this program runs on.
    static void CheckTableVersion(int DBType, int TableVersion, int TableMinorVersion, const QString &MinVersion,
                                  const QString &AppName);
    // The message of a failed last update (setting 49); empty when none failed.
    static QString LastUpdateFailure(const QString &Setting49);

    // Card data under the agency key. Enciphered values are raw bytes.
    QByteArray EncryptStr(const QString &StrValue) const;
    QString DecryptBytes(const QVariant &Encrypted) const;
    // An empty text clears the field.
    void EncryptField(const QString &StrValue, TField &F) const;
    // A null field gives an empty text.
    QString DecryptField(const TField &F) const;
    void DecryptFieldToStream(const TField &F, QIODevice &TargetStream) const;
    // The value for a blob parameter: null for an empty text.
    QVariant EncryptParam(const QString &StrValue) const;
    QVariant EncryptParamFromStream(QIODevice &SourceStream) const;
    QString MaskNo(const QString &NumberStr, bool IsCC) const;
    // True for a text that is a masked number and not a full one.
    static bool IsMaskedNumber(const QString &Text);

    // The stored card columns of the tables that hold full numbers.
    struct TCardColumns
    {
        QString Table;
        QString KeyColumn;
        QString PlainColumn;
        QString EncryptColumn;
    };
    // Raises for a table that holds no card numbers.
    static TCardColumns CardColumns(const QString &TableName);
    static const QList<TCardColumns> &CardTables();

    // Stores a number typed by the user in a row of one of those tables: the
    // visible column gets the masked number, the companion the enciphered one
    // and CCDataMasked "N". A text that is already masked leaves the stored
    // number as it is (it only names what the user was shown). An empty text
    // clears both. Runs in a nested transaction of its own; the row must exist.
    void SaveCardNumber(const QString &TableName, qint64 KeyValue, const QString &Text, bool IsCC = true);
    // The full number of a row, deciphered after fetching; empty when none.
    QString ReadCardNumber(const QString &TableName, qint64 KeyValue);

    // Enciphered password hashes under an agency key.
    static QString HashAndEncryptPassword(const QString &Password, const RijndaelCipher::TKeyBlock &CipherKey);
    static bool CheckPasswordAgainstEncryptedHash(const QString &Password, const QString &EncryptedPasswordHash,
                                                  const RijndaelCipher::TKeyBlock &CipherKey);

    // Database users (type 0 only; elsewhere nothing happens). SYSDBA is
    // changed only by a session without an application user and never deleted.
    void AddModifyDBUser(const QString &Username, const QString &Password);
    void DeleteDBUser(const QString &Username);
    void GrantOrRevoke(bool IsGrant, const QString &LName, bool GrantAll);
    // Changes the password the held connection logs in with, when the
    // session's user is the database user.
    void ResetCurrentUserPassword(const QString &NewPassword);

    // Logging. Log lines carry the session id cut to 6 characters.
    void LogMessage(const QString &Msg, int Priority);
    // The same for a text masked already (LogMasking::MaskSecrets).
    void LogMaskedMessage(const QString &MaskedMsg, int Priority);
    // What comes before each of the session's log lines (masked already).
    QString LogMark() const;
    void LogMsg(const QString &TableName, const QString &LogAction, qint64 RecNo, const QString &Description,
                const QString &FieldName, const QString &OldValue, const QString &NewValue, const QString &UserID);
    // A change-log event of table "System".
    void LogSystemEvent(const QString &LogAction, const QString &Description, qint64 RecNo, const QString &UserID);

    // The fixed check text enciphered under the key into setting 48.
    static QString CipherTestText();

    TClock &Clock() const { return m_clock; }

    // Engine answers, each on a borrow of its own.
    virtual bool GetEUAEnabled();
    virtual int GetDBServerVersion();
    virtual QString GetDBServerVersionStr();
    virtual int GetDBClientVersion();
    virtual QString GetDBClientVersionStr();
    virtual int GetDBODSVersion();

protected:
    // Finds the agency key from settings 47 and 48, or makes one when the
    // database has neither.
    virtual void LoadCipherKey(RijndaelCipher::TKeyBlock &Key);
    // Makes and stores a new key; raises when it cannot be stored, so that a
    // key nobody can find again is never used.
    virtual void CreateCipherKey(RijndaelCipher::TKeyBlock &Key);

    TDMBaseDatabaseConnection &HeldConnection() const;
    // The transaction a setting read or write goes through.
    TSqlTransaction &SettingsTransaction();

private:
    template <class F>
    auto WithConnection(const QString &Action, F Work) -> decltype(Work());
    void CopyResult(TSqlResult &Source, bool FirstRowOnly);
    void LoadCardTypes();
    bool HasStoredCardData();
    // The key of settings 47 and 48 when it reproduces the check value.
    bool DeriveStoredKey(const QString &G, const QString &T, RijndaelCipher::TKeyBlock &Key);
    void WriteGlobalSetting(TSqlTransaction &T, int SettingNo, const QString &FieldName, const QString &Value,
                            int AppType_LinkNo, bool InsertOnly);

    TClock &m_clock;
    TClientDataSet m_readOnlyCDS;
    bool m_connectionInvalid = false;
    int m_passwordExpireXDays = 0;
    bool m_passwordExpired = false;
    QString m_appName;
    int m_appType = 0;
    int m_loginCount = 0;
    TPoolMember<TDMBaseDatabaseConnection> *m_databaseConnectionPoolMember = nullptr;
    int m_agencyNo = 0;
    QString m_appUserName;
    QString m_domainName;
    qint64 m_userProfileNo = -1;
    qint64 m_qmAgentProfileNo = -1;
    int m_userAuthorization = -1;
    std::unique_ptr<TDatabaseInfo> m_databaseInfo;
    int m_databaseConnectionCount = 0;
    bool m_loggedIn = false;
    QString m_username;
    std::unique_ptr<TKDVUserPermissions> m_kdvUserPermissions;
    std::unique_ptr<TQMUserPermissions> m_qmUserPermissions;
    QString m_sessionID;
    TAgencySettingsRec m_agencySettings;
    struct TGeneratorBlock
    {
        qint64 Next = 0;
        qint64 Left = 0;
        int Size = 0;
    };
    QHash<QString, TGeneratorBlock> m_generatorBlocks;
    // The keys drawn, as ranges by upper-case generator name (the latest
    // few), and the agency they were drawn for.
    QHash<QString, QList<std::pair<qint64, qint64>>> m_drawnKeys;
    qint64 m_drawnKeysAgency = -1;
    void NoteDrawnKeys(const QString &GeneratorName, qint64 First, int Count);
};
