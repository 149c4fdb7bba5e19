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

QString PasswordRecoveryMail::Body(const QString &LoginName, const QString &Password)
{
    return QStringLiteral("This is the %1 login information you requested: \r\n\r\nLogin Name: %2\r\nNew Password: %3"
                          "\r\n\r\nPlease note: the above password is temporary due to the current password management "
                          "security configuration. You will be prompted to create a new password upon logging into %1."
                          "\r\n\r\nIf you have any further questions or issues with your login please contact your %1 "
                          "administrator.")
        .arg(kProgramName, LoginName, Password);
}

void PasswordRecoveryMail::Send(QSettings &SmtpKey, const QString &EmailAddress, const QString &LoginName,
                                const QString &Password)
{
    TSMTPEmail mail;
    SmtpKeySettings::Apply(SmtpKey, mail);
    const QString sender = SmtpKeySettings::Sender(SmtpKey);
    mail.SetSender(sender.isEmpty() ? DefaultSender() : sender);
    mail.ToRecipients << EmailAddress;
    mail.Subject = Subject();
    mail.Body = Body(LoginName, Password);
    mail.Send();
}
