#pragma once

#include <QString>

class TBaseDatabaseDataModule;
class TSqlTransaction;

// The password operations on the users of a logged-in (or logging-in)
// session's agency: history, reset, the user list. Every password is stored
// as a salted hash enciphered under the agency key; the clear text and the
// old unsalted hashes are cleared whenever a new one is stored.
class TUserPasswords
{
public:
    explicit TUserPasswords(TBaseDatabaseDataModule &DM);

    // "Password Has Been Used Before" when NewPassword matches the current
    // or one of the four previous hashes, or a legacy hash.
    void ValidatePassword(qint64 UserProfileNo, const QString &NewPassword);

    // Sets the password of UserName, or of the session's own user when
    // UserName is empty or the session's user. ForceExpire makes the next
    // login ask for a new one; IBUpdate also changes the database user.
    void ResetPassword(const QString &NewPassword, const QString &UserName, bool ForceExpire, bool IBUpdate);
    void InternalResetPassword(const QString &LoginName, const QString &Password, qint64 UserProfileNo,
                               bool ForceExpire, bool UpdateDBUser);

    // Login names of the agency, each followed by a carriage return. With
    // IncludeDisabled every user, else only users enabled for a program.
    QString GetUserList(bool IncludeDisabled);

    // Drops the cached user rows of a login for every application type.
    void DropCachedUser(const QString &LoginName);

    // The transaction a read or write of the session goes through: the open
    // read-write one, else the read-only one. The caller holds a borrow.
    static TSqlTransaction &CurrentTransaction(TBaseDatabaseDataModule &DM);

    // The database account follows the password of the login that is the
    // session's database user (Firebird only; the administrator only when
    // the session has no application user). Other logins are users of the
    // program, not of the database server, and are left alone.
    static void AddModifyDBUser(TBaseDatabaseDataModule &DM, const QString &Username, const QString &Password);

private:
    TBaseDatabaseDataModule &m_dm;
};
