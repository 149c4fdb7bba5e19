/*
 * Builds and sends the mail that carries a one-time password. Send hands everything to Prepare,
 * which returns a complete but unsent message, so its content can be examined without any network
 * traffic.
 */
#include "database/login/PasswordRecoveryMail.h"

#include "database/login/SmtpKeySettings.h"
#include "foundation/net/SMTPEmail.h"

#include <QSettings>

namespace
{
const QString kProgramName = QStringLiteral("Dolvantrix");
}

QString PasswordRecoveryMail::DefaultSender()
{
    return QStringLiteral("support@dolvantrix.com");
}

QString PasswordRecoveryMail::Subject()
{
    return QStringLiteral("Password Reset");
}

QString PasswordRecoveryMail::Body(const QString &LoginName, const QString &Token, int LifeMinutes)
{
    // The first arg() call fills %1 to %3 together, %1 at each place it occurs. The numeric one
    // takes the lowest marker left, so it has to come last: a life of 30 reads "once within 30
    // minutes".
    return QStringLiteral("This is the %1 login information you requested: \r\n\r\nLogin Name: %2\r\nOne-Time Password: %3"
                          "\r\n\r\nPlease note: the above password is temporary and can be used once within %4 "
                          "minutes. You will be prompted to create a new password upon logging into %1. Until then "
                          "your current password stays valid."
                          "\r\n\r\nIf you did not ask for it, or have any further questions or issues with your "
                          "login please contact your %1 administrator.")
        .arg(kProgramName, LoginName, Token)
        .arg(LifeMinutes);
}

std::unique_ptr<TSMTPEmail> PasswordRecoveryMail::Prepare(QSettings &SmtpKey, const QString &EmailAddress,
                                                          const QString &LoginName, const QString &Token,
                                                          int LifeMinutes)
{
    auto mail = std::make_unique<TSMTPEmail>();
    // The stored settings go in first, so that the TLS choice and the sender set below have the
    // last word.
    SmtpKeySettings::Apply(SmtpKey, *mail);
    // A one-time password crosses no network in clear when it can be helped.
    mail->SetTlsWhenOffered(true);
    const QString sender = SmtpKeySettings::Sender(SmtpKey);
    // A blank stored sender falls back to the default, so the mail is not left without a sender
    // address.
    mail->SetSender(sender.isEmpty() ? DefaultSender() : sender);
    mail->ToRecipients << EmailAddress;
    mail->Subject = Subject();
    mail->Body = Body(LoginName, Token, LifeMinutes);
    return mail;
}

void PasswordRecoveryMail::Send(QSettings &SmtpKey, const QString &EmailAddress, const QString &LoginName,
                                const QString &Token, int LifeMinutes)
{
    // The message lives until the end of this statement, so it outlasts the call to Send() and is
    // then freed. Exceptions from preparing or sending reach the caller.
    Prepare(SmtpKey, EmailAddress, LoginName, Token, LifeMinutes)->Send();
}
