/*
 * Opens PostgreSQL sessions, puts the agency context into their transactions and works out agency
 * card keys. DoConnect may log in twice: first as administrator, just to fetch the key-encryption
 * value into m_kek, then as the user whose connection stays open. GetEncryptionCipherKey works
 * from m_kek and fetches it late if the connect left it empty. The agency context ends with its
 * transaction, so each new one needs it set again, by SetAgencyConnectionValues or by a select
 * that carries the items of AgencyContextItems.
 */
#include "database/connection/TOraDatabaseDataModule.h"

#include "database/connection/DatabasePaths.h"
#include "database/connection/VeskoDatabaseExceptions.h"
#include "database/ciphers/RijndaelCipherQMO.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/SqlTypes.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"

TOraDatabaseDataModule::TOraDatabaseDataModule(TClock *Clock)
    : TDMBaseDatabaseConnection(Clock)
{
    SetConnectionParam(QStringLiteral("DriverID"), QStringLiteral("PG"));
    m_databaseInfo.DBType = 1;
}

TOraDatabaseDataModule::~TOraDatabaseDataModule()
{
    m_kek.fill(QLatin1Char('0'));
}

void TOraDatabaseDataModule::SetItemInfo(TDatabaseInfo &DBInfo, const QString &AliasName, const QString &DatabasePath,
                                         const QString &DBUsername, const QString &DBPassword,
                                         const QString &AdminUsername, const QString &AdminPassword)
{
    DatabasePaths::SetOraItemInfo(DBInfo, AliasName, DatabasePath, DBUsername, DBPassword, AdminUsername,
                                  AdminPassword);
}

void TOraDatabaseDataModule::SetDBInfo(const QString &AliasName, const QString &DatabasePath,
                                       const QString &DBUsername, const QString &DBPassword,
                                       const QString &AdminUsername, const QString &AdminPassword)
{
    SetItemInfo(m_databaseInfo, AliasName, DatabasePath, DBUsername, DBPassword, AdminUsername, AdminPassword);
}

QString TOraDatabaseDataModule::GetGenericTableName()
{
    // PostgreSQL has no one-row table; this stands in for it after "from".
    return QStringLiteral("(select 1) as dual");
}

// Drops one trailing backslash, so the path "vesko\" names the database "vesko". MakeConnectParams
// and GetDatabaseName both go through here and so agree on the name.
QString TOraDatabaseDataModule::ServiceName() const
{
    QString service = m_databaseInfo.Path;
    if (service.endsWith(QLatin1Char('\\')))
        service.chop(1);
    return service;
}

QString TOraDatabaseDataModule::GetDatabaseName()
{
    // A single arg() call with three strings fills them in one pass, so a percent sign in a value
    // is not taken for a marker. Host "db1", port "5432" and path "vesko" give "host=db1 port=5432
    // dbname=vesko".
    return QStringLiteral("host=%1 port=%2 dbname=%3").arg(m_databaseInfo.HostName, m_databaseInfo.DBPort, ServiceName());
}

TSqlConnectParams TOraDatabaseDataModule::MakeConnectParams()
{
    TSqlConnectParams p;
    p.Engine = TSqlEngine::PostgreSQL;
    p.Host = GetConnectionParam(QStringLiteral("SERVER"));
    // An empty or non-numeric port becomes 0 here, not an error.
    p.Port = m_databaseInfo.DBPort.toInt();
    p.Database = ServiceName();
    p.User = GetConnectionParam(QStringLiteral("USER_NAME"));
    p.Password = GetConnectionParam(QStringLiteral("PASSWORD"));
    return p;
}

namespace
{
// The transaction-local settings the procedure would write, as plain
// select-list items: no procedure and view trigger to run for every
// transaction.
const QString kContextItems = QStringLiteral("set_config('vesko.agency_linkno', :VESKOCTXAGENCYNO, true), "
                                             "set_config('vesko.loginname', :VESKOCTXLOGINNAME, true)");
}

QString TOraDatabaseDataModule::ContextLoginName() const
{
    return !m_appUserName.isEmpty() ? m_appUserName : m_databaseInfo.Username;
}

std::optional<TDMBaseDatabaseConnection::TContextItems> TOraDatabaseDataModule::AgencyContextItems() const
{
    const QString login = ContextLoginName();
    // Without a login there is no context to offer. The caller decides what that means;
    // SetAgencyConnectionValues raises.
    if (login.isEmpty())
        return std::nullopt;
    // set_config() takes text, so the number is bound as a string. It also opens the last field,
    // which differs for each pair of agency and login: agency 12 with login MARY gives "12", a
    // line feed, "MARY". A number holds no line feed, so two pairs cannot run together into the
    // same text.
    const QString agency = QString::number(m_agencyNo);
    return TContextItems{kContextItems,
                         {{QStringLiteral("VESKOCTXAGENCYNO"), agency}, {QStringLiteral("VESKOCTXLOGINNAME"), login}},
                         2,
                         agency + QLatin1Char('\n') + login};
}

void TOraDatabaseDataModule::SetAgencyConnectionValues()
{
    const std::optional<TContextItems> items = AgencyContextItems();
    if (!items)
        throw EVeskoDatabaseException(QStringLiteral("SetAgencyConnectionValues LOGINNAME cannot be blank."));
    // Has to run on the write transaction itself: the "true" in both set_config() calls limits the
    // values to the transaction that sets them, so writes on another one would not see them.
    WriteTransaction().SelectValue(QStringLiteral("select ") + items->Sql, items->Params);
}

void TOraDatabaseDataModule::ClearAgencyConnectionValues()
{
    // Nothing to do: transaction-local settings end with the commit or
    // rollback, one round trip less for every save.
}

TSqlTransactionOptions TOraDatabaseDataModule::ReadTransactionOptions() const
{
    TSqlTransactionOptions o = TSqlTransactionOptions::ReadWrite();
    // Once a statement fails, PostgreSQL refuses all further ones in that transaction until it is
    // rolled back, and reads share theirs with later reads.
    o.BeginsAnewAfterFailure = true;
    return o;
}

void TOraDatabaseDataModule::DoConnect()
{
    // Forgets the value of an earlier connect, so that a reconnect without an administrator does
    // not go on with it.
    m_kek.clear();
    try {
        if (!m_databaseInfo.AdminUsername.isEmpty()) {
            const QString user = m_databaseInfo.Username;
            const QString password = m_databaseInfo.Password;
            // Puts the user's login back when the enclosing block ends, by exception too. On the
            // normal path that is before the second DoConnect, which therefore logs in as the user
            // and not as the administrator.
            struct Restore
            {
                TDatabaseInfo &info;
                QString user, password;
                ~Restore()
                {
                    info.Username = user;
                    info.Password = password;
                }
            } restore{m_databaseInfo, user, password};
            m_databaseInfo.Username = m_databaseInfo.AdminUsername;
            m_databaseInfo.Password = m_databaseInfo.AdminPassword;
            TDMBaseDatabaseConnection::DoConnect();
            try {
                // Read on the fresh connection directly: the module counts as
                // connecting until the user login is made.
                auto t = DBConnection()->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
                m_kek = t->SelectValue(QStringLiteral("select kekval from global_kek where isactive='Y'")).toString();
                t->Commit();
            } catch (...) {
                // The base connect has already succeeded here, so a failed read must close the
                // administrator's connection before the exception leaves; otherwise the module
                // would keep it as its own.
                DoDisconnect();
                throw;
            }
            DoDisconnect();
        }
        TDMBaseDatabaseConnection::DoConnect();
    } catch (const ESqlLoginFailed &e) {
        // Reached for a refused login of either the administrator or the user. Both end as the
        // same exception type, while other errors are logged and passed on unchanged.
        LogWithSession(e.Message(), 9);
        // A bad login is never worth a retry.
        throw EVeskoDatabaseConnectInvalidUserNamePasswordException(e.Message());
    } catch (const std::exception &e) {
        LogWithSession(QString::fromUtf8(e.what()), 9);
        throw;
    }
}

QString TOraDatabaseDataModule::GetSyncGuid()
{
    try {
        return SelectFirstValue(QStringLiteral("SELECT S.DBGUID FROM SYNCDBGUID S JOIN AGENCY A ON "
                                               "A.AGENCYNO=S.AGENCY_LINKNO AND A.SYNCDBGUIDNO_PTR=S.SYNCDBGUIDNO WHERE "
                                               "A.AGENCYNO=:AgencyNo"),
                                {{QStringLiteral("AgencyNo"), qint64(m_agencyNo)}})
            .toString();
    } catch (const std::exception &) {
        // A failed query is reported as an empty GUID, so callers need no handler but cannot see
        // the cause.
        return QString();
    }
}

int TOraDatabaseDataModule::GetSyncGuidNo()
{
    try {
        return SelectFirstValue(QStringLiteral("SELECT SYNCDBGUIDNO_PTR FROM AGENCY WHERE AGENCYNO=:AgencyNo"),
                                {{QStringLiteral("AgencyNo"), qint64(m_agencyNo)}})
            .toInt();
    } catch (const std::exception &) {
        // As in GetSyncGuid, failure becomes a plain value; a null pointer column also reads as 0.
        return 0;
    }
}

QString TOraDatabaseDataModule::ReadKEK()
{
    // Takes host, port and database from the module's own parameters and swaps only the login in
    // this local copy. The module's open connection and m_databaseInfo stay untouched, so this can
    // run in the middle of a user's session.
    TSqlConnectParams p = MakeConnectParams();
    p.User = m_databaseInfo.AdminUsername;
    p.Password = m_databaseInfo.AdminPassword;
    auto c = TSqlConnection::Open(p);
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    const QString kek = t->SelectValue(QStringLiteral("select kekval from global_kek where isactive='Y'")).toString();
    t->Commit();
    return kek;
}

std::array<std::uint8_t, 16> TOraDatabaseDataModule::GetEncryptionCipherKey(const QString &AgencyGUID)
{
    // A pooled connection first made for a session without the administrator
    // has no key-encryption value; a later session that names one reads it now.
    if (m_kek.isEmpty() && !m_databaseInfo.AdminUsername.isEmpty())
        m_kek = ReadKEK();
    // Stops before decryption when neither the connect nor the late read gave a value.
    if (m_kek.isEmpty())
        throw EVeskoDatabaseConnectException(
            QStringLiteral("The database's key-encryption key could not be read: the login names no database "
                           "administrator, or the database has no active key."));
    RijndaelCipher::TKeyBlock key{};
    RijndaelCipherQMO::DecryptKeyBlock(AgencyGUID, m_kek, key);
    return key;
}

QString TOraDatabaseDataModule::GetGeneratorSQL(const QString &GeneratorName, int Count)
{
    // The schema's gen_id() reserves the whole block, so callers that take
    // Count values at once get them all.
    SqlNames::CheckIdentifier(GeneratorName, "generator");
    // The name lands inside a quoted literal and cannot be bound, hence the identifier check
    // first. PostgreSQL does not fold literals to lower case as it does unquoted names, so that is
    // done here: "CARD_GEN" with 5 gives gen_id('card_gen', 5).
    return QStringLiteral("gen_id('%1', %2)").arg(GeneratorName.toLower()).arg(Count);
}

void TOraDatabaseDataModule::CancelQuery()
{
    // Without a connection there is nothing to cancel, and the call does nothing.
    if (TSqlConnection *c = DBConnection())
        c->Cancel();
}
