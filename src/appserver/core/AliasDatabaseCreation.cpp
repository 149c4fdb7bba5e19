#include "appserver/core/AliasDatabaseCreation.h"

#include "database/aliases/AppServerAlias.h"
#include "database/connection/TIBDatabaseDataModule.h"
#include "database/connection/TOraDatabaseDataModule.h"
#include "framework/server/TVeskoAppServerMethods.h"
#include "platform/sql/TSqlConnection.h"

namespace {

// The connection an alias's logins make, worked out by the engine's own session module.
template <class TModule>
class TAliasConnection : public TModule
{
public:
    TSqlConnectParams Params(const QString &AliasName, const TAppServerAlias &A)
    {
        TModule::SetDBInfo(AliasName, A.DatabasePath, A.DBUsername, A.DBPassword, A.AdminUserName, A.AdminPassword);
        // The parameters a connect sets before it opens (the database itself may not exist yet).
        const TDatabaseInfo &info = TModule::DatabaseInfo();
        TModule::SetConnectionParam(QStringLiteral("DATABASE"), TModule::GetDatabaseName());
        TModule::SetConnectionParam(QStringLiteral("USER_NAME"), info.Username);
        TModule::SetConnectionParam(QStringLiteral("PASSWORD"), info.Password);
        const QString server = !info.HostIP.isEmpty() ? info.HostIP : info.HostName;
        TModule::SetConnectionParam(QStringLiteral("SERVER"), server);
        if (!server.isEmpty())
            TModule::SetConnectionParam(QStringLiteral("PROTOCOL"), QStringLiteral("TCPIP"));
        else if (!info.Protocol.isEmpty())
            TModule::SetConnectionParam(QStringLiteral("PROTOCOL"), info.Protocol);
        return TModule::MakeConnectParams();
    }
};

} // namespace

void AliasDatabaseCreation::Create(const QString &AliasName, const QString &AdminPassword,
                                   const EmbeddedDatabase::TProgress &Progress)
{
    if (AdminPassword.isEmpty())
        throw EAliasDatabaseException(QStringLiteral("No administrator password was given; the database was not created."));
    const TAppServerAlias alias = TVeskoAppServerMethods::ResolveAlias(AliasName);
    TSqlConnectParams params;
    if (alias.DBType == 1) {
        // Its logins read the key-encryption key as the alias's administrator.
        if (alias.AdminUserName.isEmpty())
            throw EAliasDatabaseException(
                QStringLiteral("Alias %1 has no AdminUsername; a PostgreSQL database needs one to read its card-data key.")
                    .arg(AliasName));
        params = TAliasConnection<TOraDatabaseDataModule>().Params(AliasName, alias);
    } else {
        params = TAliasConnection<TIBDatabaseDataModule>().Params(AliasName, alias);
    }
    if (!TSqlConnection::DatabaseExists(params)) {
        EmbeddedDatabase::Create(params, QStringLiteral("Agency"), AdminPassword, Progress);
        return;
    }
    auto c = TSqlConnection::Open(params);
    EmbeddedDatabase::Populate(*c, QStringLiteral("Agency"), AdminPassword, Progress);
}
