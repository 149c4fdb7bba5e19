/*
 * Carries the stored mail server settings into a mail object, deciphering the password on the way;
 * the sender is read separately and left to the caller.
 */
#include "database/login/SmtpKeySettings.h"

#include "database/ciphers/CredentialCipher.h"
#include "foundation/net/SMTPEmail.h"

#include <QSettings>

namespace
{
// An unreadable number counts as 0 (no port given, no login, no TLS).
int IntValue(QSettings &Key, const QString &Name)
{
    // Read as text and trimmed, so " 587 " gives 587 and "abc" gives 0.
    bool ok = false;
    const int v = Key.value(Name).toString().trimmed().toInt(&ok);
    return ok ? v : 0;
}
} // namespace

void SmtpKeySettings::Apply(QSettings &Key, TSMTPEmail &Mail)
{
    Mail.SetHost(Key.value(QStringLiteral("Host")).toString());
    // With 0 the port is not set, and the mail object keeps the one it has.
    if (const int port = IntValue(Key, QStringLiteral("Port")); port != 0)
        Mail.SetPort(port);
    Mail.SetUsername(Key.value(QStringLiteral("UserName")).toString());
    Mail.SetPassword(CredentialCipher::Decrypt(Key.value(QStringLiteral("PasswordEncrypt")).toString()));
    Mail.SetAuthType(IntValue(Key, QStringLiteral("AuthType")));
    Mail.SetUseTLS(IntValue(Key, QStringLiteral("UseTLS")));
    Mail.SetCAFile(Key.value(QStringLiteral("CAFile")).toString());
}

QString SmtpKeySettings::Sender(QSettings &Key)
{
    return Key.value(QStringLiteral("Sender")).toString();
}
