#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Header lines of an outgoing message: plain ASCII words kept as they are,
// anything else as UTF-8 encoded words of at most 75 characters, and every
// line folded to at most 78 characters. Folded lines are joined by CR LF and
// a space, ready to be sent as one header.
namespace MailHeaders
{
constexpr int kMaxLine = 78;

// True when a value would break out of its header line or command.
bool HasLineBreak(const QString &Value);
// Why a message with these values must not be sent, or empty.
QString LineBreakRefusal(const QStringList &Addresses, const QString &Subject, const QStringList &AttachmentPaths);

// "Name: value", folded; non-ASCII text (or a word too long to fold) as
// encoded words.
QByteArray Text(const QByteArray &Name, const QString &Value);
// "Name: a@x, b@y", folded after the commas.
QByteArray AddressList(const QByteArray &Name, const QStringList &Addresses);
// The parameters of an attachment's Content-Disposition: a quoted file name
// when it is short ASCII, else the UTF-8 form with continuations.
QByteArray AttachmentDisposition(const QString &FileName);
// A new "<unique@domain>" id, the domain taken from Sender when it has one.
QByteArray MessageId(const QString &Sender);
} // namespace MailHeaders
