#pragma once

#include "database/login/TUserProfileStore.h"

#include <QDateTime>
#include <QString>

#include <functional>

class TBaseDatabaseDataModule;

// What a client gives to log a session in.
struct TLoginRequest
{
    int DBType = 0; // 0 Firebird, 1 PostgreSQL
    QString LoginAliasName;
    QString DatabasePath;
    QString DBUsername;
    QString DBPassword;
    QString AdminUserName;
    QString AdminPassword;
    QString AppUsername;
    QString AppPassword;
    int AppType = 1;
    QString AppName;
    int LoginCount = 0;
    int AgencyNo = 0;
    // An alias login that names no agency: the login takes the database's
    // (its lowest agency number).
    bool FindAgency = false;
    QString DomainName;
    QString NewPassword;
    QString PseudoAppUsername;
    QString ExistingSessionID;
    // A session taken over from another application server of the database:
    // the key its first login was given (SessionResumeTable). The key stands
    // for the password, which is not checked again; the session keeps its id,
    // user and agency, and its rights are read as at any login.
    QString ResumeKey;
};

// Logs a session module in and out, and recovers forgotten passwords.
//
// A login decides who the session is, reads the user's row afresh (never
// from a cache, so a change on any server counts at once), checks the
// password, counts failures in the row (the third in a row locks the user
// for 30 minutes; every try is taken in the row before its slow check, so
// attempts on every server at once get three in all), enforces password
// expiry and lets the user set a new password. Every refusal is written to
// the change log and raised as one of the login exception classes.
class TDatabaseLogin
{
public:
    explicit TDatabaseLogin(TBaseDatabaseDataModule &DM);

    void Login(const TLoginRequest &Request);
    void Logout();
    // Mails a one-time password to the user's stored address when the
    // address given is that address, the user is not locked and was not
    // mailed in the last minute; the password stays as it is until the
    // one-time password sets a new one at a login. A wrong address counts as
    // a wrong password. 0 for every name, the database user's included, so
    // the answer tells nothing; raises only on failures of no name's making
    // (the database cannot be reached).
    int RecoverPassword(int DBType, int AgencyNo, const QString &AliasName, const QString &DatabasePath,
                        const QString &DBUsername, const QString &DBPassword, const QString &AdminUserName,
                        const QString &AdminPassword, const QString &AppUsername, const QString &EmailAddress);

    // Days after which a password expires, 0 for never: setting 51 when the
    // database has its own users or the login names an application user,
    // else (or when 51 is not set) 90 with database users and never without.
    // Read for every login, so a session whose agency settings came from the
    // cache follows the same rule.
    int PasswordExpireDays(bool AppUserGiven);

    // A "LoginException" system event; WriteLog adds the log line.
    void LogLoginException(qint64 RecNo, const QString &Description, const QString &UserID, bool WriteLog,
                           const QString &Detail = QString());

    static constexpr int ServiceAppType = 2050;

private:
    // One try of a user's, taken in the row before the slow check.
    struct TAttempt
    {
        QDateTime OwnLock; // the lock this try set as the last one; null otherwise
    };

    void LoginCore(const TLoginRequest &R);
    void UserCheck(const TLoginRequest &R, const QString &UserName, bool ServiceSession);
    // An application user's password, or a recovery's one-time password,
    // which only sets a new one.
    void CheckAppPassword(const TUserProfileRow &Row, const TLoginRequest &R, const QString &UserName,
                          const QDateTime &NowUTC);
    // The database user's row of an administrator acting for another user or
    // of a service session: its lock holds, and with CheckHash its stored
    // hash proves a password no server checked. Refuse counts a failure.
    void CheckDatabaseUser(const TLoginRequest &R, const QString &Password, bool CheckHash, bool Refuse);
    // Takes a try and checks Password (Refuse: wrong whatever it is).
    void CheckPassword(const TUserProfileRow &Row, const QString &Password, const QString &FailureName,
                       const QString &UserName, const QDateTime &NowUTC, bool Refuse = false);
    // Refuses a user locked already: with the lock's text for the right
    // password, else as an unknown name.
    TAttempt TakeAttempt(const TUserProfileRow &Row, const QString &Password, const QString &UserName,
                         const QDateTime &NowUTC);
    // The user's password, or a live one-time password of a recovery.
    bool RightSecret(const TUserProfileRow &Row, const QString &Password, const QDateTime &NowUTC);
    // What a try costs, for a name no user has.
    void SpendAttemptTime(const QString &Password);
    // Hashes as long as a real check when there is nothing to check against.
    bool PasswordMatches(const QString &Password, const QString &EncryptedHash);
    static void SpendPasswordCheckTime(const QString &Password);
    // A wrong password; the last try leaves the user locked.
    [[noreturn]] void RefusePassword(const TUserProfileRow &Row, const TAttempt &Attempt, const QString &FailureName,
                                     const QString &UserName);
    // A right password: the failures are forgotten, unless another attempt
    // took the last try meanwhile, which refuses this one too.
    void PasswordAccepted(const TUserProfileRow &Row, const TAttempt &Attempt, const QString &UserName,
                          const QDateTime &NowUTC);
    // A login that checks no password here: forgets the failures the row holds.
    void ForgetFailures(const TUserProfileRow &Row, const TUserProfileStore::TLockState &State,
                        const QString &UserName, const QDateTime &NowUTC);
    // Reads the lock from the row: another server may have set it.
    TUserProfileStore::TLockState RefuseIfLocked(const TUserProfileRow &Row, const QString &UserName,
                                                 const QDateTime &NowUTC);
    [[noreturn]] void RefuseLocked(qint64 UserProfileNo, const QDateTime &LockedDateUTC, const QString &UserName,
                                   const QDateTime &NowUTC);
    // Work on the user's row in a transaction of its own, run again after a
    // conflict with another server's.
    void InRowTransaction(const QString &Name, const std::function<void(TUserProfileStore &)> &Work);
    // Whether the server proved DBPassword when it opened the session's connection.
    bool DatabasePasswordCheckedByServer(const TLoginRequest &R) const;
    void FindAgency();
    // The session ResumeKey names, its id and agency taken; refused when the
    // key is unknown, expired or another user's.
    void TakeResumedSession(const TLoginRequest &R);
    bool ReadUser(const TLoginRequest &R, const QString &UserName, TUserProfileRow &Row);
    void CheckExpiry(const TUserProfileRow &Row, const TLoginRequest &R);
    [[noreturn]] void RefuseExpired(const TUserProfileRow &Row, const TLoginRequest &R);
    void IssueRecoveryToken(const TUserProfileRow &Row, const QString &AppUsername, const QString &EmailAddress,
                            const QDateTime &NowUTC);
    QDateTime NowUTC() const;

    TBaseDatabaseDataModule &m_dm;
};
