/*
 * Carries an alias's path and credentials to and from the settings group that the caller has
 * already opened. Read passes both credentials through ReadCredential, which replaces a clear
 * value by its enciphered form on the way, and asks the alias files when no path is stored. Write
 * stores enciphered values before it removes the clear ones.
 */
#include "database/AppServerAlias.h"

#include "database/CredentialCipher.h"
#include "database/DatabaseAliases.h"
#include "platform/Exception.h"

namespace
{
QString ReadCredential(QSettings &Key, const QString &Name)
{
    const QString enciphered = Name + QStringLiteral("Encrypt");
    // The enciphered entry wins: with both UsernameEncrypt and Username present, the clear one is
    // not looked at.
    if (Key.contains(enciphered))
        return CredentialCipher::Decrypt(Key.value(enciphered).toString());
    if (!Key.contains(Name))
        return QString();
    const QString plain = Key.value(Name).toString();
    // Older set-ups kept it in clear: keep it no longer.
    if (Key.isWritable()) {
        // Stored before the clear entry is removed; a read-only store skips this and the value is
        // still returned.
        Key.setValue(enciphered, CredentialCipher::Encrypt(plain));
        Key.remove(Name);
        Key.sync();
    }
    return plain;
}
}

TAppServerAlias TAppServerAlias::Read(QSettings &Key, const QString &AliasName)
{
    TAppServerAlias a;
    a.DatabasePath = Key.value(QStringLiteral("DBPath")).toString();
    a.DBUsername = ReadCredential(Key, QStringLiteral("Username"));
    a.DBPassword = ReadCredential(Key, QStringLiteral("Password"));
    if (Key.value(QStringLiteral("DBType")).toString().toUpper() == QStringLiteral("ORACLE"))
        throw Exception(QStringLiteral("Oracle database aliases not supported"));
    if (a.DatabasePath.isEmpty())
        a.DatabasePath = DatabaseAliases::FindAliasPath(AliasName);
    return a;
}

void TAppServerAlias::Write(QSettings &Key) const
{
    Key.setValue(QStringLiteral("DBPath"), DatabasePath);
    Key.setValue(QStringLiteral("UsernameEncrypt"), CredentialCipher::Encrypt(DBUsername));
    Key.setValue(QStringLiteral("PasswordEncrypt"), CredentialCipher::Encrypt(DBPassword));
    Key.remove(QStringLiteral("Username"));
    Key.remove(QStringLiteral("Password"));
    Key.sync();
}
