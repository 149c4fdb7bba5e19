/*
 * Fills a connection description, either whole from separate values or by taking over only where
 * and as whom to connect from another description.
 */
#include "database/connection/TDatabaseInfo.h"

void TDatabaseInfo::SetDBParams(int aDBType, const QString &aDBPort, const QString &aHostName, const QString &aHostIP,
                                const QString &aPath, const QString &aFilename, const QString &aUsername,
                                const QString &aPassword, const QString &aAdminUsername,
                                const QString &aAdminPassword, const QString &aAliasName, int aDBServerNo,
                                int aDBRecNo, const QString &aProtocol)
{
    DBType = aDBType;
    DBPort = aDBPort;
    HostName = aHostName;
    HostIP = aHostIP;
    Path = aPath;
    Filename = aFilename;
    Username = aUsername;
    Password = aPassword;
    AdminUsername = aAdminUsername;
    AdminPassword = aAdminPassword;
    // An alias given as "Main" is stored as "MAIN", so an exact comparison with this field needs
    // an upper-cased name.
    AliasName = aAliasName.toUpper();
    DBServerNo = aDBServerNo;
    DBRecNo = aDBRecNo;
    Protocol = aProtocol;
}

void TDatabaseInfo::AssignConnection(const TDatabaseInfo &Other)
{
    // Copied field by field so the target keeps its own identity; a new connection field has to be
    // added here too, or SetDatabaseInfo would drop it.
    DBType = Other.DBType;
    DBPort = Other.DBPort;
    HostName = Other.HostName;
    HostIP = Other.HostIP;
    Path = Other.Path;
    Filename = Other.Filename;
    Username = Other.Username;
    Password = Other.Password;
    AdminUsername = Other.AdminUsername;
    AdminPassword = Other.AdminPassword;
    Protocol = Other.Protocol;
}
