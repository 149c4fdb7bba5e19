/*
 * Gives one session its database: a pooled connection, transactions, query results, generator
 * keys, agency settings and card-data encryption. Many methods run through WithConnection, which
 * takes a connection from the pool or counts up the one already held, and gives it back at the
 * last release. Query rows are copied into one dataset owned by the session, so a result stays
 * readable after the connection is gone but is replaced by the next query. SetDBInfo comes first,
 * and LoadAgencySettings must have run before card data is read or written, because it loads the
 * key.
 */
#include "database/session/BaseDatabaseDM.h"
#include "foundation/text/TextMemo.h"

#include "database/login/DatabaseAdministrator.h"
#include "database/session/DatabaseLog.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/QMUserPermissions.h"
#include "database/ciphers/SCrypt.h"
#include "database/schema/SchemaUpdater.h"
#include "database/pools/TAgencySettingsPool.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "database/connection/TIBDatabaseDataModule.h"
#include "database/connection/TOraDatabaseDataModule.h"
#include "database/pools/TUserSettingsPool.h"
#include "foundation/text/CreditCardFuncs.h"
#include "foundation/log/LogMasking.h"
#include "platform/TClock.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlDecimal.h"
#include "platform/sql/TSqlResult.h"
#include "platform/sql/TSqlStatement.h"
#include "platform/sql/TSqlTransaction.h"

#include <QBuffer>
#include <QUuid>

#include <atomic>

namespace
{
// The plain text behind setting 48. DeriveStoredKey accepts a key only when setting 48 deciphers
// to exactly this, and EmbeddedDatabase.cpp writes new databases with its own copy. Changing it
// here makes databases already set up fail with an invalid key.
const QString kCipherTestText = QStringLiteral("6011903825170045");

QString What(const std::exception &e)
{
    if (auto *x = dynamic_cast<const Exception *>(&e))
        return x->Message();
    return QString::fromUtf8(e.what());
}

// Grab and release both choose the pool by DBType, so the type must not change while a connection
// is held, or the member would be given back to the wrong pool.
TDatabaseConnectionPool &PoolOf(int DBType)
{
    return DBType == 1 ? OraDatabaseModPool() : IBDatabaseModPool();
}

// One flag for the whole process, not per session: after the first successful load, LoadCardTypes
// returns at once in every session.
std::atomic<bool> g_cardTypesLoaded{false};
} // namespace

TBaseDatabaseDataModule::TBaseDatabaseDataModule(TClock *Clock)
    : m_clock(Clock ? *Clock : TClock::System()),
      m_databaseInfo(std::make_unique<TDatabaseInfo>()),
      m_kdvUserPermissions(std::make_unique<TKDVUserPermissions>()),
      m_qmUserPermissions(std::make_unique<TQMUserPermissions>())
{
    m_readOnlyCDS.SetName(QStringLiteral("fReadOnlyCDS"));
    m_readOnlyCDS.ProviderName = QStringLiteral("ReadOnlyDataSetProvider");
}

TBaseDatabaseDataModule::~TBaseDatabaseDataModule()
{
    if (m_databaseConnectionPoolMember) {
        DatabaseLog::Add(9, QStringLiteral("TBaseDatabaseDataModule.Destroy: fDatabaseConnectionDM Assigned, "
                                           "DatabaseConnectionCount=%1")
                                .arg(m_databaseConnectionCount));
        // A member left locked would be lost to the pool for good; give it
        // back, dropping any transaction the session left open.
        try {
            // Release throws when it fails, and an exception leaving a destructor would end the
            // program, so it is swallowed here. ForceFree makes it ignore the nesting count.
            ReleaseDatabaseConnection(true);
        } catch (...) {
        }
    }
}

void TBaseDatabaseDataModule::SetDBInfo(int DBType, const QString &AliasName, const QString &DatabasePath,
                                        const QString &DBUsername, const QString &DBPassword,
                                        const QString &AdminUsername, const QString &AdminPassword)
{
    if (DBType == 0)
        TIBDatabaseDataModule::SetItemInfo(*m_databaseInfo, AliasName, DatabasePath, DBUsername, DBPassword,
                                           AdminUsername, AdminPassword);
    else if (DBType == 1)
        TOraDatabaseDataModule::SetItemInfo(*m_databaseInfo, AliasName, DatabasePath, DBUsername, DBPassword,
                                            AdminUsername, AdminPassword);
    else
        throw EVeskoDatabaseException(QStringLiteral("Invalid DB Type"));
    m_databaseInfo->DBType = DBType;
    // Reserved key blocks and the record of drawn keys belong to the generators of the previous
    // database; used against another one they could give out numbers already taken there.
    m_generatorBlocks.clear();
    m_drawnKeys.clear();
}

// ---- connections ----

void TBaseDatabaseDataModule::GrabDatabaseConnection(const QString &Action)
{
    // Only the first grab goes to the pool; further ones just count, and their Action is not used.
    // In RunQuery, for example, its own grab sets the count to 1, PrepareQuery raises it to 2 and
    // drops it to 1 again, and the connection returns to the pool when RunQuery ends. Each
    // successful grab needs one release.
    if (m_databaseConnectionCount > 0) {
        ++m_databaseConnectionCount;
        return;
    }
    try {
        if (m_databaseInfo->Username.isEmpty())
            throw EVeskoDatabaseConnectException(QStringLiteral("Database UserName is Blank"));
        if (m_databaseInfo->Path.isEmpty() && m_databaseInfo->Filename.isEmpty())
            throw EVeskoDatabaseConnectException(QStringLiteral("Database Path is Blank"));
        const QString user = m_appUserName.isEmpty() ? m_databaseInfo->Username : m_appUserName;
        const int dbType = m_databaseInfo->DBType;
        // The tag tells the pool which database is wanted. Oracle uses the upper-cased path, other
        // types the alias together with the database user, so sessions under different database
        // users ask for different tags.
        const QString tag = dbType == 1 ? DatabasePath().toUpper()
                                        : AliasName() + QLatin1Char('/') + m_databaseInfo->Username;
        TDatabaseConnectionPool &pool = PoolOf(dbType);
        auto *member = pool.GrabRetry(user, tag, Action, true, 50);
        if (!member->Item) {
            if (dbType == 1)
                member->Item = new TOraDatabaseDataModule(&m_clock);
            else
                member->Item = new TIBDatabaseDataModule(&m_clock);
        }
        member->Item->SetDatabaseInfo(*m_databaseInfo);
        try {
            member->Item->Connect(m_agencyNo, m_appUserName);
        } catch (...) {
            member->Item->SetSessionID(QString());
            // The member is not yet stored in this object, so ReleaseDatabaseConnection could not
            // return it. It is handed back here directly with the force flag set, and the caller
            // sees the original connect error.
            pool.Release(member, true);
            m_databaseConnectionCount = 0;
            throw;
        }
        member->Item->SetSessionID(m_sessionID);
        m_databaseConnectionPoolMember = member;
        m_databaseConnectionCount = 1;
    } catch (const std::exception &e) {
        LogMessage(QStringLiteral("TBaseDatabaseDataModule.GrabDatabaseConnection Error: Action=") + Action +
                       QStringLiteral(" ,") + What(e),
                   2);
        throw;
    }
}

void TBaseDatabaseDataModule::ReleaseDatabaseConnection(bool ForceFree)
{
    // A nested release only counts down: with a count of 3 it leaves 2 and the connection stays
    // held. ForceFree skips the counting and gives the connection back whatever the count is.
    if (!ForceFree && m_databaseConnectionCount >= 2) {
        --m_databaseConnectionCount;
        return;
    }
    try {
        if (!ForceFree && m_databaseConnectionCount != 1)
            throw EVeskoDatabaseException(QStringLiteral("DatabaseConnectionCount=0"));
        if (!m_databaseConnectionPoolMember)
            throw EVeskoDatabaseException(QStringLiteral("Database Connection Not Assigned"));
        TDMBaseDatabaseConnection *module = m_databaseConnectionPoolMember->Item;
        if (module) {
            // A transaction left open must not pass to the next session.
            if (module->NestedTransactionCount() > 0) {
                LogMessage(QStringLiteral("TBaseDatabaseDataModule.ReleaseDatabaseConnection: open transaction "
                                          "rolled back, NestedTransactionCount=%1")
                               .arg(module->NestedTransactionCount()),
                           2);
                try {
                    // One rollback may end just one nesting level, so it is repeated until the
                    // count reaches 0.
                    while (module->NestedTransactionCount() > 0)
                        module->RollbackDBTransaction();
                } catch (...) {
                    ForceFree = true;
                }
            }
            module->SetSessionID(QString());
        }
        auto *member = m_databaseConnectionPoolMember;
        // Forgotten before the pool is called: should Release throw, this object no longer claims
        // a member it has already given up, and the next grab starts from the pool again.
        m_databaseConnectionPoolMember = nullptr;
        m_databaseConnectionCount = 0;
        PoolOf(m_databaseInfo->DBType).Release(member, ForceFree && m_appUserName.isEmpty());
    } catch (const std::exception &e) {
        const QString msg = QStringLiteral("TBaseDatabaseDataModule.ReleaseDatabaseConnection: ") + What(e);
        LogMessage(msg, 2);
        throw EVeskoDatabaseException(msg);
    }
}

TDMBaseDatabaseConnection *TBaseDatabaseDataModule::DatabaseConnection() const
{
    return m_databaseConnectionPoolMember ? m_databaseConnectionPoolMember->Item : nullptr;
}

TDMBaseDatabaseConnection &TBaseDatabaseDataModule::HeldConnection() const
{
    TDMBaseDatabaseConnection *m = DatabaseConnection();
    if (!m)
        throw EVeskoDatabaseException(QStringLiteral("Database Connection Not Assigned"));
    return *m;
}

// Runs Work with a connection held and releases it on every way out, including an exception. If
// the grab itself throws, the guard does not exist yet and nothing is released. Work's result is
// formed before the guard's destructor runs, so it may read from the connection; a result that
// refers to something inside the connection is only usable while an outer grab keeps it held.
template <class F>
auto TBaseDatabaseDataModule::WithConnection(const QString &Action, F Work) -> decltype(Work())
{
    GrabDatabaseConnection(Action);
    struct Release
    {
        TBaseDatabaseDataModule *m;
        ~Release()
        {
            // The destructor may run while an exception from Work is on its way, and a second one
            // would end the program. Release has already logged its own failure.
            try {
                m->ReleaseDatabaseConnection(false);
            } catch (...) {
            }
        }
    } release{this};
    return Work();
}

bool TBaseDatabaseDataModule::Connected()
{
    TDMBaseDatabaseConnection *m = DatabaseConnection();
    return m && m->Connected();
}

// Names the database for pool tags and cached settings. Without an alias, the host address and the
// file take its place in the form host:path; without a host address the path alone does. Sessions
// share cached entries only when this text is the same for them.
QString TBaseDatabaseDataModule::AliasName() const
{
    const TDatabaseInfo &i = *m_databaseInfo;
    if (!i.AliasName.isEmpty())
        return i.AliasName;
    if (!i.HostIP.isEmpty())
        return i.HostIP + QLatin1Char(':') + i.Path + i.Filename;
    return i.Path + i.Filename;
}

// Adds the agency number, as in "main/7", because several agencies can share one database and each
// has settings of its own.
QString TBaseDatabaseDataModule::AgencySettingsTag() const
{
    return AliasName() + QLatin1Char('/') + QString::number(m_agencyNo);
}

// For type 0 a remote host is put in front as host:file, by address first and by name second; the
// local machine's own address or name gives the bare file path. Other types get path and file name
// without a host.
QString TBaseDatabaseDataModule::DatabasePath() const
{
    const TDatabaseInfo &i = *m_databaseInfo;
    const QString file = i.Path + i.Filename;
    if (i.DBType != 0)
        return file;
    auto remote = [](const QString &h) {
        return !h.isEmpty() && h.compare(QLatin1String("127.0.0.1"), Qt::CaseInsensitive) != 0 &&
               h.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0;
    };
    if (remote(i.HostIP))
        return i.HostIP + QLatin1Char(':') + file;
    if (remote(i.HostName))
        return i.HostName + QLatin1Char(':') + file;
    return file;
}

QString TBaseDatabaseDataModule::GenericTableName()
{
    return WithConnection(QStringLiteral("GetGenericTableName"), [&] { return HeldConnection().GenericTableName(); });
}

// This and the two transaction getters below do not grab a connection. What they return belongs to
// the one held, so the caller must hold it already and must not keep the pointer past the release.
TSqlConnection *TBaseDatabaseDataModule::DBConnection()
{
    return HeldConnection().DBConnection();
}

TSqlTransaction *TBaseDatabaseDataModule::ReadOnlyTransaction()
{
    return HeldConnection().ReadOnlyTransaction();
}

TSqlTransaction *TBaseDatabaseDataModule::ReadWriteTransaction()
{
    return HeldConnection().ReadWriteTransaction();
}

int TBaseDatabaseDataModule::DBWriteMode()
{
    return WithConnection(QStringLiteral("GetDBWriteMode"), [&] { return HeldConnection().DBWriteMode(); });
}

int TBaseDatabaseDataModule::DBSweepInterval()
{
    return WithConnection(QStringLiteral("GetDBSweepInterval"), [&] { return HeldConnection().DBSweepInterval(); });
}

QString TBaseDatabaseDataModule::DBUsersLoggedIn()
{
    return HeldConnection().DBUsersLoggedIn();
}

QJsonObject TBaseDatabaseDataModule::PoolStatusJSON() const
{
    QJsonObject o;
    o.insert(QStringLiteral("Interbase"), IBDatabaseModPool().StatusJSON());
    o.insert(QStringLiteral("AgencySettings"), AgencySettingsPool().StatusJSON());
    o.insert(QStringLiteral("UserProfile"), UserSettingsPool().StatusJSON());
    return o;
}

bool TBaseDatabaseDataModule::GetEUAEnabled()
{
    return HeldConnection().EUAEnabled();
}

int TBaseDatabaseDataModule::GetDBServerVersion()
{
    return WithConnection(QStringLiteral("GetDBServerVersionStr"), [&] { return HeldConnection().DBServerVersion(); });
}

QString TBaseDatabaseDataModule::GetDBServerVersionStr()
{
    return WithConnection(QStringLiteral("GetDBServerVersionStr"),
                          [&] { return HeldConnection().DBServerVersionStr(); });
}

int TBaseDatabaseDataModule::GetDBClientVersion()
{
    return WithConnection(QStringLiteral("GetDBClientVersion"), [&] { return HeldConnection().DBClientVersion(); });
}

QString TBaseDatabaseDataModule::GetDBClientVersionStr()
{
    return WithConnection(QStringLiteral("GetDBClientVersionStr"),
                          [&] { return HeldConnection().DBClientVersionStr(); });
}

int TBaseDatabaseDataModule::GetDBODSVersion()
{
    return WithConnection(QStringLiteral("GetDBODSVersion"), [&] { return HeldConnection().DBODSVersion(); });
}

// ---- transactions ----

void TBaseDatabaseDataModule::StartDBTransaction(bool AllowNested, const QString &Name, TSqlIsolation Isolation)
{
    // The name and isolation belong to the outermost transaction. A nested start leaves both
    // alone, because the transaction that is really open has already begun with its own.
    TDMBaseDatabaseConnection &m = HeldConnection();
    if (!Name.isEmpty() && m.NestedTransactionCount() == 0)
        m_databaseConnectionPoolMember->SetAction(Name, m_appUserName);
    if (m.NestedTransactionCount() == 0)
        m.SetNextTransactionIsolation(Isolation);
    try {
        m.StartDBTransaction(AllowNested);
    } catch (const std::exception &e) {
        // Takes back the isolation asked for above; otherwise it would wait in the module and
        // apply to the next transaction, which may not have asked for it.
        m.SetNextTransactionIsolation(TSqlIsolation::ReadCommitted);
        if (!Name.isEmpty())
            LogMessage(Name + QStringLiteral(" StartDBTransaction Error: ") + What(e), 2);
        throw;
    }
}

void TBaseDatabaseDataModule::StartDBTransactionOn(TSqlTransaction &Running, const QString &Name,
                                                   const QString &ContextKey)
{
    TDMBaseDatabaseConnection &m = HeldConnection();
    if (!Name.isEmpty() && m.NestedTransactionCount() == 0)
        m_databaseConnectionPoolMember->SetAction(Name, m_appUserName);
    try {
        m.StartDBTransactionOn(Running, ContextKey);
    } catch (const std::exception &e) {
        if (!Name.isEmpty())
            LogMessage(Name + QStringLiteral(" StartDBTransaction Error: ") + What(e), 2);
        throw;
    }
}

void TBaseDatabaseDataModule::CommitDBTransaction()
{
    HeldConnection().CommitDBTransaction();
}

void TBaseDatabaseDataModule::RollbackDBTransaction()
{
    HeldConnection().RollbackDBTransaction();
}

bool TBaseDatabaseDataModule::InTransaction() const
{
    TDMBaseDatabaseConnection *m = DatabaseConnection();
    return m && m->NestedTransactionCount() > 0;
}

bool TBaseDatabaseDataModule::TransactionRollbackPending() const
{
    TDMBaseDatabaseConnection *m = DatabaseConnection();
    return m && m->NestedTransactionCount() > 0 && m->RollbackPending();
}

void TBaseDatabaseDataModule::CancelQuery()
{
    TDMBaseDatabaseConnection &m = HeldConnection();
    m.CancelQuery();
    LogMessage(QStringLiteral("Query Cancelled: fReadOnlyQuery"), 0);
}

// ---- queries ----

TSqlStatement &TBaseDatabaseDataModule::PrepareQuery(const QString &SQL)
{
    // Unless the caller holds a grab of its own around this call and the run, the connection goes
    // back to the pool in between and the run may get another one, without this statement.
    return WithConnection(QStringLiteral("RunQuery"), [&]() -> TSqlStatement & {
        return HeldConnection().PrepareQuery(SQL);
    });
}

namespace
{
// The dataset keeps exact decimals as whole numbers (FMTBcd) or cents
// (Currency); other scales read as floating point.
TFieldType TypeOfScale(int Scale)
{
    // Scale 0 becomes a whole number, scales 1 and 2 become currency, and 3 or more become
    // floating point: 12.50 has scale 2 and stays exact, 1.2345 has scale 4 and may not.
    return Scale == 0 ? ftFMTBcd : Scale <= 2 ? ftCurrency : ftFloat;
}

// Used when a column declares no usable type. Unsigned 32-bit values go to the 64-bit type because
// the signed 32-bit one ends at 2147483647.
TFieldType TypeOfValue(const QVariant &v)
{
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::Short:
        return ftInteger;
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return ftLargeint;
    case QMetaType::Double:
    case QMetaType::Float:
        return ftFloat;
    case QMetaType::Bool:
        return ftBoolean;
    case QMetaType::QByteArray:
        return ftBlob;
    case QMetaType::QDate:
        return ftDate;
    case QMetaType::QTime:
        return ftTime;
    case QMetaType::QDateTime:
        return ftTimeStamp;
    default:
        break;
    }
    if (v.metaType() == QMetaType::fromType<TSqlDecimal>())
        return TypeOfScale(v.value<TSqlDecimal>().Scale());
    return ftWideString;
}

// The field type of a declared column; ftUnknown leaves it to the values.
TFieldType TypeOfColumn(const TSqlColumn &c)
{
    switch (c.Type) {
    case TSqlColumnType::Boolean: return ftBoolean;
    case TSqlColumnType::SmallInt: case TSqlColumnType::Integer: case TSqlColumnType::BigInt: return ftLargeint;
    // A negative scale is no usable declaration, so CopyResult takes the type from the first value
    // instead.
    case TSqlColumnType::Numeric: return c.Scale < 0 ? ftUnknown : TypeOfScale(c.Scale);
    case TSqlColumnType::Float: case TSqlColumnType::Double: return ftFloat;
    case TSqlColumnType::Char: case TSqlColumnType::VarChar: case TSqlColumnType::Text: return ftWideString;
    case TSqlColumnType::Blob: return ftBlob;
    case TSqlColumnType::Date: return ftDate;
    case TSqlColumnType::Time: return ftTime;
    case TSqlColumnType::DateTime: return ftTimeStamp;
    case TSqlColumnType::Other: break;
    }
    return ftUnknown;
}

// Turns a value into the form its field was created with. The field type comes from the
// declaration or the first value, so a later decimal may have another scale: in a whole-number
// field 12.00 is rescaled to 0 places and stored as 12.
QVariant StoredValue(TFieldType Type, const QVariant &v)
{
    if (v.isNull())
        return QVariant();
    if (v.metaType() == QMetaType::fromType<TSqlDecimal>()) {
        const TSqlDecimal d = v.value<TSqlDecimal>();
        switch (Type) {
        case ftFMTBcd: return d.Rescaled(0).Unscaled();
        case ftCurrency: return d.ToString();
        case ftFloat: return d.ToString().toDouble();
        default: return d.ToString();
        }
    }
    if (Type == ftWideString)
        return v.metaType() == QMetaType::fromType<TSqlDecimal>() ? v.value<TSqlDecimal>().ToString() : v.toString();
    return v;
}
} // namespace

// Reads the result first and builds the dataset after, because text widths may depend on all rows
// and the fields must exist before the dataset is created. FirstRowOnly stops after one row, which
// is enough to tell whether there is any.
void TBaseDatabaseDataModule::CopyResult(TSqlResult &Source, bool FirstRowOnly)
{
    // Columns take their declared type and size, so an empty result is
    // typed too; a column of another type, or text without a declared
    // length, is sized from the values.
    QList<QVariantList> rows;
    while (Source.Next()) {
        rows << Source.Row();
        if (FirstRowOnly)
            break;
    }
    const int n = Source.ColumnCount();
    m_readOnlyCDS.Close();
    m_readOnlyCDS.FieldDefs().Clear();
    QList<TFieldType> types;
    for (int c = 0; c < n; ++c) {
        const TSqlColumn &column = Source.Column(c);
        TFieldType type = TypeOfColumn(column);
        int size = std::max(1, column.Size);
        bool typed = type != ftUnknown;
        if (!typed)
            type = ftWideString;
        // A declared width is kept as it is. With width 0 the longest value decides: values of 3,
        // 8 and 5 characters give a field of 8.
        const bool sizeFromValues = type == ftWideString && column.Size == 0;
        for (const QVariantList &r : rows) {
            const QVariant &v = r.at(c);
            if (v.isNull())
                continue;
            // The first value that is not null settles the type for the whole column; with nulls
            // only, or no rows, it stays text.
            if (!typed) {
                type = TypeOfValue(v);
                typed = true;
            }
            if (sizeFromValues)
                size = std::max<int>(size, int(StoredValue(type, v).toString().size()));
        }
        types << type;
        m_readOnlyCDS.FieldDefs().Add(Source.ColumnName(c), type, type == ftWideString ? size : 0);
    }
    m_readOnlyCDS.CreateDataSet();
    for (const QVariantList &r : rows) {
        m_readOnlyCDS.Append();
        for (int c = 0; c < n; ++c)
            m_readOnlyCDS.Fields(c)->SetValue(StoredValue(types.at(c), r.at(c)));
        m_readOnlyCDS.Post();
    }
    // Append records each row as a pending insert. Merging the log makes the loaded rows the
    // unchanged starting state, and First moves the cursor back from the last row added.
    m_readOnlyCDS.MergeChangeLog();
    m_readOnlyCDS.First();
}

TClientDataSet &TBaseDatabaseDataModule::RunPreparedQuery(bool ByAgencyNo, bool DebugLog, const TQueryParams *Params,
                                                          bool FirstRowOnly)
{
    // The reference returned is the session's single result dataset. The next query of this
    // session, including RunPreparedQueryEOF, replaces its contents, so a caller who needs two
    // results at once has to copy the first.
    return WithConnection(QStringLiteral("RunPreparedQuery"), [&]() -> TClientDataSet & {
        TSqlResult &r = HeldConnection().RunPreparedQuery(ByAgencyNo, DebugLog, Params);
        CopyResult(r, FirstRowOnly);
        return m_readOnlyCDS;
    });
}

TClientDataSet &TBaseDatabaseDataModule::RunQuery(const QString &SQL, bool ByAgencyNo, bool DebugLog,
                                                  const TQueryParams *Params)
{
    // One grab spans both steps, so the statement is run on the same connection that prepared it.
    return WithConnection(QStringLiteral("RunQuery"), [&]() -> TClientDataSet & {
        PrepareQuery(SQL);
        return RunPreparedQuery(ByAgencyNo, DebugLog, Params, false);
    });
}

bool TBaseDatabaseDataModule::RunQueryEOF(const QString &SQL, bool ByAgencyNo, bool DebugLog)
{
    return WithConnection(QStringLiteral("RunQuery"), [&] {
        PrepareQuery(SQL);
        return RunPreparedQueryEOF(ByAgencyNo, DebugLog);
    });
}

bool TBaseDatabaseDataModule::RunPreparedQueryEOF(bool ByAgencyNo, bool DebugLog)
{
    // Fetches one row at most, so a large result is not copied just to learn that it has rows. The
    // shared dataset is closed afterwards, and an earlier result in it is lost.
    RunPreparedQuery(ByAgencyNo, DebugLog, nullptr, true);
    const bool empty = m_readOnlyCDS.IsEmpty();
    m_readOnlyCDS.Close();
    return empty;
}

// ---- generators ----

qint64 TBaseDatabaseDataModule::GetGeneratorValue(const QString &GeneratorName, int Count)
{
    // Reserves Count keys in one go and returns the first; they run without gaps up to result +
    // Count - 1.
    if (GeneratorName.trimmed().isEmpty())
        throw EVeskoDatabaseException(
            QStringLiteral("TBaseDatabaseDataModule.GetGeneratorValue Error: Generator Name is blank"));
    if (Count < 1)
        throw EVeskoDatabaseException(
            QStringLiteral("TBaseDatabaseDataModule.GetGeneratorValue Error: Count must be at least 1"));
    const qint64 result = WithConnection(QStringLiteral("GetGeneratorValue"), [&] {
        TDMBaseDatabaseConnection &m = HeldConnection();
        // A statement of its own: neither the result dataset nor a query the
        // caller has prepared is disturbed by taking keys.
        const QVariant v = SettingsTransaction().SelectValue(
            QStringLiteral("select %1 from %2").arg(m.GetGeneratorSQL(GeneratorName, Count), m.GenericTableName()));
        if (v.isNull())
            throw EVeskoDatabaseException(
                QStringLiteral("TBaseDatabaseDataModule.GetGeneratorValue Error: no value for ") + GeneratorName);
        // The generator answers with the last key of the block. With Count 4 and an answer of 104
        // the result is 104 - 4 + 1 = 101, so the caller owns 101 to 104.
        return v.toLongLong() - Count + 1;
    });
    NoteDrawnKeys(GeneratorName, result, Count);
    if (DatabaseLog::Keeps(0))
        LogMessage(QStringLiteral("Getting Generator Value: %1, %2").arg(GeneratorName).arg(result), 0);
    return result;
}

void TBaseDatabaseDataModule::NoteDrawnKeys(const QString &GeneratorName, qint64 First, int Count)
{
    if (m_drawnKeysAgency != AgencyNo()) {
        m_drawnKeys.clear();
        m_drawnKeysAgency = AgencyNo();
    }
    const qint64 last = First + Count - 1;
    QList<std::pair<qint64, qint64>> &ranges = m_drawnKeys[TextMemo::Upper(GeneratorName)];
    // A block that continues the last range extends it: 101 to 104 followed by 105 to 112 becomes
    // 101 to 112. A session drawing alone therefore needs just one entry per generator.
    if (!ranges.isEmpty() && ranges.last().second + 1 == First) {
        ranges.last().second = last;
        return;
    }
    constexpr qsizetype kMostRanges = 64;
    // At 64 ranges the oldest is dropped, which bounds the memory and the search. DrewGeneratorKey
    // then answers false for keys in the dropped range.
    if (ranges.size() >= kMostRanges)
        ranges.removeFirst();
    ranges.append({First, last});
}

// The name must already be in upper case, the form NoteDrawnKeys files it under; it is not folded
// here. True means this session reserved the key, while false can also mean that the range was
// dropped or the agency changed.
bool TBaseDatabaseDataModule::DrewGeneratorKey(const QString &UpperGeneratorName, qint64 Key) const
{
    if (m_drawnKeysAgency != AgencyNo())
        return false;
    const auto it = m_drawnKeys.constFind(UpperGeneratorName);
    if (it == m_drawnKeys.constEnd())
        return false;
    for (const auto &[first, last] : *it)
        if (Key >= first && Key <= last)
            return true;
    return false;
}

// Hands out one key at a time from a reserved block and asks the database only when the block is
// used up. Keys left in a block when the session ends or SetDBInfo is called are not used, so
// numbers may have gaps.
qint64 TBaseDatabaseDataModule::TakeGeneratorKey(const QString &GeneratorName)
{
    // Blocks grow while a session keeps drawing (a batch of saves), so a
    // session that saves one row wastes few keys.
    constexpr int kFirstBlock = 4;
    constexpr int kLargestBlock = 128;
    TGeneratorBlock &block = m_generatorBlocks[TextMemo::Upper(GeneratorName)];
    if (block.Left <= 0) {
        // Sizes run 4, 8, 16, 32, 64, 128 and then stay at 128.
        const int size = block.Size <= 0 ? kFirstBlock : qMin(block.Size * 2, kLargestBlock);
        // Called before the block is changed, so if it throws, nothing is left in the block and
        // the next call tries again with the same size.
        block.Next = GetGeneratorValue(GeneratorName, size);
        block.Left = size;
        block.Size = size;
    }
    --block.Left;
    return block.Next++;
}

QString TBaseDatabaseDataModule::GetNextGeneratorValueSQL(const QString &GeneratorName)
{
    return HeldConnection().GetGeneratorSQL(GeneratorName, 1);
}

QString TBaseDatabaseDataModule::GetCurrentServerTimeSQL()
{
    return WithConnection(QStringLiteral("GetCurrentServerTimeSQL"),
                          [&] { return HeldConnection().GetCurrentServerTimeSQL(); });
}

QString TBaseDatabaseDataModule::GetPPSQL(const QString &TableAlias, const QString &ProfileNoColName, int CommType)
{
    return HeldConnection().GetPPSQL(TableAlias, ProfileNoColName, CommType);
}

// ---- settings ----

TSqlTransaction &TBaseDatabaseDataModule::SettingsTransaction()
{
    // An open write transaction is preferred, so a session reads the settings it has written but
    // not yet committed. Otherwise the read-only transaction serves, and without either the call
    // fails.
    TDMBaseDatabaseConnection &m = HeldConnection();
    if (TSqlTransaction *t = m.ReadWriteTransaction())
        return *t;
    TSqlTransaction *t = m.ReadOnlyTransaction();
    if (!t)
        throw EVeskoDatabaseException(QStringLiteral("Database Connection Not Assigned"));
    return *t;
}

QString TBaseDatabaseDataModule::GetGlobalSetting(int SettingNo)
{
    // Reads the setting of the current agency straight from the table, not from the cached
    // settings. A null value comes back as an empty string, which LoadCipherKey and
    // LastUpdateFailure treat as not set.
    try {
        return WithConnection(QStringLiteral("GetGlobalSetting"), [&] {
            return SettingsTransaction()
                .SelectValue(QStringLiteral("select FieldStrValue from Vesko_Settings where FieldNo=:FieldNo and "
                                            "Agency_LinkNo=:AgencyNo"),
                             {{QStringLiteral("FieldNo"), SettingNo}, {QStringLiteral("AgencyNo"), qint64(m_agencyNo)}})
                .toString();
        });
    } catch (const std::exception &e) {
        LogMessage(QStringLiteral("TBaseDatabaseDataModule.GetGlobalSetting Error: SettingNo=%1, ").arg(SettingNo) +
                       What(e),
                   2);
        throw;
    }
}

// Tries the update first and inserts only when no row was changed, so the field name and
// application type of an existing row stay as they were. InsertOnly leaves out the update: an
// existing value is then not overwritten, which CreateCipherKey depends on. An AppType_LinkNo of 0
// is stored as null.
void TBaseDatabaseDataModule::WriteGlobalSetting(TSqlTransaction &T, int SettingNo, const QString &FieldName,
                                                 const QString &Value, int AppType_LinkNo, bool InsertOnly)
{
    QVariantMap p{{QStringLiteral("FieldNo"), SettingNo},
                  {QStringLiteral("AgencyNo"), qint64(m_agencyNo)},
                  {QStringLiteral("Value"), Value}};
    if (!InsertOnly && T.Execute(QStringLiteral("update Vesko_Settings set FieldStrValue=:Value where "
                                                "FieldNo=:FieldNo and Agency_LinkNo=:AgencyNo"),
                                 p) > 0)
        return;
    p.insert(QStringLiteral("FieldName"), FieldName.toUpper());
    p.insert(QStringLiteral("AppType"), AppType_LinkNo != 0 ? QVariant(AppType_LinkNo) : QVariant());
    T.Execute(QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, "
                             "AppType_LinkNo) values (:FieldNo, :AgencyNo, :FieldName, :Value, :AppType)"),
              p);
}

void TBaseDatabaseDataModule::SetGlobalSetting(int SettingNo, const QString &FieldName, const QString &Value,
                                               int AppType_LinkNo)
{
    WithConnection(QStringLiteral("SetGlobalSetting"), [&] {
        StartDBTransaction(true, QStringLiteral("SetGlobalSetting"));
        try {
            WriteGlobalSetting(*ReadWriteTransaction(), SettingNo, FieldName, Value, AppType_LinkNo, false);
            CommitDBTransaction();
        } catch (...) {
            RollbackDBTransaction();
            throw;
        }
    });
    // Whoever caches the settings rows reads them again.
    AgencySettingsPool().ForceAgencyCachedDataRefresh(AliasName(), QStringLiteral("GlobalSettingsCDS"));
}

QDateTime TBaseDatabaseDataModule::EOPDate()
{
    return WithConnection(QStringLiteral("EOPDate"), [&] {
        return SettingsTransaction()
            .SelectValue(QStringLiteral("Select EOPDate From VESKO_Global where Agency_LinkNo=:AgencyNo"),
                         {{QStringLiteral("AgencyNo"), qint64(m_agencyNo)}})
            .toDateTime();
    });
}

// Setting 49 holds four parts separated by semicolons: program, version, reason and one that only
// counts as filled or not. "App;5;Disk full" gives the failure text, the reason and the advice to
// run App version 5 or higher. ";;;" has no filled part and means no failure, so the result is
// empty. The reason is shown only when both program and version are given.
QString TBaseDatabaseDataModule::LastUpdateFailure(const QString &Setting49)
{
    const QString s = Setting49.trimmed();
    if (s.isEmpty())
        return QString();
    QStringList f = s.split(QLatin1Char(';'));
    while (f.size() < 4)
        f << QString();
    bool any = false;
    for (int i = 0; i < 4; ++i)
        any = any || !f.at(i).isEmpty();
    if (!any)
        return QString();
    QString msg = QStringLiteral("The last update to the database failed.");
    if (!f.at(0).isEmpty() && !f.at(1).isEmpty()) {
        if (!f.at(2).isEmpty())
            msg += QStringLiteral(" (Reason: %1)").arg(f.at(2));
        msg += QStringLiteral("\r\n\r\nPlease run %1 version %2 or higher.").arg(f.at(0), f.at(1));
    }
    return msg;
}

QString TBaseDatabaseDataModule::TooOldMessage(int DBType, const QString &AppName)
{
    return QStringLiteral("You must upgrade your database to version %1 before running %2. To perform the upgrade, "
                          "run DBUP.EXE in the Vesko Common Files directory.")
        .arg(QStringLiteral("117.%1").arg(RequiredMinorVersion(DBType)), AppName);
}

// The minor version is padded to three digits like the step names, so 117 and 33 read as 117.033.
// The advice line appears only when MinVersion is not blank.
QString TBaseDatabaseDataModule::TooNewMessage(int TableVersion, int TableMinorVersion, const QString &MinVersion,
                                               const QString &AppName)
{
    QString msg = QStringLiteral("The database is at version %1.%2, newer than this version of %3 can use.")
                      .arg(TableVersion)
                      .arg(TableMinorVersion, 3, 10, QLatin1Char('0'))
                      .arg(AppName);
    if (!MinVersion.trimmed().isEmpty())
        msg += QStringLiteral("\r\n\r\nPlease run %1 version %2 or higher.").arg(AppName, MinVersion.trimmed());
    return msg;
}

// Lets a database in only between two bounds: at least 117 with the minor version required for its
// type, and at most the version of the newest step this program carries. If that step is 117.32, a
// database at 117.33 is refused as too new. A version that could not be read arrives as 0 and
// counts as too old.
void TBaseDatabaseDataModule::CheckTableVersion(int DBType, int TableVersion, int TableMinorVersion,
                                                const QString &MinVersion, const QString &AppName)
{
    if (TableVersion < 117 || (TableVersion == 117 && TableMinorVersion < RequiredMinorVersion(DBType)))
        throw EVeskoDatabaseVersionException(TooOldMessage(DBType, AppName));
    // A database upgraded by a newer program may hold what this one would
    // misread or overwrite.
    const SchemaUpdater::TVersion program = SchemaUpdater::ProgramVersion();
    if (program < SchemaUpdater::TVersion{TableVersion, TableMinorVersion})
        throw EVeskoDatabaseVersionException(TooNewMessage(TableVersion, TableMinorVersion, MinVersion, AppName));
}

// Besides setting the flag this hands the whole current record to the settings pool, so
// m_agencySettings must be complete when it is called.
void TBaseDatabaseDataModule::SetAllowBranch(int Value)
{
    m_agencySettings.AllowBranch = Value;
    AgencySettingsPool().UpdateAgencySettings(AgencySettingsTag(), m_agencySettings);
}

QString TBaseDatabaseDataModule::CipherKeyString() const
{
    return RijndaelCipher::KeyBlockToHex(m_agencySettings.CipherKey);
}

// Fills m_agencySettings from the pool when it holds a record for this agency, else from the
// database. The order matters: a failed upgrade is reported first, then the schema version is
// checked, and only then are the key and the remaining settings read, since an unsuitable schema
// could make those reads meaningless.
void TBaseDatabaseDataModule::LoadAgencySettings()
{
    WithConnection(QStringLiteral("LoadAgencySettings"), [&] {
        GetDBServerVersion();
        m_passwordExpireXDays = 0;
        m_passwordExpired = false;
        TAgencySettingsRec rec;
        if (AgencySettingsPool().GetAgencySettings(AgencySettingsTag(), rec)) {
            m_agencySettings = rec;
            if (m_agencySettings.EUAEnabled)
                m_passwordExpireXDays = 90;
            return;
        }
        rec = TAgencySettingsRec();

        const QString failure = LastUpdateFailure(GetGlobalSetting(49));
        if (!failure.isEmpty())
            throw Exception(failure);
        try {
            rec.QMWUpdateURL = GetGlobalSetting(2048);
        } catch (...) {
            rec.QMWUpdateURL.clear();
        }

        const QList<QVariantList> version = SettingsTransaction().SelectRows(
            QStringLiteral("Select T.MinVersion, T.QMPMINVERSION, T.TableVersionNo, T.QMPTABLEVERSIONNO, "
                           "T.KDVMinorVersionNo TableMinorVersionNo, T.QMPMINORVERSIONNO From TableVersion T "
                           "Where T.ActiveVersion='Y'"));
        if (!version.isEmpty()) {
            const QVariantList &v = version.first();
            bool ok = false;
            // Read through text so that a value which is not a whole number becomes 0, which
            // CheckTableVersion then refuses.
            rec.TableVersion = v.at(2).toString().toInt(&ok);
            if (!ok)
                rec.TableVersion = 0;
            rec.TableMinorVersion = v.at(4).toInt();
            rec.MinVersion = v.at(0).toString();
        }
        CheckTableVersion(DBType(), rec.TableVersion, rec.TableMinorVersion, rec.MinVersion, m_appName);

        TDMBaseDatabaseConnection &m = HeldConnection();
        rec.SyncGUIDNo = m.GetSyncGuidNo();
        rec.SyncGUID = m.GetSyncGuid();
        rec.SyncAllowCC = true;
        if (rec.SyncGUIDNo > 0) {
            const QList<QVariantList> sync = SettingsTransaction().SelectRows(
                QStringLiteral("SELECT ALLOWSYNCCC FROM SYNCDBGUID WHERE SYNCDBGUIDNO = :SYNCDBGUIDNO AND "
                               "AGENCY_LINKNO=:AGENCYNO"),
                {{QStringLiteral("SYNCDBGUIDNO"), qint64(rec.SyncGUIDNo)},
                 {QStringLiteral("AGENCYNO"), qint64(m_agencyNo)}});
            if (sync.isEmpty())
                throw EVeskoDatabaseConnectException(
                    QStringLiteral("Unable to find Sync database information.  Your database maybe corrupt.\r\n\r\n"
                                   "Please contact Vesko support about database synchronization."));
            rec.SyncAllowCC = sync.first().at(0).toString() == QLatin1String("Y");
        }
        // The key check below asks whether this is a synchronized copy.
        m_agencySettings.SyncGUIDNo = rec.SyncGUIDNo;

        // LoadCipherKey may have to create a key for an agency without one, so this step can write
        // to the database.
        RijndaelCipher::TKeyBlock key{};
        LoadCipherKey(key);
        rec.CipherKey = key;

        LoadCardTypes();
        rec.EUAEnabled = GetEUAEnabled();
        rec.CountryVersionNo = GetGlobalSetting(39).toInt();
        rec.PasswordStrength = 0;
        if (rec.EUAEnabled || !m_appUserName.isEmpty()) {
            rec.PasswordStrength = GetGlobalSetting(52).toInt();
            m_passwordExpireXDays = GetGlobalSetting(51).toInt();
        }
        // Must come before SetAllowBranch, which changes this member and passes it on to the pool.
        m_agencySettings = rec;
        SetAllowBranch(GetGlobalSetting(29).toInt());
        if (rec.SyncGUIDNo > 1 && m_appType == 1)
            throw EVeskoDatabaseConnectException(QStringLiteral("Cannot connect to a Sync Copy database"));
        if (m_passwordExpireXDays == 0 && rec.EUAEnabled)
            m_passwordExpireXDays = 90;
    });
}

void TBaseDatabaseDataModule::LoadCardTypes()
{
    if (g_cardTypesLoaded.load())
        return;
    CreditCardFuncs::TCardTypeList list;
    const QList<QVariantList> rows = SettingsTransaction().SelectRows(
        QStringLiteral("SELECT ccl.CCNO, cct.CODE FROM CCNO_LOOKUP ccl   LEFT JOIN CCTYPES cct ON ccl.CCTYPE_LINKNO = "
                       "cct.TYPENO order by ccl.ccno"));
    for (const QVariantList &r : rows) {
        bool ok = false;
        const int no = r.at(0).toString().toInt(&ok);
        // The left join gives a null code when the type is missing. Such a row, or one whose
        // number cannot be read, is logged and left out, and the others still load.
        if (!ok || r.at(1).isNull()) {
            LogMessage(QStringLiteral("GetCCCodeList Error: ") + r.at(0).toString() + QStringLiteral(", ") +
                           r.at(1).toString(),
                       2);
            continue;
        }
        list << CreditCardFuncs::TCardType{r.at(1).toString(), no};
    }
    CreditCardFuncs::SetCardTypes(list);
    // Set only after the list is in place; if the query throws, the flag stays false and the next
    // call loads again.
    g_cardTypesLoaded.store(true);
}

// ---- card-data key ----

QString TBaseDatabaseDataModule::CipherTestText()
{
    return kCipherTestText;
}

// Derives a key from setting 47 and tests it on setting 48. A wrong key can either throw or
// produce other text, and both count as a failed test. The legacy cipher form is tried with the
// same key before giving up. Key is written only on success, so the caller's block is unchanged
// when the result is false.
bool TBaseDatabaseDataModule::DeriveStoredKey(const QString &G, const QString &T, RijndaelCipher::TKeyBlock &Key)
{
    const RijndaelCipher::TKeyBlock k = HeldConnection().GetEncryptionCipherKey(G);
    bool right = false;
    try {
        right = RijndaelCipher::DecryptHexToStr(T, k) == kCipherTestText;
    } catch (...) {
    }
    if (!right) {
        try {
            right = RijndaelCipher::LegacyDecryptHexToStr(T, k) == kCipherTestText;
        } catch (...) {
        }
    }
    if (right)
        Key = k;
    return right;
}

// Settings 47 and 48 only make sense as a pair. With both present the key is derived and tested.
// With only one the load is refused, because making a new key could cut off data enciphered under
// the old one. With neither, the agency has no key yet and CreateCipherKey makes one.
void TBaseDatabaseDataModule::LoadCipherKey(RijndaelCipher::TKeyBlock &Key)
{
    const QString g = GetGlobalSetting(47);
    const QString t = GetGlobalSetting(48);
    if (!g.isEmpty() && !t.isEmpty()) {
        if (!DeriveStoredKey(g, t, Key))
            throw EVeskoDatabaseConnectException(QStringLiteral("Invalid Encryption Key"));
        return;
    }
    if (!g.isEmpty() || !t.isEmpty())
        throw EVeskoDatabaseConnectException(QStringLiteral("Database Partially Encrypted"));
    CreateCipherKey(Key);
}

// One query over all the card tables: each part looks for a row of this agency with a plain number
// that is not blank or an enciphered value that is not null. A table added to CardTables is
// covered here without further change.
bool TBaseDatabaseDataModule::HasStoredCardData()
{
    QStringList parts;
    for (const TCardColumns &c : CardTables())
        parts << QStringLiteral("select 1 as Found from %1 where Agency_LinkNo=:AgencyNo and ((%2 is not null and "
                                "%2 <> '') or %3 is not null)")
                     .arg(c.Table, c.PlainColumn, c.EncryptColumn);
    return !SettingsTransaction()
                .SelectRows(parts.join(QStringLiteral(" union all ")), {{QStringLiteral("AgencyNo"), qint64(m_agencyNo)}})
                .isEmpty();
}

// Makes and stores the first key of an agency. It refuses Oracle, a synchronized copy and an
// agency that already has card data, and Key is set only when the stored pair leads back to it.
void TBaseDatabaseDataModule::CreateCipherKey(RijndaelCipher::TKeyBlock &Key)
{
    if (DBType() == 1)
        throw Exception(QStringLiteral("Cannot Set Encryption Key On Oracle Database"));
    if (SyncCopyEnabled())
        throw EVeskoDatabaseConnectException(QStringLiteral("Cannot set encryption key on a Sync copy database"));
    if (HasStoredCardData())
        throw EVeskoDatabaseConnectException(
            QStringLiteral("Cannot set encryption key on a database that already hass CC data"));
    const QString g = QUuid::createUuid().toString(QUuid::WithBraces).toUpper();
    const RijndaelCipher::TKeyBlock k = HeldConnection().GetEncryptionCipherKey(g);
    // The key is used only once both settings are committed: card data
    // enciphered under a key nobody can derive again would be lost. So they
    // go in a transaction of their own, which a caller's rollback cannot
    // undo, and are only ever inserted: a session that made a key at the
    // same moment wins, and this one takes that key.
    try {
        auto t = HeldConnection().DBConnection()->StartTransaction(TSqlTransactionOptions::ReadWrite());
        try {
            WriteGlobalSetting(*t, 47, QStringLiteral("VESKOCIPHERGUID"), g, 0, true);
            // The check value is written in the same transaction as the GUID, since LoadCipherKey
            // refuses an agency that has only one of them.
            WriteGlobalSetting(*t, 48, QStringLiteral("VESKOCIPHERTEST"), RijndaelCipher::EncryptStrToHex(kCipherTestText, k),
                               0, true);
            t->Commit();
        } catch (...) {
            t->Rollback();
            throw;
        }
    } catch (const std::exception &e) {
        LogMessage(QStringLiteral("TBaseDatabaseDataModule.CreateCipherKey Error: ") + What(e), 2);
        QString storedG, storedT;
        try {
            // A fresh transaction, so that it sees rows another session has committed in the
            // meantime.
            auto t = HeldConnection().DBConnection()->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
            storedG = t->SelectValue(QStringLiteral("select FieldStrValue from Vesko_Settings where FieldNo=47 and "
                                                    "Agency_LinkNo=:AgencyNo"),
                                     {{QStringLiteral("AgencyNo"), qint64(m_agencyNo)}})
                          .toString();
            storedT = t->SelectValue(QStringLiteral("select FieldStrValue from Vesko_Settings where FieldNo=48 and "
                                                    "Agency_LinkNo=:AgencyNo"),
                                     {{QStringLiteral("AgencyNo"), qint64(m_agencyNo)}})
                          .toString();
            t->Commit();
        } catch (...) {
        }
        // Another session's key is taken only if both values were read and pass the same test as
        // in LoadCipherKey. If not, the error reported is the one from the failed insert.
        if (!storedG.isEmpty() && !storedT.isEmpty() && DeriveStoredKey(storedG, storedT, Key))
            return;
        throw EVeskoDatabaseConnectException(
            QStringLiteral("The new encryption key could not be stored, so the login was stopped. Please try again; "
                           "if this keeps happening, contact your system administrator.\r\n\r\n") +
            What(e));
    }
    Key = k;
    AgencySettingsPool().ForceAgencyCachedDataRefresh(AliasName(), QStringLiteral("GlobalSettingsCDS"));
    LogSystemEvent(QStringLiteral("Initialization"), QStringLiteral("Setting Encryption Key"), -1, QString());
}

// ---- card data ----

QByteArray TBaseDatabaseDataModule::EncryptStr(const QString &StrValue) const
{
    // Enciphers with the key from m_agencySettings, as the other card-data methods here do, so
    // LoadAgencySettings must have succeeded first.
    QByteArray out;
    RijndaelCipher::EncryptStrToStream(StrValue, m_agencySettings.CipherKey, out);
    return out;
}

QString TBaseDatabaseDataModule::DecryptBytes(const QVariant &Encrypted) const
{
    return RijndaelCipher::DecryptBlobToStr(Encrypted, m_agencySettings.CipherKey);
}

// Blank text clears the field instead of storing an enciphered blank, so a value that is not null
// means there is a number; HasStoredCardData counts on that.
void TBaseDatabaseDataModule::EncryptField(const QString &StrValue, TField &F) const
{
    if (StrValue.isEmpty())
        F.Clear();
    else
        F.SetValue(EncryptStr(StrValue));
}

QString TBaseDatabaseDataModule::DecryptField(const TField &F) const
{
    return RijndaelCipher::DecryptBlobToStr(F, m_agencySettings.CipherKey);
}

void TBaseDatabaseDataModule::DecryptFieldToStream(const TField &F, QIODevice &TargetStream) const
{
    if (F.IsNull())
        return;
    RijndaelCipher::DecryptStream(F.Value().toByteArray(), TargetStream, m_agencySettings.CipherKey);
}

QVariant TBaseDatabaseDataModule::EncryptParam(const QString &StrValue) const
{
    // The empty case is a null that still carries the byte array type, so the parameter is known
    // to be binary when it is bound.
    if (StrValue.isEmpty())
        return QVariant(QMetaType::fromType<QByteArray>());
    return EncryptStr(StrValue);
}

QVariant TBaseDatabaseDataModule::EncryptParamFromStream(QIODevice &SourceStream) const
{
    QByteArray out;
    RijndaelCipher::EncryptStream(SourceStream, m_agencySettings.CipherKey, out);
    return out;
}

QString TBaseDatabaseDataModule::MaskNo(const QString &NumberStr, bool IsCC) const
{
    return CreditCardFuncs::MaskCardText(NumberStr, IsCC);
}

// Tells a masked number by four X in a row, in either case: "XXXX1234" is masked, "12341234" is
// not. SaveCardNumber relies on this to leave a stored number alone.
bool TBaseDatabaseDataModule::IsMaskedNumber(const QString &Text)
{
    return Text.contains(QLatin1String("XXXX"), Qt::CaseInsensitive);
}

// Each entry gives the table, its key column, the column for the masked text and the column for
// the enciphered number, in this order. SaveCardNumber, ReadCardNumber and HasStoredCardData build
// their SQL from it, so a table with card numbers has to be listed to be handled by them.
const QList<TBaseDatabaseDataModule::TCardColumns> &TBaseDatabaseDataModule::CardTables()
{
    static const QList<TCardColumns> tables{
        {QStringLiteral("CC"), QStringLiteral("CCNO"), QStringLiteral("CCNUMBER"), QStringLiteral("NUMBERENCRYPT")},
        {QStringLiteral("PAYMENT"), QStringLiteral("PAYMENTNO"), QStringLiteral("CKCCNO"),
         QStringLiteral("CKCCNOENCRYPT")},
        {QStringLiteral("BOOKING"), QStringLiteral("BOOKINGNO"), QStringLiteral("QUORVELCCNO"),
         QStringLiteral("QUORVELCCNOENCRYPT")},
        {QStringLiteral("RESCARDRESERVATION"), QStringLiteral("RESERVATIONNO"), QStringLiteral("PAY1CHECKCCNO"),
         QStringLiteral("PAY1CHECKCCNOENCRYPT")},
    };
    return tables;
}

// The caller's name is only compared, without regard to case; the names that go into the SQL text
// come from the list. An unlisted table raises an error.
TBaseDatabaseDataModule::TCardColumns TBaseDatabaseDataModule::CardColumns(const QString &TableName)
{
    for (const TCardColumns &c : CardTables())
        if (c.Table.compare(TableName, Qt::CaseInsensitive) == 0)
            return c;
    throw EVeskoDatabaseException(QStringLiteral("Table %1 holds no card numbers").arg(TableName));
}

void TBaseDatabaseDataModule::SaveCardNumber(const QString &TableName, qint64 KeyValue, const QString &Text, bool IsCC)
{
    const TCardColumns c = CardColumns(TableName);
    // The user was shown the masked number and left it: the stored full
    // number stays, and the masked text is never enciphered over it.
    if (IsMaskedNumber(Text))
        return;
    WithConnection(QStringLiteral("SaveCardNumber"), [&] {
        StartDBTransaction(true, QStringLiteral("SaveCardNumber"));
        try {
            const QString trimmed = Text.trimmed();
            QVariantMap p{{QStringLiteral("Key"), KeyValue}, {QStringLiteral("AgencyNo"), qint64(m_agencyNo)}};
            // Blank text sets both columns to null, which removes the number. Otherwise the
            // readable column gets the masked form only and the full number goes into the
            // enciphered one.
            p.insert(QStringLiteral("Plain"), trimmed.isEmpty() ? QVariant() : QVariant(MaskNo(trimmed, IsCC)));
            p.insert(QStringLiteral("Enc"), EncryptParam(trimmed));
            const qint64 n = ReadWriteTransaction()->Execute(
                QStringLiteral("update %1 set %2=:Plain, %3=:Enc, CCDataMasked='N' where %4=:Key and "
                               "Agency_LinkNo=:AgencyNo")
                    .arg(c.Table, c.PlainColumn, c.EncryptColumn, c.KeyColumn),
                p);
            // No row changed means the key does not exist or belongs to another agency. Throwing
            // here leads to the rollback below, so the caller does not take the number as saved.
            if (n != 1)
                throw EVeskoDatabaseException(QStringLiteral("Error Updating ") + c.Table +
                                              QStringLiteral(" Encrypted Fields"));
            CommitDBTransaction();
        } catch (...) {
            RollbackDBTransaction();
            throw;
        }
    });
}

QString TBaseDatabaseDataModule::ReadCardNumber(const QString &TableName, qint64 KeyValue)
{
    const TCardColumns c = CardColumns(TableName);
    const QVariant enc = WithConnection(QStringLiteral("ReadCardNumber"), [&] {
        return SettingsTransaction().SelectValue(
            QStringLiteral("select %1 from %2 where %3=:Key and Agency_LinkNo=:AgencyNo")
                .arg(c.EncryptColumn, c.Table, c.KeyColumn),
            {{QStringLiteral("Key"), KeyValue}, {QStringLiteral("AgencyNo"), qint64(m_agencyNo)}});
    });
    return DecryptBytes(enc);
}

// Gives the stored form of a password: the scrypt hash, enciphered once more. The first
// administrator's password is stored in the same form, so CheckPasswordAgainstEncryptedHash can
// read both.
QString TBaseDatabaseDataModule::HashAndEncryptPassword(const QString &Password,
                                                        const RijndaelCipher::TKeyBlock &CipherKey)
{
    return RijndaelCipher::EncryptStrToHex(TScrypt::HashPassword(Password), CipherKey);
}

// Undoes the outer encryption and lets scrypt compare. A blank stored value, or one that cannot be
// deciphered with this key, counts as a wrong password and not as an error.
bool TBaseDatabaseDataModule::CheckPasswordAgainstEncryptedHash(const QString &Password,
                                                                const QString &EncryptedPasswordHash,
                                                                const RijndaelCipher::TKeyBlock &CipherKey)
{
    if (EncryptedPasswordHash.isEmpty())
        return false;
    try {
        return TScrypt::CheckPassword(Password, RijndaelCipher::DecryptHexToStr(EncryptedPasswordHash, CipherKey));
    } catch (...) {
        return false;
    }
}

// ---- database users ----

void TBaseDatabaseDataModule::AddModifyDBUser(const QString &Username, const QString &Password)
{
    // Does nothing for types other than 0. A session with an application user cannot change the
    // database administrator's account either; that request is dropped without an error.
    if (DBType() != 0)
        return;
    const bool sysdba = DatabaseAdministrator::Is(Username);
    if (sysdba && !m_appUserName.isEmpty())
        return;
    WithConnection(QStringLiteral("AddDBUser"), [&] {
        TDMBaseDatabaseConnection &m = HeldConnection();
        m.AddModifyDBUser(Username, Password);
        // Rights are granted only when the connection itself is the administrator's, and not to
        // the administrator, who is the one granting them.
        if (DatabaseAdministrator::Is(m_databaseInfo->Username) && !sysdba)
            m.GrantOrRevoke(true, Username, true);
    });
}

void TBaseDatabaseDataModule::DeleteDBUser(const QString &Username)
{
    if (DBType() != 0 || DatabaseAdministrator::Is(Username))
        return;
    WithConnection(QStringLiteral("DeleteDBUser"), [&] { HeldConnection().DeleteDBUser(Username); });
}

void TBaseDatabaseDataModule::GrantOrRevoke(bool IsGrant, const QString &LName, bool GrantAll)
{
    HeldConnection().GrantOrRevoke(IsGrant, LName, GrantAll);
}

void TBaseDatabaseDataModule::ResetCurrentUserPassword(const QString &NewPassword)
{
    TDMBaseDatabaseConnection &m = HeldConnection();
    if (m_username.toUpper() == m.DBUserName().toUpper())
        m.SetDBPassword(NewPassword);
}

// ---- logging ----

namespace {
// The session's mark before its log lines, made once per session id.
QString SessionMark(const QString &SessionID)
{
    // Only the first six characters of the id go into the mark: "ABCDEF123456" gives
    // "ABCDEF-XXXX}" and a tab, which helps to tell sessions apart without writing the whole id.
    return TextMemo::Of(SessionID, [](const QString &Id) { return Id.left(6) + QStringLiteral("-XXXX}\t"); });
}
}

void TBaseDatabaseDataModule::LogMessage(const QString &Msg, int Priority)
{
    if (!DatabaseLog::Keeps(Priority))
        return;
    if (m_sessionID.isEmpty())
        DatabaseLog::Add(Priority, Msg);
    else
        DatabaseLog::Add(Priority, Msg, SessionMark(m_sessionID));
}

void TBaseDatabaseDataModule::LogMaskedMessage(const QString &MaskedMsg, int Priority)
{
    if (!DatabaseLog::Keeps(Priority))
        return;
    // The session prefix ends in a tab, so masking it with the text would change nothing.
    if (m_sessionID.isEmpty())
        DatabaseLog::AddMasked(Priority, MaskedMsg);
    else
        DatabaseLog::AddMasked(Priority, MaskedMsg, SessionMark(m_sessionID));
}

QString TBaseDatabaseDataModule::LogMark() const
{
    return m_sessionID.isEmpty() ? QString() : SessionMark(m_sessionID);
}

void TBaseDatabaseDataModule::LogMsg(const QString &TableName, const QString &LogAction, qint64 RecNo,
                                     const QString &Description, const QString &FieldName, const QString &OldValue,
                                     const QString &NewValue, const QString &UserID)
{
    // Every change-log row passes here: texts from clients, ad-hoc query
    // texts and old and new values are stored with card numbers masked, cut
    // to their columns only after masking. The names are cut to their
    // columns too: a log row is never refused for a long name.
    WithConnection(QStringLiteral("LogMsg"), [&] {
        // The cut comes after masking because a card number cut in half at the end of a column
        // might no longer be recognised and would stay readable in part.
        HeldConnection().LogMsg(TableName.left(60), LogAction.left(40), RecNo,
                                LogMasking::MaskSecretsForColumn(Description, 255), FieldName.left(60),
                                LogMasking::MaskSecretsForColumn(OldValue, 2048),
                                LogMasking::MaskSecretsForColumn(NewValue, 2048), UserID.left(40));
    });
}

// Writes a change-log row under the table name "System". For type 0 these rows are written one at
// a time, under a lock shared by all sessions of the process; other types write without it.
void TBaseDatabaseDataModule::LogSystemEvent(const QString &LogAction, const QString &Description, qint64 RecNo,
                                             const QString &UserID)
{
    static QMutex lock;
    if (DBType() == 0) {
        QMutexLocker guard(&lock);
        LogMsg(QStringLiteral("System"), LogAction, RecNo, Description, QString(), QString(), QString(), UserID);
    } else {
        LogMsg(QStringLiteral("System"), LogAction, RecNo, Description, QString(), QString(), QString(), UserID);
    }
}
