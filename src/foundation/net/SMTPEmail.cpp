/*
 * Turns the stored settings and message fields into one SmtpClient call, and puts a stage prefix
 * on any failure before logging it and raising it again. Send and Test both build their settings
 * through Settings() at the moment of the call and hand a caught ESmtpError to Fail.
 */
#include "foundation/net/SMTPEmail.h"

#include "foundation/log/DebugLog.h"
#include "foundation/text/Misc.h"

using SmtpClient::ESmtpError;
using SmtpClient::TStage;

void TSMTPEmail::SetAuthType(int authType)
{
    m_authType = authType;
    // Type 2 keeps a copy of the user name and password as they are now, so a later SetUsername or
    // SetPassword does not reach this login until SetAuthType(2) is called again.
    if (authType == 2) {
        m_loginUsername = m_username;
        m_loginPassword = m_password;
    }
}

SmtpClient::TSettings TSMTPEmail::Settings() const
{
    // Works on a copy, so the login fields are filled in for each call and m_settings stays free
    // of them.
    SmtpClient::TSettings s = m_settings;
    s.login = m_authType == 1 || m_authType == 2;
    s.loginMechanismOnly = m_authType == 2;
    s.username = m_authType == 2 ? m_loginUsername : m_username;
    s.password = m_authType == 2 ? m_loginPassword : m_password;
    return s;
}

void TSMTPEmail::Fail(const ESmtpError &error) const
{
    QString prefix;
    switch (error.Stage()) {
    case TStage::Connect:
        prefix = QStringLiteral("fIdSMTP.Connect: ");
        break;
    case TStage::Authenticate:
        prefix = QStringLiteral("fIdSMTP.Authenticate: ");
        break;
    case TStage::Send:
        prefix = QStringLiteral("fIdSMTP.Send ");
        break;
    }
    const QString message = prefix + error.Message();
    DebugLog().Add(Misc::FormatTabArgs(
        QStringLiteral("TSMTPEmail.Send Error, Host=%1, Port=%2, Username=%3, %4"),
        QStringList{m_settings.host, QString::number(m_settings.port), Settings().username, message}.join(u'\t')));
    // The stage is passed on unchanged, so callers can still tell a connect failure from a login
    // failure.
    throw ESmtpError(error.Stage(), message);
}

void TSMTPEmail::Send()
{
    RefuseLineBreaks(m_sender);
    SmtpClient::TMessage m;
    m.from = m.sender = m_sender;
    m.to = ToRecipients;
    m.subject = Subject;
    m.body = Body;
    m.attachments = Attachments;
    try {
        SmtpClient::Send(Settings(), m);
    } catch (const ESmtpError &e) {
        Fail(e);
    }
}

void TSMTPEmail::Test()
{
    try {
        SmtpClient::Test(Settings());
    } catch (const ESmtpError &e) {
        Fail(e);
    }
}
