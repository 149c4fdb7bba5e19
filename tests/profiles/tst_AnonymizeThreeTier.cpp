/*
 * Starts the application server once, logs clients in to it and drives the anonymize client module
 * over that connection, then checks the outcome by SQL. All data is written in initTestCase() and
 * is not reset between tests. The order of the slots therefore matters: run() renames profile 10
 * for good, while refusals() expects it to have kept its name, so refusals() has to stay first.
 * Unlike the direct tests, user and rights come from rows in the database and are taken up at
 * login.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "profiles/client/TDMLocalAnonymizeProfile.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// Anonymizing a profile through the program's application server on
// loopback: the server's own check of the logged-in user and the profile,
// and a whole run in one server transaction.
class tst_AnonymizeThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(e), like m_aliases, so the engine values have to be 0 and 1; a third engine
    // needs larger arrays.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    // One value read on the test's own connection.
    QString Texts(TSqlEngine e, const QString &Sql) { return m_engines[int(e)]->Value(Sql).toString(); }

private slots:
    void initTestCase()
    {
        // Comes before any fixture, alias or server exists, so that all of them find the registry
        // in the temporary folder. The folder is a member and so outlives everything that
        // cleanupTestCase() takes down.
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("ANON3"));
            // toString() writes the hex digits in lower case, so toUpper() is needed to store the
            // GUID in upper case.
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Anonymize', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            // Both may write invoices, payments and profiles; only the manager may anonymize.
            for (auto [login, authorization] : {std::pair{"MANAGER", 0}, std::pair{"CLERK", 1}}) {
                const qint64 user = TThreeTierServer::AddUser(*f, QString::fromLatin1(login), kRight, 1, authorization);
                // Both users get the same value 2 for the same three items and differ only in
                // their authorization, 0 or 1. A refusal of CLERK can therefore come from the
                // authorization alone, and the expected text holds that one reason.
                for (int item : {5100, 5101, 5102})
                    f->Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, "
                            "Agency_LinkNo) values (:U, :F, 0, 2, 1)",
                            {{"U", user}, {"F", item}});
            }
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            f->Exec("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, LastName, "
                    "FirstName, IsActive) values (10, 1, 'I', 'Adams, John', 'ADAMS, JOHN', 'Adams', 'John', 'Y')");
            f->Exec("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, IsActive) "
                    "values (12, 1, 'V', 'Carter Air', 'CARTER AIR', 'Y')");
            f->Exec("insert into Activity (ActivityNo, Profile_LinkNo, ActType_LinkNo, UserName, Subject, Agency_LinkNo) "
                    "values (801, 10, 0, 'MANAGER', 'Call John', 1)");
            f->Exec("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, PayStatus_LinkCode) "
                    "values (502, 1, 9502, 10, 'C')");
            // The closed invoice, its booking and the payment give the run card data in two
            // tables, so masking is tested through the server as well.
            f->Exec("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, PassengerName, QuorvelCCNo, "
                    "QuorvelCCNoEncrypt, CCDataMasked, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode) values "
                    "(601, 1, 502, 'ADAMS/JOHN', '4111111111111111', :E, 'N', 'C', 'C')",
                    {{"E", QByteArray("secret")}});
            f->Exec("insert into Payment (PaymentNo, Agency_LinkNo, Profile_LinkNo, PayMethod_LinkNo, Amount, PaymentDate, "
                    "CkCCNo, CkCCNoEncrypt, CCDataMasked) values (701, 1, 10, 3, 1000, :D, '4111111111111111', :E, 'N')",
                    {{"D", QDate(2026, 3, 2)}, {"E", QByteArray("secret")}});
        }
        // The server starts last, when users, aliases and data are in place on each engine.
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The order matters: the server stops first, then its pooled connections are released, and
        // only then do the fixtures go, so no connection is still open on a database that is being
        // taken down.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void refusals_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("user");
        QTest::addColumn<qint64>("profile");
        QTest::addColumn<QString>("error");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1() + ' ';
            QTest::newRow(n + "a plain user") << e << "CLERK" << qint64(10)
                                              << "You must be a Manager or Admin user to complete this function.";
            QTest::newRow(n + "a vendor") << e << "MANAGER" << qint64(12)
                                          << "Only leisure and corporate profiles can be anonymized.";
        }
    }
    void refusals()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, user);
        QFETCH(qint64, profile);
        QFETCH(QString, error);
        // Declared outside the lambda because dm works on the client's connection; the client has
        // to live longer than dm.
        std::unique_ptr<TThreeTierServer::TClient> client;
        QCOMPARE(RaisedText([&] { client = m_server->LogIn(m_aliases[int(engine)], user, kRight); }), QString());
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalAnonymizeProfile>(&client->Connection);
        // Makes sure the module talks to the remote server. With a local one the test could pass
        // without using the network path at all.
        QVERIFY(!dm->LocalAppServer());
        QString e, w;
        // Over the connection a refusal of the check still travels as text in e, so the call
        // itself must not raise. Anonymize() below has to raise the same text on the client's
        // side.
        QCOMPARE(RaisedText([&] { dm->CheckAnonymize(profile, e, w); }), QString());
        QCOMPARE(e, error);
        QCOMPARE(w, QString());
        QCOMPARE(RaisedText([&] { dm->Anonymize(profile); }), error);
        // An empty result would also pass the check that follows, so the row is first shown to
        // exist and to have a name.
        QCOMPARE(Texts(engine, QStringLiteral("select Name from Profile where ProfileNo=%1").arg(profile)).isEmpty(), false);
        QVERIFY(!Texts(engine, QStringLiteral("select Name from Profile where ProfileNo=%1").arg(profile))
                     .startsWith(QStringLiteral("Anonymized")));
    }

    void run_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void run()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("MANAGER"), kRight);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalAnonymizeProfile>(&client->Connection);
        QString e, w;
        // The client asks first, as a user would. The check must leave the data alone, because the
        // run after it still has to find the profile.
        dm->CheckAnonymize(10, e, w);
        QCOMPARE(e, QString());
        QVERIFY(w.endsWith(QStringLiteral("\r\n\r\nRemove personal data?")));
        QCOMPARE(dm->Anonymize(10),
                 QStringLiteral("Profile was successfully anonymized.\r\n\r\nProfiles may still exist in local backup "
                                "files. Travelers/contacts may be linked to other profiles."));
        QCOMPARE(Texts(engine, "select Name || '/' || IsActive from Profile where ProfileNo=10"),
                 QStringLiteral("AnonymizedProfile10/N"));
        QCOMPARE(Texts(engine, "select count(*) from Activity where Profile_LinkNo=10"), QStringLiteral("0"));
        QCOMPARE(Texts(engine, "select PassengerName || '/' || CCDataMasked from Booking where BookingNo=601"),
                 QStringLiteral("AnonymizedProfile10/Y"));
        // Null can't be shown in a joined string, so the cleared enciphered copy is tested by
        // counting the row.
        QCOMPARE(Texts(engine, "select count(*) from Booking where BookingNo=601 and QuorvelCCNoEncrypt is null"),
                 QStringLiteral("1"));
        QCOMPARE(Texts(engine, "select count(*) from Payment where PaymentNo=701 and CkCCNoEncrypt is null and "
                               "CCDataMasked='Y' and CkCCNo<>'4111111111111111'"),
                 QStringLiteral("1"));
    }
};

QTEST_MAIN(tst_AnonymizeThreeTier)
#include "tst_AnonymizeThreeTier.moc"
