#include "AgencyReportRows.h"
#include "support/GoldenFile.h"

#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "salesreports/reports/TDMLocalListsLabels.h"

#include <QTemporaryDir>
#include <QtTest>

Q_DECLARE_METATYPE(QVariantMap)

// The profiles of the lists, labels and mail merge on each engine. Agency
// 831: SMITH TRAVEL in Boston with a primary phone and the travelers
// "SMITH/JOHN" and "JANE DOE", Smithers Inc without an address, Blank City
// Co whose main address has no city, Sea Vendor in Miami, the inactive Smith
// Old and profile 2 (never listed). Agency 832: Smith Far.
class tst_ListsLabels : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    static constexpr int Agency = 831;
    static constexpr int OtherAgency = 832;

    void Fill(TSqlEngine E)
    {
        auto exec = [&](const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(E, Sql, P); };
        AgencyReportRows::AddAgencies(m_dbs, E, {Agency, OtherAgency},
                                      {{2, Agency, "Smith Hidden", "C"}, {8301, Agency, "SMITH TRAVEL", "C"},
                                       {8302, Agency, "Smithers Inc", "C"}, {8303, Agency, "Blank City Co", "C"},
                                       {8304, Agency, "Sea Vendor", "V"}, {8305, Agency, "Smith Old", "C"},
                                       {8310, OtherAgency, "Smith Far", "C"}});
        exec(QStringLiteral("update Profile set IsActive='Y'"));
        exec(QStringLiteral("update Profile set IsActive='N' where ProfileNo=8305"));
        const struct
        {
            int No, Agency, Profile;
            const char *City, *State, *Zip;
        } addresses[] = {{1, Agency, 8301, "Boston", "MA", "02101"},
                         {2, Agency, 8303, nullptr, "NY", "10001"},
                         {3, Agency, 8304, "Miami", "FL", "33101"},
                         {4, Agency, 2, "Boston", "MA", "02101"},
                         {5, OtherAgency, 8310, "Boston", "MA", "02101"}};
        for (const auto &a : addresses) {
            exec(QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, Address1, City, State, Zip) values (:N, :A, "
                                "'1 Main St', :C, :S, :Z)"),
                 {{"N", a.No}, {"A", a.Agency},
                  {"C", a.City ? QVariant(QString::fromLatin1(a.City)) : QVariant(QMetaType(QMetaType::QString))},
                  {"S", QString::fromLatin1(a.State)}, {"Z", QString::fromLatin1(a.Zip)}});
            exec(QStringLiteral("insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, Address_LinkNo, "
                                "AddrType_LinkNo) values (:N, :A, :P, :N, 1)"),
                 {{"N", a.No}, {"A", a.Agency}, {"P", a.Profile}});
        }
        exec(QStringLiteral("insert into Communication (CommunicationNo, Agency_LinkNo, Profile_LinkNo, CommType_LinkNo, "
                            "CommValue, IsPrimary) values (1, :A, 8301, 2, '555-1000', 'Y')"),
             {{"A", Agency}});
        for (const auto &[no, name] : {std::pair{1, "SMITH/JOHN"}, std::pair{2, "JANE DOE"}}) {
            exec(QStringLiteral("insert into Passenger (PassengerNo, Agency_LinkNo, Name) values (:N, :A, :NAME)"),
                 {{"N", no}, {"A", Agency}, {"NAME", QString::fromLatin1(name)}});
            exec(QStringLiteral("insert into ProfilePassenger (ProfilePassengerNo, Agency_LinkNo, Profile_LinkNo, "
                                "Passenger_LinkNo) values (:N, :A, 8301, :N)"),
                 {{"N", no}, {"A", Agency}});
        }
        // The clerk's cross-reference of this agency, another clerk's, and the clerk's of the other agency.
        const struct
        {
            int Profile, Agency;
            const char *Login;
        } refs[] = {{8301, Agency, "CLERK"}, {8302, Agency, "OTHERCLERK"}, {8310, OtherAgency, "CLERK"}};
        for (const auto &r : refs)
            exec(QStringLiteral("insert into ProfileCrossRef (Profile_LinkNo, ProfileType_LinkCode, LoginName, "
                                "Agency_LinkNo) values (:P, 'C', :L, :A)"),
                 {{"P", r.Profile}, {"L", QString::fromLatin1(r.Login)}, {"A", r.Agency}});
    }

    static QString Names(TDMLocalListsLabels &Dm)
    {
        QStringList out;
        TClientDataSet *rows = Dm.GetMainQueryDataset();
        for (rows->First(); !rows->Eof(); rows->Next())
            out << rows->FieldByName(QStringLiteral("Name"))->AsString() + u':' +
                       QString::number(Dm.TravelerCDS().Active() ? Dm.TravelerCDS().RecordCount() : 0);
        rows->First();
        return out.join(u',');
    }

    std::unique_ptr<TDMLocalListsLabels> Run(TSetupSession &S, const QVariantMap &Params)
    {
        S.Database->SetAppUserName(QStringLiteral("clerk"));
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalListsLabels>(S.Connection.get());
        dm->PrepareQuery();
        for (auto it = Params.cbegin(); it != Params.cend(); ++it)
            dm->GetParams().ParamByName(it.key()).SetValue(it.value());
        dm->RunQuery();
        return dm;
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("listslabels"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void select_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("names");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " every active profile but the first three")
                << e << QVariantMap{} << "Blank City Co:0,Sea Vendor:0,SMITH TRAVEL:0,Smithers Inc:0";
            QTest::newRow(n + " a lower-case name starting with")
                << e << QVariantMap{{"Name", "smith"}, {"NameCond", 5}} << "SMITH TRAVEL:0,Smithers Inc:0";
            QTest::newRow(n + " an empty edit starting with adds nothing")
                << e << QVariantMap{{"Name", ""}, {"NameCond", 5}}
                << "Blank City Co:0,Sea Vendor:0,SMITH TRAVEL:0,Smithers Inc:0";
            QTest::newRow(n + " an empty edit equal to selects blanks")
                << e << QVariantMap{{"City", ""}, {"CityCond", 1}} << "Blank City Co:0";
            QTest::newRow(n + " a city drops profiles without a main address")
                << e << QVariantMap{{"City", "bos"}, {"CityCond", 5}} << "SMITH TRAVEL:0";
            QTest::newRow(n + " inactive ones too")
                << e << QVariantMap{{"Name", "SMITH"}, {"NameCond", 5}, {"ShowInactive", true}}
                << "Smith Old:0,SMITH TRAVEL:0,Smithers Inc:0";
            QTest::newRow(n + " vendors by their bound type code") << e << QVariantMap{{"ProfileType", "V"}} << "Sea Vendor:0";
            QTest::newRow(n + " the user's cross-reference of this agency")
                << e << QVariantMap{{"CrossRef", true}} << "SMITH TRAVEL:0";
            QTest::newRow(n + " travelers with a phone condition")
                << e << QVariantMap{{"Phone", "555-1000"}, {"PhoneCond", 1}, {"PrintPassengers", 1}} << "SMITH TRAVEL:2";
        }
    }
    void select()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, names);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = Run(session, params);
        QCOMPARE(Names(*dm), names);
    }

    void splitNames_data()
    {
        QTest::addColumn<QString>("pass");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("last/first") << "SMITH/JOHN" << "JOHN" << "SMITH";
        QTest::newRow("first last") << "JOHN SMITH" << "JOHN" << "SMITH";
        QTest::newRow("first and a two-word last") << " JOHN VAN DYKE " << "JOHN" << "VAN DYKE";
        QTest::newRow("one word") << "CHER" << "" << "CHER";
        QTest::newRow("empty") << "" << "" << "";
    }
    void splitNames()
    {
        QFETCH(QString, pass);
        QFETCH(QString, first);
        QFETCH(QString, last);
        QString f, l;
        TDMLocalListsLabels::SplitPassName(pass, f, l);
        QCOMPARE(f, first);
        QCOMPARE(l, last);
    }

    // One line per traveler, the names split.
    void mailmerge_data() { EngineRows(); }
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = Run(session, {{"Name", "SMITH T"}, {"NameCond", 5}, {"PrintPassengers", 2}});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("lists.txt"));
        TDMLocalListsLabels::MailmergeDelimiter = QStringLiteral("\t");
        dm->GenerateMailmerge(file);
        const QString diff =
            GoldenFile::Compare(QStringLiteral("salesreports"), QStringLiteral("ListsLabels.mailmerge.txt"), GoldenFile::Read(file));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
};

QTEST_MAIN(tst_ListsLabels)
#include "tst_ListsLabels.moc"
