#pragma once

#include <QString>

class QSettings;

#include <memory>

class TSMTPEmail;

// The mail that carries a one-time password to a user who forgot theirs:
// it sets a new password at the login, once and within its life; the old
// password is not changed by asking.
namespace PasswordRecoveryMail
{
// Used when the server's mail settings name no sender.
QString DefaultSender();
QString Subject();
QString Body(const QString &LoginName, const QString &Token, int LifeMinutes);

// The mail through the SMTP server of the settings (the application
// server's "SMTP" key: Host, Port, UserName, PasswordEncrypt, AuthType,
// UseTLS, CAFile, Sender), ready to send; the stored password is kept only
// enciphered. Without UseTLS the mail still goes encrypted when the server
// offers it.
std::unique_ptr<TSMTPEmail> Prepare(QSettings &SmtpKey, const QString &EmailAddress, const QString &LoginName,
                                    const QString &Token, int LifeMinutes);
// Prepares and sends; raises on a failure to send.
void Send(QSettings &SmtpKey, const QString &EmailAddress, const QString &LoginName, const QString &Token,
          int LifeMinutes);
}
