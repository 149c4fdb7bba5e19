#include "LoginFixture.h"
#include "support/SqlEngineMetaType.h"

#include "database/ciphers/CredentialCipher.h"
#include "database/login/VeskoLoginExceptions.h"
#include "platform/RegistryStore.h"
#include "support/SmtpTestServer.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// An address stored with a line break and a command of its own behind it.
const QString kSneakyAddress = QStringLiteral("sneaky@agency.test\r\nRCPT TO:<spy@evil.test>");
}

class tst_RecoverPassword : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void mailCarriesAPasswordThatMustBeChanged_data() { engines(); }
    void mailCarriesAPasswordThatMustBeChanged();
    void wrongAddressChangesNothing_data() { engines(); }
    void wrongAddressChangesNothing();
    void databaseUserRefused();
    void unsentMailKeepsTheOldPassword_data() { engines(); }
    void unsentMailKeepsTheOldPassword();
    void lineBreakInStoredAddressSendsNothing_data() { engines(); }
    void lineBreakInStoredAddressSendsNothing();

private:
    void engines();
    void SetSmtp(quint16 Port);
    int Recover(TSqlEngine e, const QString &User, const QString &Email);

    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_fixtures[2];
};

void tst_RecoverPassword::engines()
{
    QTest::addColumn<TSqlEngine>("engine");
    for (TSqlEngine e : TestDatabases::Engines())
        QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
}

void tst_RecoverPassword::initTestCase()
{
    RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
    RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
    for (TSqlEngine e : TestDatabases::Engines()) {
        m_fixtures[int(e)] = std::make_unique<TLoginFixture>(e, QStringLiteral("RECOVER"));
        m_fixtures[int(e)]->AddUser("FORGETFUL", "Old#Pass1", 0, 1, 1, "Forgetful@Agency.test");
        m_fixtures[int(e)]->AddUser("CAREFUL", "Old#Pass1", 0, 1, 1, "careful@agency.test");
        m_fixtures[int(e)]->AddUser("UNLUCKY", "Old#Pass1", 0, 1, 1, "unlucky@agency.test");
        m_fixtures[int(e)]->AddUser("SNEAKY", "Old#Pass1", 0, 1, 1, kSneakyAddress);
    }
}

void tst_RecoverPassword::cleanupTestCase()
{
    for (auto &f : m_fixtures)
        f.reset();
}

void tst_RecoverPassword::SetSmtp(quint16 Port)
{
    auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
    const QString key = RegistryStore::KeyPath(QStringLiteral("\\Software\\vesko\\appserver\\SMTP"));
    reg->setValue(key + "/Host", "127.0.0.1");
    reg->setValue(key + "/Port", Port);
    reg->setValue(key + "/UserName", "relay");
    reg->setValue(key + "/PasswordEncrypt", CredentialCipher::Encrypt("relay-pw"));
    reg->setValue(key + "/AuthType", 1);
    reg->setValue(key + "/Sender", "office@agency.test");
    reg->sync();
}

int tst_RecoverPassword::Recover(TSqlEngine e, const QString &User, const QString &Email)
{
    TLoginFixture &f = *m_fixtures[int(e)];
    const TLoginRequest r = f.Request({}, {});
    auto s = f.Session();
    return TDatabaseLogin(*s)
        .RecoverPassword(r.DBType, 1, r.LoginAliasName, r.DatabasePath, r.DBUsername, r.DBPassword, r.AdminUserName,
                         r.AdminPassword, User, Email);
}

void tst_RecoverPassword::mailCarriesAPasswordThatMustBeChanged()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = *m_fixtures[int(engine)];
    TSmtpTestServer server("relay", "relay-pw");
    SetSmtp(server.Port());
    QCOMPARE(Recover(engine, "forgetful", "forgetful@agency.TEST"), 0);

    const auto mails = server.Mails();
    QCOMPARE(mails.size(), 1);
    QCOMPARE(mails[0].rcptTo, (QList<QByteArray>{"<forgetful@agency.TEST>"}));
    const QString body = QString::fromUtf8(mails[0].data);
    QVERIFY(body.contains("Subject: Password Reset"));
    const auto m = QRegularExpression(QStringLiteral("New Password: (\\S{15})")).match(body);
    QVERIFY2(m.hasMatch(), qPrintable(body));
    const QString temporary = m.captured(1);

    auto tryLogin = [&](const QString &Password, const QString &NewPassword) {
        auto s = f.Session();
        TLoginRequest r = f.Request("FORGETFUL", Password);
        r.NewPassword = NewPassword;
        try {
            TDatabaseLogin(*s).Login(r);
            return QStringLiteral("ok");
        } catch (const Exception &e) {
            return e.ClassName();
        }
    };
    QCOMPARE(tryLogin("Old#Pass1", {}), QStringLiteral("EVeskoDatabaseLoginInvalidLoginException"));
    QCOMPARE(tryLogin(temporary, {}), QStringLiteral("EVeskoDatabaseLoginPasswordExpiredException"));
    QCOMPARE(tryLogin(temporary, "Brand#New5"), QStringLiteral("ok"));
    QCOMPARE(tryLogin("Brand#New5", {}), QStringLiteral("ok"));
    QCOMPARE(f.Value("select count(*) from ChangeLog where LogAction = 'LoginException' and Description = 'Recover Password'")
                 .toInt(),
             1);
}

void tst_RecoverPassword::wrongAddressChangesNothing()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = *m_fixtures[int(engine)];
    TSmtpTestServer server("relay", "relay-pw");
    SetSmtp(server.Port());
    const QString before = f.Value("select CurrentPasswordHash from UserProfile where LoginName = 'CAREFUL'").toString();
    for (const auto &[user, email] : {std::pair{"CAREFUL", "other@agency.test"}, std::pair{"NOBODY", "careful@agency.test"}}) {
        try {
            Recover(engine, user, email);
            QFAIL("recovered");
        } catch (const EVeskoDatabaseLoginInvalidLoginException &e) {
            QCOMPARE(e.Message(), QStringLiteral("Invalid Username/Password"));
        }
    }
    QVERIFY(server.Mails().isEmpty());
    QCOMPARE(f.Value("select CurrentPasswordHash from UserProfile where LoginName = 'CAREFUL'").toString(), before);
}

void tst_RecoverPassword::databaseUserRefused()
{
    QCOMPARE(Recover(TSqlEngine::Firebird, "sysdba", "x@agency.test"), 2);
}

void tst_RecoverPassword::unsentMailKeepsTheOldPassword()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = *m_fixtures[int(engine)];
    TSmtpTestServer server("relay", "another-pw"); // refuses the stored login
    SetSmtp(server.Port());
    const QString before = f.Value("select CurrentPasswordHash from UserProfile where LoginName = 'UNLUCKY'").toString();
    QVERIFY_THROWS_EXCEPTION(Exception, Recover(engine, "UNLUCKY", "unlucky@agency.test"));
    QCOMPARE(f.Value("select CurrentPasswordHash from UserProfile where LoginName = 'UNLUCKY'").toString(), before);
}

void tst_RecoverPassword::lineBreakInStoredAddressSendsNothing()
{
    QFETCH(TSqlEngine, engine);
    TLoginFixture &f = *m_fixtures[int(engine)];
    TSmtpTestServer server("relay", "relay-pw");
    SetSmtp(server.Port());
    const QString before = f.Value("select CurrentPasswordHash from UserProfile where LoginName = 'SNEAKY'").toString();
    try {
        Recover(engine, "SNEAKY", kSneakyAddress);
        QFAIL("sent");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("E-mail Address Contains A Line Break"));
    }
    QVERIFY(server.Mails().isEmpty());
    for (const QByteArray &command : server.Commands())
        QVERIFY2(!command.toUpper().startsWith("RCPT"), command.constData());
    QCOMPARE(f.Value("select CurrentPasswordHash from UserProfile where LoginName = 'SNEAKY'").toString(), before);
}

QTEST_GUILESS_MAIN(tst_RecoverPassword)
#include "tst_RecoverPassword.moc"
