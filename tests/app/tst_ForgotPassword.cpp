#include "AppSessionFixture.h"
#include "framework/ThreeTierServer.h"

#include "app/TDatabasePathForm.h"
#include "database/login/DatabaseAdministrator.h"
#include "database/login/TFailedLogin.h"
#include "database/passwordarchive/RemovableDrives.h"
#include "database/passwordarchive/PasswordArchiveFiles.h"
#include "database/passwordarchive/TPasswordArchive.h"
#include "support/ShellDriver.h"
#include "support/SmtpTestServer.h"

#include "app/TfmForgotPasswordDlg.h"
#include "app/TfmResetPasswordDlg.h"
#include "database/ciphers/CredentialCipher.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QtTest>

#include <map>

using namespace ShellDriver;

namespace
{
const QString kStalePassword = QStringLiteral("Old#Adm1n2019");
} // namespace

// "Forgot My Password" in the login dialog: in process, the database administrator reads
// the passwords archived on a recovery drive and is logged in with the newest without
// seeing or typing it; a stale archive counts as a failed login, as a typed password
// would, and locks the administrator out like one. Through an application server the
// link is never offered to the administrator; another user asks the server to mail a
// one-time password, logs in with it and sets a new one.
class tst_ForgotPassword : public QObject
{
    Q_OBJECT

    TAppSessionTests m_app;
    std::unique_ptr<TThreeTierServer> m_server;
    std::map<TSqlEngine, QString> m_aliases;
    QTemporaryDir m_drives;
    QStringList m_plugged;

    // A drive holding an archive of each password, the last one written last.
    QString Drive(const QString &Name, const QStringList &Passwords)
    {
        const QString root = PasswordArchiveFiles::EnsureTrailingBackslash(m_drives.filePath(Name));
        QDir().mkpath(root);
        const QDateTime now = QDateTime::currentDateTime();
        for (int i = 0; i < Passwords.size(); ++i) {
            TPasswordArchive archive;
            archive.Execute(root, Passwords.at(i), 12, QStringLiteral("LI-V3.0.11"));
            QFile file(archive.FileName());
            if (!file.open(QIODevice::ReadWrite))
                qFatal("cannot open %s", qPrintable(file.fileName()));
            file.setFileTime(now.addDays(i - Passwords.size()), QFileDevice::FileModificationTime);
        }
        return root;
    }

    // The administrator's password: the one the server's alias keeps for the database user.
    static QString AdminPassword() { return TThreeTierServer::DBPassword(); }

    QString Admin(TSqlEngine e) { return m_app.Fixtures().at(e)->Request({}, {}).DBUsername.toUpper(); }

    // The login dialog as the administrator who forgot the password: the name typed,
    // the link clicked; Drive answers the recovery dialog ("" cancels it).
    std::function<int(QDialog &)> Forgot(const QString &User, const QString &DrivePicked, bool &Offered,
                                          QString &PasswordShown, TModalScript &Script)
    {
        Script.Then(QStringLiteral("fmLoadPasswordRecoveryDisk"), [DrivePicked](QWidget *D) {
            auto *drives = Find<QComboBox>(D, QStringLiteral("cbTargetDrive"));
            if (DrivePicked.isEmpty()) {
                Click(D, QStringLiteral("btnCancel"));
                return;
            }
            drives->setCurrentIndex(drives->findText(DrivePicked));
            Click(D, QStringLiteral("btnOK"));
            // A drive without passwords keeps the dialog open.
            if (D->isVisible())
                Click(D, QStringLiteral("btnCancel"));
        });
        return [User, &Offered, &PasswordShown](QDialog &D) {
            auto &login = dynamic_cast<TDatabasePathForm &>(D);
            login.EditUserName->setText(User);
            Offered = login.LinkForgotMyPassword->isVisibleTo(&login);
            if (Offered)
                emit login.LinkForgotMyPassword->linkActivated(QStringLiteral("#"));
            PasswordShown = login.EditPassword->text();
            return login.result();
        };
    }

private slots:
    void initTestCase()
    {
        m_app.Create(QStringLiteral("FORGOT"), [this](TSqlEngine e, TLoginFixture &f, int) {
            // In process the administrator logs in as the database user, whose row the alias adds.
            m_aliases[e] = TThreeTierServer::AddAlias(f, 1);
        });
        m_server = std::make_unique<TThreeTierServer>();
        RemovableDrives::SetSource([this] { return m_plugged; });
    }
    void init()
    {
        m_app.Init();
        m_plugged.clear();
    }
    void cleanup()
    {
        m_app.Cleanup();
        DatabaseAdministrator::SetLoginName(QString());
        for (auto &[e, f] : m_app.Fixtures())
            f->Exec("update UserProfile set LockedDate = null, FailedLogins = null");
        TLoginFixture::DropUserCache();
        QDir(m_drives.path()).removeRecursively();
    }
    void cleanupTestCase()
    {
        RemovableDrives::SetSource({});
        m_server.reset();
        TThreeTierServer::ReleasePools();
        m_app.Clear();
    }

    void inProcess_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QStringList>("archived");
        QTest::addColumn<bool>("loggedIn");
        QTest::addColumn<QStringList>("said");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QStringLiteral(": ");
            QTest::newRow(qPrintable(n + "the newest archived password logs in"))
                << e << QStringList{kStalePassword, AdminPassword()} << true << QStringList{};
            QTest::newRow(qPrintable(n + "a stale archive is a failed login"))
                << e << QStringList{kStalePassword} << false
                << QStringList{QStringLiteral("message Invalid Username/Password")};
            QTest::newRow(qPrintable(n + "a drive without passwords keeps the dialog open"))
                << e << QStringList{} << false
                << QStringList{QStringLiteral("refused There are no passwords on this drive. Please select another "
                                              "drive or disk to scan for passwords")};
        }
    }
    void inProcess()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QStringList, archived);
        QFETCH(bool, loggedIn);
        QFETCH(QStringList, said);
        DatabaseAdministrator::SetLoginName(Admin(engine));
        const QString drive = Drive(QStringLiteral("stick"), archived);
        m_plugged = {drive};
        // The session as the program starts it, without credentials on the command line.
        m_app.Session = NewInProcessSession(m_app.F(engine), QStringLiteral("_FORGOT"));
        bool offered = false;
        QString shown;
        TModalScript script;
        m_app.Env->User.Dialogs << Forgot(Admin(engine), drive, offered, shown, script);
        const bool result = m_app.Session->ExecuteLogin(false);
        QVERIFY2(script.Failures.isEmpty(), qPrintable(script.Failures.join('\n')));
        QVERIFY(script.Done());
        QVERIFY(offered);
        QCOMPARE(result, loggedIn);
        // The recovered password goes to the login only: never into the dialog or a message.
        QCOMPARE(shown, QString());
        for (const QString &s : m_app.Env->User.Shown + script.Messages)
            for (const QString &p : archived)
                QVERIFY2(!s.contains(p), qPrintable(s));
        QStringList messages;
        for (const QString &s : std::as_const(m_app.Env->User.Shown))
            if (!s.startsWith(QLatin1String("dialog ")))
                messages << s;
        QCOMPARE(messages, said);
        if (loggedIn) {
            QCOMPARE(TSessionVariables::Current().LoginName, Admin(engine));
            QCOMPARE(TSessionVariables::Current().LoginPassword, AdminPassword());
        }
    }

    // Recovered passwords are tried as typed ones are: a stale archive used again and
    // again locks the administrator out, and then even the right password waits.
    void staleArchiveLocksLikeTypedPasswords_data() { TAppSessionTests::EngineRows(); }
    void staleArchiveLocksLikeTypedPasswords()
    {
        QFETCH(TSqlEngine, engine);
        DatabaseAdministrator::SetLoginName(Admin(engine));
        const QString stale = Drive(QStringLiteral("old"), {kStalePassword});
        const QString right = Drive(QStringLiteral("new"), {AdminPassword()});
        m_plugged = {stale, right};
        m_app.Session = NewInProcessSession(m_app.F(engine), QStringLiteral("_FORGOT"));
        bool offered = false;
        QString shown;
        TModalScript script;
        for (int i = 0; i < TFailedLogin::LockAfterFailures; ++i)
            m_app.Env->User.Dialogs << Forgot(Admin(engine), stale, offered, shown, script);
        m_app.Env->User.Dialogs << Forgot(Admin(engine), right, offered, shown, script);
        QVERIFY(!m_app.Session->ExecuteLogin(false));
        QVERIFY2(script.Failures.isEmpty(), qPrintable(script.Failures.join('\n')));
        QVERIFY(script.Done());
        const QStringList &said = m_app.Env->User.Shown;
        QCOMPARE(said.count(QStringLiteral("dialog DatabasePathForm")), TFailedLogin::LockAfterFailures + 2);
        // The third stale try locks, answered as any wrong password; the right
        // archive then learns of the lock and waits for it.
        QCOMPARE(said.filter(QStringLiteral("has been locked")).size(), 0);
        QCOMPARE(said.filter(QStringLiteral("is locked until")).size(), 1);
        QCOMPARE(said.filter(QStringLiteral("Invalid Username/Password")).size(), TFailedLogin::LockAfterFailures);
    }

    void throughTheServer_data() { TAppSessionTests::EngineRows(); }
    void throughTheServer()
    {
        QFETCH(TSqlEngine, engine);
        DatabaseAdministrator::SetLoginName(Admin(engine));
        m_plugged = {Drive(QStringLiteral("stick"), {AdminPassword()})};
        m_app.Session = std::make_unique<TDataModule1>(QStringList{QStringLiteral("veskowin")});
        m_app.Session->Terminate = [](int Code) { QFAIL(qPrintable(QStringLiteral("terminated with %1").arg(Code))); };
        TSessionVariables::Current().AppServerName = QStringLiteral("127.0.0.1:%1").arg(m_server->Server().Port());
        TSessionVariables::Current().AliasName = m_aliases.at(engine);
        bool offered = true;
        QString shown;
        TModalScript script;
        m_app.Env->User.Dialogs << Forgot(Admin(engine), m_plugged.first(), offered, shown, script);
        QVERIFY(!m_app.Session->ExecuteLogin(false));
        QVERIFY(!offered);
        QVERIFY(!script.Done());
        QVERIFY2(script.Failures.isEmpty(), qPrintable(script.Failures.join('\n')));
    }

    void mailedOneTimePasswordThroughTheServer_data() { TAppSessionTests::EngineRows(); }
    void mailedOneTimePasswordThroughTheServer()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = *m_app.Fixtures().at(engine);
        static int n = 0;
        const QString user = QStringLiteral("MAILME%1").arg(++n);
        const int today = int(QDateTime::currentDateTimeUtc().daysTo(f.Clock().Now()));
        f.AddUser(user, QStringLiteral("Forgotten#1"), today, 1, 1, QStringLiteral("mailme@agency.test"));
        TSmtpTestServer mail;
        {
            auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
            const QString key = RegistryStore::KeyPath(QStringLiteral("\\Software\\vesko\\appserver\\SMTP"));
            reg->setValue(key + "/Host", "127.0.0.1");
            reg->setValue(key + "/Port", mail.Port());
            reg->sync();
        }
        m_app.Session = std::make_unique<TDataModule1>(QStringList{QStringLiteral("veskowin")});
        m_app.Session->Terminate = [](int Code) { QFAIL(qPrintable(QStringLiteral("terminated with %1").arg(Code))); };
        TSessionVariables::Current().AppServerName = QStringLiteral("127.0.0.1:%1").arg(m_server->Server().Port());
        TSessionVariables::Current().AliasName = m_aliases.at(engine);

        bool offered = false;
        QString token;
        const QString fresh = QStringLiteral("Fresh#Pass9");
        // The login dialog: the link asks for the address; the mailed
        // one-time password is then typed as the password.
        m_app.Env->User.Dialogs << [&](QDialog &D) {
            auto &login = dynamic_cast<TDatabasePathForm &>(D);
            login.EditUserName->setText(user);
            offered = login.LinkForgotMyPassword->isVisibleTo(&login);
            if (!offered)
                return int(QDialog::Rejected);
            emit login.LinkForgotMyPassword->linkActivated(QStringLiteral("#"));
            for (int i = 0; i < 400 && mail.Mails().isEmpty(); ++i)
                QTest::qWait(50);
            if (mail.Mails().isEmpty())
                return int(QDialog::Rejected);
            const auto m = QRegularExpression(QStringLiteral("One-Time Password: (\\S+)"))
                               .match(QString::fromUtf8(mail.Mails().first().data));
            token = m.captured(1);
            login.EditPassword->setText(token);
            return int(QDialog::Accepted);
        };
        m_app.Env->User.Dialogs << [](QDialog &D) {
            auto &forgot = dynamic_cast<TfmForgotPasswordDlg &>(D);
            forgot.EmailAddress->setText(QStringLiteral("mailme@agency.test"));
            return int(QDialog::Accepted);
        };
        m_app.Env->User.Dialogs << [&](QDialog &D) {
            auto &reset = dynamic_cast<TfmResetPasswordDlg &>(D);
            reset.NewPassword->setText(fresh);
            reset.ConfirmNewPassword->setText(fresh);
            return int(QDialog::Accepted);
        };
        QVERIFY(m_app.Session->ExecuteLogin(false));
        QVERIFY(offered);
        QCOMPARE(token.size(), 24);
        const QStringList &said = m_app.Env->User.Shown;
        QCOMPARE(said.filter(QStringLiteral("a one-time password has been sent")).size(), 1);
        QCOMPARE(said.filter(QStringLiteral("Password is expired")).size(), 1);
        QCOMPARE(TSessionVariables::Current().LoginPassword, fresh);
        // The one-time password is spent.
        QVERIFY(f.Value("select RecoveryTokenHash from UserProfile where LoginName = :L", {{"L", user}}).isNull());
    }
};

QTEST_MAIN(tst_ForgotPassword)
#include "tst_ForgotPassword.moc"
