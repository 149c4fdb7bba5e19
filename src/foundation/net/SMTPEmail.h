#pragma once

#include "foundation/net/BaseEmail.h"
#include "platform/net/SmtpClient.h"

// Sends through an SMTP server (password recovery and other server-side
// mail). Failures are logged with host, port and user name (never the
// password) and raised as SmtpClient::ESmtpError whose message starts with
// "fIdSMTP.Connect: ", "fIdSMTP.Authenticate: " or "fIdSMTP.Send ".
class TSMTPEmail : public TBaseEmail
{
public:
    void SetHost(const QString &host) { m_settings.host = host; }
    void SetPort(int port) { m_settings.port = port; }
    void SetUsername(const QString &username) { m_username = username; }
    void SetPassword(const QString &password) { m_password = password; }
    void SetSender(const QString &sender) { m_sender = sender; }
    // 0 or less: no TLS; n > 0: STARTTLS with at least TLS 1.(n - 1)
    // (1 TLS 1.0, 2 TLS 1.1, 3 TLS 1.2); port 465 uses implicit TLS.
    void SetUseTLS(int useTLS) { m_settings.minTlsVersion = std::max(0, useTLS); }
    // With UseTLS: TLS from the start rather than STARTTLS, on any port.
    void SetImplicitTLS(bool implicitTls) { m_settings.implicitTls = implicitTls; }
    // 0 no login, 1 login with the user name and password set at sending,
    // 2 AUTH LOGIN with the user name and password set before this call.
    void SetAuthType(int authType);
    // Without SetUseTLS: STARTTLS all the same when the server offers it.
    void SetTlsWhenOffered(bool on) { m_settings.tlsWhenOffered = on; }
    // Extra trusted certificates (PEM) for a server with a private CA.
    void SetCAFile(const QString &path) { m_settings.caFile = path; }

    void Send() override;
    // Connects, logs in, and always disconnects.
    void Test();

private:
    SmtpClient::TSettings Settings() const;
    [[noreturn]] void Fail(const SmtpClient::ESmtpError &error) const;

    SmtpClient::TSettings m_settings;
    int m_authType = 0;
    QString m_username, m_password;
    QString m_loginUsername, m_loginPassword; // copied when AuthType 2 is set
    QString m_sender;
};
