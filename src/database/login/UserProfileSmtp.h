#pragma once

#include "platform/Exception.h"

#include <QString>
#include <QStringList>

class TBaseDatabaseDataModule;
class TSMTPEmail;

VESKO_EXCEPTION(ENoUserMailServer, Exception);

// A user's own mail server, kept in the user's profile: host, port, login
// (both parts enciphered under the agency key), secure connection, the
// address the mail comes from and the default mode. Read and used on the
// server only: the login never travels to a client.
namespace UserProfileSmtp
{
// defSMTPMode: how the user's mail leaves by default.
enum TMode
{
    smReviewInMailProgram = 0, // the desktop mail program; the server only for mail without review
    smMailServer = 1           // always the mail server
};
// SMTPSecConn: 0 none, 1 STARTTLS, 2 TLS from the start.
enum TSecurity
{
    scNone = 0,
    scStartTls = 1,
    scImplicitTls = 2
};

struct TSettings
{
    QString Host;
    int Port = 0;
    bool Login = false;
    QString Username;
    QString Password;
    int Security = scNone;
    int Mode = smReviewInMailProgram;
    QString Sender;
};

// The settings of the session's own user; Host is empty when none are set.
TSettings Read(TBaseDatabaseDataModule &DM);
// -1 when the session's user has no mail server, else its default mode.
int Mode(TBaseDatabaseDataModule &DM);
// Host, port, login and security of Settings into Mail (the sender too).
void Apply(const TSettings &Settings, TSMTPEmail &Mail);
// Sends one message through the session user's mail server; the files are
// sent under the given names. Raises ENoUserMailServer when the user has no
// mail server or no address to send from, and the mail server's own failure
// otherwise.
void Send(TBaseDatabaseDataModule &DM, const QStringList &Recipients, const QString &Subject, const QString &Body,
          const QStringList &FileNames, const QList<QByteArray> &Files);
} // namespace UserProfileSmtp
