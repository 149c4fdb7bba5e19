/*
 * Runs each report module twice with the same parameters, once over a logged-in connection to an
 * application server and once in process, and requires both dumps to be the same text.
 * initTestCase gives each engine a database with two agencies, a user, an alias and a small
 * ledger, then starts the one server that the rows share. A data row picks the report by index and
 * names fragments that must appear, so two equally empty answers do not pass. Dump turns the main
 * dataset and its nested datasets into the compared text.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "ledger/ui/reports/TDMLocalBalanceSheet.h"
#include "ledger/ui/reports/TDMLocalChartOfAccounts.h"
#include "ledger/ui/reports/TDMLocalGLAccountHistory.h"
#include "ledger/ui/reports/TDMLocalGLReconciliation.h"
#include "ledger/ui/reports/TDMLocalTrialBalance.h"
#include "ledger/ui/reports/TdmLocalIncomeStmt.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

#include <QTemporaryDir>
#include <QUuid>

#include <functional>

namespace
{

using TMake = std::function<std::unique_ptr<TDMLocalBaseReport>(TDMAppServerClient &)>;

// Hides the report's class behind one signature, so that different reports fit in one array and
// each call creates a new module on the connection it is given.
template <class T> TMake Make()
{
    return [](TDMAppServerClient &C) -> std::unique_ptr<TDMLocalBaseReport> {
        return TDMBaseLocalDatasnap::Create<T>(&C);
    };
}

// Every row of the dataset and of its nested datasets, field by field.
void Dump(TDataSet &Data, const QString &Indent, QStringList &Out)
{
    // Walks the dataset with its own cursor and leaves it at the end. Row order and field order
    // both go into the text, so a difference in either makes the comparison fail.
    for (Data.First(); !Data.Eof(); Data.Next()) {
        QStringList fields;
        // Nested datasets are put aside until the row's own line is written, so that their rows
        // follow it, two spaces deeper per level. An empty value still prints its name, as
        // SumGLNo= does in the income statement.
        std::vector<TDataSet *> nested;
        for (int i = 0; i < Data.FieldCount(); ++i) {
            TField *f = Data.Fields(i);
            if (f->DataType() == ftDataSet)
                nested.push_back(static_cast<TDataSetField *>(f)->NestedDataSet());
            else
                fields << f->FieldName() + QLatin1Char('=') + f->AsString();
        }
        Out << Indent + fields.join(QLatin1Char(' '));
        for (TDataSet *n : nested)
            Dump(*n, Indent + QStringLiteral("  "), Out);
    }
}
} // namespace

// The G/L reports through the application server: the trial balance, the
// balance sheet, the account history, the income statement, the chart of
// accounts and the reconciliation give the client the same rows,
// nested accounts and members as the same module run in process, and only
// the logged-in agency's figures.
class tst_GLReportsThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's number, as m_aliases is, so the engines in use must have the numbers
    // 0 and 1.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }

    void Fill(TLoginFixture &F)
    {
        for (int agency : {1, 2}) {
            // Counted up before each insert, which gives categories 11 to 14 for agency 1 and 21
            // to 24 for agency 2, so the numbers never collide.
            int cat = agency * 10;
            for (auto [type, min, max, rule] : {std::array{1, 1000, 1999, 1}, std::array{2, 2000, 2999, -1},
                                                std::array{3, 3000, 3999, -1}, std::array{4, 4000, 4999, -1}})
                F.Exec("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule, "
                       "Name) values (:N, :A, :T, :MI, :MA, :R, 'c')",
                       {{"N", ++cat}, {"A", agency}, {"T", type}, {"MI", min}, {"MA", max}, {"R", rule}});
        }
        // Agency 1: cash and a bank under a summary account, payables,
        // capital and sales; agency 2 has an account of its own.
        for (auto [agency, gl, name, type] :
             {std::tuple{1, 1000, "Cash", "D"}, std::tuple{1, 1100, "Bank", "D"}, std::tuple{1, 1900, "Cash Total", "S"},
              std::tuple{1, 2000, "Payables", "D"}, std::tuple{1, 3000, "Capital", "D"},
              std::tuple{1, 4000, "Sales", "D"}, std::tuple{2, 1000, "Cash", "D"}, std::tuple{2, 1500, "Theirs", "D"}})
            F.Exec("insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance, FromAcct, ToAcct) "
                   "values (:G, :A, :N, :T, 'Y', 0, :F, :TO)",
                   {{"G", gl},
                    {"A", agency},
                    {"N", QString::fromLatin1(name)},
                    {"T", QString::fromLatin1(type)},
                    {"F", *type == 'S' ? QVariant(1000) : QVariant(QMetaType(QMetaType::Int))},
                    {"TO", *type == 'S' ? QVariant(1899) : QVariant(QMetaType(QMetaType::Int))}});
        // Emptied first, so that the balances inserted next are the only ones in the table.
        F.Exec("delete from gldetail");
        // Amounts are in cents: 60000 on account 1000 is expected as 600.00 in the trial balance.
        // Agency 1 is in balance, with 60000 + 40000 against 30000 + 50000 + 20000. Account 1500
        // exists for agency 2 alone, which makes it the mark of a foreign row.
        for (auto [agency, gl, cents] :
             {std::tuple{1, 1000, 60000}, std::tuple{1, 1100, 40000}, std::tuple{1, 2000, 30000},
              std::tuple{1, 3000, 50000}, std::tuple{1, 4000, 20000}, std::tuple{2, 1000, 11100},
              std::tuple{2, 1500, 22200}})
            F.Exec("insert into gldetail (Agency_LinkNo, gl_linkno, glbranch_linkno, balance) values (:A, :G, null, :C)",
                   {{"A", agency}, {"G", gl}, {"C", qint64(cents)}});
        // A posted sale inside the year and a pending one after it.
        for (auto [agency, no, created, posted] :
             {std::tuple{1, 1, QDate(2024, 3, 1), QDate(2024, 3, 2)}, std::tuple{1, 2, QDate(2025, 1, 5), QDate()},
              std::tuple{2, 3, QDate(2024, 3, 1), QDate(2024, 3, 2)}}) {
            // An invalid QDate is bound as a typed null, so entry 2 stays without a posting date.
            // It is dated 5 January 2025, after the end of the history's range, which is why Sales
            // is expected with postings of 200.00 and not 400.00.
            F.Exec("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, Remarks, "
                   "PostedByBranch) values (:N, :A, 1, :C, :P, 'Sale', 'N')",
                   {{"N", no},
                    {"A", agency},
                    {"C", created},
                    {"P", posted.isValid() ? QVariant(posted) : QVariant(QMetaType(QMetaType::QDate))}});
            // Agency 2 debits the account that agency 1 does not have, so its line could not hide
            // among agency 1's own.
            const int cash = agency == 1 ? 1000 : 1500;
            F.Exec("insert into JEDtl (JEDtlNo, Agency_LinkNo, Branch_LinkNo, JERecord_LinkNo, GL_LinkNo, DebitAmount, "
                   "IndexNo) values (:D, :A, 4, :N, :G, 20000, 1)",
                   {{"D", no * 10 + 1}, {"A", agency}, {"N", no}, {"G", cash}});
            // The credit equals the debit above, so each entry balances. Both agencies use number
            // 4000 here, so a sum over both would show in the Sales figure.
            F.Exec("insert into JEDtl (JEDtlNo, Agency_LinkNo, Branch_LinkNo, JERecord_LinkNo, GL_LinkNo, CreditAmount, "
                   "IndexNo) values (:D, :A, 4, :N, 4000, 20000, 2)",
                   {{"D", no * 10 + 2}, {"A", agency}, {"N", no}});
        }
        // A posted budget entry of 2023 for the income statement's budget column.
        F.Exec("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, Remarks, "
               "PostedByBranch) values (4, 1, 5, :C, :C, 'Budget', 'N')",
               {{"C", QDate(2023, 6, 30)}});
        // 15000 cents become the 150.00 expected as Sum2. The entry lies in June 2023, inside the
        // second column's range and outside the first's, so it cannot add to Sum1.
        F.Exec("insert into JEDtl (JEDtlNo, Agency_LinkNo, JERecord_LinkNo, GL_LinkNo, CreditAmount, IndexNo) values "
               "(41, 1, 4, 4000, 15000, 1)");
        // Payments of March for the reconciliation: a client check receipt
        // journalized on the sale and deposited in April, a payment by other
        // to an "O" profile without entry, an undeposited cash receipt of
        // bank 2, and the other agency's payment.
        for (auto [no, agency, type] : {std::tuple{1, 1, "C"}, std::tuple{3, 1, "O"}, std::tuple{11, 2, "O"}})
            F.Exec("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode) values (:N, :A, :T)",
                   {{"N", no}, {"A", agency}, {"T", QString::fromLatin1(type)}});
        // The last value is the journal entry, with 0 bound as null for a payment without one.
        // Amount and EquivAmount are both filled from :C and therefore agree. Payment 106 falls on
        // the same day as 102, so its agency, not its date, must keep it out.
        for (auto [no, agency, type, method, profile, bank, cents, day, je] :
             {std::tuple{101, 1, 1, 2, 1, 1, 10000, QDate(2024, 3, 5), 1},
              std::tuple{102, 1, 2, 4, 3, 1, 5000, QDate(2024, 3, 7), 0},
              std::tuple{103, 1, 1, 1, 1, 2, 2500, QDate(2024, 3, 8), 0},
              std::tuple{301, 1, 3, 1, 0, 1, 10000, QDate(2024, 4, 2), 0},
              std::tuple{106, 2, 2, 4, 11, 1, 900, QDate(2024, 3, 7), 0}})
            F.Exec("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, Profile_LinkNo, "
                   "Bank_LinkNo, Amount, EquivAmount, AppExCr, PaymentDate, JERecord_LinkNo) values (:N, :A, :T, :M, "
                   ":P, :B, :C, :C, 0, :D, :J)",
                   {{"N", no},
                    {"A", agency},
                    {"T", type},
                    {"M", method},
                    {"P", profile},
                    {"B", bank},
                    {"C", qint64(cents)},
                    {"D", day.startOfDay()},
                    {"J", je ? QVariant(qint64(je)) : QVariant(QMetaType(QMetaType::LongLong))}});
        // Ties receipt 101 to deposit 301, both of 10000 cents at bank 1. Receipt 103 gets no such
        // row, which leaves its 2500 as the difference expected at bank 2.
        F.Exec("insert into DepositDtl (DepositDtlNo, Agency_LinkNo, Deposit_LinkNo, Receipt_LinkNo) values "
               "(1, 1, 301, 101)");
    }

private slots:
    void initTestCase()
    {
        // Called before the aliases are added and the server is started, so that both find the
        // temporary directory already in use.
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("GLREP3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Ledger', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::AddAgency(*f, 2);
            // The user is created by the inner call, and its result is what the right is granted
            // to. The name and password must match those sameRowsAsInProcess logs in with.
            TThreeTierServer::Grant(*f, TThreeTierServer::AddUser(*f, QStringLiteral("GLCLERK"), kRight, 1), {{5103, 2}});
            // Kept per engine, because the login names the database by this alias.
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            Fill(*f);
        }
        // Started last, when both databases are filled and their aliases exist.
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // Taken down in the reverse order of use: first the server, then the pools, and last the
        // fixtures with the databases that these worked on.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void sameRowsAsInProcess_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // An index into the array of makers in sameRowsAsInProcess; the two must be kept in the
        // same order.
        QTest::addColumn<int>("report");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("figure");
        // A null QTime with a valid date gives midnight, so this and the other limits mean the
        // start of their day.
        const QDateTime asOf(QDate(2024, 12, 31), QTime());
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " trial balance")
                << e << 0
                << QVariantMap{{"AsOfDate", asOf}, {"PseudoPost", "Y"}, {"IncZeroBalances", false}}
                << "GLNo=1000 GLName=Cash GLType_LinkCode=D Balance=600.00";
            // Account 1900 is the summary account over 1000 to 1899. Its range covers cash and
            // bank and ends before its own number.
            QTest::newRow(n + " balance sheet, summary account with its members")
                << e << 1
                << QVariantMap{{"AsOfDate", asOf}, {"PseudoPost", "Y"}, {"Format", 1}, {"IncludeSummaryAccts", true}}
                << "GLNo=1900";
            // The 200.00 is entry 1's credit of 20000 cents, the one Sales posting of agency 1
            // inside 2024. PseudoPost is passed as a boolean here, while the two reports above get
            // the text Y.
            QTest::newRow(n + " account history")
                << e << 2
                << QVariantMap{{"FromDate", QDateTime(QDate(2024, 1, 1), QTime())}, {"ToDate", asOf},
                               {"PseudoPost", true}, {"Format", 1}}
                << "GLNo=4000 GLName=Sales BeginBalance=0.00 Postings=200.00";
            // An actual column of the year for branch 4 and a budget column
            // of another range: dates and the branch list cross the wire.
            QTest::newRow(n + " income statement, actual and budget columns")
                << e << 3
                << QVariantMap{{"FromDate1", QDateTime(QDate(2024, 1, 1), QTime())}, {"ToDate1", asOf},
                               {"BranchList1", "4"}, {"BudgetOnly1", 0},
                               {"FromDate2", QDateTime(QDate(2023, 1, 1), QTime())},
                               {"ToDate2", QDateTime(QDate(2023, 12, 31), QTime())}, {"BudgetOnly2", 1},
                               {"PostedOnly", 1}, {"Detail", true}}
                << "GLNo=4000 GLName=Sales SumGLNo= SumGLName= Sum1=200.00 Sum2=150.00";
            QTest::newRow(n + " chart of accounts") << e << 4 << QVariantMap{{"ActiveOnly", true}}
                                                    << "GLNo=1900";
            // The range crosses the wire as text and is read as days again:
            // April's deposit of a March receipt is late, bank 2 differs.
            QTest::newRow(n + " G/L reconciliation")
                << e << 5
                << QVariantMap{{"FromDate", QDateTime(QDate(2024, 3, 1), QTime())},
                               {"ToDate", QDateTime(QDate(2024, 3, 31), QTime())}, {"DiffByDay", true}}
                << "PayTypeNo=2 PaymentNo=102 RecNo=0 ErrCode=2 | PayTypeNo=1 PaymentNo=101 RecNo=1 ErrCode=1 | "
                   "BankNo=2 Difference=2500 | BankNo=1 PaymentNo=301";
        }
    }
    void sameRowsAsInProcess()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, report);
        QFETCH(QVariantMap, params);
        QFETCH(QString, figure);
        // The position is the report number of the data rows, 0 for the trial balance up to 5 for
        // the reconciliation, so a new report belongs at the end.
        const TMake make[] = {Make<TDMLocalTrialBalance>(), Make<TDMLocalBalanceSheet>(),
                              Make<TDMLocalGLAccountHistory>(), Make<TdmLocalIncomeStmt>(),
                              Make<TDMLocalChartOfAccounts>(), Make<TDMLocalGLReconciliation>()};
        // Does the same steps for either connection, so the connection is the only thing that
        // differs between the two runs.
        const auto run = [&](TDMAppServerClient &Connection) {
            auto dm = make[report](Connection);
            // Comes before the parameters are looked up by name; they in turn must be set before
            // RunQuery for the query to use them.
            dm->PrepareQuery();
            for (auto it = params.cbegin(); it != params.cend(); ++it)
                dm->GetParams().ParamByName(it.key()).SetValue(it.value());
            dm->RunQuery();
            QStringList out;
            Dump(*dm->GetMainQueryDataset(), QString(), out);
            // The module is destroyed on return, so the rows leave as finished text, and the
            // second value is tested only for being set.
            return std::make_pair(out.join(QLatin1Char('\n')), dm->LocalAppServer());
        };
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("GLCLERK"), kRight);
        const auto [remote, remoteLocal] = run(client->Connection);
        // Makes sure the first run really had no local server. Without this and its counterpart
        // below, the test could compare two runs of the same kind and still pass.
        QVERIFY(!remoteLocal);
        // Opened for agency 1, the agency whose figures the expected fragments name, so both runs
        // look at the same books.
        TSetupSession local(Fixture(engine).Db(), 1);
        const auto [here, hereLocal] = run(*local.Connection);
        QVERIFY(hereLocal);
        QCOMPARE(remote, here);
        // Each fragment is searched on its own, so their order does not matter. Looking at the
        // remote text is enough, since it was just found equal to the local one. On failure the
        // whole dump is printed.
        for (const QString &f : figure.split(QStringLiteral(" | ")))
            QVERIFY2(remote.contains(f), qPrintable(remote));
        // The other agency's own account never shows.
        QVERIFY2(!remote.contains(QStringLiteral("GLNo=1500")), qPrintable(remote));
        // Payment 106 lies inside the reconciliation's March range and has no journal entry, like
        // the listed 102. For the other reports this holds trivially, as payments are not what
        // they list.
        QVERIFY2(!remote.contains(QStringLiteral("PaymentNo=106")), qPrintable(remote));
    }
};

// Unlike a guiless main, this one can create a GUI application, for report modules that come from
// the client's ui directory.
QTEST_MAIN(tst_GLReportsThreeTier)
#include "tst_GLReportsThreeTier.moc"
