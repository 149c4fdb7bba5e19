#pragma once

#include <QString>

class QSettings;
class TSMTPEmail;

// The mail server settings kept under a store's "SMTP" key of the application server:
// Host, Port, UserName, PasswordEncrypt (enciphered), AuthType, UseTLS, CAFile
// (extra trusted certificates), Sender.
namespace SmtpKeySettings
{
// Host, port, login and security of Key into Mail; the sender is the caller's.
void Apply(QSettings &Key, TSMTPEmail &Mail);
// The key's "Sender", empty when unset.
QString Sender(QSettings &Key);
} // namespace SmtpKeySettings
