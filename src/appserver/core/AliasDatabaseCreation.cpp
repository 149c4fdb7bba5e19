/*
 * Makes or fills the database that a server alias names, then gives it its first agency. Create
 * resolves the alias and splits by engine: DBType 1 goes the PostgreSQL way, any other value the
 * embedded engine's way. On PostgreSQL two logins work in turn: the alias's administrator makes a
 * missing role and database in PreparePostgres, then the program's role opens the database and
 * creates the schema, so that it owns the tables. The administrator password for the new agency is
 * asked for late, after the checks that could make it pointless.
 */
#include "appserver/core/AliasDatabaseCreation.h"

#include "database/aliases/AppServerAlias.h"
#include "database/connection/TIBDatabaseDataModule.h"
#include "database/connection/TOraDatabaseDataModule.h"
#include "framework/server/TVeskoAppServerMethods.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"

namespace {

// The connection an alias's logins make, worked out by the engine's own session module.
template <class TModule>
class TAliasConnection : public TModule
{
public:
    // Fills the session module as a login would, but stops at the parameters and opens nothing.
    // SetDBInfo must come first, since DatabaseInfo and GetDatabaseName are read after it.
    TSqlConnectParams Params(const QString &AliasName, const TAppServerAlias &A)
    {
        TModule::SetDBInfo(AliasName, A.DatabasePath, A.DBUsername, A.DBPassword, A.AdminUserName, A.AdminPassword);
        // The parameters a connect sets before it opens (the database itself may not exist yet).
        const TDatabaseInfo &info = TModule::DatabaseInfo();
        TModule::SetConnectionParam(QStringLiteral("DATABASE"), TModule::GetDatabaseName());
        TModule::SetConnectionParam(QStringLiteral("USER_NAME"), info.Username);
        TModule::SetConnectionParam(QStringLiteral("PASSWORD"), info.Password);
        // HostIP wins over HostName. A server name forces TCPIP whatever protocol the alias gives:
        // with HostIP empty and HostName "db1", SERVER is db1 and PROTOCOL is TCPIP. With both
        // empty, the alias's own protocol is used if it has one.
        const QString server = !info.HostIP.isEmpty() ? info.HostIP : info.HostName;
        TModule::SetConnectionParam(QStringLiteral("SERVER"), server);
        if (!server.isEmpty())
            TModule::SetConnectionParam(QStringLiteral("PROTOCOL"), QStringLiteral("TCPIP"));
        else if (!info.Protocol.isEmpty())
            TModule::SetConnectionParam(QStringLiteral("PROTOCOL"), info.Protocol);
        return TModule::MakeConnectParams();
    }
};

// Names the server in error messages. A port of 0 means unset and is shown as PostgreSQL's
// default: host "db1" with port 0 reads "PostgreSQL on db1:5432".
QString Where(const TSqlConnectParams &P)
{
    return P.Host.isEmpty() ? QStringLiteral("PostgreSQL") : QStringLiteral("PostgreSQL on %1:%2").arg(P.Host).arg(P.Port ? P.Port : 5432);
}

// The engine's own words, after the program's.
QString Reason(const Exception &E)
{
    return E.Message().trimmed();
}

// Runs Block, a statement built on the server from the transaction's
// settings "vesko.role", "vesko.database" and "vesko.password": role and
// database names cannot be bound, and a password is best kept out of the
// statement's text (and so out of the server's log).
void RunBuilt(TSqlTransaction &T, const QString &Format, const QVariantMap &Values)
{
    // The last argument of set_config makes the setting local to the transaction, so the password
    // disappears when it ends. For the same reason the settings and the block below must run in
    // the same transaction.
    for (auto it = Values.cbegin(); it != Values.cend(); ++it)
        T.SelectValue(QStringLiteral("select set_config(:NAME, :VALUE, true)"),
                      {{QStringLiteral("NAME"), QStringLiteral("vesko.") + it.key()},
                       {QStringLiteral("VALUE"), it.value()}});
    T.ExecuteDirect(QStringLiteral("do $$ begin execute %1; end $$").arg(Format));
}

// What the alias's administrator makes before the program's role takes over.
void PreparePostgres(const QString &AliasName, const TAppServerAlias &A, const TSqlConnectParams &Program,
                     const EmbeddedDatabase::TProgress &Progress)
{
    using EAlias = AliasDatabaseCreation::EAliasDatabaseException;
    const QString role = Program.User;
    const QString database = Program.Database;
    // Both names are checked before any connection is made, so an incomplete alias gets a message
    // about its settings instead of an engine error.
    if (role.isEmpty())
        throw EAlias(QStringLiteral("Alias %1 has no Username: name the PostgreSQL role the server works as.").arg(AliasName));
    if (A.AdminUserName.isEmpty())
        throw EAlias(QStringLiteral("Alias %1 has no AdminUsername: name a PostgreSQL role that may create roles and "
                                    "databases (or that made them); it also reads the database's card-data key.")
                         .arg(AliasName));
    // Same host and port as the program's connection, but with the administrator's login. It goes
    // to the "postgres" maintenance database, because the alias's own database may not exist yet
    // and a PostgreSQL connection must name one that does.
    TSqlConnectParams admin = Program;
    admin.User = A.AdminUserName;
    admin.Password = A.AdminPassword;
    admin.Database = QStringLiteral("postgres");
    std::unique_ptr<TSqlConnection> c;
    // A refused login and other engine errors are told apart because the remedies differ:
    // credentials and pg_hba.conf for the first, host, port and a running server for the second.
    try {
        c = TSqlConnection::Open(admin);
    } catch (const ESqlLoginFailed &e) {
        throw EAlias(QStringLiteral("The administrator %1 of alias %2 could not log in to %3. Check the alias's "
                                    "AdminUsername and AdminPassword, that the role exists with that password, and "
                                    "that pg_hba.conf lets it log in from this computer with a password.\n(%4)")
                         .arg(admin.User, AliasName, Where(admin), Reason(e)));
    } catch (const ESqlError &e) {
        throw EAlias(QStringLiteral("%1 could not be reached for alias %2. Check the host and port of the alias's "
                                    "DBPath (host/port:database) and that PostgreSQL runs and listens there.\n(%3)")
                         .arg(Where(admin), AliasName, Reason(e)));
    }
    // The checks, the new role and the grant share this transaction. An exception before Commit
    // leaves no role behind.
    auto t = c->StartTransaction();
    const QList<QVariantList> me = t->SelectRows(
        QStringLiteral("select rolsuper, rolcreaterole, rolcreatedb from pg_roles where rolname = current_user"));
    // A superuser may do both whatever the other two flags say. With rolsuper false, rolcreaterole
    // true and rolcreatedb false, a missing role can be made but a missing database is refused
    // below.
    const bool super = !me.isEmpty() && me[0][0].toBool();
    const bool createRole = super || (!me.isEmpty() && me[0][1].toBool());
    const bool createDb = super || (!me.isEmpty() && me[0][2].toBool());
    const QVariantMap names{{QStringLiteral("ROLE"), role}, {QStringLiteral("DB"), database}};
    const bool roleExists =
        t->SelectValue(QStringLiteral("select count(*) from pg_roles where rolname = :ROLE"), names).toInt() > 0;
    const bool dbExists =
        t->SelectValue(QStringLiteral("select count(*) from pg_database where datname = :DB"), names).toInt() > 0;
    if (!roleExists) {
        if (!createRole)
            throw EAlias(QStringLiteral("The role %1 that alias %2 logs in as does not exist, and the alias's "
                                        "administrator %3 may not create roles. Create it (CREATE ROLE \"%1\" LOGIN "
                                        "PASSWORD '...', with the alias's Password) or give %3 CREATEROLE, then run "
                                        "this again.")
                             .arg(role, AliasName, admin.User));
        // The alias's password is needed here only to create the role. An existing role keeps the
        // password it has, and a mismatch shows up later in OpenAsProgram.
        if (A.DBPassword.isEmpty())
            throw EAlias(QStringLiteral("Alias %1 has no Password for the role %2, which is to be created: give the "
                                        "alias one.").arg(AliasName, role));
        if (Progress)
            Progress(QStringLiteral("Creating the role %1...").arg(role));
        RunBuilt(*t, QStringLiteral("format('create role %I login password %L', current_setting('vesko.role'), "
                                    "current_setting('vesko.password'))"),
                 {{QStringLiteral("role"), role}, {QStringLiteral("password"), A.DBPassword}});
    }
    if (!dbExists) {
        if (!createDb)
            throw EAlias(QStringLiteral("The database %1 of alias %2 does not exist, and the alias's administrator %3 "
                                        "may not create databases. Create it (CREATE DATABASE \"%1\" OWNER \"%4\") or "
                                        "give %3 CREATEDB, then run this again.")
                             .arg(database, AliasName, admin.User, role));
        // Handing the new database to the role needs the administrator to be one of its members.
        if (!super && !t->SelectValue(QStringLiteral("select pg_has_role(current_user, :ROLE, 'MEMBER')"), names).toBool())
            RunBuilt(*t, QStringLiteral("format('grant %I to %I', current_setting('vesko.role'), current_user)"),
                     {{QStringLiteral("role"), role}});
    }
    // PostgreSQL refuses CREATE DATABASE inside a transaction block, so this work is committed
    // first. If creating the database then fails, the role stays, and the next run finds it and
    // goes on from there.
    t->Commit();
    // An existing database is left as it is, its owner included.
    if (dbExists)
        return;
    if (Progress)
        Progress(QStringLiteral("Creating the database %1...").arg(database));
    // The administrator creates the database and so owns it at first; the transaction below hands
    // it to the program's role. That one runs on the first connection, still attached to
    // "postgres".
    TSqlConnectParams made = admin;
    made.Database = database;
    TSqlConnection::CreateDatabase(made);
    auto owner = c->StartTransaction();
    RunBuilt(*owner, QStringLiteral("format('alter database %I owner to %I', current_setting('vesko.database'), "
                                    "current_setting('vesko.role'))"),
             {{QStringLiteral("database"), database}, {QStringLiteral("role"), role}});
    owner->Commit();
}

// The program's role, on its database.
std::unique_ptr<TSqlConnection> OpenAsProgram(const QString &AliasName, const TSqlConnectParams &Program)
{
    // Only a refused login is reworded with advice; other errors pass through unchanged.
    try {
        return TSqlConnection::Open(Program);
    } catch (const ESqlLoginFailed &e) {
        throw AliasDatabaseCreation::EAliasDatabaseException(
            QStringLiteral("The role %1 of alias %2 could not log in to database %3 on %4. The alias's Password must "
                           "be the role's password (ALTER ROLE \"%1\" PASSWORD '...'), and pg_hba.conf must let the "
                           "role log in from this computer with a password.\n(%5)")
                .arg(Program.User, AliasName, Program.Database, Where(Program), Reason(e)));
    }
}

} // namespace

void AliasDatabaseCreation::Create(const QString &AliasName, const EmbeddedDatabase::TPasswordPrompt &AskAdminPassword,
                                   const EmbeddedDatabase::TProgress &Progress)
{
    const TAppServerAlias alias = TVeskoAppServerMethods::ResolveAlias(AliasName);
    // Written as a function so that the prompt appears only when a branch below really needs the
    // password. A missing prompt and an empty answer both end the creation with an exception.
    auto password = [&] {
        const QString p = AskAdminPassword ? AskAdminPassword() : QString();
        if (p.isEmpty())
            throw EAliasDatabaseException(
                QStringLiteral("No administrator password was given; the database was not created."));
        return p;
    };
    // The agency check comes before password() is called, so nobody is asked for a password for a
    // database that is then refused.
    auto populate = [&](TSqlConnection &C) {
        if (EmbeddedDatabase::HasAgency(C))
            throw EAliasDatabaseException(
                QStringLiteral("The database of alias %1 already has an agency; nothing was changed.").arg(AliasName));
        EmbeddedDatabase::Populate(C, QStringLiteral("Agency"), password(), Progress);
    };
    if (alias.DBType != 1) {
        const TSqlConnectParams params = TAliasConnection<TIBDatabaseDataModule>().Params(AliasName, alias);
        // A missing embedded database is created and filled in one call. One that exists goes
        // through populate, which refuses it if it already holds an agency.
        if (!TSqlConnection::DatabaseExists(params)) {
            EmbeddedDatabase::Create(params, QStringLiteral("Agency"), password(), Progress);
            return;
        }
        auto c = TSqlConnection::Open(params);
        populate(*c);
        return;
    }
    const TSqlConnectParams params = TAliasConnection<TOraDatabaseDataModule>().Params(AliasName, alias);
    // The role and the database must exist before the program's role can log in, so this order is
    // fixed.
    PreparePostgres(AliasName, alias, params, Progress);
    auto c = OpenAsProgram(AliasName, params);
    try {
        populate(*c);
        // Logins read the key-encryption key as the administrator, who needs
        // no more of the program's tables than that one.
        auto t = c->StartTransaction();
        const QVariantMap admin{{QStringLiteral("ADMIN"), alias.AdminUserName}};
        // The grant runs as the program's role, which may give it as owner of the table it has
        // just made. It is skipped when the administrator can already read the table, as a
        // superuser can.
        if (!t->SelectValue(QStringLiteral("select has_table_privilege(:ADMIN, 'global_kek', 'SELECT')"), admin).toBool())
            RunBuilt(*t, QStringLiteral("format('grant select on global_kek to %I', current_setting('vesko.admin'))"),
                     {{QStringLiteral("admin"), alias.AdminUserName}});
        t->Commit();
    } catch (const ESqlError &e) {
        // 42501 is PostgreSQL's code for insufficient privilege. It gets advice about ownership,
        // since an existing database may belong to another role; errors with other codes are
        // rethrown unchanged.
        if (e.SqlState() != QLatin1String("42501"))
            throw;
        throw EAliasDatabaseException(
            QStringLiteral("The role %1 of alias %2 may not create tables in database %3. Make the role the "
                           "database's owner (ALTER DATABASE \"%3\" OWNER TO \"%1\"), then run this again.\n(%4)")
                .arg(params.User, AliasName, params.Database, Reason(e)));
    }
}
