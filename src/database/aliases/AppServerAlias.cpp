/*
 * Moves an alias's settings between a TAppServerAlias and the current group of a settings store.
 * Read takes its four credentials through ReadCredential, so a clear value is converted during the
 * read, then checks the database type and looks in the alias files only when no path is stored.
 * Write puts down the enciphered values first and removes the clear ones afterwards, before the
 * final sync.
 */
#include "database/aliases/AppServerAlias.h"

#include "database/ciphers/CredentialCipher.h"
#include "database/aliases/DatabaseAliases.h"
#include "platform/Exception.h"

namespace
{
// Name is the clear entry; the enciphered one adds a suffix, so AdminPassword is looked for first
// as AdminPasswordEncrypt. With neither entry the result is an empty string.
QString ReadCredential(QSettings &Key, const QString &Name)
{
    const QString enciphered = Name + QStringLiteral("Encrypt");
    if (Key.contains(enciphered))
        return CredentialCipher::Decrypt(Key.value(enciphered).toString());
    if (!Key.contains(Name))
        return QString();
    const QString plain = Key.value(Name).toString();
    // Older set-ups kept it in clear: keep it no longer.
    if (Key.isWritable()) {
        // Written before the removal, so the credential is in the store at each step.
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
    a.AdminUserName = ReadCredential(Key, QStringLiteral("AdminUsername"));
    a.AdminPassword = ReadCredential(Key, QStringLiteral("AdminPassword"));
    // Compared in upper case: Firebird, InterBase or a missing entry leave DBType at 0, PostgreSQL
    // gives 1, and other names raise an exception.
    const QString type = Key.value(QStringLiteral("DBType")).toString().toUpper();
    if (type == QStringLiteral("ORACLE"))
        throw Exception(QStringLiteral("Oracle database aliases not supported"));
    if (type == QStringLiteral("POSTGRESQL"))
        a.DBType = 1;
    else if (!type.isEmpty() && type != QStringLiteral("INTERBASE") && type != QStringLiteral("FIREBIRD"))
        throw Exception(QStringLiteral("Unknown database type %1 of alias %2").arg(type, AliasName));
    // A missing entry, or text that is no number, reads as 0.
    a.AgencyNo = Key.value(QStringLiteral("AgencyNo"), 0).toInt();
    if (a.DatabasePath.isEmpty())
        a.DatabasePath = DatabaseAliases::FindAliasPath(AliasName);
    return a;
}

void TAppServerAlias::Write(QSettings &Key) const
{
    Key.setValue(QStringLiteral("DBPath"), DatabasePath);
    Key.setValue(QStringLiteral("UsernameEncrypt"), CredentialCipher::Encrypt(DBUsername));
    Key.setValue(QStringLiteral("PasswordEncrypt"), CredentialCipher::Encrypt(DBPassword));
    // The pair is written together when either value is set, so one of them may be stored as an
    // enciphered empty string.
    if (!AdminUserName.isEmpty() || !AdminPassword.isEmpty()) {
        Key.setValue(QStringLiteral("AdminUsernameEncrypt"), CredentialCipher::Encrypt(AdminUserName));
        Key.setValue(QStringLiteral("AdminPasswordEncrypt"), CredentialCipher::Encrypt(AdminPassword));
    }
    if (DBType == 1)
        Key.setValue(QStringLiteral("DBType"), QStringLiteral("POSTGRESQL"));
    if (AgencyNo != 0)
        Key.setValue(QStringLiteral("AgencyNo"), AgencyNo);
    Key.remove(QStringLiteral("Username"));
    Key.remove(QStringLiteral("Password"));
    Key.remove(QStringLiteral("AdminUsername"));
    Key.remove(QStringLiteral("AdminPassword"));
    Key.sync();
}
