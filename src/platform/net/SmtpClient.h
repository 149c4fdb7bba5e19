#pragma once

#include "platform/Exception.h"

#include <QString>
#include <QStringList>

// Sending mail through an SMTP server with libcurl: optional STARTTLS
// (implicit TLS on port 465), login, and a MIME message with file
// attachments. Certificates are always verified.
namespace SmtpClient {

enum class TStage { Connect, Authenticate, Send };

class ESmtpError : public Exception
{
public:
    ESmtpError(TStage stage, const QString &message) : Exception(message), m_stage(stage) {}
    QString ClassName() const override { return QStringLiteral("ESmtpError"); }
    TStage Stage() const { return m_stage; }

private:
    TStage m_stage;
};

struct TSettings
{
    QString host;
    int port = 25;
    bool login = false;          // send AUTH with username and password
    bool loginMechanismOnly = false; // AUTH LOGIN rather than the best the server offers
    QString username;
    QString password;
    int minTlsVersion = 0;       // 0: no TLS; 1 TLS 1.0, 2 TLS 1.1, 3 TLS 1.2, 4 TLS 1.3 at least
    bool implicitTls = false;    // TLS from the start on any port (always on port 465)
    bool tlsWhenOffered = false; // without minTlsVersion: STARTTLS when the server offers it
    QString caFile;              // extra trusted certificates (PEM); empty: the system's
    long timeoutSecs = 60;
};

struct TMessage
{
    QString from;
    QString sender;
    QStringList to;
    QString subject;
    QString body;
    QStringList attachments; // file paths, sent under their file names
};

// Raises ESmtpError naming the stage that failed.
void Send(const TSettings &settings, const TMessage &message);
// Connects, logs in when asked, and disconnects.
void Test(const TSettings &settings);

} // namespace SmtpClient
