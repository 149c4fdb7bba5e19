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

    // Reads "DBPath", "UsernameEncrypt"/"Username", "PasswordEncrypt"/
    // "Password" and "DBType" from the current group of Key. A credential found
    // in clear is enciphered in place (its clear value removed). "ORACLE" is
    // refused with "Oracle database aliases not supported"; without a stored
    // path the alias files are asked (FindAliasPath).
    static TAppServerAlias Read(QSettings &Key, const QString &AliasName);

    // Writes into the current group of Key; credentials only enciphered.
    void Write(QSettings &Key) const;
};
