/*
 * Runs interface records through a real application server on each database engine, with two
 * sessions of one user competing for the same record. The setup creates a database, a user with
 * rights and an alias per engine before the server starts. The single test then follows two
 * imported records in order: the first is locked, released and taken by the other session, the
 * second is removed together with joined writes, and the rest is deleted in bulk. Results are read
 * back by direct SQL, outside both sessions.
 */
#include "framework/ThreeTierServer.h"
#include "setup/SetupFixture.h"

#include "foundation/text/AnsiCodec.h"
#include "framework/client/TDMLocalGlobalSettings.h"
#include "interface/client/TDMLocalInterfaceRecord.h"
#include "proxy/TdmServerInterfaceRecordClient.h"

#include <QTemporaryDir>

namespace
{
const QString kInterfaceRecordPassword = QStringLiteral("Right#Pass7");
}

// Interface records through the application server: a text imported on one
// workstation, loaded deciphered and locked there, passed over by a second
// one until the first saves; the pending check and delete as server methods.
class tst_InterfaceRecordThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's enum value, as is m_aliases, so those values must stay 0 and 1.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

private slots:
    void initTestCase()
    {
        // Comes before the aliases are added and the server is made, so that both work with the
        // registry in the temporary directory.
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("IFRECORD3"));
            TThreeTierServer::AddAgency(*f, 1);
            const qint64 user = TThreeTierServer::AddUser(*f, QStringLiteral("IFCLERK"), kInterfaceRecordPassword, 1);
            // The invoices the records become.
            TThreeTierServer::Grant(*f, user, {{5100, 2}});
            // Both card rights: the record text may hold card numbers.
            for (int right : {5400, 5401})
                f->Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, "
                        "Agency_LinkNo) values (:U, :R, 0, 1, 1)",
                        {{"U", user}, {"R", right}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The order matters: the server stops first, then pooled connections are released, and
        // only then do the databases go, so no open connection is left on them.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void importAndLoad_data() { EngineRows(); }
    void importAndLoad()
    {
        QFETCH(TSqlEngine, engine);
        auto a = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("IFCLERK"), kInterfaceRecordPassword);
        // The same user logs in twice. The second session is still refused a locked record, so the
        // lock belongs to the session and not to the user.
        auto b = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("IFCLERK"), kInterfaceRecordPassword);
        auto storeA = TDMBaseLocalDatasnap::Create<TDMLocalInterfaceRecord>(&a->Connection);
        auto storeB = TDMBaseLocalDatasnap::Create<TDMLocalInterfaceRecord>(&b->Connection);
        TdmServerInterfaceRecordClient stub(a->Connection.TransportClient(), false);
        QVERIFY(!stub.Check_Pending());

        // The byte \xe9 lies outside ASCII and shows that the text survives storage and transport
        // unchanged. The leading P line belongs to the record whose 0 line follows it.
        const QByteArray first = "P\tLEE/ANN\r\n0\t1001\tGRP\r\n1\t0\tAIR\tLEE/ANN \xe9\r\n";
        const QByteArray second = "0\t1002\r\nS\t\t12\r\n";
        // Two 0 lines make two records, although the text has five lines.
        QCOMPARE(storeA->ImportFromString(first + second), 2);
        QVERIFY(stub.Check_Pending());
        TLoginFixture &db = *m_engines[int(engine)];
        // IndexNo is the record's place within the import, and the keys rise in the same order.
        const QList<qint64> keys{
            db.Value("select RecNo from Interface_Text where IndexNo=0").toLongLong(),
            db.Value("select RecNo from Interface_Text where IndexNo=1").toLongLong()};
        QVERIFY(keys[0] > 0 && keys[1] > keys[0]);

        QString text;
        QVERIFY(storeA->LoadInterfaceRecord(keys[0], QDateTime(), text));
        QCOMPARE(AnsiCodec::ToAnsi(text), first);
        // A record locked elsewhere gives false, not an exception.
        QVERIFY(!storeB->LoadInterfaceRecord(keys[0], QDateTime(), text));
        storeA->Log_Interface_Msg(QStringLiteral("Client Not Found"), 1, 0, 7, QString(), -1, -1);
        // Cancel frees the lock and keeps the record, yet the message logged before it is still
        // stored, as the count below shows.
        storeA->CancelInterfaceRecord();
        QVERIFY(storeB->LoadInterfaceRecord(keys[0], QDateTime(), text));
        QCOMPARE(AnsiCodec::ToAnsi(text), first);
        QCOMPARE(db.Value("select count(*) from Interface_Msg where Msg='Client Not Found'").toInt(),
                 1);
        storeB->CancelInterfaceRecord();

        // A processed record leaves with its new message in one save, which
        // also commits the session's writes joined to the record (a setting any user may save).
        QVERIFY(storeB->LoadInterfaceRecord(keys[1], QDateTime(), text));
        storeB->JoinRecordLock();
        const char *joined = "select count(*) from Vesko_Settings where FieldNo=1055";
        auto settings = TDMBaseLocalDatasnap::Create<TDMLocalGlobalSettings>(&b->Connection);
        settings->SetGlobalSetting(1, 1055, QStringLiteral("AlarmPolling"), QStringLiteral("Y"), 1);
        settings->Save();
        // The setting has been saved but cannot be seen from outside yet, because it waits for the
        // record's own commit. Removing the record raises this count to 1.
        QCOMPARE(db.Value(joined).toInt(), 0);
        storeB->Log_Interface_Msg(QStringLiteral("Invoice Created"), 0, 0, 0, QString(), 1002, -1);
        storeB->RemoveInterfaceRecord();
        QCOMPARE(db.Value("select count(*) from Interface_Text where RecNo=:R", {{"R", keys[1]}}).toInt(), 0);
        QCOMPARE(db.Value(joined).toInt(), 1);
        // The message keeps the key of its record even though that row is now gone.
        QCOMPARE(db.Value("select Interface_LinkNo from Interface_Msg where Msg='Invoice Created'").toLongLong(),
                 keys[1]);
        QVERIFY(!storeA->LoadInterfaceRecord(keys[1], QDateTime(), text));
        // The first record was only cancelled, so it is still pending until the bulk delete.
        QVERIFY(stub.Check_Pending());

        stub.Delete_Pending();
        QVERIFY(!stub.Check_Pending());
    }
};

QTEST_GUILESS_MAIN(tst_InterfaceRecordThreeTier)
#include "tst_InterfaceRecordThreeTier.moc"
