#include "database/login/PasswordRecoveryMail.h"

#include "database/ciphers/CredentialCipher.h"
#include "foundation/net/SMTPEmail.h"

#include <QSettings>

namespace
{
const QString kProgramName = QStringLiteral("Dolvantrix");

int IntValue(QSettings &Key, const QString &Name)
{
    bool ok = false;
    const int v = Key.value(Name).toString().trimmed().toInt(&ok);
    return ok ? v : 0;
}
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
    mail.SetHost(SmtpKey.value(QStringLiteral("Host")).toString());
    if (const int port = IntValue(SmtpKey, QStringLiteral("Port")); port != 0)
        mail.SetPort(port);
    mail.SetUsername(SmtpKey.value(QStringLiteral("UserName")).toString());
    mail.SetPassword(CredentialCipher::Decrypt(SmtpKey.value(QStringLiteral("PasswordEncrypt")).toString()));
    mail.SetAuthType(IntValue(SmtpKey, QStringLiteral("AuthType")));
    mail.SetUseTLS(IntValue(SmtpKey, QStringLiteral("UseTLS")));
    const QString sender = SmtpKey.value(QStringLiteral("Sender")).toString();
    mail.SetSender(sender.isEmpty() ? DefaultSender() : sender);
    mail.ToRecipients << EmailAddress;
    mail.Subject = Subject();
    mail.Body = Body(LoginName, Password);
    mail.Send();
}
