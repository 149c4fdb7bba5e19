#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TSqlTransaction;

// One security item of a user or of a user's group.
struct TUserSecurityItem
{
    int FieldNo1 = 0;
    int FieldNo2 = 0;
    int FieldIntValue = 0;
};

// The user's row as the login and the password rules read it. Dates are as
// stored: LockedDate in UTC, PswdLastMod in local time; null when not set.
struct TUserProfileRow
{
    qint64 UserProfileNo = -1;
    QString LoginName;
    QString UserName;
    int Authorization = -1;
    QDateTime LockedDate;
    QDateTime PswdLastMod;
    QString QMPEnabled;
    QString QMOEnabled;
    qint64 QMPDefAgentProfile_LinkNo = 0;
    qint64 QMPGroupSecurity_LinkNo = 0;
    QString CurrentPasswordHash;
    QString UserProfEmail;
    QList<TUserSecurityItem> Items;      // the user's own items
    QList<TUserSecurityItem> GroupItems; // items of the user's group
    QList<qint64> Agents;                // allowed agent profiles

    // Back-office program enabled: item 5000 above 0.
    bool KDVEnabled() const;
};

// Reads and writes users of one agency in the caller's transaction. Every
// statement binds its values; nothing here commits.
class TUserProfileStore
{
public:
    TUserProfileStore(TSqlTransaction &Transaction, qint64 AgencyNo);

    // The user by login name (compared upper-cased), with the security
    // items of the application type (1: 5000-9999, 2000: 1-4999, others: all;
    // items from 10000 up always); none when there is no such user, a name
    // no user can have included.
    static constexpr int LoginNameLength = 20;
    // False for a name longer than the column, or ending in a blank (which
    // one engine would ignore in the comparison and the other not).
    static bool CanBeLoginName(const QString &LoginName);
    std::optional<TUserProfileRow> FindByLoginName(const QString &LoginName, int AppType, bool WithItems = true);
    std::optional<TUserProfileRow> FindByNo(qint64 UserProfileNo, int AppType, bool WithItems = true);
    // -1 when there is no such user.
    qint64 FindUserProfileNo(const QString &LoginName);

    // Sets the lock, keeping the count of failures that led to it; a null
    // value lifts the lock and forgets the count.
    void SetLockedDate(qint64 UserProfileNo, const QDateTime &LockedDateUTC);

    // The lock and the count of consecutive failed logins as stored now,
    // whatever a cached row says.
    struct TLockState
    {
        QDateTime LockedDate; // UTC; null when not locked
        int FailedLogins = 0;
    };
    TLockState LockState(qint64 UserProfileNo);
    // Takes one try of a login before its password is checked, counted in
    // the row itself in one statement, so attempts on every server add up:
    // the new count and lock. The try that reaches LockAfter sets the lock
    // at NowUTC (lifted again when its password is right); a lock older than
    // LockMinutes is forgotten. None when there is no such user.
    std::optional<TLockState> TakeLoginAttempt(qint64 UserProfileNo, const QDateTime &NowUTC, int LockAfter,
                                               int LockMinutes);
    // After a right password: forgets the failures and the lock, unless a
    // lock set by another attempt (not OwnLockUTC) holds; false then.
    bool ClearFailedLogins(qint64 UserProfileNo, const QDateTime &NowUTC, int LockMinutes,
                           const QDateTime &OwnLockUTC);
    // The hash of a password-recovery token and when it runs out (UTC).
    void StoreRecoveryToken(qint64 UserProfileNo, const QString &TokenHash, const QDateTime &ExpiresUTC);
    // The hash of the user's recovery token still valid at NowUTC; empty
    // when there is none.
    QString RecoveryTokenHash(qint64 UserProfileNo, const QDateTime &NowUTC);
    // Stores a new password hash: the plain column and the old unsalted
    // hashes are cleared, the history moves down by one (the oldest is
    // dropped), the lock is lifted, the failed logins and a recovery token forgotten. A
    // null PswdLastMod marks it expired.
    // Returns the rows changed.
    qint64 StorePasswordHash(qint64 UserProfileNo, const QString &EncryptedHash, const QDateTime &PswdLastMod);

    // The current and the four previous enciphered hashes, and the four
    // legacy MD5 hashes; empty ones left out.
    struct THashHistory
    {
        QStringList Hashes;
        QStringList LegacyHashes;
    };
    THashHistory PasswordHistory(qint64 UserProfileNo);

    // Login names of the agency except SYNCUSER, sorted. Without
    // IncludeDisabled only users enabled for the back-office program (item
    // 5000 is 1) or the customer-relationship program (QMPEnabled "X").
    QStringList UserList(bool IncludeDisabled);

    TSqlTransaction &Transaction() const { return m_transaction; }
    qint64 AgencyNo() const { return m_agencyNo; }

private:
    std::optional<TUserProfileRow> Find(const QString &Where, const QString &ParamName, const QVariant &Value,
                                        int AppType, bool WithItems);
    void ReadItems(TUserProfileRow &Row, int AppType);

    TSqlTransaction &m_transaction;
    qint64 m_agencyNo;
};

// Whether a new password was among the user's last five, or among the legacy
// hashes (MD5Hex compared exactly). Matches tells whether a password fits an
// enciphered hash.
bool PasswordUsedBefore(const QString &Password, const TUserProfileStore::THashHistory &History,
                        const std::function<bool(const QString &Password, const QString &Hash)> &Matches);

// The expiry rule: with ExpireDays above 0 a password expires when it was
// never set (null) or Today lies more than ExpireDays after its last change.
bool PasswordExpired(const QDateTime &PswdLastMod, const QDate &Today, int ExpireDays);
