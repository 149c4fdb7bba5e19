#pragma once

#include <QString>

class QSettings;

// The mail that carries a temporary password to a user who forgot theirs.
namespace PasswordRecoveryMail
{
// Used when the server's mail settings name no sender.
QString DefaultSender();
QString Subject();
QString Body(const QString &LoginName, const QString &Password);

// Sends through the SMTP server of the settings (the application server's
// "SMTP" key: Host, Port, UserName, PasswordEncrypt, AuthType, UseTLS,
// Sender); the stored password is kept only enciphered. Raises on a failure
// to send.
void Send(QSettings &SmtpKey, const QString &EmailAddress, const QString &LoginName, const QString &Password);
}
