#include "../database/login/LoginFixture.h"
#include "support/SmtpTestServer.h"
#include "support/SqlEngineMetaType.h"
#include "support/TestPasswords.h"

#include "appserver/core/TVeskoAppServer.h"
#include "database/aliases/AppServerAlias.h"
#include "database/ciphers/CredentialCipher.h"
#include "database/login/TFailedLogin.h"
#include "platform/RegistryStore.h"
#include "platform/transport/TTransportBusyRetry.h"
#include "platform/transport/TTransportClient.h"
#include "proxy/TVeskoAppServerMethodsClient.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <future>

namespace
{
const QString kDBPassword = QStringLiteral("Adm1n!pw");
const QString kNew = QStringLiteral("Brand#New5");
constexpr int kMailWaitMs = 20000;
} // namespace

// Two application servers over one database, as an office runs them behind
// a balancer: what one server changes in a user's row counts on the other at
// once, wrong passwords sent to both at once get three tries in all, and a
// forgotten password is recovered through either without telling who is a
// user.
class tst_AppServerTwoServers : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TVeskoAppServer> m_servers[2];

    struct TCall
    {
        std::unique_ptr<TTransportClient> Client;
        std::unique_ptr<TVeskoAppServerMethodsClient> Methods;
    };

    TCall Connect(int Server)
    {
        TCall c;
        c.Client = std::make_unique<TTransportClient>();
        c.Client->Connect(QStringLiteral("127.0.0.1"), m_servers[Server]->Port());
        c.Methods = std::make_unique<TVeskoAppServerMethodsClient>(c.Client.get(), false);
        return c;
    }
    QString Alias(TSqlEngine e) { return m_engines[int(e)]->Request({}, {}).LoginAliasName; }

    // The code and message of a login through a server; 0 stays logged in
    // only as long as the call object lives.
    QPair<int, QString> Login(TSqlEngine e, int Server, const QString &User, const QString &Password,
                              const QString &NewPassword = {}, TCall *Keep = nullptr)
    {
        TCall c = Connect(Server);
        QString sid, msg;
        const int code = TTransportBusyRetry().Run([&] {
            return c.Methods->Login(Alias(e), {}, {}, {}, {}, {}, User, Password, 1, QStringLiteral("two servers"), 0,
                                    0, 0, sid, msg, {}, NewPassword, {});
        });
        if (Keep)
            *Keep = std::move(c);
        return {code, msg};
    }
    int Recover(TSqlEngine e, int Server, const QString &User, const QString &Email)
    {
        TCall c = Connect(Server);
        return TTransportBusyRetry().Run(
            [&] { return c.Methods->RecoverPassword(Alias(e), User, Email, QStringLiteral("two servers")); });
    }
    void SetSmtp(quint16 Port)
    {
        auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        const QString key = RegistryStore::KeyPath(QStringLiteral("\\Software\\vesko\\appserver\\SMTP"));
        reg->setValue(key + "/Host", "127.0.0.1");
        reg->setValue(key + "/Port", Port);
        reg->setValue(key + "/AuthType", 0);
        reg->sync();
    }
    static QString TokenOf(const TSmtpTestServer::TMail &Mail)
    {
        const auto m =
            QRegularExpression(QStringLiteral("One-Time Password: (\\S+)")).match(QString::fromUtf8(Mail.data));
        return m.hasMatch() ? m.captured(1) : QString();
    }
    QString NewUser(TSqlEngine e, const QString &Prefix, const QString &Email = {})
    {
        static int n = 0;
        const QString user = Prefix + QString::number(++n);
        const int today = int(QDateTime::currentDateTimeUtc().daysTo(m_engines[int(e)]->Clock().Now()));
        m_engines[int(e)]->AddUser(user, kRight, today, 1, 1, Email);
        return user;
    }
    static void engines()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

private slots:
    void initTestCase()
    {
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("TWO"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Two', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            const TLoginRequest base = f->Request({}, {});
            const int today = int(QDateTime::currentDateTimeUtc().daysTo(f->Clock().Now()));
            f->AddUser(base.DBUsername, kDBPassword, today);
            TAppServerAlias a;
            a.DatabasePath = base.DatabasePath;
            a.DBUsername = base.DBUsername;
            a.DBPassword = kDBPassword;
            a.DBType = base.DBType;
            a.AdminUserName = base.AdminUserName;
            a.AdminPassword = base.AdminPassword;
            auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
            reg->beginGroup(RegistryStore::KeyPath(
                QStringLiteral("\\Software\\vesko\\appserver\\aliases\\%1").arg(base.LoginAliasName)));
            a.Write(*reg);
        }
        for (auto &server : m_servers) {
            TTransportServerOptions options;
            options.address = QHostAddress::LocalHost;
            options.port = 0;
            // Every test client comes from one address: let its logins run
            // side by side, as many offices' would.
            options.maxAnonymousCallsPerPeer = 0;
            options.maxAnonymousCalls = 0;
            server = std::make_unique<TVeskoAppServer>(options);
            server->Start();
        }
    }
    void cleanupTestCase()
    {
        for (auto &s : m_servers)
            s.reset();
        for (auto &f : m_engines)
            f.reset();
    }

    // A change made through one server, or by the user editor behind both,
    // counts on the other at its next login, after it had logged the user in.
    void changedUsersAreRefusedAtOnceOnTheOtherServer_data() { engines(); }
    void changedUsersAreRefusedAtOnceOnTheOtherServer()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = *m_engines[int(engine)];
        const QString changed = NewUser(engine, "CHANGED");
        const QString deleted = NewUser(engine, "DELETED");
        const QString disabled = NewUser(engine, "DISABLED");
        for (const QString &u : {changed, deleted, disabled})
            QCOMPARE(Login(engine, 1, u, kRight).first, 0);

        // A new password set at a login on the first server.
        QCOMPARE(Login(engine, 0, changed, kRight, kNew).first, 0);
        QCOMPARE(Login(engine, 1, changed, kRight), qMakePair(1, QStringLiteral("Invalid Username/Password")));
        QCOMPARE(Login(engine, 1, changed, kNew).first, 0);

        const QVariantMap p{{"L", deleted}};
        f.Exec("delete from UserSecurityItem where UserProfile_LinkNo = (select UserProfileNo from UserProfile "
               "where LoginName = :L)",
               p);
        f.Exec("delete from UserProfile where LoginName = :L", p);
        QCOMPARE(Login(engine, 1, deleted, kRight), qMakePair(1, QStringLiteral("Invalid Username/Password")));

        f.Exec("update UserSecurityItem set FieldIntValue = 0 where FieldNo1 = 5000 and UserProfile_LinkNo = "
               "(select UserProfileNo from UserProfile where LoginName = :L)",
               {{"L", disabled}});
        QCOMPARE(Login(engine, 1, disabled, kRight), qMakePair(2, QStringLiteral("KDV Disabled for this user")));
    }

    // Wrong passwords sent to both servers at once: three are checked in all,
    // the rest are refused as locked; all are told what an unknown name is.
    void parallelWrongPasswordsOverTwoServers_data() { engines(); }
    void parallelWrongPasswordsOverTwoServers()
    {
        QFETCH(TSqlEngine, engine);
        const QString user = NewUser(engine, "GUESSED");
        constexpr int kAttempts = 24;
        std::vector<std::future<QPair<int, QString>>> results;
        for (int i = 0; i < kAttempts; ++i)
            results.push_back(std::async(std::launch::async, [&, i] {
                return Login(engine, i % 2, user, QStringLiteral("wrong%1").arg(i));
            }));
        QList<QPair<int, QString>> said;
        for (auto &r : results)
            said << r.get();
        // Every wrong password is answered as an unknown name is; the change
        // log tells the tries checked from those refused as locked.
        for (const auto &[code, msg] : said)
            if (code != 1 || msg != QLatin1String("Invalid Username/Password"))
                QFAIL(qPrintable(QStringLiteral("%1 %2").arg(code).arg(msg)));
        const auto logged = [&](const QString &Like) {
            return m_engines[int(engine)]
                ->Value("select count(*) from ChangeLog c join UserProfile u on u.UserProfileNo = c.RecNo where "
                        "c.LogAction = 'LoginException' and u.LoginName = :L and c.Description like :D",
                        {{"L", user}, {"D", Like}})
                .toInt();
        };
        QCOMPARE(logged(QStringLiteral("Invalid Username/Password")), TFailedLogin::LockAfterFailures - 1);
        QCOMPARE(logged(QStringLiteral("% has been locked")), 1);
        QCOMPARE(logged(QStringLiteral("% is locked until %")), kAttempts - TFailedLogin::LockAfterFailures);
        QCOMPARE(Login(engine, 0, user, kRight).first, 4);
        QCOMPARE(Login(engine, 1, user, kRight).first, 4);
    }

    // Asked through either server, every name gets the same answer; only the
    // user's own address gets a one-time password, which sets a new password
    // through the other server and then no more; wrong addresses lock like
    // wrong passwords, and a lock is not lifted.
    void recoveryThroughEitherServer_data() { engines(); }
    void recoveryThroughEitherServer()
    {
        QFETCH(TSqlEngine, engine);
        TSmtpTestServer mail;
        SetSmtp(mail.Port());
        const QString user = NewUser(engine, "FORGOT", QStringLiteral("forgot@agency.test"));
        const QString guessed = NewUser(engine, "ADDRESS", QStringLiteral("address@agency.test"));
        const QString dbUser = m_engines[int(engine)]->Request({}, {}).DBUsername;
        QCOMPARE(Recover(engine, 0, "NOBODY", "forgot@agency.test"), 0);
        QCOMPARE(Recover(engine, 1, dbUser, "forgot@agency.test"), 0);
        QCOMPARE(Recover(engine, 0, user, "someone@agency.test"), 0);
        QCOMPARE(Recover(engine, 1, user, "forgot@agency.test"), 0);
        QTRY_COMPARE_WITH_TIMEOUT(mail.Mails().size(), 1, kMailWaitMs);
        const QString token = TokenOf(mail.Mails().first());
        QVERIFY(!token.isEmpty());
        QCOMPARE(mail.Mails().first().rcptTo, (QList<QByteArray>{"<forgot@agency.test>"}));

        QCOMPARE(Login(engine, 0, user, token).first, 3);
        QCOMPARE(Login(engine, 0, user, token, kNew).first, 0);
        QCOMPARE(Login(engine, 1, user, token, QStringLiteral("Again#New6")).first, 1);
        QCOMPARE(Login(engine, 1, user, kNew).first, 0);

        for (int i = 0; i < TFailedLogin::LockAfterFailures; ++i)
            QCOMPARE(Recover(engine, i % 2, guessed, QStringLiteral("guess%1@agency.test").arg(i)), 0);
        QCOMPARE(Recover(engine, 0, guessed, "address@agency.test"), 0);
        QCOMPARE(Login(engine, 1, guessed, kRight).first, 4);
        QCOMPARE(m_engines[int(engine)]
                     ->Value("select count(*) from UserProfile where LoginName = :L and RecoveryTokenHash is null",
                             {{"L", guessed}})
                     .toInt(),
                 1);
        QCOMPARE(mail.Mails().size(), 1);
    }
};

QTEST_GUILESS_MAIN(tst_AppServerTwoServers)
#include "tst_AppServerTwoServers.moc"
