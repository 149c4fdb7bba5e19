/*
 * Checks a login and raises at the first rule it breaks, so the user sees one message at a time.
 */
#include "app/UserLoginRules.h"

#include "platform/Exception.h"

QString UserLoginRules::InvalidCharacters()
{
    return QStringLiteral(" \"'`@!#$%&()*+,-./<=>?[\\]^{|}~");
}

void UserLoginRules::CheckAddUpdate(const QString &Login, const QString &Password, bool IsAdd)
{
    if (Login.isEmpty())
        throw Exception(QStringLiteral("You Must Specify A Login."));
    // For an existing user only the empty login is refused; the other rules bind new logins.
    if (!IsAdd)
        return;
    if (Password.isEmpty())
        throw Exception(QStringLiteral("You Must Specify A Password."));
    const QString invalid = InvalidCharacters();
    // "a.b" fails at the dot, while "a_b" passes.
    for (QChar c : Login)
        if (invalid.contains(c))
            throw Exception(QStringLiteral("Invalid Character In User Name: ") + c);
    if (Login.compare(QStringLiteral("USER"), Qt::CaseInsensitive) == 0)
        throw Exception(QStringLiteral("Invalid User Name: ") + Login);
}
