#pragma once

#include <QSettings>
#include <QString>

// The credentials of an alias as the application server's key stores them.
class TAppServerAlias
{
public:
    QString DatabasePath;
    QString DBUsername;
    QString DBPassword;
    // 0 Firebird; 1 PostgreSQL ("DBType" = "POSTGRESQL").
    int DBType = 0;
    // The administrator who reads a PostgreSQL database's key-encryption key.
    QString AdminUserName;
    QString AdminPassword;
    // The agency its logins belong to; 0 lets the login find it in the database.
    int AgencyNo = 0;

    // Reads "DBPath", "UsernameEncrypt"/"Username", "PasswordEncrypt"/
    // "Password", "AdminUsernameEncrypt"/"AdminUsername",
    // "AdminPasswordEncrypt"/"AdminPassword", "DBType" and "AgencyNo" from
    // the current group of Key. A credential found in clear is enciphered in
    // place (its clear value removed). "ORACLE" is refused with "Oracle
    // database aliases not supported"; without a stored path the alias files
    // are asked (FindAliasPath).
    static TAppServerAlias Read(QSettings &Key, const QString &AliasName);

    // Writes into the current group of Key; credentials only enciphered.
    void Write(QSettings &Key) const;
};
