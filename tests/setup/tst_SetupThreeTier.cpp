/*
 * Drives the setup data modules through one in-process application server and checks the tables
 * behind it, once for each database engine. initTestCase builds a database per engine with a user
 * and an alias, then starts the server. A test seeds rows directly through the engine's fixture,
 * logs in, creates modules on the client's connection, and reads the result back with Texts. The
 * databases live as long as the test object, so rows from one test are still there in the next and
 * their keys must not collide.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "SetupFixture.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "setup/client/TDMLocalBank.h"
#include "setup/client/TDMLocalBranch.h"
#include "setup/client/TDMLocalCurrencyConv.h"
#include "setup/client/TDMLocalGLSetup.h"
#include "setup/client/TDMLocalHeaderFooter.h"
#include "setup/client/TDMLocalHomeHost.h"
#include "setup/client/TdmLocalLookupItem.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// The setup-table client modules three-tier: the program's application
// server on loopback, a logged-in connection, and the same operations as
// two-tier travelling as server-method calls.
class tst_SetupThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(TSqlEngine), as is m_aliases, so the engine values have to stay 0 and 1.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    // The alias picks the engine's database on the shared server. Modules take the address of the
    // returned client's Connection, so the client has to be declared before them and outlive them.
    std::unique_ptr<TThreeTierServer::TClient> Login(TSqlEngine e)
    {
        return m_server->LogIn(m_aliases[int(e)], QStringLiteral("SETUPCLERK"), kRight);
    }
    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }
    // Reads on a connection and transaction of its own, so it sees what reached the database and
    // not what a module still holds in its dataset. It takes the first column of each row, joined
    // with commas; no rows give an empty string.
    QString Texts(TSqlEngine e, const QString &Sql)
    {
        auto c = Fixture(e).Db().Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        QStringList texts;
        for (const QVariantList &r : t->SelectRows(Sql))
            texts << r.value(0).toString();
        return texts.join(QLatin1Char(','));
    }

private slots:
    void initTestCase()
    {
        // Both registry roots move to files in the temporary directory before any fixture, alias
        // or server is created, which keeps the test away from the settings of the machine it runs
        // on.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("SETUP3"));
            // Agency 1 is the one that the rows of the later tests link to through Agency_LinkNo.
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Setup', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            // The user has to exist first, because Grant works on what AddUser returns.
            TThreeTierServer::Grant(*f, TThreeTierServer::AddUser(*f, QStringLiteral("SETUPCLERK"), kRight, 1, 0), {{5103, 2}, {5101, 2}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        // Started last, when the databases, users and aliases it is asked for are in place.
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // Taken down in the reverse order of use: the server, then the pools' connections, then
        // the databases. Dropping a fixture earlier would pull a database away from connections
        // still open on it.
        m_server.reset();
        // Count is read once as the start value, so the loop ends after that many releases
        // whatever ReleaseTag does to the count.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    void branches_data() { EngineRows(); }
    void branches()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = Fixture(engine);
        // Number 3 is left out on purpose. The appended branch is expected to take that gap as its
        // number, while its SortNo becomes 5, one more than the highest seeded value of 4.
        for (int no : {0, 1, 2, 4}) {
            f.Exec("insert into Branch (BranchNo, Agency_LinkNo, Name, SortNo) values (:B, 1, 'B', :B)", {{"B", no}});
            f.Exec("insert into ItinInvDefaults (ItinInvDefNo, Branch_LinkNo, Agency_LinkNo) values (:K, :B, 1)",
                   {{"K", 100 + no}, {"B", no}});
        }
        // A profile on branch 2 is what makes LinkedRecordsExist read 1 for that branch below.
        f.Exec("insert into Profile (ProfileNo, Agency_LinkNo, Branch_LinkNo) values (1, 1, 2)");
        auto client = Login(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBranch>(&client->Connection);
        // Proves that the module works through the connection; with a local application server the
        // rest would only repeat the two-tier tests.
        QVERIFY(!dm->LocalAppServer());
        dm->RunQuery();
        TClientDataSet &ds = *dm->MainQueryDataset();
        QCOMPARE(ds.RecordCount(), 4);
        QVERIFY(ds.Locate(QStringLiteral("BranchNo"), 2));
        QCOMPARE(ds.FieldByName("LinkedRecordsExist")->AsInteger(), 1);
        ds.Append();
        dm->SetNewBranchDefaults(ds);
        ds.FieldByName("Name")->SetAsString(QStringLiteral("Remote"));
        ds.Post();
        dm->ApplyUpdates(QStringLiteral("Branch"));
        // The inner join finds a row only if the save also wrote an ItinInvDefaults row for branch
        // 3, so one text checks both tables.
        QCOMPARE(Texts(engine, "select B.Name || '/' || B.SortNo || '/' || I.InvServiceFeeLabel from Branch B join "
                               "ItinInvDefaults I on I.Branch_LinkNo=B.BranchNo and I.Agency_LinkNo=B.Agency_LinkNo "
                               "where B.BranchNo=3"),
                 QStringLiteral("Remote/5/Agency Fee"));

        // Removing the defaults row behind the loaded dataset makes the save of branch 4 fail. The
        // name must then still be 'B', which shows that no part of a failed save stays in the
        // database.
        f.Exec("delete from ItinInvDefaults where Branch_LinkNo=4");
        QVERIFY(ds.Locate(QStringLiteral("BranchNo"), 4));
        ds.Edit();
        ds.FieldByName("Name")->SetAsString(QStringLiteral("Changed"));
        ds.Post();
        const QString error = RaisedText([&] { dm->ApplyUpdates(QStringLiteral("Branch")); });
        QVERIFY2(error.contains(QLatin1String("Error Updating Branch")), qPrintable(error));
        QCOMPARE(Texts(engine, "select Name from Branch where BranchNo=4"), QStringLiteral("B"));
    }

    void serverMethods_data() { EngineRows(); }
    void serverMethods()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = Fixture(engine);
        // Only the USD to CAD direction is stored. The lookup drops the fraction, 13500.7 giving
        // 13500.0, and the opposite direction gives 0 and not an inverse.
        f.Exec("insert into ConvRate (ConvRateNo, Agency_LinkNo, FromCurr, ToCurr, RateValue) values (1, 1, 'USD', "
               "'CAD', 13500.7)");
        f.Exec("insert into Booking (BookingNo, Agency_LinkNo, HomeHost_LinkNo) values (1, 1, 7)");
        f.Exec("insert into Bank (BankNo, Agency_LinkNo, Name, IsActive) values (1, 1, 'Main', 'N')");
        auto client = Login(engine);
        auto rates = TDMBaseLocalDatasnap::Create<TDMLocalCurrencyConv>(&client->Connection);
        QCOMPARE(rates->GetConversionRate(QStringLiteral("USD"), QStringLiteral("CAD")), 13500.0);
        QCOMPARE(rates->GetConversionRate(QStringLiteral("CAD"), QStringLiteral("USD")), 0.0);
        auto codes = TDMBaseLocalDatasnap::Create<TDMLocalHomeHost>(&client->Connection);
        // Code 7 is held by the booking above and may not be deleted; nothing refers to 8.
        QVERIFY(!codes->CheckDelete(7));
        QVERIFY(codes->CheckDelete(8));
        auto banks = TDMBaseLocalDatasnap::Create<TDMLocalBank>(&client->Connection);
        // The bank was inserted without a check number, which is reported as -1. After
        // UpdateCheckNo the stored 1001 comes back as it is, not raised by one.
        QCOMPARE(banks->GetNewCheckNo(1), -1);
        banks->UpdateCheckNo(1, 1001);
        QCOMPARE(banks->GetNewCheckNo(1), 1001);
        banks->RunQuery();
        QCOMPARE(banks->MainQueryDataset()->FieldByName("CheckNo")->AsInteger(), 1001);
        // The only bank is inactive, so the save is refused although nothing in the dataset was
        // edited.
        QCOMPARE(RaisedText([&] { banks->ApplyUpdates(QStringLiteral("Bank")); }),
                 QStringLiteral("At Least One Bank Account Must Be Active."));
    }

    void layouts_data() { EngineRows(); }
    void layouts()
    {
        QFETCH(TSqlEngine, engine);
        QByteArray bytes;
        // Four runs through all 256 byte values, zero included, so a text conversion or a stop at
        // the first zero byte on the way would change the result.
        for (int i = 0; i < 1024; ++i)
            bytes.append(char(i % 256));
        auto client = Login(engine);
        {
            // This module lives in a block of its own, so the one created after it can get the
            // layout only from what was saved.
            auto dm = TDMBaseLocalDatasnap::Create<TDMLocalHeaderFooter>(&client->Connection);
            dm->LoadHeaderFooters(1);
            QCOMPARE(RaisedText([&] { dm->FindDefaultHeaderFooter(3); }), QStringLiteral("Header/Footer Not Found"));
            dm->NewHeaderFooter();
            // The single zero byte needs its explicit length, since a plain "\0" literal would
            // make an empty array. It has to come back as one byte and not as an empty stream.
            dm->SaveHeaderFooter({bytes, {}, QByteArray("\0", 1), {}}, QStringLiteral("Remote"), 3);
            dm->SaveHeaderFooters();
        }
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalHeaderFooter>(&client->Connection);
        dm->LoadHeaderFooters(1);
        TDMLocalHeaderFooter::TLayoutStreams loaded;
        QString desc;
        int kind = 0;
        dm->LoadHeaderFooter(
            dm->FindDefaultHeaderFooter(3).FieldByName(QStringLiteral("HeaderFooterNo"))->AsInteger(), loaded, desc,
            kind);
        QCOMPARE(desc, QStringLiteral("Remote"));
        QCOMPARE(loaded.Header, bytes);
        QCOMPARE(loaded.ReportHeader, QByteArray("\0", 1));
    }

    void accountsAndLookups_data() { EngineRows(); }
    void accountsAndLookups()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = Fixture(engine);
        f.Exec("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelType, SortNo) values (1, 1, 'Air', 1)");
        // Each type gets account 4000 plus its number, so type 1 holds 4001 and type 9 holds 4009.
        // Type 8 is left out, which is why GLNo8 is null below.
        for (int t : {1, 2, 3, 4, 9})
            f.Exec("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo) values (:T, 1, 1, "
                   ":G)",
                   {{"T", t}, {"G", 4000 + t}});
        f.Exec("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo) values (5, 1500, 1, "
               "1010)");
        f.Exec("insert into Bank (BankNo, Agency_LinkNo, Name) values (1500, 1, 'Far')");
        f.Exec("insert into QMPLookupCat (QMPLookupCatNo, Agency_LinkNo, Description) values (1, 1, 'Meals')");
        auto client = Login(engine);
        auto gl = TDMBaseLocalDatasnap::Create<TDMLocalGLSetup>(&client->Connection);
        gl->RefreshGLSetupCDS();
        // The map is keyed by bank number: the type 5 row carries bank 1500 as its SetupNumber. A
        // missing key would give a default entry and fail the comparison instead of crashing.
        QCOMPARE(gl->GL_BankDefaults.value(1500).GLNo, 1010);
        TClientDataSet &tt = gl->GLSetupByTTCDS();
        QCOMPARE(tt.RecordCount(), 1);
        QVERIFY(tt.FieldByName("GLNo8")->IsNull());
        tt.Edit();
        tt.FieldByName("GLNo1")->SetAsInteger(4100);
        tt.Post();
        // The save of 4100 is expected to be refused, and the account stored for type 1 has to
        // remain 4001.
        const QString error = RaisedText([&] { gl->ApplyUpdates(QStringLiteral("G/L Setup")); });
        QVERIFY2(error.contains(QLatin1String("Error Updating G/L Setup")), qPrintable(error));
        QCOMPARE(Texts(engine, "select GL_LinkNo from GLSetup where GLSetupType_LinkNo=1"), QStringLiteral("4001"));

        auto lookups = TDMBaseLocalDatasnap::Create<TdmLocalLookupItem>(&client->Connection);
        lookups->RunQuery();
        QCOMPARE(lookups->MainQueryDataset()->RecordCount(), 1);
        // The test sets only ItemValue, yet the stored row must link to category 1, the one
        // category loaded; the link is filled in outside the test.
        lookups->LookupItemCDS().Append();
        lookups->LookupItemCDS().FieldByName("ItemValue")->SetAsString(QStringLiteral("Vegan"));
        lookups->LookupItemCDS().Post();
        lookups->ApplyUpdates(QStringLiteral("Lookup Items"));
        QCOMPARE(Texts(engine, "select ItemValue || '/' || QMPLookupCat_LinkNo from QMPLookupItem"),
                 QStringLiteral("Vegan/1"));
    }
};

// No widgets are used, so a core application without a GUI is enough. The class has Q_OBJECT in a
// source file, so its moc output is included after it.
QTEST_GUILESS_MAIN(tst_SetupThreeTier)
#include "tst_SetupThreeTier.moc"
