#include "database/login/TDatabaseLogin.h"

#include "database/session/BaseDatabaseDM.h"
#include "database/login/DatabaseAdministrator.h"
#include "database/session/TConnectionBorrow.h"
#include "database/aliases/DatabaseAliases.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/login/PasswordRecoveryMail.h"
#include "database/login/PasswordRules.h"
#include "database/login/SessionResumeTable.h"
#include "database/permissions/QMUserPermissions.h"
#include "database/login/TFailedLogin.h"
#include "database/connection/TIBDatabaseDataModule.h"
#include "database/login/TUserPasswords.h"
#include "database/login/TUserProfileStore.h"
#include "database/pools/TUserSettingsPool.h"
#include "database/permissions/GroupMemberLists.h"
#include "database/permissions/UserProfilePermissions.h"
#include "database/login/VeskoLoginExceptions.h"
#include "foundation/text/TimeZoneFuncs.h"
#include "database/ciphers/SCrypt.h"
#include "platform/TClock.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"

#include <QUuid>

namespace
{
const QString kInvalidLogin = QStringLiteral("Invalid Username/Password");
const QString kCachedName = QStringLiteral("UserProfileCDS");


QString What(const std::exception &e)
{
    if (auto *x = dynamic_cast<const Exception *>(&e))
        return x->Message();
    return QString::fromUtf8(e.what());
}
}

TDatabaseLogin::TDatabaseLogin(TBaseDatabaseDataModule &DM) : m_dm(DM)
{
}

QDateTime TDatabaseLogin::NowUTC() const
{
    return TimeZoneFuncs::LocalToUTC(m_dm.Clock().Now());
}

void TDatabaseLogin::LogLoginException(qint64 RecNo, const QString &Description, const QString &UserID, bool WriteLog,
                                       const QString &Detail)
{
    if (WriteLog)
        m_dm.LogMessage(QStringLiteral("Login Error: ") + Description + QStringLiteral(": ") + Detail, 1);
    try {
        m_dm.LogSystemEvent(QStringLiteral("LoginException"), Description, RecNo, UserID);
    } catch (const std::exception &e) {
        // The refusal itself matters more than its record.
        m_dm.LogMessage(QStringLiteral("LogLoginException Error: ") + What(e), 2);
    }
}

int TDatabaseLogin::PasswordExpireDays(bool AppUserGiven)
{
    int days = 0;
    if (m_dm.EUAEnabled() || AppUserGiven)
        days = m_dm.GetGlobalSetting(51).toInt();
    if (days == 0 && m_dm.EUAEnabled())
        days = 90;
    return days;
}

void TDatabaseLogin::Login(const TLoginRequest &R)
{
    if (m_dm.Connected() || m_dm.LoggedIn())
        throw EVeskoDatabaseException(QStringLiteral("TBaseDatabaseDataModule.Login: Database Already Connected"));
    m_dm.SetDBInfo(R.DBType, R.LoginAliasName, R.DatabasePath, R.DBUsername, R.DBPassword, R.AdminUserName,
                   R.AdminPassword);
    m_dm.SetSessionID(R.ExistingSessionID.isEmpty() ? QUuid::createUuid().toString(QUuid::WithBraces).toUpper()
                                                    : R.ExistingSessionID);
    m_dm.SetLoggedIn(false);
    try {
        LoginCore(R);
    } catch (...) {
        m_dm.SetSessionID(QString());
        throw;
    }
    m_dm.SetLoggedIn(true);
}

void TDatabaseLogin::LoginCore(const TLoginRequest &R)
{
    m_dm.SetAppUserName(R.AppUsername);
    m_dm.SetLoginCount(R.LoginCount);
    m_dm.SetAppType(R.AppType);
    m_dm.SetAppName(R.AppName);
    m_dm.SetAgencyNo(R.AgencyNo);
    m_dm.SetDomainName(R.DomainName);
    m_dm.SetUserAuthorization(-1);
    m_dm.SetQMAgentProfileNo(-1);
    m_dm.SetUserProfileNo(-1);
    m_dm.SetPasswordExpired(false);
    m_dm.KDVUserPermissions().Reset();
    m_dm.QMUserPermissions().Reset();

    bool check = true;
    bool service = false;
    QString checkUser;
    bool adminForOther = false;
    if (R.AppUsername.isEmpty()) {
        m_dm.SetUsername(R.DBUsername);
        if (!R.PseudoAppUsername.isEmpty() && R.AppType == ServiceAppType) {
            // A service acts for a user who must exist and may log in.
            m_dm.SetAppUserName(R.PseudoAppUsername);
            checkUser = R.PseudoAppUsername.toUpper();
            service = true;
        } else {
            checkUser = m_dm.Username();
        }
    } else if (!R.PseudoAppUsername.isEmpty()) {
        // An administrator acting for another user proves the database
        // credentials; the password is compared exactly.
        if (R.AppUsername.compare(R.DBUsername, Qt::CaseInsensitive) != 0 || R.AppPassword.isEmpty()) {
            m_dm.LogMessage(QStringLiteral("Failed Admin Login: ") + R.AppUsername + QStringLiteral(" as ") +
                                R.PseudoAppUsername,
                            0);
            LogLoginException(-1, kInvalidLogin, m_dm.Username(), false);
            throw EVeskoDatabaseLoginInvalidLoginException(kInvalidLogin);
        }
        m_dm.SetUsername(R.DBUsername);
        m_dm.SetAppUserName(R.PseudoAppUsername);
        check = false;
        adminForOther = true;
    } else {
        m_dm.SetUsername(R.AppUsername);
        checkUser = m_dm.Username();
    }

    // A name no user can have is an unknown user, refused before it goes
    // with the connection to the database, which would refuse it in its
    // own words.
    if (!TUserProfileStore::CanBeLoginName(R.AppUsername) || !TUserProfileStore::CanBeLoginName(R.PseudoAppUsername)) {
        if (!service)
            SpendPasswordCheckTime(R.AppPassword);
        m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.Login refused: no user can have the name given"), 0);
        throw EVeskoDatabaseLoginInvalidLoginException(kInvalidLogin);
    }

    TConnectionBorrow borrow(m_dm, QStringLiteral("Login"));
    if (!R.ResumeKey.isEmpty())
        TakeResumedSession(R);
    else if (R.FindAgency && R.AgencyNo == 0)
        FindAgency();
    m_dm.LoadAgencySettings();
    if (adminForOther) {
        // A wrong password counts against the database user like any other.
        const bool differs = R.AppPassword != R.DBPassword;
        if (differs)
            m_dm.LogMessage(QStringLiteral("Failed Admin Login: ") + R.AppUsername + QStringLiteral(" as ") +
                                R.PseudoAppUsername,
                            0);
        CheckDatabaseUser(R, R.AppPassword, !DatabasePasswordCheckedByServer(R), differs);
    } else if (service) {
        CheckDatabaseUser(R, R.DBPassword, !DatabasePasswordCheckedByServer(R), false);
    }
    if (adminForOther)
        m_dm.SetUserAuthorization(2);
    if (check)
        UserCheck(R, checkUser, service);

    if (R.ExistingSessionID.isEmpty() && R.ResumeKey.isEmpty()) {
        const QString desc = R.AppName.isEmpty()
                                 ? QStringLiteral("AppType = %1, SessionID = %2").arg(R.AppType).arg(m_dm.SessionID())
                                 : QStringLiteral("Application = %1, SessionID = %2").arg(R.AppName, m_dm.SessionID());
        m_dm.LogSystemEvent(QStringLiteral("Login"), desc, m_dm.UserProfileNo(), m_dm.Username());
        if (adminForOther)
            m_dm.LogSystemEvent(QStringLiteral("Login"),
                                QStringLiteral("Administrative Login Succeeded as %1 on behalf of %2")
                                    .arg(m_dm.Username(), R.PseudoAppUsername),
                                m_dm.UserProfileNo(), R.PseudoAppUsername);
    }

    if (R.DBType == 0 && (R.AppType == 1 || R.AppType == 2000) && DatabaseAdministrator::Is(m_dm.Username())) {
        try {
            if (auto *ib = dynamic_cast<TIBDatabaseDataModule *>(m_dm.DatabaseConnection()))
                ib->PerformMinorUpdates();
        } catch (...) {
            Logout();
            throw;
        }
    }
}

bool TDatabaseLogin::DatabasePasswordCheckedByServer(const TLoginRequest &R) const
{
    auto *module = m_dm.DatabaseConnection();
    const TSqlConnection *c = module ? module->DBConnection() : nullptr;
    // A pooled connection proves only the password it was opened with.
    return c && c->PasswordCheckedByServer() && !R.DBPassword.isEmpty() && c->Params().Password == R.DBPassword &&
           c->Params().User.compare(R.DBUsername, Qt::CaseInsensitive) == 0;
}

void TDatabaseLogin::TakeResumedSession(const TLoginRequest &R)
{
    const QString refused = QStringLiteral("This Session Cannot Be Resumed: Log In Again");
    auto *c = m_dm.DatabaseConnection();
    const std::optional<SessionResumeTable::TRow> row =
        c && c->DBConnection() ? SessionResumeTable::Take(*c->DBConnection(), R.ResumeKey, NowUTC()) : std::nullopt;
    // Only the user, program and agency the key was issued to.
    if (!row || R.AppUsername.isEmpty() || !R.PseudoAppUsername.isEmpty() ||
        row->LoginName.compare(R.AppUsername.left(40), Qt::CaseInsensitive) != 0 || row->AppType != R.AppType ||
        (!R.FindAgency && R.AgencyNo != 0 && R.AgencyNo != row->AgencyNo)) {
        m_dm.LogMessage(QStringLiteral("Session Resume Refused: ") + R.AppUsername, 1);
        throw EVeskoDatabaseLoginInvalidLoginException(refused);
    }
    m_dm.SetSessionID(row->SessionID);
    m_dm.SetAgencyNo(int(row->AgencyNo));
    c->SetAgencyNo(int(row->AgencyNo));
    m_dm.LogMessage(QStringLiteral("Session Resumed: %1, SessionID = %2").arg(R.AppUsername, row->SessionID), 0);
}

void TDatabaseLogin::FindAgency()
{
    const QVariant no = TUserPasswords::CurrentTransaction(m_dm).SelectValue(QStringLiteral("select min(AgencyNo) from Agency"));
    if (no.isNull())
        return;
    m_dm.SetAgencyNo(no.toInt());
    if (auto *c = m_dm.DatabaseConnection())
        c->SetAgencyNo(no.toInt());
}

QString TDatabaseLogin::CacheTag(const QString &UserName, int AppType) const
{
    return (m_dm.AliasName() + QLatin1Char('/') + UserName + QLatin1Char('/') + QString::number(AppType)).toUpper();
}

void TDatabaseLogin::RefreshCachedUser(const QString &UserName, const QString &Tag)
{
    m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.Login error, forcing cache refresh: ") + Tag, 0);
    UserSettingsPool().ForceUserSettingsCachedDataRefresh(
        (m_dm.AliasName() + QLatin1Char('/') + UserName + QStringLiteral("/*")).toUpper(), kCachedName);
}

bool TDatabaseLogin::ReadUser(const TLoginRequest &R, const QString &UserName, const QString &Tag,
                              TUserProfileRow &Row)
{
    try {
        QByteArray packet;
        if (UserSettingsPool().GetUserSettingsCachedData(packet, Tag, kCachedName) &&
            TUserProfileRow::FromPacket(packet, Row)) {
            m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.Login using cached permissions: ") + Tag, 0);
            return true;
        }
        m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.Login UserProfile cache miss, reading permissions from DB: ") +
                            Tag,
                        0);
        TUserProfileStore store(TUserPasswords::CurrentTransaction(m_dm), m_dm.AgencyNo());
        const auto found = store.FindByLoginName(UserName, R.AppType);
        if (!found)
            return false;
        Row = *found;
        UserSettingsPool().UpdateUserSettingsCachedData(Row.ToPacket(), Tag, false, kCachedName);
        return true;
    } catch (const std::exception &e) {
        m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.Login Error: ") + What(e), 2);
        throw;
    }
}

void TDatabaseLogin::SetLockedDate(qint64 UserProfileNo, const QDateTime &LockedDateUTC)
{
    m_dm.StartDBTransaction(true, QStringLiteral("LockUser"));
    try {
        TUserProfileStore(*m_dm.ReadWriteTransaction(), m_dm.AgencyNo()).SetLockedDate(UserProfileNo, LockedDateUTC);
        m_dm.CommitDBTransaction();
    } catch (...) {
        if (m_dm.InTransaction())
            m_dm.RollbackDBTransaction();
        throw;
    }
}

void TDatabaseLogin::CheckExpiry(const TUserProfileRow &Row, const TLoginRequest &R)
{
    const int days = PasswordExpireDays(!R.AppUsername.isEmpty());
    if (!PasswordExpired(Row.PswdLastMod, m_dm.Clock().Now().date(), days))
        return;
    m_dm.SetPasswordExpired(true);
    const QString text = QStringLiteral("Password is expired");
    LogLoginException(Row.UserProfileNo, text, m_dm.Username(), true, R.AppUsername);
    throw EVeskoDatabaseLoginPasswordExpiredException(text);
}

void TDatabaseLogin::RefuseIfLocked(const TUserProfileRow &Row, const QString &UserName, const QDateTime &NowUTC)
{
    const TUserProfileStore::TLockState state =
        TUserProfileStore(TUserPasswords::CurrentTransaction(m_dm), m_dm.AgencyNo()).LockState(Row.UserProfileNo);
    m_failedLogins = state.FailedLogins;
    m_lockStored = state.LockedDate.isValid();
    if (!TFailedLogin::IsLocked(state.LockedDate, NowUTC))
        return;
    const QString text =
        TFailedLogin::LockedUntilMessage(m_dm.AliasName() + QLatin1Char('/') + UserName, state.LockedDate, NowUTC);
    LogLoginException(Row.UserProfileNo, text, UserName, true);
    throw EVeskoDatabaseLoginUserAccountLockedException(text);
}

void TDatabaseLogin::CheckPassword(const TUserProfileRow &Row, const QString &Password, const QString &FailureName,
                                   const QString &UserName, const QDateTime &NowUTC)
{
    if (!PasswordMatches(Password, Row.CurrentPasswordHash))
        RefusePassword(Row, FailureName, UserName, NowUTC);
}

void TDatabaseLogin::RefusePassword(const TUserProfileRow &Row, const QString &FailureName, const QString &UserName,
                                    const QDateTime &NowUTC)
{
    const QString alias = m_dm.AliasName();
    if (!CountFailure(Row.UserProfileNo, NowUTC)) {
        LogLoginException(Row.UserProfileNo, kInvalidLogin, UserName, true, FailureName);
        throw EVeskoDatabaseLoginInvalidLoginException(kInvalidLogin);
    }
    const QString text = QStringLiteral("User %1 has been locked").arg(alias + QLatin1Char('/') + FailureName);
    LogLoginException(Row.UserProfileNo, text, UserName, true);
    throw EVeskoDatabaseLoginUserAccountLockedException(text);
}

void TDatabaseLogin::PasswordAccepted(const TUserProfileRow &Row)
{
    if (m_lockStored || m_failedLogins != 0)
        SetLockedDate(Row.UserProfileNo, QDateTime());
}

bool TDatabaseLogin::CountFailure(qint64 UserProfileNo, const QDateTime &NowUTC)
{
    // Firebird answers a row changed by a login on another server at the
    // same moment with a conflict (or passes it over): counted again afresh.
    constexpr int kTries = 5;
    for (int attempt = 1;; ++attempt) {
        m_dm.StartDBTransaction(true, QStringLiteral("CountFailedLogin"));
        try {
            TUserProfileStore store(*m_dm.ReadWriteTransaction(), m_dm.AgencyNo());
            const int failures = store.AddFailedLogin(UserProfileNo);
            if (failures < 0 && attempt < kTries) {
                m_dm.RollbackDBTransaction();
                continue;
            }
            const bool lock = failures >= TFailedLogin::LockAfterFailures;
            if (lock)
                store.SetLockedDate(UserProfileNo, NowUTC);
            m_dm.CommitDBTransaction();
            return lock;
        } catch (const ESqlError &e) {
            if (m_dm.InTransaction())
                m_dm.RollbackDBTransaction();
            if (e.Kind() != TSqlErrorKind::LockConflict || attempt >= kTries)
                throw;
        } catch (...) {
            if (m_dm.InTransaction())
                m_dm.RollbackDBTransaction();
            throw;
        }
    }
}

bool TDatabaseLogin::PasswordMatches(const QString &Password, const QString &EncryptedHash)
{
    if (Password.isEmpty() || EncryptedHash.isEmpty()) {
        // As long as a real check, so the answer's time tells nothing.
        SpendPasswordCheckTime(Password);
        return false;
    }
    return TBaseDatabaseDataModule::CheckPasswordAgainstEncryptedHash(Password, EncryptedHash, m_dm.CipherKey128());
}

void TDatabaseLogin::SpendPasswordCheckTime(const QString &Password)
{
    static const QString decoy = TScrypt::HashPassword(QUuid::createUuid().toString());
    TScrypt::CheckPassword(Password, decoy);
}

void TDatabaseLogin::CheckDatabaseUser(const TLoginRequest &R, const QString &Password, bool CheckHash,
                                       bool Refuse)
{
    const QString name = R.DBUsername.toUpper();
    const QString tag = CacheTag(name, R.AppType);
    TUserProfileRow row;
    if (!ReadUser(R, name, tag, row)) {
        // A password the server proved needs no row of its own.
        if (!CheckHash && !Refuse)
            return;
        SpendPasswordCheckTime(Password);
        LogLoginException(-1, kInvalidLogin, name, true, m_dm.AliasName() + QLatin1Char('/') + name);
        throw EVeskoDatabaseLoginInvalidLoginException(kInvalidLogin);
    }
    try {
        const QDateTime now = NowUTC();
        RefuseIfLocked(row, name, now);
        if (Refuse)
            RefusePassword(row, R.DBUsername, name, now);
        if (CheckHash)
            CheckPassword(row, Password, R.DBUsername, name, now);
        PasswordAccepted(row);
    } catch (...) {
        RefreshCachedUser(name, tag);
        throw;
    }
}

void TDatabaseLogin::UserCheck(const TLoginRequest &R, const QString &UserName, bool ServiceSession)
{
    const QString alias = m_dm.AliasName();
    const QString tag = CacheTag(UserName, R.AppType);
    TUserProfileRow row;
    if (!ReadUser(R, UserName, tag, row)) {
        if (!ServiceSession)
            SpendPasswordCheckTime(R.AppUsername.isEmpty() ? R.DBPassword : R.AppPassword);
        LogLoginException(-1, kInvalidLogin, UserName, true, alias + QLatin1Char('/') + UserName);
        throw EVeskoDatabaseLoginInvalidLoginException(kInvalidLogin);
    }

    bool qmRight = false;
    try {
        m_dm.SetUserProfileNo(row.UserProfileNo);
        const QDateTime now = NowUTC();
        RefuseIfLocked(row, UserName, now);
        m_dm.SetUserAuthorization(row.Authorization);
        m_dm.SetQMAgentProfileNo(row.QMPDefAgentProfile_LinkNo);

        if (!R.ResumeKey.isEmpty()) {
            // The key proved the password at the session's first login.
            CheckExpiry(row, R);
        } else if (!R.AppUsername.isEmpty()) {
            CheckPassword(row, R.AppPassword, R.AppUsername, UserName, now);
            if (R.NewPassword.isEmpty())
                CheckExpiry(row, R);
            PasswordAccepted(row);
        } else if (!ServiceSession) {
            if (DatabasePasswordCheckedByServer(R)) {
                if (R.NewPassword.isEmpty()) {
                    CheckExpiry(row, R);
                    // The stored hash follows the password the server proved.
                    if (!PasswordMatches(R.DBPassword, row.CurrentPasswordHash))
                        TUserPasswords(m_dm).ResetPassword(R.DBPassword, R.DBUsername, false, false);
                }
            } else {
                // Nothing proved the database password: the stored hash must.
                CheckPassword(row, R.DBPassword, R.DBUsername, UserName, now);
                if (R.NewPassword.isEmpty())
                    CheckExpiry(row, R);
                PasswordAccepted(row);
            }
        }
        if (!R.NewPassword.isEmpty() && !ServiceSession) {
            TUserPasswords(m_dm).ResetPassword(R.NewPassword, QString(), false, true);
            if (R.AppUsername.isEmpty())
                m_dm.DatabaseInfo().Password = R.NewPassword;
        }
        qmRight = R.DBType == 0 ? (DatabaseAdministrator::Is(m_dm.Username()) || row.QMPEnabled == QLatin1String("X"))
                                : row.QMOEnabled == QLatin1String("Y");
        UserProfilePermissions::GetKDVPermissions(row, m_dm.KDVUserPermissions());
        // Read at every login, not cached with the user's row: a group's
        // members may change while the row stays.
        GroupMemberLists::Expand(TUserPasswords::CurrentTransaction(m_dm), m_dm.AgencyNo(),
                                 m_dm.KDVUserPermissions());
        UserProfilePermissions::GetQMPermissions(row, m_dm.QMUserPermissions());
    } catch (...) {
        RefreshCachedUser(UserName, tag);
        throw;
    }

    QString disabled;
    if (R.AppType == 1 && !m_dm.KDVUserPermissions().KDVEnabled)
        disabled = QStringLiteral("KDV Disabled for this user");
    else if (R.AppType == 2000 && !qmRight)
        disabled = R.DBType == 1 ? QStringLiteral("QMO Disabled for this user") : QStringLiteral("QMW Disabled for this user");
    if (!disabled.isEmpty()) {
        LogLoginException(row.UserProfileNo, disabled, UserName, true);
        throw EVeskoDatabaseLoginUserDisabledException(disabled);
    }
}

void TDatabaseLogin::Logout()
{
    if (!m_dm.SessionID().isEmpty()) {
        const QString desc = m_dm.AppName().isEmpty()
                                 ? QStringLiteral("AppType = %1, SessionID = %2").arg(m_dm.AppType()).arg(m_dm.SessionID())
                                 : QStringLiteral("Application = %1, SessionID = %2").arg(m_dm.AppName(), m_dm.SessionID());
        try {
            m_dm.LogSystemEvent(QStringLiteral("Logout"), desc, m_dm.UserProfileNo(), m_dm.Username());
        } catch (const std::exception &e) {
            const auto *x = dynamic_cast<const Exception *>(&e);
            m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.Logout Error: ") +
                                (x ? x->ClassName() : QStringLiteral("Exception")) + QLatin1Char(' ') + What(e),
                            2);
            m_dm.SetLoggedIn(false);
            m_dm.SetSessionID(QString());
            throw;
        }
    }
    m_dm.SetLoggedIn(false);
    m_dm.SetSessionID(QString());
}

int TDatabaseLogin::RecoverPassword(int DBType, int AgencyNo, const QString &AliasName, const QString &DatabasePath,
                                    const QString &DBUsername, const QString &DBPassword, const QString &AdminUserName,
                                    const QString &AdminPassword, const QString &AppUsername,
                                    const QString &EmailAddress)
{
    if (m_dm.Connected() || m_dm.LoggedIn())
        throw EVeskoDatabaseException(QStringLiteral("TBaseDatabaseDataModule.Login: Database Already Connected"));
    if (DBType == 0 && AppUsername.toUpper() == DBUsername.toUpper()) {
        m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.RecoverPassword: Unable to Recover SYSDBA password for "
                                       "Interbase database"),
                        1);
        return 2;
    }
    m_dm.SetDBInfo(DBType, AliasName, DatabasePath, DBUsername, DBPassword, AdminUserName, AdminPassword);
    m_dm.SetAgencyNo(AgencyNo);
    m_dm.SetAppUserName(QString());
    m_dm.SetUsername(DBUsername);
    m_dm.SetUserAuthorization(2);

    QString password;
    {
        TConnectionBorrow borrow(m_dm, QStringLiteral("RecoverPassword"));
        struct TDisconnect
        {
            TBaseDatabaseDataModule &DM;
            ~TDisconnect()
            {
                try {
                    if (auto *c = DM.DatabaseConnection())
                        c->Disconnect();
                } catch (...) {
                }
            }
        } disconnect{m_dm};
        if (AgencyNo == 0)
            FindAgency();
        m_dm.LoadAgencySettings();

        const auto row = TUserProfileStore(TUserPasswords::CurrentTransaction(m_dm), m_dm.AgencyNo())
                             .FindByLoginName(AppUsername, 1, false);
        if (!row || row->UserProfEmail.isEmpty() ||
            row->UserProfEmail.compare(EmailAddress, Qt::CaseInsensitive) != 0)
            throw EVeskoDatabaseLoginInvalidLoginException(kInvalidLogin);
        m_dm.SetUserProfileNo(row->UserProfileNo);

        TUserPasswords passwords(m_dm);
        for (;;) {
            password = PasswordRules::GeneratePassword();
            if (!m_dm.EUAEnabled())
                break;
            try {
                PasswordRules::CheckPasswordStrength(AppUsername.toUpper(), password, m_dm.PasswordStrength());
                passwords.ValidatePassword(row->UserProfileNo, password);
                break;
            } catch (const EVeskoDatabasePasswordChangeException &) {
            }
        }

        // The new password is kept only when its mail went out: a user
        // whose password changed unseen could not log in at all.
        m_dm.StartDBTransaction(true, QStringLiteral("RecoverPassword"));
        try {
            passwords.ResetPassword(password, AppUsername, true, true);
            std::unique_ptr<QSettings> smtp = DatabaseAliases::OpenAppServerRegKey(QStringLiteral("SMTP"));
            if (!smtp)
                throw Exception(QStringLiteral("No mail server is set up for the application server"));
            PasswordRecoveryMail::Send(*smtp, EmailAddress, AppUsername, password);
            m_dm.CommitDBTransaction();
        } catch (const std::exception &e) {
            if (m_dm.InTransaction())
                m_dm.RollbackDBTransaction();
            m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.RecoverPassword: Error Sending Email, ") + What(e), 2);
            throw;
        }
        LogLoginException(row->UserProfileNo, QStringLiteral("Recover Password"), AppUsername, false);
    }
    m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.RecoverPassword: Password for user ") + AliasName +
                        QLatin1Char('/') + AppUsername + QStringLiteral(" was reset. Email sent to ") + EmailAddress,
                    1);
    return 0;
}
