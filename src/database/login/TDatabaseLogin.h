#pragma once

#include <QString>

class TBaseDatabaseDataModule;
struct TUserProfileRow;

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
// A login decides who the session is, checks the user's row and password,
// counts failures per alias and user (the third in a row locks the user for
// 30 minutes, the lock kept in the user's row), enforces password expiry and
// lets the user set a new password. Every refusal is written to the change
// log and raised as one of the login exception classes.
class TDatabaseLogin
{
public:
    explicit TDatabaseLogin(TBaseDatabaseDataModule &DM);

    void Login(const TLoginRequest &Request);
    void Logout();
    // 0 when a new password was set and mailed; 2 when refused for the
    // database user itself. Raises otherwise (an unknown user or a wrong
    // address: "Invalid Username/Password").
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
    void LoginCore(const TLoginRequest &R);
    void UserCheck(const TLoginRequest &R, const QString &UserName, bool ServiceSession);
    // The database user's row of an administrator acting for another user or
    // of a service session: its lock holds, and with CheckHash its stored
    // hash proves a password no server checked. Refuse counts a failure.
    void CheckDatabaseUser(const TLoginRequest &R, const QString &Password, bool CheckHash, bool Refuse);
    // Refuses a wrong password, counting the failure in the user's row and
    // locking the user at the third.
    void CheckPassword(const TUserProfileRow &Row, const QString &Password, const QString &FailureName,
                       const QString &UserName, const QDateTime &NowUTC);
    // Hashes as long as a real check when there is nothing to check against.
    bool PasswordMatches(const QString &Password, const QString &EncryptedHash);
    static void SpendPasswordCheckTime(const QString &Password);
    [[noreturn]] void RefusePassword(const TUserProfileRow &Row, const QString &FailureName, const QString &UserName,
                                     const QDateTime &NowUTC);
    // Reads the lock from the row, not the cache: another server may have set it.
    void RefuseIfLocked(const TUserProfileRow &Row, const QString &UserName, const QDateTime &NowUTC);
    // Clears the failures and a lock that ran out.
    void PasswordAccepted(const TUserProfileRow &Row);
    // One more failure in the row; true when it locked the user.
    bool CountFailure(qint64 UserProfileNo, const QDateTime &NowUTC);
    // Whether the server proved DBPassword when it opened the session's connection.
    bool DatabasePasswordCheckedByServer(const TLoginRequest &R) const;
    void FindAgency();
    // The session ResumeKey names, its id and agency taken; refused when the
    // key is unknown, expired or another user's.
    void TakeResumedSession(const TLoginRequest &R);
    QString CacheTag(const QString &UserName, int AppType) const;
    void RefreshCachedUser(const QString &UserName, const QString &Tag);
    bool ReadUser(const TLoginRequest &R, const QString &UserName, const QString &Tag, TUserProfileRow &Row);
    void CheckExpiry(const TUserProfileRow &Row, const TLoginRequest &R);
    void SetLockedDate(qint64 UserProfileNo, const QDateTime &LockedDateUTC);
    QDateTime NowUTC() const;

    TBaseDatabaseDataModule &m_dm;
    // The lock state read by RefuseIfLocked for PasswordAccepted.
    int m_failedLogins = 0;
    bool m_lockStored = false;
};
