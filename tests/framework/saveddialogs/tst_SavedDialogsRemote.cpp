/*
 * Runs the client's saved dialog and batch report modules against a real server process, so values
 * travel over the transport and through a Firebird database. The set-up writes a database alias
 * into registry files in a temporary directory, points the server at them through its environment,
 * starts it and logs in once. Both tests then create their modules on that one logged-in
 * connection. Order matters: the fixture must give up the database before the server opens it, and
 * is released only after the server has been told to end.
 */
#include "../../database/login/LoginFixture.h"

#include "database/ciphers/CredentialCipher.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TDMLocalBatchReport.h"
#include "framework/client/TDMLocalSavedDialog.h"
#include "platform/RegistryStore.h"
#include "platform/transport/TTransportClient.h"
#include "proxy/TVeskoAppServerMethodsClient.h"

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
const QString kUser = QStringLiteral("SETTER");
const QString kSavedDialogsRemotePassword = QStringLiteral("Set#Pass7");
}

// Saved settings and batches three-tier: the client modules against the server program
// started here on an embedded database.
class tst_SavedDialogsRemote : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_fixture;
    QString m_alias;
    QProcess m_server;
    quint16 m_port = 0;
    std::unique_ptr<TDMAppServerClient> m_connection;

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath(QStringLiteral("xdg/VESKO/registry.ini")));
        // The user settings the server reads too: its credential pass phrase is kept beside them.
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("home/VESKO/registry.ini")));
        m_fixture = std::make_unique<TLoginFixture>(TSqlEngine::Firebird, QStringLiteral("SDLG"));
        // Days from the real date to the fixture's clock, negative when that clock is behind: ten
        // days back gives -10.
        const int daysAgo = int(QDateTime::currentDateTimeUtc().daysTo(m_fixture->Clock().Now()));
        m_fixture->AddUser(kUser, kSavedDialogsRemotePassword, daysAgo, 1, 1, QString(), 0);
        const TLoginRequest base = m_fixture->Request({}, {});
        m_alias = base.LoginAliasName;
        auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        const QString alias = QStringLiteral("Software/vesko/appserver/aliases/") + m_alias;
        reg->setValue(alias + "/DBPath", base.DatabasePath);
        reg->setValue(alias + "/UsernameEncrypt", CredentialCipher::Encrypt(base.DBUsername));
        reg->setValue(alias + "/PasswordEncrypt", CredentialCipher::Encrypt(base.DBPassword));
        // Written out now, because the server is another process and reads the alias from the
        // file.
        reg->sync();
        // The embedded engine lets one process at a time open the file.
        IBDatabaseModPool().FreeDatabase(m_fixture->Db().Params());

        QTcpServer probe;
        // Port 0 lets the system pick a free port. The number must be read before close, and the
        // probe closed before the server can listen there.
        probe.listen(QHostAddress::LocalHost, 0);
        m_port = probe.serverPort();
        probe.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Both variables name the directories of the two root files set above, so the server finds
        // the same alias and pass phrase.
        env.insert(QStringLiteral("XDG_CONFIG_DIRS"), m_dir.filePath(QStringLiteral("xdg")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.filePath(QStringLiteral("home")));
        m_server.setProcessEnvironment(env);
        m_server.start(QStringLiteral(VESKO_APPSERVER_EXE), {QStringLiteral("--port"), QString::number(m_port),
                                                             QStringLiteral("--listen"), QStringLiteral("127.0.0.1")});
        QByteArray seen;
        // The output is collected because the message may arrive in pieces. The wait ends the loop
        // when the server exits or stays silent for 20 seconds, and the check below then prints
        // what was seen.
        while (!seen.contains("listening on port") && m_server.waitForReadyRead(20000))
            seen += m_server.readAllStandardOutput();
        QVERIFY2(seen.contains("listening on port"), seen.constData());

        m_connection = std::make_unique<TDMAppServerClient>();
        m_connection->Connect(QStringLiteral("127.0.0.1:%1").arg(m_port));
        // The login goes over the transport of m_connection, which the modules in the tests use as
        // well.
        TVeskoAppServerMethodsClient methods(m_connection->TransportClient(), false);
        QString sessionId, error;
        const qint32 code = methods.Login(m_alias, {}, {}, {}, {}, {}, kUser, kSavedDialogsRemotePassword, 1,
                                          QStringLiteral("tst_SavedDialogsRemote"), 1, 0, 0, sessionId, error, {}, {}, {});
        QVERIFY2(code == 0, qPrintable(error));
    }
    void cleanupTestCase()
    {
        // The client goes first, while its server still runs. Waiting for the process to end frees
        // the database file before the fixture is torn down.
        m_connection.reset();
        m_server.terminate();
        m_server.waitForFinished(30000);
        m_fixture.reset();
    }

    void settingsSaveAndLoadOverTheServer()
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalSavedDialog>(m_connection.get());
        dm->LoadDialogs(77, kUser);
        TBatchRepFieldList values;
        values.AddField(QStringLiteral("EditFrom"), 1, 0, QStringLiteral("=-7"));
        values.AddField(QStringLiteral("ComboBranch"), 2, 3, QString());
        // Goes in as -1 for a new dialog and comes back holding the key it was saved under.
        qint64 no = -1;
        dm->SaveDialog(77, no, kUser, values, QStringLiteral("Weekly"), true);
        QVERIFY(no > 0);
        // A second module starts without the first one's state, so what it loads has to come from
        // the server.
        auto other = TDMBaseLocalDatasnap::Create<TDMLocalSavedDialog>(m_connection.get());
        other->LoadDialogs(77, kUser);
        // No key is known here: the call must find the dialog saved for 77 and hand back its key.
        qint64 found = -1;
        QString user = kUser, title;
        bool isDefault = false;
        std::unique_ptr<TBatchRepFieldList> list;
        other->LoadDialog(77, found, user, title, list, isDefault);
        QCOMPARE(found, no);
        QCOMPARE(title, QStringLiteral("Weekly"));
        QVERIFY(list);
        QCOMPARE(list->Count(), 2);
        QCOMPARE(list->Items(0).TxtVal, QStringLiteral("=-7"));
        QCOMPARE(list->Items(1).NumVal, 3);
        // Overwriting changes a value in place.
        values.AddField(QStringLiteral("CheckAll"), 4, 1, QString());
        // The loaded key makes this an overwrite with three fields and a new title, so the key
        // must stay the same.
        other->SaveDialog(77, found, kUser, values, QStringLiteral("Weekly 2"), true);
        QCOMPARE(found, no);
    }

    void batchOverTheServer()
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBatchReport>(m_connection.get());
        dm->LoadBatchReports();
        TBatchRep rep;
        rep.Name = QStringLiteral("Remote");
        // Gives R0 with tag 10 and value 0, and R1 with tag 11 and value 1. The checks read R1,
        // which also proves the order.
        for (int i = 0; i < 2; ++i) {
            auto l = std::make_unique<TBatchRepFieldList>();
            l->AddField(QStringLiteral("F"), 0, i, QString());
            rep.ReportList.AddReport(QStringLiteral("R%1").arg(i), QString(), 10 + i, std::move(l));
        }
        qint64 batchNo = 0;
        dm->SaveBatchReport(batchNo, rep);
        std::unique_ptr<TBatchRep> back;
        dm->LoadBatchReport(batchNo, back, false);
        QCOMPARE(back->ReportList.Count(), 2);
        QCOMPARE(back->ReportList.Items(1).ReportTag, 11);
        QCOMPARE(back->ReportList.Items(1).FieldList->Items(0).NumVal, 1);
        // The fresh database holds no batch with this key, so the load must end in an exception at
        // the client.
        QVERIFY_THROWS_EXCEPTION(Exception, dm->LoadBatchReport(batchNo + 1000, back, false));
    }
};

QTEST_GUILESS_MAIN(tst_SavedDialogsRemote)
#include "tst_SavedDialogsRemote.moc"
