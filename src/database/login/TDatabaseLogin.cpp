/*
 * Logs a user in to a database, ends the session, and mails one-time passwords to users who forgot
 * theirs. Login fills the shared data module, then LoginCore decides whose password must be
 * proved, settles the agency and runs the checks. A refusal is an exception; on success the module
 * holds the user's authorization and permissions. A password try is counted as failed before it is
 * checked and taken back once it proves right, so a successful check has to end in
 * PasswordAccepted. Unknown names are made to cost as much time as real ones.
 */
#include "database/login/TDatabaseLogin.h"

#include "database/session/BaseDatabaseDM.h"
#include "database/login/DatabaseAdministrator.h"
#include "database/session/TConnectionBorrow.h"
#include "database/aliases/DatabaseAliases.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/login/PasswordRecoveryMail.h"
#include "database/login/RecoveryToken.h"
#include "database/session/DatabaseLog.h"
#include "foundation/net/SMTPEmail.h"
#include "database/login/SessionResumeTable.h"
#include "database/permissions/QMUserPermissions.h"
#include "database/login/TFailedLogin.h"
#include "database/connection/TIBDatabaseDataModule.h"
#include "database/login/TUserPasswords.h"
#include "database/login/TUserProfileStore.h"
#include "database/permissions/GroupMemberLists.h"
#include "database/permissions/UserProfilePermissions.h"
#include "database/login/VeskoLoginExceptions.h"
#include "foundation/text/TimeZoneFuncs.h"
#include "database/ciphers/SCrypt.h"
#include "platform/TClock.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"

#include <QSettings>
#include <QThreadPool>
#include <QUuid>

#include <optional>

namespace
{
const QString kInvalidLogin = QStringLiteral("Invalid Username/Password");


QString What(const std::exception &e)
{
    // The program's own exceptions carry their text as a QString, others as what(), read here as
    // UTF-8.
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
    // The module's clock gives local time, while locks, token lives and resume keys are judged in
    // UTC.
    return TimeZoneFuncs::LocalToUTC(m_dm.Clock().Now());
}

void TDatabaseLogin::LogLoginException(qint64 RecNo, const QString &Description, const QString &UserID, bool WriteLog,
                                       const QString &Detail)
{
    // Detail goes to the log alone; the system event gets only the description. A caller that
    // wants just the system event passes WriteLog as false.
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
    // With EUA on, a setting of 0 becomes 90 days. With it off, an application user gets the
    // setting as it stands, 0 included, and a database user gets 0 without the setting being read.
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
    // The connection data and the session ID have to be in the module before LoginCore, which
    // borrows the connection and writes the session ID to the event log.
    m_dm.SetDBInfo(R.DBType, R.LoginAliasName, R.DatabasePath, R.DBUsername, R.DBPassword, R.AdminUserName,
                   R.AdminPassword);
    m_dm.SetSessionID(R.ExistingSessionID.isEmpty() ? QUuid::createUuid().toString(QUuid::WithBraces).toUpper()
                                                    : R.ExistingSessionID);
    m_dm.SetLoggedIn(false);
    try {
        LoginCore(R);
    } catch (...) {
        // A failed login must not leave a session ID behind, since Logout takes a non-empty one as
        // a session to record.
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
    // Reset before the checks, so no rights of an earlier login on this module carry over into
    // this one.
    m_dm.SetUserAuthorization(-1);
    m_dm.SetQMAgentProfileNo(-1);
    m_dm.SetUserProfileNo(-1);
    m_dm.SetPasswordExpired(false);
    m_dm.KDVUserPermissions().Reset();
    m_dm.QMUserPermissions().Reset();

    // These flags pick the checks that follow. check asks for UserCheck on checkUser; service
    // means a program acts for a named user whose password it does not have; adminForOther means
    // the database user logs in on behalf of someone else. With either of the last two,
    // CheckDatabaseUser deals with the database password first.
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
        // UserCheck is skipped for this kind of login: the session takes authorization 2 below in
        // place of a user's own rights.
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
        // A service gives no application password, so there is no password check whose time needs
        // matching.
        if (!service)
            SpendPasswordCheckTime(R.AppPassword);
        m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.Login refused: no user can have the name given"), 0);
        throw EVeskoDatabaseLoginInvalidLoginException(kInvalidLogin);
    }

    TConnectionBorrow borrow(m_dm, QStringLiteral("Login"));
    // The agency has to be settled first, because the user lookups below search within the
    // module's agency number.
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
        // The comparison above does not throw by itself. Passing it on as Refuse sends a wrong
        // password through the same counting and locking as other failed logins.
        CheckDatabaseUser(R, R.AppPassword, !DatabasePasswordCheckedByServer(R), differs);
    } else if (service) {
        // Comes before UserCheck, which asks no password of a service.
        CheckDatabaseUser(R, R.DBPassword, !DatabasePasswordCheckedByServer(R), false);
    }
    if (adminForOther)
        m_dm.SetUserAuthorization(2);
    if (check)
        UserCheck(R, checkUser, service);

    // A session carried on from before, by its ID or by a resume key, gets no second Login event.
    if (R.ExistingSessionID.isEmpty() && R.ResumeKey.isEmpty()) {
        const QString desc = R.AppName.isEmpty()
                                 ? QStringLiteral("AppType = %1, SessionID = %2").arg(R.AppType).arg(m_dm.SessionID())
                                 : QStringLiteral("Application = %1, SessionID = %2").arg(R.AppName, m_dm.SessionID());
        m_dm.LogSystemEvent(QStringLiteral("Login"), desc, m_dm.UserProfileNo(), m_dm.Username());
        // The second event is filed under the other user's name, so the record shows the login for
        // both names.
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
            // The login may already be recorded, so Logout writes its counterpart and clears the
            // session before the error goes on.
            Logout();
            throw;
        }
    }
}

bool TDatabaseLogin::DatabasePasswordCheckedByServer(const TLoginRequest &R) const
{
    // True only if this very user and password opened the connection, at a server that checks
    // passwords. A connection opened earlier with "old" gives false for a request with "new", and
    // the caller then has to check the stored hash. User names compare without case, passwords
    // exactly.
    auto *module = m_dm.DatabaseConnection();
    const TSqlConnection *c = module ? module->DBConnection() : nullptr;
    // A pooled connection proves only the password it was opened with.
    return c && c->PasswordCheckedByServer() && !R.DBPassword.isEmpty() && c->Params().Password == R.DBPassword &&
           c->Params().User.compare(R.DBUsername, Qt::CaseInsensitive) == 0;
}

void TDatabaseLogin::TakeResumedSession(const TLoginRequest &R)
{
    // One text serves every cause, so the caller is not told whether the key, the user, the
    // program or the agency was wrong.
    const QString refused = QStringLiteral("This Session Cannot Be Resumed: Log In Again");
    auto *c = m_dm.DatabaseConnection();
    // Take deletes the row before the tests below, so a key refused for its user, program or
    // agency is used up too. The name is cut to 40 characters for the comparison because Issue
    // stored it that way.
    const std::optional<SessionResumeTable::TRow> row =
        c && c->DBConnection() ? SessionResumeTable::Take(*c->DBConnection(), R.ResumeKey, NowUTC()) : std::nullopt;
    // Only the user, program and agency the key was issued to.
    if (!row || R.AppUsername.isEmpty() || !R.PseudoAppUsername.isEmpty() ||
        row->LoginName.compare(R.AppUsername.left(40), Qt::CaseInsensitive) != 0 || row->AppType != R.AppType ||
        (!R.FindAgency && R.AgencyNo != 0 && R.AgencyNo != row->AgencyNo)) {
        m_dm.LogMessage(QStringLiteral("Session Resume Refused: ") + R.AppUsername, 1);
        throw EVeskoDatabaseLoginInvalidLoginException(refused);
    }
    // The row's session ID replaces the one Login set, and the row's agency is used when the
    // request gives 0 or asks for the agency to be found.
    m_dm.SetSessionID(row->SessionID);
    m_dm.SetAgencyNo(int(row->AgencyNo));
    // c is not null here: without a connection row would be empty, and that was refused above.
    c->SetAgencyNo(int(row->AgencyNo));
    m_dm.LogMessage(QStringLiteral("Session Resumed: %1, SessionID = %2").arg(R.AppUsername, row->SessionID), 0);
}

void TDatabaseLogin::FindAgency()
{
    // min() over an empty table still returns a row, holding null; the agency number then stays as
    // it was.
    const QVariant no = TUserPasswords::CurrentTransaction(m_dm).SelectValue(QStringLiteral("select min(AgencyNo) from Agency"));
    if (no.isNull())
        return;
    m_dm.SetAgencyNo(no.toInt());
    if (auto *c = m_dm.DatabaseConnection())
        c->SetAgencyNo(no.toInt());
}

bool TDatabaseLogin::ReadUser(const TLoginRequest &R, const QString &UserName, TUserProfileRow &Row)
{
    // Read from the row at every login, never from a cache: a user deleted,
    // disabled or given a new password on any server is refused at once.
    try {
        // Row is written only when a user is found. A database error is logged and thrown, so it
        // is not mistaken for an unknown name.
        TUserProfileStore store(TUserPasswords::CurrentTransaction(m_dm), m_dm.AgencyNo());
        const auto found = store.FindByLoginName(UserName, R.AppType);
        if (!found)
            return false;
        Row = *found;
        return true;
    } catch (const std::exception &e) {
        m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.Login Error: ") + What(e), 2);
        throw;
    }
}

void TDatabaseLogin::InRowTransaction(const QString &Name, const std::function<void(TUserProfileStore &)> &Work)
{
    // Firebird answers a row changed by a login on another server at the
    // same moment with a conflict: the statement runs again afresh.
    constexpr int kTries = 50;
    // Work can run up to 50 times, each time in a new transaction with a new store, so it must
    // assign its results and not add to them. A conflict at the commit is repeated as well,
    // because the commit lies inside the try.
    for (int attempt = 1;; ++attempt) {
        m_dm.StartDBTransaction(true, Name);
        try {
            TUserProfileStore store(*m_dm.ReadWriteTransaction(), m_dm.AgencyNo());
            Work(store);
            m_dm.CommitDBTransaction();
            return;
        } catch (const ESqlError &e) {
            // The transaction may already be over if the commit was what failed.
            if (m_dm.InTransaction())
                m_dm.RollbackDBTransaction();
            if (e.Kind() != TSqlErrorKind::LockConflict)
                throw;
            if (attempt >= kTries) {
                // Nothing was checked: refused as a wrong password would be.
                m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.Login: ") + Name + QStringLiteral(" gave up"), 2);
                throw EVeskoDatabaseLoginInvalidLoginException(kInvalidLogin);
            }
        } catch (...) {
            if (m_dm.InTransaction())
                m_dm.RollbackDBTransaction();
            throw;
        }
    }
}

void TDatabaseLogin::CheckExpiry(const TUserProfileRow &Row, const TLoginRequest &R)
{
    // The callers come here after the password or the resume key has been proved, so only the user
    // learns that the password has expired.
    const int days = PasswordExpireDays(!R.AppUsername.isEmpty());
    if (!PasswordExpired(Row.PswdLastMod, m_dm.Clock().Now().date(), days))
        return;
    RefuseExpired(Row, R);
}

void TDatabaseLogin::RefuseExpired(const TUserProfileRow &Row, const TLoginRequest &R)
{
    // The mark stays on the module after the exception; LoginCore resets it at the next login.
    m_dm.SetPasswordExpired(true);
    const QString text = QStringLiteral("Password is expired");
    LogLoginException(Row.UserProfileNo, text, m_dm.Username(), true, R.AppUsername);
    throw EVeskoDatabaseLoginPasswordExpiredException(text);
}

void TDatabaseLogin::RefuseLocked(qint64 UserProfileNo, const QDateTime &LockedDateUTC, const QString &UserName,
                                  const QDateTime &NowUTC)
{
    // The lock is told openly here, so this may be called only once the password or key has been
    // proved, or where no password is asked.
    const QString text =
        TFailedLogin::LockedUntilMessage(m_dm.AliasName() + QLatin1Char('/') + UserName, LockedDateUTC, NowUTC);
    LogLoginException(UserProfileNo, text, UserName, true);
    throw EVeskoDatabaseLoginUserAccountLockedException(text);
}

TUserProfileStore::TLockState TDatabaseLogin::RefuseIfLocked(const TUserProfileRow &Row, const QString &UserName,
                                                             const QDateTime &NowUTC)
{
    // Serves logins that count no password try. The state is read now rather than taken from Row,
    // and is handed back so that ForgetFailures need not read it again.
    const TUserProfileStore::TLockState state =
        TUserProfileStore(TUserPasswords::CurrentTransaction(m_dm), m_dm.AgencyNo()).LockState(Row.UserProfileNo);
    if (TFailedLogin::IsLocked(state.LockedDate, NowUTC))
        RefuseLocked(Row.UserProfileNo, state.LockedDate, UserName, NowUTC);
    return state;
}

TDatabaseLogin::TAttempt TDatabaseLogin::TakeAttempt(const TUserProfileRow &Row, const QString &Password,
                                                     const QString &UserName, const QDateTime &NowUTC)
{
    // Whole seconds, so the lock this try sets is known again exactly.
    const QDateTime now = NowUTC.addMSecs(-NowUTC.time().msec());
    std::optional<TUserProfileStore::TLockState> taken;
    // Counted before the password is looked at, so logins running side by side each use up a try
    // instead of all checking against the same old count.
    InRowTransaction(QStringLiteral("CountFailedLogin"), [&](TUserProfileStore &Store) {
        taken = Store.TakeLoginAttempt(Row.UserProfileNo, now, TFailedLogin::LockAfterFailures,
                                       TFailedLogin::LockMinutes);
    });
    TAttempt attempt;
    if (!taken) {
        // The row went away since it was read: an unknown user.
        SpendPasswordCheckTime(Password);
        LogLoginException(-1, kInvalidLogin, UserName, true, m_dm.AliasName() + QLatin1Char('/') + UserName);
        throw EVeskoDatabaseLoginInvalidLoginException(kInvalidLogin);
    }
    // A count at the limit with a lock date equal to now is taken as the lock this attempt brought
    // on. Its password is still checked, as the last try allowed: a right one clears the lock by
    // way of OwnLock, a wrong one leaves it in place.
    if (taken->FailedLogins == TFailedLogin::LockAfterFailures && taken->LockedDate == now) {
        attempt.OwnLock = now;
        return attempt;
    }
    if (TFailedLogin::IsLocked(taken->LockedDate, NowUTC)) {
        // Only the right password learns of the lock: a wrong one is answered
        // as an unknown name is, in as long, so neither tells that the name
        // is a user's.
        if (RightSecret(Row, Password, NowUTC))
            RefuseLocked(Row.UserProfileNo, taken->LockedDate, UserName, NowUTC);
        // The log gets the lock message, while the caller gets only the general refusal.
        LogLoginException(Row.UserProfileNo,
                          TFailedLogin::LockedUntilMessage(m_dm.AliasName() + QLatin1Char('/') + UserName,
                                                           taken->LockedDate, NowUTC),
                          UserName, true);
        throw EVeskoDatabaseLoginInvalidLoginException(kInvalidLogin);
    }
    return attempt;
}

bool TDatabaseLogin::RightSecret(const TUserProfileRow &Row, const QString &Password, const QDateTime &NowUTC)
{
    if (PasswordMatches(Password, Row.CurrentPasswordHash))
        return true;
    // A recovery password counts as right too, so its owner also learns of a lock. Its hash is
    // read only when the password itself does not fit.
    const QString token = TUserProfileStore(TUserPasswords::CurrentTransaction(m_dm), m_dm.AgencyNo())
                              .RecoveryTokenHash(Row.UserProfileNo, NowUTC);
    return !token.isEmpty() && RecoveryToken::Matches(Password, token);
}

void TDatabaseLogin::SpendAttemptTime(const QString &Password)
{
    // The statements and the check a try of a real user costs.
    InRowTransaction(QStringLiteral("CountFailedLogin"), [](TUserProfileStore &Store) {
        // -1 stands for no user, as in LoginCore, so the statement is run for its cost and its
        // result is dropped.
        Store.TakeLoginAttempt(-1, QDateTime::currentDateTimeUtc(), TFailedLogin::LockAfterFailures,
                               TFailedLogin::LockMinutes);
    });
    SpendPasswordCheckTime(Password);
}

void TDatabaseLogin::RefusePassword(const TUserProfileRow &Row, const TAttempt &Attempt, const QString &FailureName,
                                    const QString &UserName)
{
    // Both branches throw the same exception, and the callers rely on this method not returning.
    if (!Attempt.OwnLock.isValid()) {
        LogLoginException(Row.UserProfileNo, kInvalidLogin, UserName, true, FailureName);
        throw EVeskoDatabaseLoginInvalidLoginException(kInvalidLogin);
    }
    // The caller hears what an unknown name hears; the log keeps the lock.
    const QString text =
        QStringLiteral("User %1 has been locked").arg(m_dm.AliasName() + QLatin1Char('/') + FailureName);
    LogLoginException(Row.UserProfileNo, text, UserName, true);
    throw EVeskoDatabaseLoginInvalidLoginException(kInvalidLogin);
}

void TDatabaseLogin::PasswordAccepted(const TUserProfileRow &Row, const TAttempt &Attempt, const QString &UserName,
                                      const QDateTime &NowUTC)
{
    bool cleared = false;
    InRowTransaction(QStringLiteral("LockUser"), [&](TUserProfileStore &Store) {
        // Takes back the try that TakeAttempt counted; without this, right passwords would add up
        // to a lock. OwnLock names the lock this same attempt brought on, which must not count
        // against it.
        cleared = Store.ClearFailedLogins(Row.UserProfileNo, NowUTC, TFailedLogin::LockMinutes, Attempt.OwnLock);
    });
    if (cleared)
        return;
    // Another attempt took the last try while this password was checked.
    const TUserProfileStore::TLockState state =
        TUserProfileStore(TUserPasswords::CurrentTransaction(m_dm), m_dm.AgencyNo()).LockState(Row.UserProfileNo);
    // If the row no longer shows a lock date, the present time stands in so that the message has
    // one to work from.
    RefuseLocked(Row.UserProfileNo, state.LockedDate.isValid() ? state.LockedDate : NowUTC, UserName, NowUTC);
}

void TDatabaseLogin::CheckPassword(const TUserProfileRow &Row, const QString &Password, const QString &FailureName,
                                   const QString &UserName, const QDateTime &NowUTC, bool Refuse)
{
    // Has to come first: it may refuse a locked user by itself, and what it returns tells the
    // later steps whether this try brought on the lock.
    const TAttempt attempt = TakeAttempt(Row, Password, UserName, NowUTC);
    if (Refuse) {
        // The refusal is already settled, but the hash time is spent so that the answer takes as
        // long as for a wrong password.
        SpendPasswordCheckTime(Password);
        RefusePassword(Row, attempt, FailureName, UserName);
    }
    if (!PasswordMatches(Password, Row.CurrentPasswordHash))
        RefusePassword(Row, attempt, FailureName, UserName);
    PasswordAccepted(Row, attempt, UserName, NowUTC);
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
    // Made once, at the first call, from a random UUID. The result of the check below is dropped;
    // only the scrypt work it costs matters.
    static const QString decoy = TScrypt::HashPassword(QUuid::createUuid().toString());
    TScrypt::CheckPassword(Password, decoy);
}

void TDatabaseLogin::CheckDatabaseUser(const TLoginRequest &R, const QString &Password, bool CheckHash,
                                       bool Refuse)
{
    // CheckHash means the server did not prove the password, Refuse that it is already known to be
    // wrong. With neither set, a missing row passes, and an existing one has only its lock tested
    // and its failures cleared.
    const QString name = R.DBUsername.toUpper();
    TUserProfileRow row;
    if (!ReadUser(R, name, row)) {
        // A password the server proved needs no row of its own.
        if (!CheckHash && !Refuse)
            return;
        SpendAttemptTime(Password);
        LogLoginException(-1, kInvalidLogin, name, true, m_dm.AliasName() + QLatin1Char('/') + name);
        throw EVeskoDatabaseLoginInvalidLoginException(kInvalidLogin);
    }
    const QDateTime now = NowUTC();
    if (Refuse || CheckHash)
        CheckPassword(row, Password, R.DBUsername, name, now, Refuse);
    else
        ForgetFailures(row, RefuseIfLocked(row, name, now), name, now);
}

void TDatabaseLogin::ForgetFailures(const TUserProfileRow &Row, const TUserProfileStore::TLockState &State,
                                    const QString &UserName, const QDateTime &NowUTC)
{
    // With no failures and no lock there is nothing to clear, and the login is spared a write
    // transaction. The empty TAttempt says that no lock belongs to this login.
    if (State.FailedLogins != 0 || State.LockedDate.isValid())
        PasswordAccepted(Row, TAttempt(), UserName, NowUTC);
}

void TDatabaseLogin::UserCheck(const TLoginRequest &R, const QString &UserName, bool ServiceSession)
{
    const QString alias = m_dm.AliasName();
    TUserProfileRow row;
    if (!ReadUser(R, UserName, row)) {
        // A service has no password of this user, so no try is imitated for it. For the others the
        // imitated try uses whichever password the request would have been checked by.
        if (!ServiceSession)
            SpendAttemptTime(R.AppUsername.isEmpty() ? R.DBPassword : R.AppPassword);
        LogLoginException(-1, kInvalidLogin, UserName, true, alias + QLatin1Char('/') + UserName);
        throw EVeskoDatabaseLoginInvalidLoginException(kInvalidLogin);
    }

    m_dm.SetUserProfileNo(row.UserProfileNo);
    const QDateTime now = NowUTC();
    m_dm.SetUserAuthorization(row.Authorization);
    m_dm.SetQMAgentProfileNo(row.QMPDefAgentProfile_LinkNo);

    // A user is admitted by a resume key, an application password, a database login or a service.
    // The database login splits again by whether the server itself has checked the password; if it
    // has, no try is counted, as with keys and services.
    if (!R.ResumeKey.isEmpty()) {
        // The key proved the password at the session's first login.
        RefuseIfLocked(row, UserName, now);
        CheckExpiry(row, R);
    } else if (!R.AppUsername.isEmpty()) {
        CheckAppPassword(row, R, UserName, now);
    } else if (!ServiceSession) {
        if (DatabasePasswordCheckedByServer(R)) {
            ForgetFailures(row, RefuseIfLocked(row, UserName, now), UserName, now);
            // When a new password is about to be set below, both the expiry test and the update of
            // the stored hash are needless.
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
        }
    } else {
        // CheckDatabaseUser has already dealt with the database password, so what remains is that
        // the user exists, shown by the row, and is not locked.
        RefuseIfLocked(row, UserName, now);
    }
    if (!R.NewPassword.isEmpty() && !ServiceSession) {
        // Reached only after the checks above, so an expired password or a recovery password can
        // be replaced in the same login that proves it.
        TUserPasswords(m_dm).ResetPassword(R.NewPassword, QString(), false, true);
        // In a database login the password just changed is the one the connection data holds, so
        // that has to follow, or a later connection would be tried with the old one.
        if (R.AppUsername.isEmpty())
            m_dm.DatabaseInfo().Password = R.NewPassword;
    }
    // Type 0 asks for the administrator or "X" in QMPEnabled, the other types for "Y" in
    // QMOEnabled; the two columns use different marks.
    const bool qmRight = R.DBType == 0
                             ? (DatabaseAdministrator::Is(m_dm.Username()) || row.QMPEnabled == QLatin1String("X"))
                             : row.QMOEnabled == QLatin1String("Y");
    // Has to run before Expand, which works on the KDV permissions filled in here.
    UserProfilePermissions::GetKDVPermissions(row, m_dm.KDVUserPermissions());
    // Read at every login: a group's members may change while the row stays.
    GroupMemberLists::Expand(TUserPasswords::CurrentTransaction(m_dm), m_dm.AgencyNo(), m_dm.KDVUserPermissions());
    UserProfilePermissions::GetQMPermissions(row, m_dm.QMUserPermissions());

    QString disabled;
    // Comes after the password check, so only a proved user hears that the program is closed to
    // them. Application types other than 1 and 2000 are not tested here.
    if (R.AppType == 1 && !m_dm.KDVUserPermissions().KDVEnabled)
        disabled = QStringLiteral("KDV Disabled for this user");
    else if (R.AppType == 2000 && !qmRight)
        disabled = R.DBType == 1 ? QStringLiteral("QMO Disabled for this user") : QStringLiteral("QMW Disabled for this user");
    if (!disabled.isEmpty()) {
        LogLoginException(row.UserProfileNo, disabled, UserName, true);
        throw EVeskoDatabaseLoginUserDisabledException(disabled);
    }
}

void TDatabaseLogin::CheckAppPassword(const TUserProfileRow &Row, const TLoginRequest &R, const QString &UserName,
                                      const QDateTime &NowUTC)
{
    // One counted try covers both stages below, the password and then a recovery password, so
    // typing the recovery password does not cost a second try.
    const TAttempt attempt = TakeAttempt(Row, R.AppPassword, UserName, NowUTC);
    if (PasswordMatches(R.AppPassword, Row.CurrentPasswordHash)) {
        PasswordAccepted(Row, attempt, UserName, NowUTC);
        if (R.NewPassword.isEmpty())
            CheckExpiry(Row, R);
        return;
    }
    // A one-time password of a recovery sets a new password and nothing else.
    const QString token =
        TUserProfileStore(TUserPasswords::CurrentTransaction(m_dm), m_dm.AgencyNo()).RecoveryTokenHash(Row.UserProfileNo, NowUTC);
    // With no recovery open the hash is empty, and Matches then returns false.
    if (!RecoveryToken::Matches(R.AppPassword, token))
        RefusePassword(Row, attempt, R.AppUsername, UserName);
    PasswordAccepted(Row, attempt, UserName, NowUTC);
    // Without a new password, a right recovery password is answered like an expired one, though
    // its try has been taken back. With one, control returns to UserCheck, which sets the new
    // password.
    if (R.NewPassword.isEmpty())
        RefuseExpired(Row, R);
    m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.Login: recovery password used by ") + UserName, 1);
}

void TDatabaseLogin::Logout()
{
    // An empty session ID means that no session is open, so a second Logout records nothing.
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
            // The session ends even if its record cannot be written; only then does the error go
            // on to the caller.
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
    m_dm.SetDBInfo(DBType, AliasName, DatabasePath, DBUsername, DBPassword, AdminUserName, AdminPassword);
    m_dm.SetAgencyNo(AgencyNo);
    m_dm.SetAppUserName(QString());
    m_dm.SetUsername(DBUsername);
    m_dm.SetUserAuthorization(2);

    // Every name gets the same answer at the same cost, whether a user has
    // it, its address is right, the user is locked or the database user.
    const QString who = AliasName + QLatin1Char('/') + AppUsername;
    TConnectionBorrow borrow(m_dm, QStringLiteral("RecoverPassword"));
    struct TDisconnect
    {
        TBaseDatabaseDataModule &DM;
        ~TDisconnect()
        {
            // disconnect is declared after borrow and so destroyed before it: the connection is
            // dropped while the borrow still stands. Exceptions are swallowed because one leaving
            // a destructor would end the program.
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

    // The administrator and the database user get no row here, so they take the same path as a
    // name that no user has.
    std::optional<TUserProfileRow> row;
    if (TUserProfileStore::CanBeLoginName(AppUsername) && !DatabaseAdministrator::Is(AppUsername) &&
        AppUsername.compare(DBUsername, Qt::CaseInsensitive) != 0)
        row = TUserProfileStore(TUserPasswords::CurrentTransaction(m_dm), m_dm.AgencyNo())
                  .FindByLoginName(AppUsername, 1, false);
    if (!row) {
        // The address takes the place of the password in the imitated try.
        SpendAttemptTime(EmailAddress);
        m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.RecoverPassword: no recovery for ") + who, 1);
        return 0;
    }
    m_dm.SetUserProfileNo(row->UserProfileNo);
    const QDateTime now = NowUTC();
    // A user without a stored address is refused whatever address is typed.
    if (row->UserProfEmail.isEmpty() || row->UserProfEmail.compare(EmailAddress, Qt::CaseInsensitive) != 0) {
        // A wrong address is a wrong guess, counted as a wrong password is.
        try {
            // TakeAttempt can throw for a locked user, and RefusePassword throws in any case.
            // Either refusal ends in the log line below, and the caller gets 0 as for other names.
            const TAttempt attempt = TakeAttempt(*row, EmailAddress, AppUsername.toUpper(), now);
            SpendPasswordCheckTime(EmailAddress);
            RefusePassword(*row, attempt, AppUsername, AppUsername.toUpper());
        } catch (const EVeskoDatabaseLoginException &e) {
            m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.RecoverPassword: refused for ") + who +
                                QStringLiteral(": ") + e.Message(),
                            1);
        }
        return 0;
    }
    // The right address counts no try against the user; only the cost of one is spent, to match
    // the other paths.
    SpendAttemptTime(EmailAddress);
    IssueRecoveryToken(*row, AppUsername, EmailAddress, now);
    return 0;
}

void TDatabaseLogin::IssueRecoveryToken(const TUserProfileRow &Row, const QString &AppUsername,
                                        const QString &EmailAddress, const QDateTime &NowUTC)
{
    const QString who = m_dm.AliasName() + QLatin1Char('/') + AppUsername;
    // A line break in the address could begin a header line of its own in the mail.
    if (EmailAddress.contains(QLatin1Char('\r')) || EmailAddress.contains(QLatin1Char('\n'))) {
        m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.RecoverPassword: Error Sending Email, E-mail Address "
                                       "Contains A Line Break"),
                        2);
        return;
    }
    TUserProfileStore reader(TUserPasswords::CurrentTransaction(m_dm), m_dm.AgencyNo());
    // A locked user waits for the lock; asking again at once mails nothing.
    if (TFailedLogin::IsLocked(reader.LockState(Row.UserProfileNo).LockedDate, NowUTC)) {
        m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.RecoverPassword: user locked, nothing sent: ") + who, 1);
        return;
    }
    // Looks 14 minutes ahead, 15 less 1. A token stored at 10:00 lives until 10:15. Asked again at
    // 10:00:30, the test time is 10:14:30 and the token still holds, so nothing is sent; at
    // 10:01:30 it is 10:15:30, past the token's life, and a new one is mailed.
    const QDateTime recentUntil = NowUTC.addSecs(
        qint64(RecoveryToken::LifeMinutes - RecoveryToken::MinutesBetweenMails) * 60);
    if (!reader.RecoveryTokenHash(Row.UserProfileNo, recentUntil).isEmpty()) {
        m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.RecoverPassword: asked again too soon: ") + who, 1);
        return;
    }
    std::unique_ptr<QSettings> smtp = DatabaseAliases::OpenAppServerRegKey(QStringLiteral("SMTP"));
    if (!smtp) {
        m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.RecoverPassword: Error Sending Email, No mail server "
                                       "is set up for the application server"),
                        2);
        return;
    }
    const QString token = RecoveryToken::Generate();
    // Shared ownership, because the background task still needs the mail after this method has
    // returned.
    std::shared_ptr<TSMTPEmail> mail;
    try {
        // Prepared before the token is stored, so a failure here leaves no new token behind;
        // stored before the mail goes out, so the token is already known when it arrives. The
        // database gets only the hash, the mail the token itself.
        mail = PasswordRecoveryMail::Prepare(*smtp, EmailAddress, AppUsername.toUpper(), token,
                                             RecoveryToken::LifeMinutes);
        InRowTransaction(QStringLiteral("RecoverPassword"), [&](TUserProfileStore &Store) {
            Store.StoreRecoveryToken(Row.UserProfileNo, RecoveryToken::Hash(token),
                                     NowUTC.addSecs(qint64(RecoveryToken::LifeMinutes) * 60));
        });
    } catch (const std::exception &e) {
        m_dm.LogMessage(QStringLiteral("TBaseDatabaseDataModule.RecoverPassword: Error Sending Email, ") + What(e), 2);
        return;
    }
    // Writes the system event only; the log line follows once the mail has been sent.
    LogLoginException(Row.UserProfileNo, QStringLiteral("Recover Password"), AppUsername, false);
    // Sent after the answer: how long a mail server takes must not tell
    // which names are users.
    const QString done = QStringLiteral("TBaseDatabaseDataModule.RecoverPassword: One-time password for user ") + who +
                         QStringLiteral(" sent to ") + EmailAddress;
    // The task captures the mail and the finished text but not the module, which may be gone by
    // the time it runs. For the same reason it must log through DatabaseLog and not through m_dm.
    QThreadPool::globalInstance()->start([mail, done] {
        // An exception must not leave a pool task, so a failed send ends in the log. The caller
        // has had its answer by then, and the stored token is not withdrawn.
        try {
            mail->Send();
            DatabaseLog::Add(1, done);
        } catch (const std::exception &e) {
            DatabaseLog::Add(2, QStringLiteral("TBaseDatabaseDataModule.RecoverPassword: Error Sending Email, ") + What(e));
        }
    });
}
