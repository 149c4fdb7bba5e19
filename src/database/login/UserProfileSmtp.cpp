/*
 * Loads the mail server settings of the session's user from UserProfile and sends messages with
 * them. Read turns the raw columns into a TSettings, filling gaps with defaults, and both Mode and
 * Send start from a fresh Read, so a changed profile takes effect on the next call. Send checks
 * the settings, writes the attachments into a temporary folder, and hands their paths and the
 * applied settings to TSMTPEmail. An empty Host is the shared sign that no server is set.
 */
#include "database/login/UserProfileSmtp.h"

#include "database/ciphers/RijndaelCipher.h"
#include "database/login/TUserPasswords.h"
#include "database/session/BaseDatabaseDM.h"
#include "database/session/TConnectionBorrow.h"
#include "foundation/net/SMTPEmail.h"
#include "platform/sql/TSqlTransaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace UserProfileSmtp
{

TSettings Read(TBaseDatabaseDataModule &DM)
{
    // Held until the function returns, because CurrentTransaction requires its caller to hold a
    // borrow.
    TConnectionBorrow borrow(DM, QStringLiteral("UserProfileSmtp"));
    const QList<QVariantList> rows = TUserPasswords::CurrentTransaction(DM).SelectRows(
        QStringLiteral("select SMTPHostAddr, SMTPPort, SMTPLoginType, SMTP_Username_Encrypt, SMTP_Password_Encrypt, "
                       "SMTPSecConn, DefSMTPMode, UserProfEmail, AgentEmail from UserProfile "
                       "where UserProfileNo=:NO and Agency_LinkNo=:AG"),
        {{QStringLiteral("NO"), DM.UserProfileNo()}, {QStringLiteral("AG"), qint64(DM.AgencyNo())}});
    TSettings s;
    if (rows.isEmpty())
        return s;
    const QVariantList &r = rows.first();
    s.Host = r.value(0).toString().trimmed();
    s.Security = r.value(5).toInt();
    bool ok = false;
    s.Port = r.value(1).toString().trimmed().toInt(&ok);
    // A missing, unreadable or non-positive port falls back to the usual one for the security
    // mode: an empty port with STARTTLS gives 587. Security must therefore be read before the
    // port.
    if (!ok || s.Port <= 0)
        s.Port = s.Security == scImplicitTls ? 465 : s.Security == scStartTls ? 587 : 25;
    // An empty column means that nothing was stored and stays empty instead of going to the
    // cipher.
    const auto decipher = [&](const QVariant &v) {
        const QString hex = v.toString();
        return hex.isEmpty() ? QString() : RijndaelCipher::DecryptHexToStr(hex, DM.CipherKey128());
    };
    s.Username = decipher(r.value(3));
    s.Password = decipher(r.value(4));
    const QString loginType = r.value(2).toString().trimmed().toUpper();
    // An empty login type means log in if there is a user name. Any other value, such as "N",
    // turns the login off even when a name is stored, so Username has to be deciphered first.
    s.Login = loginType == QLatin1String("Y") || loginType == QLatin1String("1") ||
              (loginType.isEmpty() && !s.Username.isEmpty());
    // Null and unknown values fall back to review, so mail leaves directly only when the column
    // says exactly 1.
    s.Mode = r.value(6).toInt() == smMailServer ? smMailServer : smReviewInMailProgram;
    s.Sender = r.value(7).toString().trimmed();
    if (s.Sender.isEmpty())
        s.Sender = r.value(8).toString().trimmed();
    // Last resort after the two address columns: the login name serves as sender only if it looks
    // like an address.
    if (s.Sender.isEmpty() && s.Username.contains(u'@'))
        s.Sender = s.Username;
    return s;
}

int Mode(TBaseDatabaseDataModule &DM)
{
    const TSettings s = Read(DM);
    return s.Host.isEmpty() ? -1 : s.Mode;
}

void Apply(const TSettings &Settings, TSMTPEmail &Mail)
{
    Mail.SetHost(Settings.Host);
    Mail.SetPort(Settings.Port);
    Mail.SetUsername(Settings.Username);
    Mail.SetPassword(Settings.Password);
    Mail.SetAuthType(Settings.Login ? 1 : 0);
    // Secure connections ask for TLS 1.2 at least.
    Mail.SetUseTLS(Settings.Security == scNone ? 0 : 3);
    // STARTTLS and implicit TLS get the same TLS setting above; this flag alone tells them apart.
    Mail.SetImplicitTLS(Settings.Security == scImplicitTls);
    Mail.SetSender(Settings.Sender);
}

void Send(TBaseDatabaseDataModule &DM, const QStringList &Recipients, const QString &Subject, const QString &Body,
          const QStringList &FileNames, const QList<QByteArray> &Files)
{
    const TSettings s = Read(DM);
    if (s.Host.isEmpty())
        throw ENoUserMailServer(QStringLiteral(
            "No mail server is set in your user profile (Utilities > Setup > User Profile, page E-mail)."));
    if (s.Sender.isEmpty())
        throw ENoUserMailServer(QStringLiteral(
            "Your user profile has no e-mail address to send from (Utilities > Setup > User Profile, page E-mail)."));
    if (FileNames.size() != Files.size())
        throw Exception(QStringLiteral("Each attachment needs its file name."));
    // Removed with its contents when Send returns or throws, so the attachments don't outlast the
    // call.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw Exception(QStringLiteral("Unable to make a folder for the attachments: ") + dir.errorString());
    TSMTPEmail mail;
    Apply(s, mail);
    mail.DeleteAttachments = false; // the folder goes with them
    for (int i = 0; i < Files.size(); ++i) {
        // Only the name's last part: a path from the caller never leaves the folder.
        QString name = QFileInfo(FileNames.at(i)).fileName();
        // "docs/report.pdf" has become "report.pdf" by now, while "docs/" leaves an empty name and
        // is sent as "attachment1" if it is the first file.
        if (name.isEmpty() || name == QLatin1String("..") || name == QLatin1String("."))
            name = QStringLiteral("attachment%1").arg(i + 1);
        // Each file gets its own numbered subfolder, so two attachments with the same name don't
        // overwrite each other and both keep that name.
        const QString sub = QDir(dir.path()).filePath(QString::number(i));
        QDir().mkpath(sub);
        const QString path = QDir(sub).filePath(name);
        QFile f(path);
        // A short write, as on a full disk, counts as a failure, so a truncated file is not sent.
        // A subfolder that could not be made shows up here too, as a failed open.
        if (!f.open(QIODevice::WriteOnly) || f.write(Files.at(i)) != Files.at(i).size())
            throw Exception(QStringLiteral("Unable to write the attachment ") + name);
        // Closing flushes the buffered data, so the file is complete before the mail reads it.
        f.close();
        mail.Attachments << path;
    }
    for (const QString &r : Recipients)
        if (!r.trimmed().isEmpty())
            mail.ToRecipients << r.trimmed();
    // Tested after blank entries are dropped, so a list of only blanks is refused too.
    if (mail.ToRecipients.isEmpty())
        throw Exception(QStringLiteral("The message has no recipient."));
    mail.Subject = Subject;
    mail.Body = Body;
    mail.Send();
}

} // namespace UserProfileSmtp
