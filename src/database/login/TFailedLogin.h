#pragma once

#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>

// Consecutive failed logins of one user of one alias, counted in this process
// only: a restart forgets them. The lock itself is kept in the user's row, so
// every process sharing the database sees it.
class TFailedLogin
{
public:
    QString Alias;
    QString Username;
    qint32 FailCount = 0;
};

// The process-wide table of failed logins, keyed by alias and user name
// without regard to case. Safe to use from many threads.
class TFailedLoginTable
{
public:
    // The failure that locks the user.
    static constexpr int LockAfterFailures = 3;
    // How long a lock lasts, counted from the stored lock date.
    static constexpr int LockMinutes = 30;

    // Counts one more failure and returns the new count.
    int AddFailure(const QString &Alias, const QString &Username);
    // Forgets the user's failures (a good login, or the lock was set).
    void Remove(const QString &Alias, const QString &Username);
    int FailCount(const QString &Alias, const QString &Username) const;
    void Clear();

    static QString Key(const QString &Alias, const QString &Username);

    // The table of the process.
    static TFailedLoginTable &Instance();

    // True while a lock set at LockedDateUTC (null: no lock) holds at NowUTC:
    // fewer than LockMinutes whole minutes have passed.
    static bool IsLocked(const QDateTime &LockedDateUTC, const QDateTime &NowUTC);
    // "User <alias/user> is locked until <local end> (<hh:mm:ss left>)".
    static QString LockedUntilMessage(const QString &AliasUser, const QDateTime &LockedDateUTC,
                                      const QDateTime &NowUTC);

private:
    mutable QMutex m_lock;
    QHash<QString, TFailedLogin> m_entries;
};
