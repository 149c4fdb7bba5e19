#include "ProfileRecordFixture.h"

#include "framework/client/TSessionValues.h"
#include "platform/dataset/Field.h"
#include "profiles/client/TDMLocalProfile.h"

#include <QDate>

using namespace ProfileRecordFixture;

// The first-generation profile client module on the server module in
// process: the traveler display copies in the profile-level lists and their
// removal before a save, primary flags, new and copied profiles, a client's
// agent list and the group write.
class tst_LocalProfile : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    static std::unique_ptr<TDMLocalProfile> Module(TSetupSession &S)
    {
        S.Database->KDVUserPermissions().ProfilePermissions = 2;
        return TDMBaseLocalDatasnap::Create<TDMLocalProfile>(S.Connection.get());
    }
    static QString Text(TDataSet &Ds, const char *Name)
    {
        TField *f = Ds.FieldByName(QString::fromLatin1(Name));
        return f->IsNull() ? QStringLiteral("null") : f->AsString();
    }
    // The named columns of every row, "a/b" per row, rows joined by spaces.
    static QString Rows(TClientDataSet &Ds, const QList<const char *> &Names)
    {
        QStringList rows;
        for (Ds.First(); !Ds.Eof(); Ds.Next()) {
            QStringList cols;
            for (const char *n : Names)
                cols << Text(Ds, n);
            rows << cols.join(u'/');
        }
        return rows.join(u' ');
    }
    QString Texts(TSqlEngine E, const QString &Sql) { return m_dbs.Texts(E, Sql); }

    // Client 10 (Acme) with travelers Ann Lee (20) and Bo Ray (21), one card
    // each plus a card of a type the lists hide; a profile card, a profile
    // phone and a phone of Ann, both primary; a billing address.
    void Seed(TSqlEngine E)
    {
        Clear(m_dbs, E);
        SeedTravelers(m_dbs, E);
        m_dbs.ExecAll(E, {
            QStringLiteral("insert into CC (CCNo, Agency_LinkNo, Profile_LinkNo, CardType_LinkNo, CCNumber) "
                           "values (50, 1, 10, 0, 'XXXX1111')"),
            QStringLiteral("insert into CC (CCNo, Agency_LinkNo, Passenger_LinkNo, CardType_LinkNo, CCNumber) "
                           "values (51, 1, 20, 0, 'XXXX2222')"),
            QStringLiteral("insert into CC (CCNo, Agency_LinkNo, Passenger_LinkNo, CardType_LinkNo, CCNumber) "
                           "values (52, 1, 21, 6, 'XXXX3333')"),
            QStringLiteral("insert into CC (CCNo, Agency_LinkNo, Passenger_LinkNo, CardType_LinkNo, CCNumber) "
                           "values (53, 1, 20, 3, 'XXXX4444')"),
            QStringLiteral("insert into Communication (CommNo, Agency_LinkNo, Profile_LinkNo, CommType_LinkNo, "
                           "CommValue, IsPrimary) values (60, 1, 10, 1, '555-0100', 'Y')"),
            QStringLiteral("insert into Communication (CommNo, Agency_LinkNo, Passenger_LinkNo, CommType_LinkNo, "
                           "CommValue, IsPrimary) values (61, 1, 20, 1, '555-0101', 'Y')"),
            QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, Profile_LinkNo, Address1, City) "
                           "values (70, 1, 10, '9 Rue Haute', 'Paris')"),
            QStringLiteral("insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, Address_LinkNo, "
                           "AddrType_LinkNo) values (71, 1, 10, 70, 1)"),
            QStringLiteral("insert into ClientAgent (RecNo, Agency_LinkNo, Client_LinkNo, Agent_LinkNo) values (80, 1, 10, 11)"),
        });
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("localprofile")); }
    void cleanupTestCase() { m_dbs.Clear(); }
    void init() { TSessionValues::Current().AppType = 1; }

    // Each traveler card and phone shows once more at profile level with the
    // traveler's name; hidden card types are neither shown nor copied; the
    // copies never reach the server, so an unchanged profile sends nothing.
    void travelerCopies_data() { EngineRows(); }
    void travelerCopies()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        QCOMPARE(dm->LoadProfile(10, false), 10);
        QCOMPARE(Rows(dm->ProfileCCCDS(), {"CCNo", "TravelerName", "Passenger_LinkNo"}),
                 QStringLiteral("50/null/null 51/Ann Lee/20 52/Bo Ray/21"));
        QCOMPARE(Rows(dm->ProfileCommCDS(), {"CommNo", "TravelerName", "IsPrimary"}),
                 QStringLiteral("60/null/Y 61/Ann Lee/Y"));
        QCOMPARE(Rows(dm->ProfileAddressCDS(), {"AddressNo"}), QStringLiteral("70"));

        dm->RefreshTravelerChanges(20);
        QCOMPARE(Rows(dm->ProfileCCCDS(), {"CCNo", "TravelerName"}),
                 QStringLiteral("50/null 51/Ann Lee 52/Bo Ray"));

        QVERIFY(!dm->SaveProfile());
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from CC")), QStringLiteral("4"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Communication")), QStringLiteral("2"));
    }

    // A real change is sent, still without the copies.
    void saveSendsOwnRowsOnly_data() { EngineRows(); }
    void saveSendsOwnRowsOnly()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        dm->LoadProfile(10, false);
        TClientDataSet &head = *dm->MainQueryDataset();
        head.Edit();
        head.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Acme Two"));
        head.Post();
        QVERIFY(dm->SaveProfile());
        QCOMPARE(Texts(engine, QStringLiteral("select Name from Profile where ProfileNo=10")), QStringLiteral("Acme Two"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from CC where Profile_LinkNo=10")), QStringLiteral("1"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Communication where Profile_LinkNo=10")),
                 QStringLiteral("1"));
    }

    // A new profile phone made primary: at profile level the traveler's copy
    // keeps its flag; otherwise every phone of the list is cleared.
    void primaryCommunication_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("profileLevel");
        QTest::addColumn<QString>("flags");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString name = e == TSqlEngine::Firebird ? QStringLiteral("firebird") : QStringLiteral("postgresql");
            QTest::newRow(qPrintable(name + QStringLiteral(" profile level"))) << e << true
                                                                               << QStringLiteral("60/N 61/Y new/Y");
            QTest::newRow(qPrintable(name + QStringLiteral(" whole list"))) << e << false
                                                                            << QStringLiteral("60/N 61/N new/Y");
        }
    }
    void primaryCommunication()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, profileLevel);
        QFETCH(QString, flags);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        dm->LoadProfile(10, false);
        TClientDataSet &comm = dm->ProfileCommCDS();
        comm.Append();
        comm.FieldByName(QStringLiteral("CommType_LinkNo"))->SetAsInteger(1);
        comm.FieldByName(QStringLiteral("CommValue"))->SetAsString(QStringLiteral("555-0199"));
        comm.Post();
        dm->SetPrimaryCommunication(comm, profileLevel);
        QVERIFY(comm.FieldByName(QStringLiteral("CommNo"))->AsLargeInt() < 0);
        QCOMPARE(Rows(comm, {"CommNo", "IsPrimary"}).replace(Text(comm, "CommNo"), QStringLiteral("new")), flags);
    }

    // A new profile filled from another: the names and the first address
    // under a new key, no traveler; saved as one profile with one address.
    void copyProfile_data() { EngineRows(); }
    void copyProfile()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        m_dbs.ExecAll(engine, {
            QStringLiteral("update Profile set FirstName='Al', Rate1=250 where ProfileNo=10"),
            QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, Profile_LinkNo, Address1, City) "
                           "values (72, 1, 10, '2 Back Lane', 'Nice')"),
        });
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        const qint64 key = dm->NewProfile(QStringLiteral("I"), false);
        QVERIFY(key > 0 && key != 10 && key != 11);
        TClientDataSet &head = *dm->MainQueryDataset();
        QCOMPARE(head.FieldByName(QStringLiteral("CreationDate"))->AsDateTime(),
                 QDateTime(QDate::currentDate(), QTime(0, 0)));
        QCOMPARE(Rows(dm->ProfileAddressInstanceCDS(), {"AddrType_LinkNo"}), QStringLiteral("1 2 3"));

        dm->CopyProfile(10);
        QCOMPARE(Text(head, "Name"), QStringLiteral("Acme"));
        QCOMPARE(Text(head, "FirstName"), QStringLiteral("Al"));
        QCOMPARE(Text(head, "Rate1"), QStringLiteral("250"));
        QCOMPARE(Text(head, "ProfileType_LinkCode"), QStringLiteral("C"));
        QCOMPARE(dm->ProfileAddressCDS().RecordCount(), 1);
        QCOMPARE(Text(dm->ProfileAddressCDS(), "Address1"), QStringLiteral("9 Rue Haute"));
        QVERIFY(dm->ProfileAddressCDS().FieldByName(QStringLiteral("AddressNo"))->AsLargeInt() < 0);
        QCOMPARE(dm->ProfileAddressCDS().FieldByName(QStringLiteral("Profile_LinkNo"))->AsLargeInt(), key);
        QVERIFY(dm->ProfilePassengerCDS().IsEmpty());

        QVERIFY(dm->SaveProfile());
        const QString n = QString::number(key);
        QCOMPARE(Texts(engine, QStringLiteral("select Name from Profile where ProfileNo=") + n), QStringLiteral("Acme"));
        QCOMPARE(Texts(engine, QStringLiteral("select Address1 from Address where Profile_LinkNo=") + n),
                 QStringLiteral("9 Rue Haute"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from ProfilePassenger where Profile_LinkNo=") + n),
                 QStringLiteral("0"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Address where Profile_LinkNo=10")),
                 QStringLiteral("2"));
    }

    // A client's agents; 0 empties the list without loading anything (the
    // loaded profile and its pending edit stay).
    void agentOnlyDataset_data() { EngineRows(); }
    void agentOnlyDataset()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        QCOMPARE(Rows(dm->GetAgentOnlyDataset(10), {"RecNo", "Agent_LinkNo"}), QStringLiteral("80/11"));
        TClientDataSet &head = *dm->MainQueryDataset();
        head.Edit();
        head.FieldByName(QStringLiteral("Name"))->SetAsString(QStringLiteral("Pending"));
        head.Post();
        QVERIFY(dm->GetAgentOnlyDataset(0).IsEmpty());
        QCOMPARE(Text(head, "Name"), QStringLiteral("Pending"));
        QVERIFY(head.ChangeCount() > 0);
    }

    // The group reaches every listed profile once.
    void addGroups_data() { EngineRows(); }
    void addGroups()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto dm = Module(session);
        dm->AddGroupsToProfiles(QStringLiteral("vip"), {10, 11});
        dm->AddGroupsToProfiles(QStringLiteral("vip"), {10});
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo from Marketing where MarketingValue='VIP' "
                                              "order by Profile_LinkNo")),
                 QStringLiteral("10,11"));
    }
};

QTEST_GUILESS_MAIN(tst_LocalProfile)
#include "tst_LocalProfile.moc"
