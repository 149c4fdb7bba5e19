#pragma once

#include <QString>

// The one-time password of a password recovery. Only its hash is stored;
// it is compared without regard to case, as users type it from a mail.
namespace RecoveryToken
{
// Minutes a token is accepted after it was mailed.
constexpr int LifeMinutes = 15;
// A user is mailed at most one token in this many minutes.
constexpr int MinutesBetweenMails = 1;

// 24 characters from an alphabet without look-alike letters and digits.
QString Generate();
QString Hash(const QString &Token);
// Whether Token fits a stored hash; an empty hash fits nothing.
bool Matches(const QString &Token, const QString &StoredHash);
} // namespace RecoveryToken
