/*
 * Runs the two e-mail senders from end to end: SMTP mail goes to a local test server, and desktop
 * mail to a small shell script that stands in for xdg-email on a replaced PATH. A test fills in a
 * sender's fields, calls Send() and compares what arrived, or the error raised, with what was set.
 * Log lines are collected through a listener registered for the whole run, so tests can also check
 * what was logged. Senders often sit in an inner scope, because destroying one may delete its
 * attachments. PATH belongs to the whole process, so it is replaced before a desktop sender is
 * created and put back afterwards.
 */
#include "foundation/log/DebugLog.h"
#include "foundation/net/DesktopEmail.h"
#include "foundation/net/SMTPEmail.h"
#include "support/SmtpTestServer.h"

#include <QTemporaryDir>
#include <QScopeGuard>
#include <QtTest>

namespace {

// Filled by the listener below, a free function that has no test object to write to. It is emptied
// before each test, so a match belongs to the running test.
QStringList g_lines;
void Collect(const QString &line)
{
    g_lines.append(line);
}

// Makes repeatable bytes that cover the full range. As 13 is odd, 256 steps give each byte value
// once, including zero and line breaks, which an attachment must carry unchanged. Seed 3 starts 3,
// 16, 29; another seed gives other content, so swapped attachments would be noticed.
QByteArray Binary(int size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 13 + seed) & 0xFF);
    return b;
}

// The file is closed when f goes out of scope, so its bytes are all written by the time the caller
// has the path.
QString WriteFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// Turns both outcomes into a text to compare: the error message, or "<sent>" when nothing was
// thrown. Exceptions of a type not derived from Exception pass through and fail the test.
QString SendError(TSMTPEmail &mail)
{
    try {
        mail.Send();
    } catch (const Exception &e) {
        return e.Message();
    }
    return QStringLiteral("<sent>");
}

} // namespace

class TestEmailSenders : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { DebugLog().RegisterListener(&Collect); }
    // The log outlives this object, so the listener is taken off again; the second argument means
    // remove.
    void cleanupTestCase() { DebugLog().RegisterListener(&Collect, true); }
    void init() { g_lines.clear(); }

    void smtp_twoAttachmentsArriveIntact()
    {
        TSmtpTestServer server("mailer", "Pa55word");
        QTemporaryDir dir;
        // One large attachment and one of 17 bytes, to check long content as well as a short end.
        const QByteArray a1 = Binary(150000, 3), a2 = Binary(17, 4);
        // The blank in the name checks that a file name with spaces arrives whole.
        const QString p1 = WriteFile(dir, QStringLiteral("Statement 2026-11.pdf"), a1);
        const QString p2 = WriteFile(dir, QStringLiteral("invoice.txt"), a2);
        {
            TSMTPEmail mail;
            mail.SetHost(QStringLiteral("127.0.0.1"));
            mail.SetPort(server.Port());
            mail.SetUsername(QStringLiteral("mailer"));
            mail.SetPassword(QStringLiteral("Pa55word"));
            mail.SetAuthType(1);
            mail.SetSender(QStringLiteral("backoffice@agency.test"));
            mail.ToRecipients << QStringLiteral("one@example.test") << QStringLiteral("two@example.test");
            mail.Attachments << p1 << p2;
            mail.Subject = QStringLiteral("Your statement");
            mail.Body = QStringLiteral("Please find your statement attached.");
            mail.Send();
            QVERIFY(QFile::exists(p1)); // deleted only when the sender goes
        }
        // The sender has been destroyed and took both files with it. This is the default;
        // DeleteAttachments set to false keeps them.
        QVERIFY(!QFile::exists(p1));
        QVERIFY(!QFile::exists(p2));

        const auto mails = server.Mails();
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails[0].mailFrom, QByteArray("<backoffice@agency.test>"));
        // Each recipient is handed to the server separately and in the order of the list.
        QCOMPARE(mails[0].rcptTo, (QList<QByteArray>{"<one@example.test>", "<two@example.test>"}));
        const TMimeMessage mime = TMimeMessage::Parse(mails[0].data);
        QCOMPARE(mime.Header("Subject"), QByteArray("Your statement"));
        QCOMPARE(mime.Header("Sender"), QByteArray("<backoffice@agency.test>"));
        // The body comes first, then the attachments in the order they were added.
        QCOMPARE(mime.parts.size(), 3);
        QCOMPARE(mime.parts[0].body, QByteArray("Please find your statement attached."));
        QCOMPARE(mime.parts[1].fileName, QByteArray("Statement 2026-11.pdf"));
        QVERIFY(mime.parts[1].body == a1);
        QCOMPARE(mime.parts[2].fileName, QByteArray("invoice.txt"));
        QVERIFY(mime.parts[2].body == a2);
    }

    void smtp_refusedLogin()
    {
        TSmtpTestServer server("mailer", "Pa55word");
        QTemporaryDir dir;
        const QString p1 = WriteFile(dir, QStringLiteral("a.pdf"), "x");
        {
            TSMTPEmail mail;
            mail.SetHost(QStringLiteral("127.0.0.1"));
            mail.SetPort(server.Port());
            mail.SetUsername(QStringLiteral("mailer"));
            // Differs from the server's password in letter case only.
            mail.SetPassword(QStringLiteral("PA55WORD"));
            mail.SetAuthType(1);
            mail.SetSender(QStringLiteral("a@agency.test"));
            mail.ToRecipients << QStringLiteral("b@example.test");
            mail.Attachments << p1;
            const QString message = SendError(mail);
            // The message starts with the step that failed, so a refused login can be told from a
            // failed connection.
            QVERIFY2(message.startsWith(QStringLiteral("fIdSMTP.Authenticate: ")), qPrintable(message));
            try {
                // Test() has to fail at the same step and with the same prefix as Send().
                mail.Test();
                QFAIL("Test passed with a wrong password");
            } catch (const Exception &e) {
                QVERIFY(e.Message().startsWith(QStringLiteral("fIdSMTP.Authenticate: ")));
            }
        }
        QVERIFY(!QFile::exists(p1)); // removed after a failed send too
        QVERIFY(server.Mails().isEmpty());
        // The log line names host, port and user so a failure can be traced. The port is chosen at
        // run time and has to be filled in.
        const QString expected = QStringLiteral("TSMTPEmail.Send Error, Host=127.0.0.1, Port=%1, Username=mailer, "
                                                "fIdSMTP.Authenticate: ")
                                     .arg(server.Port());
        QVERIFY2(!g_lines.filter(expected).isEmpty(), qPrintable(g_lines.join(u'\n')));
        // The password that was tried must not appear in any collected log line.
        QVERIFY(g_lines.filter(QStringLiteral("PA55WORD")).isEmpty());
    }

    void smtp_noServer()
    {
        QTcpServer probe;
        // Port 0 lets the system pick a free port. Closing the probe again leaves a port where
        // nobody listens, so connecting fails.
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        TSMTPEmail mail;
        mail.SetHost(QStringLiteral("127.0.0.1"));
        mail.SetPort(port);
        mail.SetSender(QStringLiteral("a@agency.test"));
        mail.ToRecipients << QStringLiteral("b@example.test");
        QVERIFY(SendError(mail).startsWith(QStringLiteral("fIdSMTP.Connect: ")));
    }

    // The LOGIN mechanism takes the credentials present when the kind is set.
    void smtp_authTypeTwo_takesCredentialsWhenSet()
    {
        TSmtpTestServer server("mailer", "pw");
        TSMTPEmail early;
        early.SetHost(QStringLiteral("127.0.0.1"));
        early.SetPort(server.Port());
        // Set before user name and password, so the mechanism is given neither, and filling them
        // in afterwards does not help.
        early.SetAuthType(2);
        early.SetUsername(QStringLiteral("mailer"));
        early.SetPassword(QStringLiteral("pw"));
        early.SetSender(QStringLiteral("a@agency.test"));
        early.ToRecipients << QStringLiteral("b@example.test");
        QVERIFY(SendError(early) != QStringLiteral("<sent>"));

        TSMTPEmail inOrder;
        inOrder.SetHost(QStringLiteral("127.0.0.1"));
        inOrder.SetPort(server.Port());
        inOrder.SetUsername(QStringLiteral("mailer"));
        inOrder.SetPassword(QStringLiteral("pw"));
        // The same values with the kind set last: this one is sent.
        inOrder.SetAuthType(2);
        inOrder.SetSender(QStringLiteral("a@agency.test"));
        inOrder.ToRecipients << QStringLiteral("b@example.test");
        QCOMPARE(SendError(inOrder), QStringLiteral("<sent>"));
        QCOMPARE(server.Logins().last().mechanism, QByteArray("LOGIN"));
        // Only the second mail arrived.
        QCOMPARE(server.Mails().size(), 1);
    }

    // A line break in an address, the sender or the subject would add
    // recipients or headers of its own: neither sender lets it out.
    void lineBreaks_areRefusedByEverySender_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("expected");
        const QString address = QStringLiteral("E-mail Address Contains A Line Break");
        // Recipient and subject are tried with both senders. The sender address has a row for SMTP
        // only, as the test sets none on the desktop sender.
        for (bool desktop : {false, true}) {
            const char *kind = desktop ? "desktop" : "smtp";
            QTest::addRow("%s recipient", kind) << desktop << "to" << address;
            QTest::addRow("%s subject", kind) << desktop << "subject"
                                              << QStringLiteral("E-mail Subject Contains A Line Break");
        }
        QTest::addRow("smtp sender") << false << "sender" << address;
    }
    void lineBreaks_areRefusedByEverySender()
    {
        QFETCH(bool, desktop);
        QFETCH(QString, field);
        QFETCH(QString, expected);
        // The second line is an SMTP command of its own, which would add a recipient if the text
        // were sent as it stands.
        const QString injected = QStringLiteral("x@example.test\r\nRCPT TO:<spy@evil.test>");
        TSmtpTestServer server;
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("args.txt"));
        const QString script = dir.filePath(QStringLiteral("xdg-email"));
        {
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The script leaves a line for each run, so a missing log means it was never started.
            // echo is built into the shell and works although PATH holds only this directory.
            f.write("#!/bin/sh\necho run >> '" + log.toUtf8() + "'\n");
        }
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        // Has to come before the desktop sender is created, because its constructor throws when it
        // finds no xdg-email.
        qputenv("PATH", QFile::encodeName(dir.path()));
        // A failed check leaves the function early, so a guard puts PATH back on each way out.
        auto restore = qScopeGuard([&] { qputenv("PATH", oldPath); });
        std::unique_ptr<TBaseEmail> mail;
        if (desktop) {
            mail = std::make_unique<TDesktopEmail>();
        } else {
            auto smtp = std::make_unique<TSMTPEmail>();
            smtp->SetHost(QStringLiteral("127.0.0.1"));
            smtp->SetPort(server.Port());
            smtp->SetSender(field == QLatin1String("sender") ? injected : QStringLiteral("office@agency.test"));
            mail = std::move(smtp);
        }
        mail->ToRecipients << QStringLiteral("client@example.test");
        // The bad address stands second, after a good one, so checking only the first recipient
        // would not be enough.
        if (field == QLatin1String("to"))
            mail->ToRecipients << injected;
        mail->Subject = field == QLatin1String("subject") ? QStringLiteral("Report\r\nBcc: spy@evil.test")
                                                          : QStringLiteral("Report");
        QString message;
        try {
            mail->Send();
        } catch (const EEmailHeaderError &e) {
            message = e.Message();
        }
        QCOMPARE(message, expected);
        QVERIFY(server.Mails().isEmpty());
        QVERIFY(server.Commands().isEmpty()); // not even connected
        QVERIFY(!QFile::exists(log));         // the mail client never ran
    }

    void desktop_handsMessageToXdgEmail()
    {
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("args.txt"));
        const QString script = dir.filePath(QStringLiteral("xdg-email"));
        {
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Writes each argument on its own line, so the test sees where one ends and the next
            // begins, even when it contains blanks.
            f.write("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.toUtf8() + "'; done\n");
        }
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()));
        const QString attachment = WriteFile(dir, QStringLiteral("report.pdf"), "%PDF");
        {
            // Gives a sender only if a mail client is found, so the script must already be on
            // PATH.
            std::unique_ptr<TBaseEmail> mail = CreateDefaultEmail();
            QVERIFY(mail);
            mail->ToRecipients << QStringLiteral("client@example.test");
            mail->Attachments << attachment;
            mail->Subject = QStringLiteral("Report");
            mail->Body = QStringLiteral("Attached.");
            mail->Send();
        }
        qputenv("PATH", oldPath);
        QFile f(log);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QStringList args = QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
        // Options come first, each followed by its value, and the recipient stands last without an
        // option.
        QCOMPARE(args, (QStringList{"--utf8", "--subject", "Report", "--body", "Attached.", "--attach", attachment,
                                    "client@example.test"}));
        QVERIFY(QFile::exists(attachment)); // the mail client reads it later
    }

    // Retried once; when the second hand-off fails too, the user is told.
    void desktop_failureIsRetriedOnceThenTold()
    {
        QTemporaryDir dir;
        const QString count = dir.filePath(QStringLiteral("count.txt"));
        const QString script = dir.filePath(QStringLiteral("xdg-email"));
        {
            QFile f(script);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Notes each run and then fails with exit code 4, so the number of attempts can be
            // counted.
            f.write("#!/bin/sh\necho run >> '" + count.toUtf8() + "'\nexit 4\n");
        }
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QByteArray oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(dir.path()));
        const QString attachment = WriteFile(dir, QStringLiteral("r.pdf"), "x");
        QString told;
        {
            TDesktopEmail mail;
            mail.Attachments << attachment;
            try {
                mail.Send();
            } catch (const EEmailNotTaken &e) {
                told = e.Message();
            }
        }
        QVERIFY2(told.startsWith(QStringLiteral("No mail program took the message (xdg-email exit code 4)")),
                 qPrintable(told));
        QVERIFY(told.contains(QStringLiteral("User Profile")));
        qputenv("PATH", oldPath);
        QFile f(count);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Two runs: the first attempt and one retry.
        QCOMPARE(f.readAll(), QByteArray("run\nrun\n"));
        // The two filters do not overlap, since the first message has ", retrying" before the
        // colon. One line is logged for each failed attempt.
        QCOMPARE(g_lines.filter(QStringLiteral("Desktop mail send failed, retrying: xdg-email exit code 4")).size(), 1);
        QCOMPARE(g_lines.filter(QStringLiteral("Desktop mail send failed: xdg-email exit code 4")).size(), 1);
        QVERIFY(!QFile::exists(attachment)); // nothing was handed over
    }

    void desktop_missingMailClient()
    {
        QTemporaryDir dir;
        const QByteArray oldPath = qgetenv("PATH");
        // The directory is empty, so no xdg-email can be found.
        qputenv("PATH", QFile::encodeName(dir.path()));
        // CreateDefaultEmail() reports a missing client with a null result, while constructing the
        // sender directly throws and logs the error.
        QVERIFY(!CreateDefaultEmail());
        QString message;
        try {
            TDesktopEmail mail;
        } catch (const Exception &e) {
            message = e.Message();
        }
        qputenv("PATH", oldPath);
        QCOMPARE(message, QStringLiteral("MAPI Not Installed."));
        QVERIFY(!g_lines.filter(QStringLiteral("TDesktopEmail.Create Error: MAPI Not Installed.")).isEmpty());
    }

    void clear_keepsBodyAndHonoursDeleteFlag()
    {
        QTemporaryDir dir;
        const QString kept = WriteFile(dir, QStringLiteral("keep.pdf"), "x");
        TSMTPEmail mail;
        // Set before Clear(), which empties the attachment list and would otherwise be free to
        // remove the file as well.
        mail.DeleteAttachments = false;
        mail.Attachments << kept;
        mail.ToRecipients << QStringLiteral("a@b.test");
        mail.Subject = QStringLiteral("s");
        mail.Body = QStringLiteral("b");
        mail.Clear();
        QVERIFY(QFile::exists(kept));
        QVERIFY(mail.Attachments.isEmpty());
        QVERIFY(mail.ToRecipients.isEmpty());
        QVERIFY(mail.Subject.isEmpty());
        // Clear() empties recipients, attachments and subject but leaves the body, so a sender can
        // be used again with the same text.
        QCOMPARE(mail.Body, QStringLiteral("b"));
    }
};

QTEST_GUILESS_MAIN(TestEmailSenders)
#include "tst_EmailSenders.moc"
