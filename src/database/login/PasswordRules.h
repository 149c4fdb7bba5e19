#pragma once

#include <QString>

// The rules a user's password must follow, and temporary passwords.
// Every refusal is an EVeskoDatabasePasswordChangeException with the text the
// user sees.
namespace PasswordRules
{
// Strength 0 or less: not empty and not the login name; 1: also at least 7
// characters with a letter and a digit; 2 and up: also upper and lower case,
// a special character and no character twice (letters without case).
// LoginName is compared as given: callers pass it upper-cased.
void CheckPasswordStrength(const QString &LoginName, const QString &Password, int Strength);

// The 30 printable ASCII characters other than letters, digits, the blank,
// the double quote and the apostrophe.
bool IsSpecialCharacter(QChar C);

// 15 different characters from an alphabet without look-alikes (l, O, 0, 1),
// drawn from the cryptographic generator; never one that spells a word of the
// word filter.
QString GeneratePassword();
// True when Text without "-" and upper-cased holds an entry of the filter.
bool ContainsFilteredWord(const QString &Text);
}
