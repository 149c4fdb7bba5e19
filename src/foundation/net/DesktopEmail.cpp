/*
 * Sends an e-mail by starting the xdg-email command and judging the result by its exit code. The
 * constructor looks up the program and throws when it is missing, and CreateDefaultEmail turns
 * that exception into a null pointer. Send passes the message fields to Run as command-line
 * arguments, tries a second time after a failure, and then raises EEmailNotTaken. Run never throws
 * by itself; it returns false and puts the reason in its error argument.
 */
#include "foundation/net/DesktopEmail.h"

#include "foundation/log/DebugLog.h"
#include "platform/Exception.h"

#include <QProcess>
#include <QStandardPaths>

QString TDesktopEmail::MailProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

TDesktopEmail::TDesktopEmail()
    : m_program(MailProgram())
{
    if (m_program.isEmpty())
        throw Exception(QStringLiteral("MAPI Not Installed."));
}

bool TDesktopEmail::Run(QString &error) const
{
    QStringList args{QStringLiteral("--utf8")};
    if (!Subject.isEmpty())
        args << QStringLiteral("--subject") << Subject;
    if (!Body.isEmpty())
        args << QStringLiteral("--body") << Body;
    for (const QString &path : Attachments)
        args << QStringLiteral("--attach") << path;
    // Recipients carry no option name and so follow the options as plain arguments; blank entries
    // are skipped so that no empty address is passed.
    for (const QString &to : ToRecipients)
        if (!to.trimmed().isEmpty())
            args << to.trimmed();
    QProcess p;
    // Standard error is merged into standard output, so the readAll below also picks up the
    // program's error text.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(m_program, args);
    if (!p.waitForStarted(10000)) {
        error = p.errorString();
        return false;
    }
    // The waits block the calling thread. One attempt can take about 10 + 120 + 2 = 132 seconds,
    // and Send, with its retry, about twice that.
    if (!p.waitForFinished(120000)) {
        p.kill();
        // Gives the killed process a moment to end before the QProcess object is destroyed.
        p.waitForFinished(2000);
        error = QStringLiteral("xdg-email did not finish");
        return false;
    }
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(p.readAll()).trimmed();
        error = QStringLiteral("xdg-email exit code %1").arg(p.exitCode());
        if (!output.isEmpty())
            error += QStringLiteral(": ") + output;
        return false;
    }
    return true;
}

void TDesktopEmail::Send()
{
    RefuseLineBreaks();
    DebugLog().Add(QStringLiteral("Sending e-mail via the desktop mail client: ") + Subject);
    QString error;
    if (Run(error)) {
        DeleteAttachments = false;
        return;
    }
    DebugLog().Add(QStringLiteral("Desktop mail send failed, retrying: ") + error);
    // A second failure overwrites error, so the exception carries the reason of the last attempt;
    // the first one is only in the log.
    if (Run(error)) {
        DeleteAttachments = false;
        return;
    }
    DebugLog().Add(QStringLiteral("Desktop mail send failed: ") + error);
    throw EEmailNotTaken(NotTakenMessage(error));
}

QString TDesktopEmail::NotTakenMessage(const QString &Reason)
{
    QString text = QStringLiteral("No mail program took the message");
    if (!Reason.isEmpty())
        text += QStringLiteral(" (") + Reason + u')';
    return text + QStringLiteral(
                      ".\r\n\r\nInstall a desktop mail program, or set a mail server on the E-mail page of "
                      "Utilities > Setup > User Profile.");
}

void RaiseNoMailProgram()
{
    throw EEmailNotTaken(TDesktopEmail::NotTakenMessage(QStringLiteral("xdg-email is not installed")));
}

std::unique_ptr<TBaseEmail> CreateDefaultEmail()
{
    const QString program = TDesktopEmail::MailProgram();
    if (program.isEmpty())
        DebugLog().Add(QStringLiteral("Default Email Provider Not Specified, Trying MAPI"));
    else
        DebugLog().Add(QStringLiteral("Default Email Provider=") + program);
    try {
        return std::make_unique<TDesktopEmail>();
    } catch (const Exception &e) {
        DebugLog().Add(QStringLiteral("TDesktopEmail.Create Error: ") + e.Message());
        return nullptr;
    }
}
