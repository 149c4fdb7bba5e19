/*
 * Sends recovery mails through PasswordRecoveryMail to an SMTP server run by the test itself, then
 * checks what that server recorded. Each test starts a server, writes an ini file that stands in
 * for the settings key, calls Send and reads back the received mails, and in two cases the logins.
 * The server must exist before the key is filled, because its port goes into the key.
 */
#include "database/ciphers/CredentialCipher.h"
#include "database/login/PasswordRecoveryMail.h"
#include "platform/Exception.h"
#include "platform/RegistryStore.h"
#include "support/SmtpTestServer.h"
#include "support/TestCertificate.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

class tst_PasswordRecoveryMail : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void mailArrivesWithTheOneTimePassword();
    void encryptedWhenTheServerOffersIt();
    void defaultSenderWhenNoneIsSet();
    void refusedLoginRaises();

private:
    // Shared by the tests, so each one uses its own ini file name; a reused name would carry over
    // values such as UserName or CAFile.
    QTemporaryDir m_dir;
};

void tst_PasswordRecoveryMail::initTestCase()
{
    // Qt Test runs initTestCase before the other slots, so both roots already point at files in
    // m_dir when the first mail is sent.
    RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
    RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
}

void tst_PasswordRecoveryMail::mailArrivesWithTheOneTimePassword()
{
    TSmtpTestServer server("mailer", "s3cret");
    QSettings key(m_dir.filePath("smtp.ini"), QSettings::IniFormat);
    key.setValue("Host", "127.0.0.1");
    key.setValue("Port", server.Port());
    key.setValue("UserName", "mailer");
    // The key holds the password encrypted while the server knows it in plain text, so the
    // accepted login below also proves that it was decrypted correctly.
    key.setValue("PasswordEncrypt", CredentialCipher::Encrypt("s3cret"));
    key.setValue("AuthType", 1);
    key.setValue("Sender", "desk@agency.test");
    PasswordRecoveryMail::Send(key, "anna@agency.test", "ANNA", "XY7KP2MQ", 15);

    const auto mails = server.Mails();
    // QCOMPARE leaves the test on a mismatch, which keeps the mails[0] accesses below in range.
    QCOMPARE(mails.size(), 1);
    QCOMPARE(mails[0].rcptTo, (QList<QByteArray>{"<anna@agency.test>"}));
    QVERIFY(mails[0].mailFrom.contains("desk@agency.test"));
    QVERIFY(mails[0].data.contains("Subject: Password Reset"));
    QVERIFY(mails[0].data.contains("Login Name: ANNA"));
    QVERIFY(mails[0].data.contains("One-Time Password: XY7KP2MQ"));
    // The time limit is checked on Body, called with the same arguments as Send, and not on the
    // received data.
    QVERIFY(PasswordRecoveryMail::Body("ANNA", "XY7KP2MQ", 15).contains("within 15 minutes"));
    QVERIFY(!mails[0].data.contains("New Password"));
    const auto logins = server.Logins();
    QCOMPARE(logins.size(), 1);
    QVERIFY(logins[0].accepted);
}

void tst_PasswordRecoveryMail::defaultSenderWhenNoneIsSet()
{
    TSmtpTestServer server;
    QSettings key(m_dir.filePath("smtp2.ini"), QSettings::IniFormat);
    key.setValue("Host", "127.0.0.1");
    key.setValue("Port", server.Port());
    // Text that is no number must not stop the mail: it is still delivered, and the server sees no
    // login attempt.
    key.setValue("AuthType", "not a number");
    PasswordRecoveryMail::Send(key, "bert@agency.test", "BERT", "pw", 15);
    QCOMPARE(server.Mails().size(), 1);
    QVERIFY(server.Mails()[0].mailFrom.contains(PasswordRecoveryMail::DefaultSender().toUtf8()));
    QVERIFY(server.Logins().isEmpty());
}

void tst_PasswordRecoveryMail::refusedLoginRaises()
{
    TSmtpTestServer server("mailer", "right");
    QSettings key(m_dir.filePath("smtp3.ini"), QSettings::IniFormat);
    key.setValue("Host", "127.0.0.1");
    key.setValue("Port", server.Port());
    key.setValue("UserName", "mailer");
    // Decrypts to a password the server does not accept, so the failure comes from the login and
    // not from the settings.
    key.setValue("PasswordEncrypt", CredentialCipher::Encrypt("wrong"));
    key.setValue("AuthType", 1);
    // Passes for Exception or a class derived from it; the next check makes sure that nothing was
    // delivered despite the error.
    QVERIFY_THROWS_EXCEPTION(Exception, PasswordRecoveryMail::Send(key, "c@x.test", "C", "pw", 15));
    QVERIFY(server.Mails().isEmpty());
}

// No TLS set up, yet a server that offers it gets the one-time password
// encrypted, its certificate checked against the key's CAFile.
void tst_PasswordRecoveryMail::encryptedWhenTheServerOffersIt()
{
    TTestCertificate cert;
    // Has to succeed before the server is built, since the server takes the certificate and key
    // made here.
    QVERIFY(cert.Make(m_dir.path()));
    TSmtpTestServer server("mailer", "s3cret", cert.certificate, cert.key);
    QSettings key(m_dir.filePath("smtp4.ini"), QSettings::IniFormat);
    key.setValue("Host", "127.0.0.1");
    key.setValue("Port", server.Port());
    key.setValue("UserName", "mailer");
    key.setValue("PasswordEncrypt", CredentialCipher::Encrypt("s3cret"));
    key.setValue("AuthType", 1);
    key.setValue("CAFile", cert.certFile);
    PasswordRecoveryMail::Send(key, "dora@agency.test", "DORA", "ABCDEFGH", 15);
    QCOMPARE(server.Mails().size(), 1);
    QVERIFY(server.Mails()[0].encrypted);
}

// Runs without a GUI application; the moc include after it is needed because the Q_OBJECT class is
// declared in a .cpp file.
QTEST_GUILESS_MAIN(tst_PasswordRecoveryMail)
#include "tst_PasswordRecoveryMail.moc"
