/*
 * Sends mail through the SMTP client to a local test server and examines what arrived: the
 * envelope, the decoded MIME parts, the logins and whether the session was encrypted. Settings
 * describe the server and a message describes the mail; Send uses both, while Test takes the
 * settings alone. A failure comes as an ESmtpError whose stage tells connecting, authenticating
 * and sending apart, and the tests compare that stage. Attachments are given as paths, so the
 * tests write real files into a temporary directory that lives as long as the test.
 */
#include "platform/net/SmtpClient.h"
#include "support/SmtpTestServer.h"
#include "support/TestCertificate.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace SmtpClient;

namespace {

// 31 is odd, so i * 31 modulo 256 takes each of the 256 values once in every run of 256 bytes. The
// seed shifts the sequence, which makes two attachments differ from their first byte on.
QByteArray Binary(int size, int seed)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 31 + seed) & 0xFF); // every byte value, CR, LF, NUL and dots included
    return b;
}

// Runs f and returns the stage of the ESmtpError it throws, with its text if asked for; an
// exception of another type passes through. When nothing is thrown the test is marked failed by
// qFail, and the Send returned then only fills the return value, so a comparison with Send cannot
// turn that into a pass.
TStage StageOfFailure(const std::function<void()> &f, QString *message = nullptr)
{
    try {
        f();
    } catch (const ESmtpError &e) {
        if (message)
            *message = e.Message();
        return e.Stage();
    }
    QTest::qFail("no ESmtpError", __FILE__, __LINE__);
    return TStage::Send;
}

} // namespace

class TestSmtpClient : public QObject
{
    Q_OBJECT
private slots:
    void messageWithTwoAttachments_arrivesIntact()
    {
        TSmtpTestServer server("mailer", "S3cret!");
        QTemporaryDir dir;
        const QByteArray a1 = Binary(70000, 1), a2 = Binary(1234, 2);
        const QString p1 = dir.filePath(QStringLiteral("report.pdf")), p2 = dir.filePath(QStringLiteral("data.bin"));
        // The files are closed at the end of each turn, which puts their bytes on disk before Send
        // opens them by path.
        for (auto [path, bytes] : {std::pair{p1, a1}, std::pair{p2, a2}}) {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        }
        TSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.Port();
        s.login = true;
        s.username = QStringLiteral("mailer");
        s.password = QStringLiteral("S3cret!");
        TMessage m;
        m.from = m.sender = QStringLiteral("office@agency.test");
        m.to = {QStringLiteral("anna@example.test"), QStringLiteral("bob@example.test")};
        m.subject = QStringLiteral("Invoice 1042 – März");
        // The line holding a single dot is the SMTP mark for the end of the data. Unless the
        // sender doubles the dot, the mail would end here and the rest of the body be lost.
        m.body = QStringLiteral("Dear customer,\r\n.\r\nsee attached.");
        m.attachments = {p1, p2};
        Send(s, m);

        const auto mails = server.Mails();
        QCOMPARE(mails.size(), 1);
        QCOMPARE(mails[0].mailFrom, QByteArray("<office@agency.test>"));
        // Each recipient has to get a RCPT command of its own, while the To header checked below
        // joins both in one line.
        QCOMPARE(mails[0].rcptTo, (QList<QByteArray>{"<anna@example.test>", "<bob@example.test>"}));
        const TMimeMessage mime = TMimeMessage::Parse(mails[0].data);
        QCOMPARE(mime.Header("To"), QByteArray("anna@example.test, bob@example.test"));
        QCOMPARE(mime.Header("From"), QByteArray("<office@agency.test>"));
        const QByteArray subject = mime.Header("Subject");
        QVERIFY(subject.startsWith("=?UTF-8?B?"));
        // The prefix =?UTF-8?B? is 10 characters and the closing ?= is 2, hence the 12 taken off
        // to leave the bare base64 text. The subject is short enough to fit in one encoded word.
        QCOMPARE(QString::fromUtf8(QByteArray::fromBase64(subject.mid(10, subject.size() - 12))), m.subject);
        // The body comes first, then the attachments in the order they were given.
        QCOMPARE(mime.parts.size(), 3);
        QCOMPARE(QString::fromUtf8(mime.parts[0].body), m.body);
        QCOMPARE(mime.parts[1].fileName, QByteArray("report.pdf"));
        QVERIFY(mime.parts[1].body == a1);
        QCOMPARE(mime.parts[2].fileName, QByteArray("data.bin"));
        QVERIFY(mime.parts[2].body == a2);
        QCOMPARE(server.Logins().value(0).accepted, true);
    }

    // A body typed or generated with LF (or CR) alone arrives with CR LF line
    // ends, never as encoded line feeds inside one long line.
    void bodyLineEnds_areSentAsCrLf_data()
    {
        QTest::addColumn<QString>("body");
        QTest::newRow("LF only") << QStringLiteral("Dear client,\nyour statement.\n\nRegards\n");
        QTest::newRow("CR only") << QStringLiteral("Dear client,\ryour statement.\r\rRegards\r");
        // CR LF counts as one line end, but LF CR as two, an LF and then a CR. The middle of this
        // text thus gives the same empty line as the other rows, and all three share one expected
        // body.
        QTest::newRow("mixed") << QStringLiteral("Dear client,\r\nyour statement.\n\rRegards\n");
    }
    void bodyLineEnds_areSentAsCrLf()
    {
        QFETCH(QString, body);
        // A server made without a user name asks for no login, so the settings below leave the
        // login off.
        TSmtpTestServer server;
        TSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.Port();
        TMessage m;
        m.from = QStringLiteral("office@agency.test");
        m.to = {QStringLiteral("anna@example.test")};
        m.subject = QStringLiteral("Statement");
        m.body = body;
        Send(s, m);
        QCOMPARE(server.Mails().size(), 1);
        const QByteArray data = server.Mails()[0].data;
        // =0A and =0D are the quoted-printable forms of LF and CR. They appear when a line end is
        // encoded as data instead of being sent as a real line break.
        QVERIFY2(!data.contains("=0A") && !data.contains("=0D"), data.constData());
        const TMimeMessage mime = TMimeMessage::Parse(data);
        QCOMPARE(mime.parts.size(), 1);
        QCOMPARE(mime.parts[0].body, QByteArray("Dear client,\r\nyour statement.\r\n\r\nRegards\r\n"));
    }

    void lineBreakInAddressOrHeader_isRefusedBeforeAnyCommand_data()
    {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        // Written out unchanged, the part after the break would reach the server as a command line
        // of its own and add a recipient.
        const QString injected = QStringLiteral("anna@example.test\r\nRCPT TO:<spy@evil.test>");
        QTest::newRow("recipient CR LF") << "to" << injected;
        QTest::newRow("recipient LF only") << "to" << QStringLiteral("anna@example.test\nRCPT TO:<spy@evil.test>");
        QTest::newRow("recipient CR only") << "to" << QStringLiteral("anna@example.test\rRCPT TO:<spy@evil.test>");
        // The address closes its own angle bracket and leaves the last one open, so the brackets
        // put around a sender would complete both lines.
        QTest::newRow("from") << "from" << QStringLiteral("office@agency.test>\r\nRCPT TO:<spy@evil.test");
        QTest::newRow("subject") << "subject" << QStringLiteral("Hello\r\nBcc: spy@evil.test");
    }
    void lineBreakInAddressOrHeader_isRefusedBeforeAnyCommand()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        TSmtpTestServer server;
        TSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.Port();
        TMessage m;
        m.from = QStringLiteral("office@agency.test");
        m.to = {QStringLiteral("bob@example.test")};
        m.subject = QStringLiteral("Statement");
        // The bad recipient is added after a good one, so the whole list has to be looked at
        // before the first command is sent; a check made recipient by recipient would already have
        // sent MAIL and one RCPT.
        if (field == QLatin1String("to"))
            m.to << value;
        else if (field == QLatin1String("from"))
            m.from = value;
        else
            m.subject = value;
        QString message;
        QCOMPARE(StageOfFailure([&] { Send(s, m); }, &message), TStage::Send);
        QVERIFY2(message.contains(QLatin1String("Line Break")), qPrintable(message));
        QVERIFY(server.Mails().isEmpty());
        // Greeting commands may have been sent, as the connection can be open by then. Only MAIL
        // and RCPT would show that the message had been started.
        for (const QByteArray &c : server.Commands())
            QVERIFY2(!c.toUpper().startsWith("RCPT") && !c.toUpper().startsWith("MAIL"), c.constData());
    }

    void headers_areFoldedEncodedAndCarryAMessageId_data()
    {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("fileName");
        QTest::newRow("short ASCII") << QStringLiteral("Invoice 1042") << QStringLiteral("report.pdf");
        // 8 times 21 characters less the last blank makes 167, well over the 78 of one header
        // line, so the subject has to be folded at its blanks.
        QTest::newRow("long ASCII") << QStringLiteral("Statement of account ").repeated(8).trimmed()
                                    << QStringLiteral("a rather long attachment name for the yearly statement.pdf");
        // The repeated text ends in a blank, which has to survive the encoding too, since the
        // subject is compared whole.
        QTest::newRow("long UTF-8") << QStringLiteral("Reiseübersicht für März – Überweisung ausstehend – ").repeated(3)
                                    << QStringLiteral("Übersicht März 2026 – Zürich.pdf");
        // The globe takes two UTF-16 units and four UTF-8 bytes, so splitting the text by units or
        // bytes could cut it in half at the end of an encoded word.
        QTest::newRow("astral characters") << QStringLiteral("Trip 🌍✈️ ").repeated(12)
                                           << QStringLiteral("🌍 itinerary.pdf");
    }
    void headers_areFoldedEncodedAndCarryAMessageId()
    {
        QFETCH(QString, subject);
        QFETCH(QString, fileName);
        TSmtpTestServer server;
        QTemporaryDir dir;
        const QString path = dir.filePath(fileName);
        {
            // The inner block closes the file, so its content is written out before Send reads it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("PDF");
        }
        TSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.Port();
        TMessage m;
        m.from = m.sender = QStringLiteral("office@agency.test");
        // Eight addresses of 30 characters with their separators come to 254 characters, so the To
        // header needs folding as well.
        for (int i = 0; i < 8; ++i)
            m.to << QStringLiteral("customer.number.%1@example.test").arg(i);
        m.subject = subject;
        m.body = QStringLiteral("see attached");
        m.attachments = {path};
        Send(s, m);
        // The same message goes out a second time only so that the two Message-IDs can be compared
        // at the end.
        Send(s, m);

        const auto mails = server.Mails();
        QCOMPARE(mails.size(), 2);
        QCOMPARE(mails[0].rcptTo.size(), 8);
        const TMimeMessage mime = TMimeMessage::Parse(mails[0].data);
        // The lines of the headers written here (the multipart type and its
        // boundary are the mail library's).
        for (const QByteArray &line : mime.headers.split('\n') + mime.parts.value(1).headers.split('\n'))
            if (!line.startsWith("Content-Type:"))
                QVERIFY2(line.size() <= 78 + 1, line.constData()); // the CR before LF

        // Encoded words at most 75 characters, and the subject reads back whole.
        const QByteArray raw = mime.Header("Subject");
        QString decoded;
        if (raw.startsWith("=?")) {
            // Blanks between neighbouring encoded words are not part of the text, so the words are
            // split there and joined without them.
            for (const QByteArray &word : raw.split(' ')) {
                QVERIFY2(word.size() <= 75, word.constData());
                QVERIFY(word.startsWith("=?UTF-8?B?") && word.endsWith("?="));
                // Each word is decoded by itself, as a mail reader may do it. A character spread
                // over two words would come out as replacement characters and the comparison would
                // fail.
                decoded += QString::fromUtf8(QByteArray::fromBase64(word.mid(10, word.size() - 12)));
            }
        } else {
            decoded = QString::fromLatin1(raw);
        }
        QCOMPARE(decoded, subject);
        QCOMPARE(QString::fromUtf8(mime.parts.value(1).fileName), fileName);
        // The raw UTF-8 name may stand in the headers only if it is plain ASCII, which is when its
        // UTF-8 and Latin-1 bytes are equal.
        QVERIFY(!mime.parts.value(1).headers.contains(fileName.toUtf8()) || fileName.toUtf8() == fileName.toLatin1());
        QCOMPARE(mime.Header("To").split(',').size(), 8);

        const QByteArray id = mime.Header("Message-ID");
        // The part after the @ is the domain of the sender's address.
        QVERIFY2(id.startsWith('<') && id.endsWith("@agency.test>"), id.constData());
        QVERIFY(TMimeMessage::Parse(mails[1].data).Header("Message-ID") != id);
    }

    void refusedLogin_isAnAuthenticationFailure()
    {
        TSmtpTestServer server("mailer", "S3cret!");
        TSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.Port();
        s.login = true;
        s.username = QStringLiteral("mailer");
        s.password = QStringLiteral("s3cret!"); // exact case matters
        TMessage m;
        m.from = QStringLiteral("a@b.test");
        m.to = {QStringLiteral("c@d.test")};
        QCOMPARE(StageOfFailure([&] { Send(s, m); }), TStage::Authenticate);
        // Test logs in as Send does, so it has to report the same stage for the same wrong
        // password.
        QCOMPARE(StageOfFailure([&] { Test(s); }), TStage::Authenticate);
        QVERIFY(server.Mails().isEmpty());
    }

    void loginMechanism_canBeForced()
    {
        TSmtpTestServer server("mailer", "pw");
        TSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.Port();
        s.login = true;
        s.loginMechanismOnly = true;
        s.username = QStringLiteral("mailer");
        s.password = QStringLiteral("pw");
        Test(s);
        // The server notes which mechanism the client chose. Test is enough here, as the login
        // comes before any message.
        QCOMPARE(server.Logins().value(0).mechanism, QByteArray("LOGIN"));
        QVERIFY(server.Logins().value(0).accepted);
    }

    void noServer_isAConnectFailure()
    {
        // A port that was just given out and closed again has no listener, so the connection is
        // refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        const quint16 port = probe.serverPort();
        probe.close();
        TSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = port;
        QCOMPARE(StageOfFailure([&] { Test(s); }), TStage::Connect);
    }

    void startTls_withLogin()
    {
        QTemporaryDir dir;
        TTestCertificate cert;
        // Make puts the certificate files into the directory, which therefore has to outlive the
        // sends that read them.
        QVERIFY(cert.Make(dir.path()));
        TSmtpTestServer server("mailer", "pw", cert.certificate, cert.key);
        TSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.Port();
        // With this setting TLS is a must: against a server that does not offer it, the same value
        // gives a connect failure in the last test below.
        s.minTlsVersion = 3;
        s.login = true;
        s.username = QStringLiteral("mailer");
        s.password = QStringLiteral("pw");
        TMessage m;
        m.from = QStringLiteral("a@agency.test");
        m.to = {QStringLiteral("b@example.test")};
        m.subject = QStringLiteral("over TLS");
        // The certificate is unknown until its file is trusted.
        QCOMPARE(StageOfFailure([&] { Send(s, m); }), TStage::Connect);
        // The handshake failed before the login, so the user name and password never went over the
        // unverified connection.
        QVERIFY(server.Logins().isEmpty());
        s.caFile = cert.certFile;
        Send(s, m);
        QCOMPARE(server.Mails().size(), 1);
        QVERIFY(server.Mails()[0].encrypted);
        QVERIFY(server.Logins().value(0).accepted);
    }

    // Without TLS demanded, a server that offers it still gets the mail
    // encrypted; one that does not gets it plain.
    void tlsWhenOffered()
    {
        QTemporaryDir dir;
        TTestCertificate cert;
        QVERIFY(cert.Make(dir.path()));
        TMessage m;
        m.from = QStringLiteral("a@agency.test");
        m.to = {QStringLiteral("b@example.test")};
        m.subject = QStringLiteral("when offered");
        TSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.tlsWhenOffered = true;
        s.caFile = cert.certFile;
        {
            // Empty user name and password, but a certificate: this server offers TLS and wants no
            // login.
            TSmtpTestServer server({}, {}, cert.certificate, cert.key);
            s.port = server.Port();
            Send(s, m);
            QCOMPARE(server.Mails().size(), 1);
            QVERIFY(server.Mails()[0].encrypted);
        }
        {
            TSmtpTestServer plain;
            // The same settings go to both servers and only the port changes, so the difference in
            // encryption comes from what the server offers.
            s.port = plain.Port();
            Send(s, m);
            QCOMPARE(plain.Mails().size(), 1);
            QVERIFY(!plain.Mails()[0].encrypted);
        }
    }

    void tlsDemanded_butNotOffered_isAConnectFailure()
    {
        TSmtpTestServer server;
        TSettings s;
        s.host = QStringLiteral("127.0.0.1");
        s.port = server.Port();
        s.minTlsVersion = 3;
        QCOMPARE(StageOfFailure([&] { Test(s); }), TStage::Connect);
    }
};

QTEST_GUILESS_MAIN(TestSmtpClient)
#include "tst_SmtpClient.moc"
