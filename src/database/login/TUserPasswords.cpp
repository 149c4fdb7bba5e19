/*
 * Changes users' passwords and lists users for the session held in m_dm. ResetPassword settles
 * whose password changes and whether this session may change it; InternalResetPassword then checks
 * the new password, stores its hash and updates the database server's user where that applies, all
 * before one commit. The user's cached settings are dropped only after that commit. Methods that
 * reach the database take a TConnectionBorrow first and then use the session's transaction.
 */
#include "database/login/TUserPasswords.h"

#include "database/login/DatabaseAdministrator.h"
#include "database/session/BaseDatabaseDM.h"
#include "database/session/TConnectionBorrow.h"
#include "database/login/PasswordRules.h"
#include "database/login/TUserProfileStore.h"
#include "database/pools/TUserSettingsPool.h"
#include "database/login/VeskoLoginExceptions.h"
#include "platform/TClock.h"
#include "platform/sql/TSqlTransaction.h"

TUserPasswords::TUserPasswords(TBaseDatabaseDataModule &DM) : m_dm(DM)
{
}

TSqlTransaction &TUserPasswords::CurrentTransaction(TBaseDatabaseDataModule &DM)
{
    // An open read-write transaction comes first, so reads made during a change see that change's
    // own uncommitted rows.
    if (TSqlTransaction *t = DM.ReadWriteTransaction())
        return *t;
    TSqlTransaction *t = DM.ReadOnlyTransaction();
    if (!t)
        throw EVeskoDatabaseException(QStringLiteral("Database Connection Not Assigned"));
    return *t;
}

void TUserPasswords::ValidatePassword(qint64 UserProfileNo, const QString &NewPassword)
{
    TConnectionBorrow borrow(m_dm, QStringLiteral("ValidatePassword"));
    TUserProfileStore store(CurrentTransaction(m_dm), m_dm.AgencyNo());
    const auto key = m_dm.CipherKey128();
    // The candidate is tested against the stored hashes through the callback, which needs the
    // session's cipher key; a match raises and so stops the reset before anything is written.
    const bool used = PasswordUsedBefore(NewPassword, store.PasswordHistory(UserProfileNo),
                                         [&key](const QString &Password, const QString &Hash) {
                                             return TBaseDatabaseDataModule::CheckPasswordAgainstEncryptedHash(
                                                 Password, Hash, key);
                                         });
    if (used)
        throw EVeskoDatabasePasswordChangeException(QStringLiteral("Password Has Been Used Before"));
}

void TUserPasswords::AddModifyDBUser(TBaseDatabaseDataModule &DM, const QString &Username, const QString &Password)
{
    // Only Firebird (type 0) goes further; the early returns here are silent, so the caller still
    // stores the hash in the user's row.
    if (DM.DBType() != 0)
        return;
    // A session with an application user leaves the administrator's server account alone, even
    // when the alias connects as that account.
    if (DatabaseAdministrator::Is(Username) && !DM.AppUserName().isEmpty())
        return;
    // Sessions connect through pooled connections as the alias's database
    // user; other logins are users of the program only, not of the server.
    if (Username.compare(DM.DBUsername(), Qt::CaseInsensitive) != 0)
        return;
    TConnectionBorrow borrow(DM, QStringLiteral("AddDBUser"));
    DM.DatabaseConnection()->AddModifyDBUser(Username.toUpper(), Password);
}

void TUserPasswords::InternalResetPassword(const QString &LoginName, const QString &Password, qint64 UserProfileNo,
                                           bool ForceExpire, bool UpdateDBUser)
{
    if (Password.isEmpty())
        throw EVeskoDatabasePasswordChangeException(QStringLiteral("New Password cannot be blank"));
    // Strength and reuse are checked only with EUA enabled, and before the transaction starts, so
    // a refusal here needs no rollback.
    if (m_dm.EUAEnabled()) {
        PasswordRules::CheckPasswordStrength(LoginName.toUpper(), Password, m_dm.PasswordStrength());
        ValidatePassword(UserProfileNo, Password);
    }
    TConnectionBorrow borrow(m_dm, QStringLiteral("InternalResetPassword"));
    m_dm.StartDBTransaction(true, QStringLiteral("InternalResetPassword"));
    try {
        if (UpdateDBUser)
            AddModifyDBUser(m_dm, LoginName, Password);
        TUserProfileStore store(*m_dm.ReadWriteTransaction(), m_dm.AgencyNo());
        const QString hash = TBaseDatabaseDataModule::HashAndEncryptPassword(Password, m_dm.CipherKey128());
        // ForceExpire stores a null date in place of the current time as the password's date.
        const qint64 rows = store.StorePasswordHash(UserProfileNo, hash,
                                                    ForceExpire ? QDateTime() : m_dm.Clock().Now());
        m_dm.LogMessage(QStringLiteral("Rows Updated=%1").arg(rows), 0);
        // Only when the session changes its own row and is itself the database user does its
        // connection get the new password; a forced expiry leaves the connection's password as it
        // was.
        if (!ForceExpire && UserProfileNo == m_dm.UserProfileNo() && m_dm.DatabaseConnection() &&
            m_dm.Username().toUpper() == m_dm.DBUsername().toUpper())
            m_dm.DatabaseConnection()->SetDBPassword(Password);
        m_dm.CommitDBTransaction();
    } catch (const std::exception &e) {
        m_dm.LogMessage(QStringLiteral("InternalResetPassword Error: ") + QString::fromUtf8(e.what()), 2);
        // A failing rollback is swallowed so that the rethrow below still carries the error that
        // caused it.
        try {
            if (m_dm.InTransaction())
                m_dm.RollbackDBTransaction();
        } catch (...) {
        }
        throw;
    }
    m_dm.LogMessage(QStringLiteral("InternalResetPassword: Password for user %1 was reset").arg(LoginName), 0);
    // Must follow the commit: a reload triggered earlier could read the old row back into the
    // cache.
    DropCachedUser(LoginName);
}

void TUserPasswords::ResetPassword(const QString &NewPassword, const QString &UserName, bool ForceExpire,
                                   bool IBUpdate)
{
    // On Firebird without EUA, a change that also touches the server's user needs the
    // administrator or a session with an application user.
    if (m_dm.DBType() == 0 && !m_dm.EUAEnabled() && !DatabaseAdministrator::Is(m_dm.Username()) &&
        m_dm.AppUserName().isEmpty() && IBUpdate)
        throw EVeskoDatabasePasswordChangeException(
            QStringLiteral("Only SYSDBA can change user passwords on a non-EUA Interbase database"));
    // Names compare without regard to case; an empty name means the session's own user, who skips
    // the authorization check and the lookup.
    if (!UserName.isEmpty() && UserName.toUpper() != m_dm.Username().toUpper()) {
        if (m_dm.UserAuthorization() == 1)
            throw EVeskoDatabasePasswordChangeException(
                QStringLiteral("Insufficient permission to change user password"));
        qint64 no = -1;
        {
            // The inner block returns this borrow before InternalResetPassword takes its own.
            TConnectionBorrow borrow(m_dm, QStringLiteral("ResetPassword"));
            no = TUserProfileStore(CurrentTransaction(m_dm), m_dm.AgencyNo()).FindUserProfileNo(UserName);
        }
        if (no < 0)
            throw EVeskoDatabaseLoginException(QStringLiteral("Username not found"));
        // For another user IBUpdate is not passed on; AddModifyDBUser decides whether the server's
        // user changes too.
        InternalResetPassword(UserName.toUpper(), NewPassword, no, ForceExpire, true);
        return;
    }
    InternalResetPassword(m_dm.Username(), NewPassword, m_dm.UserProfileNo(), ForceExpire, IBUpdate);
}

QString TUserPasswords::GetUserList(bool IncludeDisabled)
{
    TConnectionBorrow borrow(m_dm, QStringLiteral("GetUserList"));
    QString text;
    // Each name is followed by a carriage return, the last one included: A and B give "A\rB\r",
    // and no users give an empty string.
    for (const QString &name : TUserProfileStore(CurrentTransaction(m_dm), m_dm.AgencyNo()).UserList(IncludeDisabled))
        text += name + QLatin1Char('\r');
    return text;
}

void TUserPasswords::DropCachedUser(const QString &LoginName)
{
    UserSettingsPool().ForceUserSettingsCachedDataRefresh(
        (m_dm.AliasName() + QLatin1Char('/') + LoginName + QStringLiteral("/*")).toUpper(),
        QStringLiteral("UserProfileCDS"));
}
