/*
 * Each test first calls Login, which creates a fresh agency, writes its user and settings straight
 * to the database, logs a client in and points the process-wide singletons at that client. The
 * test then adds the rows it needs, asks the lookup module or the settings loader for them through
 * the server, and compares names, order and defaults. Server and databases are shared by the
 * tests, so their independence rests on the new agency number and on the clearing done in Login.
 * The engine fixtures must exist before a login and outlive the server that works on their
 * databases.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "SetupFixture.h"

#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "setup/client/LoginSettings.h"
#include "setup/client/TdmLocalGlobal.h"

#include <QTemporaryDir>
#include <QtTest>

// The session's lookup cache and the login-time loader three-tier: the program's
// application server on loopback, each test logged in to an agency of its own.
class tst_GlobalLookupsThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's enum value. A slot stays null when TestDatabases::Engines() does not
    // list that engine, so Fixture may be called just for listed ones.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    // Raised before use, so the first login gets agency 41 and no number comes up twice in a run.
    int m_agency = 40;

    // One logged-in client with the lookup module built on its connection. While it lives, the
    // singletons hold raw pointers into it, so two of these must not be alive at the same time.
    struct TLogin
    {
        std::unique_ptr<TThreeTierServer::TClient> Client;
        std::unique_ptr<TdmLocalGlobal> Global;
        int Agency = 0;
        ~TLogin()
        {
            // The order matters. The instance pointer and the hooks are withdrawn while their
            // targets still exist, then Global goes because it uses the client's connection, and
            // the logout comes last. Client is still null if Login was left by an exception before
            // the log-in succeeded.
            TdmLocalGlobal::SetInstance(nullptr);
            LoginSettings::SetHooks({});
            Global.reset();
            if (Client)
                Client->Methods->Logout();
        }
    };

    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }

    // A new agency with its settings, then a client logged in to it.
    std::unique_ptr<TLogin> Login(TSqlEngine e, const QMap<int, QString> &Settings, const QString &AllowedBanks = "*")
    {
        auto l = std::make_unique<TLogin>();
        l->Agency = ++m_agency;
        TLoginFixture &f = Fixture(e);
        TThreeTierServer::AddAgency(f, l->Agency);
        const QString user = QStringLiteral("LOOKUPS%1").arg(l->Agency);
        // The password given here is the one LogIn sends below; the two must stay the same or the
        // log-in fails.
        const qint64 profile = TThreeTierServer::AddUser(f, user, kRight, l->Agency, 2);
        // Every bank account, branch and G/L branch, so member groups are offered.
        for (int item : {5200, 5201, 5202})
            Exec(e, *l, "insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, "
                        "Agency_LinkNo) values (:P, :F, -1, 1, :A)",
                 {{"P", profile}, {"F", item}});
        const QString alias = TThreeTierServer::AddAlias(f, l->Agency);
        // The map key becomes FieldNo and the value FieldStrValue. The rows are in place before
        // the client logs in, so a value read during the log-in is already the test's own.
        for (auto it = Settings.cbegin(); it != Settings.cend(); ++it)
            Exec(e, *l, "insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, AppType_LinkNo) "
                        "values (:N, :A, 'S', :V, 1)",
                 {{"N", it.key()}, {"V", it.value()}});
        l->Client = m_server->LogIn(alias, user, kRight);
        l->Global = std::make_unique<TdmLocalGlobal>(&l->Client->Connection);
        TdmLocalGlobal::SetInstance(l->Global.get());
        LoginSettings::THooks hooks;
        // Points into the client's own data module, so the hook is good just as long as the
        // returned TLogin is kept.
        hooks.Settings = &l->Client->Methods->dmGlobalSettings();
        LoginSettings::SetHooks(hooks);
        // The lists and defaults outlive a login. Without clearing them, a test could read what
        // the previous agency or engine left behind and pass or fail for the wrong reason.
        TGlobalLookupLists::Instance().Clear();
        TGlobalLookupLists::Instance().AllowedBankList = AllowedBanks;
        TGlobalLookupLists::Instance().AllowedGLBranchList = QStringLiteral("*");
        TGlobalDefaults::Instance().Clear();
        return l;
    }
    void Exec(TSqlEngine e, const TLogin &L, const QString &Sql, QVariantMap Params = {})
    {
        // Params is a copy, so the caller's map is not changed. Statements can use :A without
        // passing it, and an A that a caller did pass would be replaced.
        Params.insert("A", L.Agency);
        Fixture(e).Exec(Sql, Params);
    }
    void Group(TSqlEngine e, const TLogin &L, int No, const QString &Name, int Type, const char *Active = "Y")
    {
        // The group number carries the agency, so numbers of different agencies do not meet while
        // No stays below 100: agency 41 with No 2 gives 4102.
        Exec(e, L, "insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo, IsActive) "
                   "values (:G, :A, :N, :T, :I)",
             {{"G", L.Agency * 100 + No}, {"N", Name}, {"T", Type}, {"I", QString::fromLatin1(Active)}});
    }
    QString Texts(TSqlEngine e, const QString &Sql, const QVariantMap &Params)
    {
        // Reads over a connection of its own, past the server and its caches, so the result shows
        // what is really committed. Values of the first column are joined by commas in the order
        // the statement gives; no rows give an empty string.
        auto c = Fixture(e).Db().Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        QStringList texts;
        for (const QVariantList &r : t->SelectRows(Sql, Params))
            texts << r.value(0).toString();
        return texts.join(QLatin1Char(','));
    }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines())
            m_engines[int(e)] = std::make_unique<TLoginFixture>(e, QStringLiteral("LOOKUPS3"));
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // Users go before what they use: first the server, then the pooled connections, and the
        // database fixtures last.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void cachedTables_data() { EngineRows(); }
    void cachedTables()
    {
        QFETCH(TSqlEngine, engine);
        auto l = Login(engine, {{33, "1"}});
        // Numbers and sort order disagree on purpose.
        for (auto [no, name, sort, submit] :
             {std::tuple{1, "Air", 30, QVariant("A")}, {2, "Hotel", 10, QVariant("C")},
              {3, "Car", 20, QVariant(QMetaType::fromType<QString>())}})
            Exec(engine, *l,
                 "insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelType, SortNo, DefaultSubmitTo) "
                 "values (:N, :A, :T, :S, :D)",
                 {{"N", no}, {"T", name}, {"S", sort}, {"D", submit}});
        // Two inactive groups of different types, because the bank group list and the general list
        // present an inactive group differently.
        Group(engine, *l, 0, "SAVINGS", 12, "N");
        Group(engine, *l, 1, "CURRENT", 12);
        Group(engine, *l, 2, "OLDINVOICES", 5, "N");
        for (int no : {0, 1})
            Exec(engine, *l, "insert into BankGroups (Groups_LinkNo, Bank_LinkNo, Agency_LinkNo) values (:G, 1, :A)",
                 {{"G", l->Agency * 100 + no}});
        Exec(engine, *l, "insert into Bank (BankNo, Agency_LinkNo, Name, IsActive) values (1, :A, 'Main', 'Y')");
        // Gives the bank a next check number, so that its absence from the cached bank below means
        // something.
        Exec(engine, *l, "insert into Bank_CheckNo (BankNo, Agency_LinkNo, CheckNo) values (1, :A, 1001)");

        TdmLocalGlobal &g = *l->Global;
        QCOMPARE(g.GetTravelType(3), QStringLiteral("Car"));
        // Offsets count from zero in SortNo order: Hotel 10, Car 20, Air 30. Offset 0 is therefore
        // number 2, number 3 sits at offset 1, and an unknown number gives -1.
        QCOMPARE(g.GetTravelTypeNoFromOffset(0), 2);
        QCOMPARE(g.GetTravelTypeOffsetFromNo(3), 1);
        QCOMPARE(g.GetTravelTypeOffsetFromNo(9), -1);
        // Through the server too, each type comes with its default submit-to.
        LoginSettings::BuildTravelTypeLists();
        QCOMPARE(TGlobalDefaults::Instance().SortedTravelTypeList, (QStringList{"Hotel", "Car", "Air"}));
        // The null submit-to of Car arrives as an empty string, which keeps both lists the same
        // length and in step by index.
        QCOMPARE(TGlobalDefaults::Instance().SortedTravelTypeSubmitToList, (QStringList{"C", "", "A"}));

        g.RefreshGroupCDS();
        QStringList banks;
        for (g.BankGroupCDS().First(); !g.BankGroupCDS().Eof(); g.BankGroupCDS().Next())
            banks << g.BankGroupCDS().FieldByName("GroupName")->AsString();
        // An inactive bank group is still offered, but marked in its name. The inactive group of
        // type 5 below keeps its plain name.
        QCOMPARE(banks, (QStringList{"CURRENT", "SAVINGS (Inactive)"}));
        QVERIFY(g.GroupCDS().Locate("GroupType_LinkNo", 5));
        QCOMPARE(g.GroupCDS().FieldByName("GroupName")->AsString(), QStringLiteral("OLDINVOICES"));

        g.RefreshBankCDS();
        TClientDataSet &bank = g.BankCDS();
        QCOMPARE(bank.RecordCount(), 1);
        QCOMPARE(bank.FieldByName("Name")->AsString(), QStringLiteral("Main"));
        // These columns may be missing from the cached table or be there without a value; both
        // count as left out.
        for (const char *left : {"CheckNo", "HasPay", "BookBalance"}) {
            const TField *f = bank.FindField(QString::fromLatin1(left));
            QVERIFY2(!f || f->IsNull(), left);
        }
    }

    void loader_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("allowedBanks");
        QTest::addColumn<QList<int>>("banks"); // receipt, disbursement, merchant
        QTest::addColumn<int>("dupeTicket");
        QTest::addColumn<int>("dupeConfirm");
        QTest::addColumn<bool>("clientUnapp");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "nothing stored: bank 1, ticket check 1, confirm check 0"))
                << e << QVariantMap{} << "*" << QList<int>{1, 1, 1} << 1 << 0 << false;
            // Settings 35, 36 and 37 are the receipt, disbursement and merchant banks. Here -5
            // becomes 1, -1 takes over that 1, and 4 stays, hence 1, 1, 4.
            QTest::newRow(qPrintable(n + "negative receipts bank becomes 1, others follow it"))
                << e << QVariantMap{{"35", "-5"}, {"36", "-1"}, {"37", "4"}} << "*" << QList<int>{1, 1, 4} << 1 << 0
                << false;
            // Bank 4 is not in "3,5" and turns into -1, while 5 and 3 are kept.
            QTest::newRow(qPrintable(n + "bank outside the allowed list is none"))
                << e << QVariantMap{{"35", "4"}, {"36", "5"}, {"37", "3"}} << "3,5" << QList<int>{-1, 5, 3} << 1 << 0
                << false;
            // Setting 5 alone would allow them, as the next row shows; 29 with the value 3
            // overrides it.
            QTest::newRow(qPrintable(n + "unapplied client payments off with AllowBranch 3"))
                << e << QVariantMap{{"5", "Y"}, {"29", "3"}} << "*" << QList<int>{1, 1, 1} << 1 << 0 << false;
            // Storing both duplicate settings turns both defaults round, from 1 and 0 to 0 and 1.
            QTest::newRow(qPrintable(n + "duplicate checks spelled out, unapplied allowed"))
                << e << QVariantMap{{"1017", "Y"}, {"1047", "N"}, {"5", "Y"}} << "*" << QList<int>{1, 1, 1} << 0 << 1
                << true;
        }
    }
    void loader()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, settings);
        QFETCH(QString, allowedBanks);
        QFETCH(QList<int>, banks);
        QFETCH(int, dupeTicket);
        QFETCH(int, dupeConfirm);
        QFETCH(bool, clientUnapp);
        // Setting 33 is stored for every row, so the loader has a country code and must not
        // prompt.
        QMap<int, QString> stored{{33, "1"}};
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            stored.insert(it.key().toInt(), it.value().toString());
        auto l = Login(engine, stored, allowedBanks);
        Group(engine, *l, 0, "BOTH", 7);
        Group(engine, *l, 1, "TWO", 2);
        Group(engine, *l, 2, "FIVE", 5);
        Group(engine, *l, 3, "GONE", 2, "N");
        bool prompted = false;
        // Installed after Login, which replaces the whole set of hooks. It captures a local by
        // reference and is dropped when l is destroyed at the end of the test.
        LoginSettings::Hooks().PromptDefaultCodes = [&](QString &, QString &) { prompted = true; };
        LoginSettings::LoadGlobalSettings(false, true);
        const TGlobalDefaults &d = TGlobalDefaults::Instance();
        QVERIFY(!prompted);
        QCOMPARE((QList<int>{d.ReceiptBankNo, d.DisbursementBankNo, d.CCMerchantBankNo}), banks);
        QCOMPARE(TSessionValues::Current().DefaultReceiptBankNo, banks.at(0));
        QCOMPARE(d.AllowIFDupeTicketNo, dupeTicket);
        QCOMPARE(d.AllowIFDupeConfirmNo, dupeConfirm);
        QCOMPARE(d.AllowClientUnapp, clientUnapp);
        // The argument is not simply the stored group type. 5 gives the groups of types 5 and 7, 6
        // gives type 7, and both 7 and 2 give type 2. The inactive GONE is in none of them.
        QCOMPARE(d.GroupNames(5), (QStringList{"BOTH", "FIVE"}));
        QCOMPARE(d.GroupNames(6), QStringList{"BOTH"});
        QCOMPARE(d.GroupNames(7), QStringList{"TWO"});
        QCOMPARE(d.GroupNames(2), QStringList{"TWO"});
    }

    void missingCountryCodeStoredThroughTheServer_data() { EngineRows(); }
    void missingCountryCodeStoredThroughTheServer()
    {
        QFETCH(TSqlEngine, engine);
        auto l = Login(engine, {});
        int prompts = 0;
        // The hook answers through its reference parameters, and the count shows how often the
        // loader had to ask.
        LoginSettings::Hooks().PromptDefaultCodes = [&](QString &Country, QString &Area) {
            ++prompts;
            Country = QStringLiteral("33");
            Area = QStringLiteral("1");
        };
        LoginSettings::LoadGlobalSettings(false, false);
        QCOMPARE(prompts, 1);
        // Ordered by FieldNo, the text "1,33" means that 32 holds the area code 1 and 33 the
        // country code 33.
        QCOMPARE(Texts(engine, "select FieldStrValue from Vesko_Settings where Agency_LinkNo=:A and FieldNo in (32, 33) "
                               "order by FieldNo",
                       {{"A", l->Agency}}),
                 QStringLiteral("1,33"));
        // Stored: the next login asks nothing.
        LoginSettings::LoadGlobalSettings(false, false);
        QCOMPARE(prompts, 1);
    }
};

// No widgets are created here, so a core application without a GUI is enough.
QTEST_GUILESS_MAIN(tst_GlobalLookupsThreeTier)
#include "tst_GlobalLookupsThreeTier.moc"
