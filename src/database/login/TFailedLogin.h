#pragma once

#include <QDateTime>
#include <QString>

// The rules of failed logins. The count of a user's consecutive failures and
// the lock are kept in the user's row, so every server of the database and
// every restart sees them.
class TFailedLogin
{
public:
    // The failure that locks the user.
    static constexpr int LockAfterFailures = 3;
    // How long a lock lasts, counted from the stored lock date.
    static constexpr int LockMinutes = 30;

    // True while a lock set at LockedDateUTC (null: no lock) holds at NowUTC:
    // fewer than LockMinutes whole minutes have passed.
    static bool IsLocked(const QDateTime &LockedDateUTC, const QDateTime &NowUTC);
    // "User <alias/user> is locked until <local end> (<hh:mm:ss left>)".
    static QString LockedUntilMessage(const QString &AliasUser, const QDateTime &LockedDateUTC,
                                      const QDateTime &NowUTC);
};
