#pragma once
// The checks of a user's login before it is added or changed in the user editor.

#include <QString>

namespace UserLoginRules
{
// Raises the user's message: an empty login; for a new user also an empty password, a
// character a login may not hold, or the reserved login "USER".
void CheckAddUpdate(const QString &Login, const QString &Password, bool IsAdd);
// The characters a login may not hold.
QString InvalidCharacters();
} // namespace UserLoginRules
