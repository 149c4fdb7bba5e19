/*
 * Checks what a login leaves in the process-wide caches: the data sets of TdmLocalGlobal, and the
 * defaults, lists and session values that LoginSettings fills from Vesko_Settings and the code
 * tables. A typical test logs in to a fresh agency, inserts rows for it, runs a refresh or
 * LoadGlobalSettings and compares the caches with what the rows should give. The insertions must
 * come before the load, because the caches are filled at that moment. Hooks replace the printer
 * list and the prompt for default codes, so nothing waits for a user.
 */
#include "LookupsLogin.h"

#include "database/permissions/KDVUserPermissions.h"
#include "framework/client/TDMLocalAppMethods.h"
#include "framework/client/TGlobalDefaults.h"
#include "framework/client/TGlobalLookupLists.h"
#include "framework/client/TSessionValues.h"
#include "platform/dataset/Field.h"
#include "setup/client/LoginSettings.h"
#include "setup/client/TdmLocalGlobal.h"

#include <QtTest>

// The session's lookup cache and the login-time loader, two-tier on each engine.
// Every test works in an agency of its own, so rows never meet.
class tst_GlobalLookups : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Raised by Login before use, so the first agency is 101. Keys such as group and rate numbers
    // are derived from it to keep agencies apart.
    int m_agency = 100;

    using TLogin = TLookupsLogin;

    // Each call makes a new agency, so a test that logs in twice sees two of them. The printer
    // hook gives a fixed list, which the FindPrinterIndex checks count on: Office is 0, Checks is
    // 1.
    std::unique_ptr<TLogin> Login(TSqlEngine e, const QString &AllowedBanks = QStringLiteral("*"))
    {
        auto l = std::make_unique<TLogin>(m_dbs, e, ++m_agency, AllowedBanks);
        LoginSettings::Hooks().PrinterNames = [] { return QStringList{"Office", "Checks"}; };
        return l;
    }
    // The parameters come by value and the login's agency is added as :A, so callers leave it out
    // of their maps.
    void Exec(TSqlEngine e, const TLogin &L, const QString &Sql, QVariantMap Params = {})
    {
        Params.insert("A", L.Agency);
        m_dbs.Exec(e, Sql, Params);
    }
    // Stores one numbered setting for the agency. The value is text even for numbers, and the
    // loader has to convert it.
    void Setting(TSqlEngine e, const TLogin &L, int No, const QString &Value)
    {
        Exec(e, L, "insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, AppType_LinkNo) "
                   "values (:N, :A, 'S', :V, 1)",
             {{"N", No}, {"V", Value}});
    }
    // By SortNo the rows come as Hotel (10), Car (20), Air (30), that is numbers 2, 3, 1, the
    // order expected of offsets and sorted lists. Car's submit-to is a typed null, so it is bound
    // as a missing string.
    void TravelTypes(TSqlEngine e, const TLogin &L)
    {
        // Numbers and sort order disagree on purpose.
        // Car has no default submit-to.
        for (auto [no, name, sort, submit] :
             {std::tuple{1, "Air", 30, QVariant("A")}, {2, "Hotel", 10, QVariant("C")},
              {3, "Car", 20, QVariant(QMetaType::fromType<QString>())}})
            Exec(e, L,
                 "insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelType, SortNo, DefaultSubmitTo) "
                 "values (:N, :A, :T, :S, :D)",
                 {{"N", no}, {"T", name}, {"S", sort}, {"D", submit}});
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("LOOKUPS")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void travelTypeOffsets_data() { EngineRows(); }
    void travelTypeOffsets()
    {
        QFETCH(TSqlEngine, engine);
        auto l = Login(engine);
        TravelTypes(engine, *l);
        TdmLocalGlobal &g = *l->Global;
        QCOMPARE(g.GetTravelType(3), QStringLiteral("Car")); // refreshes on first use
        QCOMPARE(g.GetTravelType(9), QString());
        // Offsets count from 0 in sort order, so offset 0 is Hotel, number 2, and offset 2 is Air,
        // number 1. The other direction gives -1 for a number that does not exist.
        QCOMPARE(g.GetTravelTypeNoFromOffset(0), 2);
        QCOMPARE(g.GetTravelTypeNoFromOffset(2), 1);
        QCOMPARE(g.GetTravelTypeOffsetFromNo(3), 1);
        QCOMPARE(g.GetTravelTypeOffsetFromNo(9), -1);
        // The number-ordered cursor shares the rows.
        g.TravelTypeCDS().First();
        QCOMPARE(g.TravelTypeCDS().FieldByName("TravelTypeNo")->AsInteger(), 1);
        // The pickers' lists in sort order, each type with its default submit-to.
        LoginSettings::BuildTravelTypeLists();
        const TGlobalDefaults &d = TGlobalDefaults::Instance();
        QCOMPARE(d.SortedTravelTypeList, (QStringList{"Hotel", "Car", "Air"}));
        QCOMPARE(d.SortedTravelTypeNoList, (QList<int>{2, 3, 1}));
        // Car's missing submit-to stays in the list as an empty string, so the three lists keep
        // matching positions.
        QCOMPARE(d.SortedTravelTypeSubmitToList, (QStringList{"C", "", "A"}));
    }

    void inactiveMemberGroups_data() { EngineRows(); }
    void inactiveMemberGroups()
    {
        QFETCH(TSqlEngine, engine);
        auto l = Login(engine);
        // Group numbers start at a hundred times the agency number, for example 10100 for agency
        // 101, so tests do not reuse each other's numbers.
        const int base = l->Agency * 100;
        for (auto [no, name, type, active] : {std::tuple{0, "SAVINGS", 12, "N"}, {1, "CURRENT", 12, "Y"},
                                              {2, "OLDINVOICES", 5, "N"}, {3, "NORTH", 10, "Y"}}) {
            Exec(engine, *l, "insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo, IsActive) "
                             "values (:G, :A, :N, :T, :I)",
                 {{"G", base + no}, {"N", name}, {"T", type}, {"I", active}});
        }
        // Groups 0 and 1 get a bank and group 3 a branch. Group 2 gets no member, so it can turn
        // up only in the full group list.
        for (int no : {0, 1})
            Exec(engine, *l, "insert into BankGroups (Groups_LinkNo, Bank_LinkNo, Agency_LinkNo) values (:G, 1, :A)",
                 {{"G", base + no}});
        Exec(engine, *l, "insert into BranchGroups (Groups_LinkNo, Branch_LinkNo, Agency_LinkNo) values (:G, 1, :A)",
             {{"G", base + 3}});
        TdmLocalGlobal &g = *l->Global;
        g.RefreshGroupCDS();
        QStringList banks;
        for (g.BankGroupCDS().First(); !g.BankGroupCDS().Eof(); g.BankGroupCDS().Next())
            banks << g.BankGroupCDS().FieldByName("GroupName")->AsString();
        // Inactive groups stay in the bank list but are marked. SAVINGS has the lower number and
        // was inserted first, yet it comes second.
        QCOMPARE(banks, (QStringList{"CURRENT", "SAVINGS (Inactive)"}));
        QCOMPARE(g.BranchGroupCDS().RecordCount(), 1);
        QCOMPARE(g.GLAcctGroupCDS().RecordCount(), 0);
        QVERIFY(g.GroupCDS().Locate("GroupType_LinkNo", 5));
        // The full list gives the plain name: OLDINVOICES is inactive as well but carries no
        // "(Inactive)".
        QCOMPARE(g.GroupCDS().FieldByName("GroupName")->AsString(), QStringLiteral("OLDINVOICES"));
    }

    void bankColumnsLeftOut_data() { EngineRows(); }
    void bankColumnsLeftOut()
    {
        QFETCH(TSqlEngine, engine);
        auto l = Login(engine);
        Exec(engine, *l, "insert into Bank (BankNo, Agency_LinkNo, Name, IsActive) values (1, :A, 'Main', 'Y')");
        // Gives the bank a real check number, so an empty CheckNo below means that it was not
        // fetched and not that there was none.
        Exec(engine, *l, "insert into Bank_CheckNo (BankNo, Agency_LinkNo, CheckNo) values (1, :A, 1001)");
        l->Global->RefreshBankCDS();
        TClientDataSet &banks = l->Global->BankCDS();
        QCOMPARE(banks.RecordCount(), 1);
        QVERIFY(banks.FindField("Name"));
        // In-process the columns may stay in the structure, but nothing is fetched into them.
        for (const char *left : {"CheckNo", "HasPay", "BookBalance"}) {
            // FindField returns null for an absent column, so both a missing field and an empty
            // one pass.
            const TField *f = banks.FindField(QString::fromLatin1(left));
            QVERIFY2(!f || f->IsNull(), left);
        }
    }

    void loader_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // Keys are setting numbers as text. The rows show 35 as the receipts bank, 36
        // disbursement, 37 merchant and 53 EFT; 1017 and 1047 govern duplicate tickets and
        // confirmations.
        QTest::addColumn<QVariantMap>("settings");
        QTest::addColumn<QString>("allowedBanks");
        QTest::addColumn<QList<int>>("banks"); // receipt, disbursement, merchant, EFT
        QTest::addColumn<int>("dupeTicket");
        QTest::addColumn<int>("dupeConfirm");
        QTest::addColumn<bool>("clientUnapp");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "nothing stored: bank 1, ticket check 1, confirm check 0"))
                << e << QVariantMap{} << "*" << QList<int>{1, 1, 1, 1} << 1 << 0 << false;
            // Receipts bank -5 turns into 1, and the negative disbursement and EFT banks take that
            // 1. The merchant bank keeps its own valid 4.
            QTest::newRow(qPrintable(n + "negative receipts bank becomes 1, others follow it"))
                << e << QVariantMap{{"35", "-5"}, {"36", "-1"}, {"37", "4"}, {"53", "-2"}} << "*"
                << QList<int>{1, 1, 4, 1} << 1 << 0 << false;
            QTest::newRow(qPrintable(n + "missing banks follow the receipts bank"))
                << e << QVariantMap{{"35", "3"}} << "*" << QList<int>{3, 3, 3, 3} << 1 << 0 << false;
            // Bank 4 is not in "3,5", so receipts ends as -1. EFT has no setting and still gets 4,
            // which shows that it takes over the receipts bank before the allowed list rules that
            // bank out.
            QTest::newRow(qPrintable(n + "bank outside the allowed list is none, EFT untested"))
                << e << QVariantMap{{"35", "4"}, {"36", "5"}, {"37", "3"}} << "3,5" << QList<int>{-1, 5, 3, 4} << 1
                << 0 << false;
            // Entries of the allowed list are compared whole; a plain substring search would find
            // 3 inside "33". EFT keeps 3 because the list is not applied to it.
            QTest::newRow(qPrintable(n + "bank 3 is not allowed by 33"))
                << e << QVariantMap{{"35", "3"}} << "33" << QList<int>{-1, -1, -1, 3} << 1 << 0 << false;
            // For tickets, Y gives 0 and nothing stored gives 1; for confirmations, N gives 1 and
            // nothing stored gives 0. The two defaults are therefore opposite answers.
            QTest::newRow(qPrintable(n + "duplicate checks spelled out"))
                << e << QVariantMap{{"1017", "Y"}, {"1047", "N"}} << "*" << QList<int>{1, 1, 1, 1} << 0 << 1 << false;
            QTest::newRow(qPrintable(n + "duplicate checks P"))
                << e << QVariantMap{{"1017", "P"}, {"1047", "P"}} << "*" << QList<int>{1, 1, 1, 1} << 2 << 2 << false;
            QTest::newRow(qPrintable(n + "unapplied client payments allowed"))
                << e << QVariantMap{{"5", "Y"}, {"29", "1"}} << "*" << QList<int>{1, 1, 1, 1} << 1 << 0 << true;
            // The same Y as in the row above, but AllowBranch 3 overrides it, so both settings
            // have to be read before the flag is decided.
            QTest::newRow(qPrintable(n + "unapplied client payments off with AllowBranch 3"))
                << e << QVariantMap{{"5", "Y"}, {"29", "3"}} << "*" << QList<int>{1, 1, 1, 1} << 1 << 0 << false;
            QTest::newRow(qPrintable(n + "lower-case y is no"))
                << e << QVariantMap{{"5", "y"}} << "*" << QList<int>{1, 1, 1, 1} << 1 << 0 << false;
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
        auto l = Login(engine, allowedBanks);
        // With a country code stored as setting 33 the loader has no reason to prompt, which the
        // prompted flag confirms.
        Setting(engine, *l, 33, "1");
        for (auto it = settings.cbegin(); it != settings.cend(); ++it)
            Setting(engine, *l, it.key().toInt(), it.value().toString());
        bool prompted = false;
        LoginSettings::Hooks().PromptDefaultCodes = [&](QString &, QString &) { prompted = true; };
        LoginSettings::LoadGlobalSettings(true, true);
        const TGlobalDefaults &d = TGlobalDefaults::Instance();
        QVERIFY(!prompted);
        QCOMPARE((QList<int>{d.ReceiptBankNo, d.DisbursementBankNo, d.CCMerchantBankNo, d.EFTBankNo}), banks);
        // The session value must follow the receipts bank as finally decided, including -1 when
        // the allowed list excludes it.
        QCOMPARE(TSessionValues::Current().DefaultReceiptBankNo, banks.at(0));
        QCOMPARE(d.AllowIFDupeTicketNo, dupeTicket);
        QCOMPARE(d.AllowIFDupeConfirmNo, dupeConfirm);
        QCOMPARE(d.AllowClientUnapp, clientUnapp);
    }

    void exportDelimiterFollowsTheAgency_data() { EngineRows(); }
    void exportDelimiterFollowsTheAgency()
    {
        QFETCH(TSqlEngine, engine);
        LoginSettings::Hooks().PromptDefaultCodes = [](QString &, QString &) {};
        {
            auto l = Login(engine, QStringLiteral("*"));
            Setting(engine, *l, 33, "1");
            // Setting 31 is the export delimiter. The enclosing block ends this login before the
            // next one starts, while TGlobalDefaults lives on and could carry the value over.
            Setting(engine, *l, 31, "|");
            LoginSettings::LoadGlobalSettings(true, true);
            QCOMPARE(TGlobalDefaults::Instance().DelimChar, QStringLiteral("|"));
        }
        // An agency without one gets a tab, not the last agency's value.
        auto l = Login(engine, QStringLiteral("*"));
        Setting(engine, *l, 33, "1");
        LoginSettings::LoadGlobalSettings(true, true);
        QCOMPARE(TGlobalDefaults::Instance().DelimChar, QStringLiteral("\t"));
    }

    // Setting 43 holds cents, as the Global Defaults window writes them.
    void qstMinimumInCents_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<qint64>("minimum");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "ten dollars")) << e << "1000" << qint64(1000);
            // The blanks are ignored and 999.5 is rounded up to 1000, where truncation would give
            // 999.
            QTest::newRow(qPrintable(n + "decimal text rounded")) << e << " 999.5 " << qint64(1000);
            QTest::newRow(qPrintable(n + "none stored")) << e << "" << qint64(0);
            QTest::newRow(qPrintable(n + "unreadable")) << e << "ten" << qint64(0);
        }
    }
    void qstMinimumInCents()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, stored);
        QFETCH(qint64, minimum);
        auto l = Login(engine);
        Setting(engine, *l, 33, "1");
        // The empty text stands for a setting that does not exist, so no row is inserted for it
        // and the minimum must come out as 0.
        if (!stored.isEmpty())
            Setting(engine, *l, 43, stored);
        LoginSettings::LoadGlobalSettings(false, false);
        QCOMPARE(TSessionValues::Current().QSTMinimum, minimum);
    }

    void groupNameLists_data() { EngineRows(); }
    void groupNameLists()
    {
        QFETCH(TSqlEngine, engine);
        auto l = Login(engine);
        Setting(engine, *l, 33, "1");
        const int base = l->Agency * 100;
        for (auto [no, name, type, active] : {std::tuple{0, "BOTH", 7, "Y"}, {1, "TWO", 2, "Y"}, {2, "FIVE", 5, "Y"},
                                              {3, "GONE", 2, "N"}, {4, "ABLE", 5, "Y"}}) {
            Exec(engine, *l, "insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo, IsActive) "
                             "values (:G, :A, :N, :T, :I)",
                 {{"G", base + no}, {"N", name}, {"T", type}, {"I", active}});
        }
        LoginSettings::LoadGlobalSettings(false, true);
        const TGlobalDefaults &d = TGlobalDefaults::Instance();
        // The argument is not simply the group type. BOTH has type 7 and is listed under 5 and 6,
        // while asking for 7 gives the same list as asking for 2. GONE is missing because it is
        // inactive.
        QCOMPARE(d.GroupNames(5), (QStringList{"ABLE", "BOTH", "FIVE"}));
        QCOMPARE(d.GroupNames(6), QStringList{"BOTH"});
        QCOMPARE(d.GroupNames(7), QStringList{"TWO"});
        QCOMPARE(d.GroupNames(2), QStringList{"TWO"});
        // Without ReadGroups the lists stay as they are.
        Exec(engine, *l, "update Groups set IsActive='N' where Agency_LinkNo=:A");
        // Every group is inactive by now, so a reload of the groups would empty the lists. TWO
        // surviving shows that they were not read again.
        LoginSettings::LoadGlobalSettings(false, false);
        QCOMPARE(d.GroupNames(2), QStringList{"TWO"});
    }

    void listsAndLookups_data() { EngineRows(); }
    void listsAndLookups()
    {
        QFETCH(TSqlEngine, engine);
        auto l = Login(engine);
        Setting(engine, *l, 33, "1");
        // The home currency is stored with blanks around it, and the loader must still match it
        // with ToCurr to find the USD rate.
        Setting(engine, *l, 34, " CAD ");
        TravelTypes(engine, *l);
        Exec(engine, *l, "insert into Branch (BranchNo, Agency_LinkNo, Name, SortNo, GLBranch_LinkNo, BranchID, "
                         "IsActive) values (7, :A, 'Seven', 1, 4, 'B7', 'Y')");
        // Leaves GLBranch_LinkNo and BranchID null, to show how missing values appear in the
        // branch list.
        Exec(engine, *l, "insert into Branch (BranchNo, Agency_LinkNo, Name, SortNo, IsActive) values (8, :A, 'Eight', "
                         "2, 'Y')");
        for (int no : {7, 8})
            Exec(engine, *l, "insert into ItinInvDefaults (ItinInvDefNo, Branch_LinkNo, Agency_LinkNo) values (:K, :B, :A)",
                 {{"K", l->Agency * 10 + no}, {"B", no}});
        Exec(engine, *l, "insert into ConvRate (ConvRateNo, Agency_LinkNo, FromCurr, ToCurr, RateValue) values "
                         "(:N, :A, 'USD', 'CAD', 13500)", {{"N", l->Agency * 10}});
        Exec(engine, *l, "insert into ConvRate (ConvRateNo, Agency_LinkNo, FromCurr, ToCurr, RateValue) values "
                         "(:N, :A, 'CAD', 'USD', 7400)", {{"N", l->Agency * 10 + 1}});
        for (auto [no, desc, active] : {std::tuple{1, "b", "Y"}, {2, "A", "N"}, {3, "B", "Y"}})
            Exec(engine, *l, "insert into UDIDDesc (UDIDNo, Agency_LinkNo, Description, IsActive) values (:N, :A, :D, :I)",
                 {{"N", no}, {"D", desc}, {"I", active}});
        LoginSettings::LoadGlobalSettings(false, false);
        const TGlobalLookupLists &lists = TGlobalLookupLists::Instance();
        const TGlobalDefaults &d = TGlobalDefaults::Instance();
        // Each entry is one tab-separated line. Branch 8 shows the rule for nulls: a missing text
        // is an empty column, a missing number is -1.
        QCOMPARE(lists.BranchList, (QStringList{"7\tB7\tSeven\t\tY\t4\t-1\t-1\t-1", "8\t\tEight\t\tY\t-1\t-1\t-1\t-1"}));
        QCOMPARE(LoginSettings::GetBranchGLBranchNo(7), 4);
        // An unknown branch number gives 0, whereas a negative one gives -1.
        QCOMPARE(LoginSettings::GetBranchGLBranchNo(9), 0);
        QCOMPARE(LoginSettings::GetBranchGLBranchNo(-2), -1);
        // Only the rate into the home currency is kept, as the stored 13500. The CAD to USD row is
        // left out.
        QCOMPARE(lists.CurrencyRateList, QStringList{"USD\t13500"});
        QCOMPARE(d.TravelTypeList, (QStringList{"Air", "Hotel", "Car"}));
        QCOMPARE(d.SortedTravelTypeList, (QStringList{"Hotel", "Car", "Air"}));
        QCOMPARE(d.SortedTravelTypeNoList, (QList<int>{2, 3, 1}));
        QCOMPARE(d.UDIDDescList, (QStringList{"b", "A", "B"}));
        QCOMPARE(d.ActiveUDIDDescList, (QStringList{"b", "B"}));
        // Sorted without regard to case, so "b" stands between "A" and "B", where plain character
        // order would put it last. The inactive "A" is included, unlike in ActiveUDIDDescList.
        const QList<TGlobalDefaults::TNumberedText> sorted{{"A", 2}, {"b", 1}, {"B", 3}};
        QCOMPARE(d.UDIDDescNoList, sorted);
        QCOMPARE(LoginSettings::FindPrinterIndex(QString()), -1);
        QCOMPARE(LoginSettings::FindPrinterIndex("Checks"), 1);
        // Printer names are matched with case, so "checks" is not found and gives -1, as the empty
        // name does.
        QCOMPARE(LoginSettings::FindPrinterIndex("checks"), -1);
    }

    void missingCountryCodePrompts_data() { EngineRows(); }
    void missingCountryCodePrompts()
    {
        QFETCH(TSqlEngine, engine);
        auto l = Login(engine);
        int prompts = 0;
        LoginSettings::Hooks().PromptDefaultCodes = [&](QString &Country, QString &Area) {
            ++prompts;
            // The blanks check that the answer is trimmed, both in the defaults and in the stored
            // setting.
            Country = QStringLiteral(" 1 ");
            Area = QStringLiteral("514");
        };
        LoginSettings::LoadGlobalSettings(false, false);
        QCOMPARE(prompts, 1);
        QCOMPARE(TGlobalDefaults::Instance().DefaultCountryCode, QStringLiteral("1"));
        // Both answers are saved, the area code as setting 32 and the country code as 33, so
        // ordering by FieldNo reads "514,1".
        QCOMPARE(m_dbs.Texts(engine, "select FieldStrValue from Vesko_Settings where Agency_LinkNo=:A and FieldNo in "
                                     "(32, 33) order by FieldNo", {{"A", l->Agency}}),
                 QStringLiteral("514,1"));
        // Unattended: no prompt, nothing stored.
        auto other = Login(engine);
        LoginSettings::LoadGlobalSettings(false, false);
        // A prompt that ran would have stored settings 32 and 33 for this agency, so a count of 0
        // rules out both the prompt's answers and any made-up default.
        QCOMPARE(m_dbs.Value(engine, "select count(*) from Vesko_Settings where Agency_LinkNo=:A", {{"A", other->Agency}})
                     .toInt(),
                 0);
    }
};

// The guiless variant is enough because the test uses no widgets, only data modules and caches.
QTEST_GUILESS_MAIN(tst_GlobalLookups)
#include "tst_GlobalLookups.moc"
