/*
 * Checks the income statement from ledger rows to printed page, against databases that are filled
 * once and then shared by the test functions. Run turns a list of columns into numbered parameters
 * and runs the query; Lines and Totals flatten the resulting datasets and totals into strings, so
 * a whole statement is compared in one step. The report and mail-merge tests turn the same kind of
 * result into files and compare them with golden files. The dialog tests set controls and read
 * back the parameters these produce. Amounts are whole cents: 170000 prints as 1,700.00.
 */
#include "GLReportFixture.h"

#include "framework/client/TDMAppServerClient.h"
#include "controls/TDateEdit.h"
#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"
#include "foundation/text/FormatSettings.h"
#include "ledger/ui/reports/TdmLocalIncomeStmt.h"
#include "ledger/ui/reports/TfmIncomeStatementDlg.h"
#include "ledger/ui/reports/TrmIncomeStatement.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "reporting/reports/ReportFormat.h"
#include "reporting/reports/TReportClass.h"

#include <QCheckBox>
#include <QComboBox>
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

#include <QDate>
#include <QTemporaryDir>
#include <QtTest>

using namespace GLReportFixture;

// One column of the statement: its dates, kind and G/L branches.
struct TStmtColumn
{
    // ISO dates. An empty one leaves its parameter unset, which opens that side of the period:
    // with no From and a To of 2024-12-31, the expenses of 2023 and 2024 add up to 30000 + 5000 =
    // 35000.
    QString From, To;
    // 1 restricts the column to budget entries and 0 leaves them out; the two kinds are not added
    // together. Run sends this value for each column, even when it is 0.
    int Budget = 0;
    // An invalid QVariant means "not chosen", and Run then leaves the parameter alone. When both a
    // number and a group are given, the group decides.
    QVariant BranchNo = {}, BranchList = {}, BranchGroup = {};
};
// Lets a whole list of columns travel through the test table as one value, as addColumn and QFETCH
// need a type known to the meta-type system.
Q_DECLARE_METATYPE(QList<TStmtColumn>)

// The income statement over a small ledger of two agencies sharing account
// numbers: sales under a summary account, a sales account no travel type
// names, cost of sales and expenses; posted, pending, year-end, budget and
// next-year entries on two G/L branches; through the client module and its
// in-process server on each engine.
class tst_IncomeStatement : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Both agencies get the same categories and account numbers, so a query that ignored the
    // agency would mix the other one's 999900 into account 4010.
    static constexpr int Agency = 831;
    static constexpr int OtherAgency = 832;

    // The figures expected further down derive from these rows, so a changed amount has to be
    // followed through the expected strings and the golden files. The databases must have been
    // created before this runs.
    void Fill(TSqlEngine E)
    {
        for (int agency : {Agency, OtherAgency}) {
            AddCategories(m_dbs, E, agency,
                          {{1, 1, 1000, 1999, 1, "Assets"},
                           {3, 3, 3000, 3999, -1, "Capital"},
                           {4, 4, 4000, 4999, -1, "Travel Sales"},
                           {5, 5, 5000, 5999, 1, "Travel Costs"},
                           {6, 6, 6000, 6999, 1, "Office Expenses"}});
            // Account 4000 is a summary over 4010 to 4020: it has no entries of its own, and its
            // 150000 is the sum of its members, 100000 + 50000. Account 4900 lies outside that
            // range and stands as a line by itself.
            AddAccounts(m_dbs, E, agency,
                        {{1000, "Cash", "D"},
                         {3000, "Retained Earnings", "D"},
                         {4000, "Sales", "S", 4010, 4020},
                         {4010, "Air Sales", "D"},
                         {4020, "Hotel Sales", "D"},
                         {4900, "Misc Sales", "D"},
                         {5010, "Air Cost", "D"},
                         {6000, "Rent", "D"},
                         {6100, "Phone", "D"}});
        }
        for (const auto &[no, name] : {std::pair{1, "Air"}, std::pair{2, "Hotel"}})
            m_dbs.Exec(E,
                       QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelType, SortNo) values "
                                      "(:N, :A, :T, :N)"),
                       {{"N", no}, {"A", Agency}, {"T", QString::fromLatin1(name)}});
        // Kind 1 ties a sales account to a travel type and kind 2 a cost account, so type 1 earns
        // 100000 of 4010 less 40000 of 5010 = 60000. Account 4900 is left without a row and is
        // therefore reported under type 0.
        for (const auto &[kind, type, gl] : {std::tuple{1, 1, 4010}, std::tuple{2, 1, 5010}, std::tuple{1, 2, 4020}})
            m_dbs.Exec(E,
                       QStringLiteral("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo) "
                                      "values (:K, :N, :A, :G)"),
                       {{"K", kind}, {"N", type}, {"A", Agency}, {"G", gl}});
        m_dbs.Exec(E, QStringLiteral("insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo) values "
                                     "(19, :A, 'West', 1)"),
                   {{"A", Agency}});
        // Group 19 holds branch 7 alone, so choosing the group must give the same figures as
        // choosing that branch.
        m_dbs.Exec(E, QStringLiteral("insert into GLBranchGroups (Groups_LinkNo, GLBranch_LinkNo, Agency_LinkNo) "
                                     "values (19, 7, :A)"),
                   {{"A", Agency}});
        // An invalid date given as the posting date leaves an entry pending.
        const QDate none;
        AddEntry(m_dbs, E, Agency, 8301, 1, {2023, 3, 10}, {2023, 3, 10},
                 {{1000, 4, 150000, 0}, {4010, 4, 0, 100000}, {4020, 4, 0, 50000}});
        // The only entry on branch 7. A column limited to that branch therefore shows a cost of
        // 40000 and no sales at all.
        AddEntry(m_dbs, E, Agency, 8302, 1, {2023, 6, 1}, {2023, 6, 1}, {{5010, 7, 40000, 0}, {1000, 7, 0, 40000}});
        // Pending rent: it counts in a normal run and disappears with PostedOnly, which takes
        // expenses from 30000 to 0.
        AddEntry(m_dbs, E, Agency, 8303, 1, {2023, 7, 1}, none, {{6000, 4, 30000, 0}, {1000, 4, 0, 30000}});
        AddEntry(m_dbs, E, Agency, 8304, 1, {2023, 8, 1}, {2023, 8, 1}, {{1000, 4, 20000, 0}, {4900, 4, 0, 20000}});
        // The year-end entry moves the air sales into retained earnings. If the statement counted
        // it, account 4010 would fall from 100000 to 0.
        AddEntry(m_dbs, E, Agency, 8305, 3, {2023, 12, 31}, {2023, 12, 31},
                 {{4010, 4, 100000, 0}, {3000, 4, 0, 100000}});
        // The budget entry balances like the others, 25000 + 95000 against 120000. Its cash line
        // lies outside the sales, cost and expense ranges and so has no place in the statement.
        AddEntry(m_dbs, E, Agency, 8306, 5, {2023, 1, 1}, none,
                 {{4010, 4, 0, 120000}, {6000, 4, 25000, 0}, {1000, 4, 95000, 0}});
        // Dated after the year under test, so it shows up only in the column that runs to the end
        // of 2024.
        AddEntry(m_dbs, E, Agency, 8307, 1, {2024, 1, 15}, {2024, 1, 15}, {{6100, 4, 5000, 0}, {1000, 4, 0, 5000}});
        // This agency has no travel type setup, so its whole 999900 ends up under type 0.
        AddEntry(m_dbs, E, OtherAgency, 8308, 1, {2023, 5, 5}, {2023, 5, 5},
                 {{1000, 4, 999900, 0}, {4010, 4, 0, 999900}});
    }

    // Parameters are filled between PrepareQuery and RunQuery. Their names count from 1 while the
    // list counts from 0, so the first column sets FromDate1, ToDate1 and so on. Errors are passed
    // on to the caller; the tests that care wrap the call in RaisedText.
    static void Run(TdmLocalIncomeStmt &Dm, const QList<TStmtColumn> &Columns, bool PostedOnly = false)
    {
        Dm.PrepareQuery();
        TParams &p = Dm.GetParams();
        for (int i = 0; i < Columns.size(); ++i) {
            const TStmtColumn &c = Columns.at(i);
            const QString n = QString::number(i + 1);
            // A null QTime combined with a valid date gives midnight, so the parameter carries the
            // plain day.
            auto date = [](const QString &D) { return QDateTime(QDate::fromString(D, Qt::ISODate), QTime()); };
            if (!c.From.isEmpty())
                p.ParamByName(QStringLiteral("FromDate") + n).SetValue(date(c.From));
            if (!c.To.isEmpty())
                p.ParamByName(QStringLiteral("ToDate") + n).SetValue(date(c.To));
            // Sent without a check, unlike the dates and branches around it: a set BudgetOnly is
            // also how the dialog test tells a used column from one that was left out.
            p.ParamByName(QStringLiteral("BudgetOnly") + n).SetValue(c.Budget);
            if (c.BranchNo.isValid())
                p.ParamByName(QStringLiteral("BranchNo") + n).SetValue(c.BranchNo);
            if (c.BranchList.isValid())
                p.ParamByName(QStringLiteral("BranchList") + n).SetValue(c.BranchList);
            if (c.BranchGroup.isValid())
                p.ParamByName(QStringLiteral("BranchGroup") + n).SetValue(c.BranchGroup);
        }
        p.ParamByName(QStringLiteral("PostedOnly")).SetValue(PostedOnly ? 1 : 0);
        Dm.RunQuery();
    }

    // "type:account col1/col2 [member col1/col2, ...]" per account, then
    // the category totals.
    static QString Lines(TdmLocalIncomeStmt &Dm, int Columns)
    {
        QStringList out;
        TClientDataSet &main = *Dm.GetMainQueryDataset();
        TClientDataSet &accounts = Dm.GLSummaryCDS();
        TClientDataSet &members = Dm.GLDetailCDS();
        // The fields are numbered from 1, Sum1 being the first column. The same lambda serves
        // accounts and members because both datasets use these field names.
        auto sums = [Columns](TDataSet &D) {
            QStringList s;
            for (int n = 1; n <= Columns; ++n)
                s << QString::number(D.FieldByName(QStringLiteral("Sum%1").arg(n))->AsCurrency());
            return s.join(QLatin1Char('/'));
        };
        // Accounts and members are walked again from First for each outer record. This relies on
        // both datasets following the current row above them, so that category 4 yields 4000 and
        // 4900 but not 5010.
        for (main.First(); !main.Eof(); main.Next()) {
            for (accounts.First(); !accounts.Eof(); accounts.Next()) {
                QString line = QStringLiteral("%1:%2 %3")
                                   .arg(main.FieldByName(QStringLiteral("Cat_Type"))->AsString(),
                                        accounts.FieldByName(QStringLiteral("GLNo"))->AsString(), sums(accounts));
                QStringList m;
                for (members.First(); !members.Eof(); members.Next())
                    m << members.FieldByName(QStringLiteral("GLNo"))->AsString() + QLatin1Char(' ') + sums(members);
                // Only a summary account has members, so an ordinary account prints without
                // brackets.
                if (!m.isEmpty())
                    line += QStringLiteral(" [") + m.join(QStringLiteral(", ")) + QLatin1Char(']');
                out << line;
            }
            QStringList totals;
            // The category total is read from its own fields, not added up here. It counts a
            // summary account once: 150000 + 20000 = 170000, without the members on top.
            for (int n = 1; n <= Columns; ++n)
                totals << QString::number(main.FieldByName(QStringLiteral("Sum%1Total").arg(n))->AsCurrency());
            out << main.FieldByName(QStringLiteral("Cat_Name"))->AsString() + QLatin1Char(' ') +
                       totals.join(QLatin1Char('/'));
        }
        return out.join(QStringLiteral("; "));
    }

    // These totals are members of the data module, filled by the run, so they are read after Run.
    // Unlike the dataset fields, the arrays count from 0.
    static QString Totals(TdmLocalIncomeStmt &Dm, int Columns)
    {
        auto cols = [Columns](const TdmLocalIncomeStmt::TAmounts &A) {
            QStringList s;
            for (int n = 0; n < Columns; ++n)
                s << QString::number(A[size_t(n)]);
            return s.join(QLatin1Char('/'));
        };
        QStringList out{QStringLiteral("sales ") + cols(Dm.TotalSales), QStringLiteral("cost ") + cols(Dm.TotalCostOfSales),
                        QStringLiteral("expenses ") + cols(Dm.TotalExpenses)};
        // A travel type without any amount has no entry at all: for branch 7 alone the text ends
        // in "tt1 -40000", with neither tt0 nor tt2.
        for (const auto &[type, amounts] : Dm.RevenueTotals)
            out << QStringLiteral("tt%1 %2").arg(type).arg(cols(amounts));
        return out.join(QStringLiteral("; "));
    }

private slots:
    // Databases are created and filled once per engine. The test functions insert no ledger rows
    // of their own, so their order does not matter for the figures.
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("incomestmt"));
        for (TSqlEngine e : TestDatabases::Engines())
            Fill(e);
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void columns_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("agency");
        QTest::addColumn<QList<TStmtColumn>>("columns");
        QTest::addColumn<bool>("postedOnly");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("totals");
        const TStmtColumn year{QStringLiteral("2023-01-01"), QStringLiteral("2023-12-31")};
        TStmtColumn budget = year;
        budget.Budget = 1;
        TStmtColumn harbor = year;
        harbor.BranchNo = 7;
        TStmtColumn list = year;
        list.BranchList = QStringLiteral("4,7");
        TStmtColumn group = year;
        // Number 4 alone would bring in the sales of 170000. Expecting only the 40000 of branch 7
        // proves that the group overrides it.
        group.BranchNo = 4;
        group.BranchGroup = 19;
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "actual year, year end left out"))
                << e << int(Agency) << QList<TStmtColumn>{year} << false
                << "4:4000 150000 [4010 100000, 4020 50000]; 4:4900 20000; Travel Sales 170000; 5:5010 40000; "
                   "Travel Costs 40000; 6:6000 30000; Office Expenses 30000"
                << "sales 170000; cost 40000; expenses 30000; tt0 20000; tt1 60000; tt2 50000";
            // An account appears as soon as one column has an amount, and the other column then
            // reads 0: 4020 has sales of 50000 but no budget, giving "50000/0".
            QTest::newRow(qPrintable(n + "actual against budget"))
                << e << int(Agency) << QList<TStmtColumn>{year, budget} << false
                << "4:4000 150000/120000 [4010 100000/120000, 4020 50000/0]; 4:4900 20000/0; Travel Sales 170000/120000; "
                   "5:5010 40000/0; Travel Costs 40000/0; 6:6000 30000/25000; Office Expenses 30000/25000"
                << "sales 170000/120000; cost 40000/0; expenses 30000/25000; tt0 20000/0; tt1 60000/120000; "
                   "tt2 50000/0";
            QTest::newRow(qPrintable(n + "posted only"))
                << e << int(Agency) << QList<TStmtColumn>{year} << true
                << "4:4000 150000 [4010 100000, 4020 50000]; 4:4900 20000; Travel Sales 170000; 5:5010 40000; "
                   "Travel Costs 40000"
                << "sales 170000; cost 40000; expenses 0; tt0 20000; tt1 60000; tt2 50000";
            QTest::newRow(qPrintable(n + "one branch"))
                << e << int(Agency) << QList<TStmtColumn>{harbor} << false << "5:5010 40000; Travel Costs 40000"
                << "sales 0; cost 40000; expenses 0; tt1 -40000";
            // These are the only branches used by this agency's entries, so the list must give the
            // same result as no branch filter.
            QTest::newRow(qPrintable(n + "branches 4 and 7"))
                << e << int(Agency) << QList<TStmtColumn>{list} << false
                << "4:4000 150000 [4010 100000, 4020 50000]; 4:4900 20000; Travel Sales 170000; 5:5010 40000; "
                   "Travel Costs 40000; 6:6000 30000; Office Expenses 30000"
                << "sales 170000; cost 40000; expenses 30000; tt0 20000; tt1 60000; tt2 50000";
            QTest::newRow(qPrintable(n + "a group wins"))
                << e << int(Agency) << QList<TStmtColumn>{group} << false << "5:5010 40000; Travel Costs 40000"
                << "sales 0; cost 40000; expenses 0; tt1 -40000";
            QTest::newRow(qPrintable(n + "to date only"))
                << e << int(Agency) << QList<TStmtColumn>{{QString(), QStringLiteral("2024-12-31")}} << false
                << "4:4000 150000 [4010 100000, 4020 50000]; 4:4900 20000; Travel Sales 170000; 5:5010 40000; "
                   "Travel Costs 40000; 6:6000 30000; 6:6100 5000; Office Expenses 35000"
                << "sales 170000; cost 40000; expenses 35000; tt0 20000; tt1 60000; tt2 50000";
            QTest::newRow(qPrintable(n + "the other agency"))
                << e << int(OtherAgency) << QList<TStmtColumn>{year} << false
                << "4:4000 999900 [4010 999900]; Travel Sales 999900" << "sales 999900; cost 0; expenses 0; tt0 999900";
        }
    }
    void columns()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, agency);
        QFETCH(QList<TStmtColumn>, columns);
        QFETCH(bool, postedOnly);
        QFETCH(QString, expected);
        QFETCH(QString, totals);
        // Declared before the data module, so it is destroyed after it and the connection outlives
        // its user.
        TSetupSession session(m_dbs(engine), agency);
        auto dm = TDMBaseLocalDatasnap::Create<TdmLocalIncomeStmt>(session.Connection.get());
        // The run is wrapped so that an exception shows its text in the test log instead of ending
        // the test program.
        const QString failure = RaisedText([&] { Run(*dm, columns, postedOnly); });
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
        QCOMPARE(Lines(*dm, int(columns.size())), expected);
        QCOMPARE(Totals(*dm, int(columns.size())), totals);
    }

    // A list that is not numbers never reaches the statement.
    void branchListRefused_data() { EngineRows(); }
    void branchListRefused()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TdmLocalIncomeStmt>(session.Connection.get());
        TStmtColumn c{QStringLiteral("2023-01-01"), QStringLiteral("2023-12-31")};
        c.BranchList = QStringLiteral("4) or (1=1");
        // Only the fact that an error is raised is checked, not its wording. Dates are set as
        // usual, so the list is the one unusual input.
        QVERIFY(!RaisedText([&] { Run(*dm, {c}); }).isEmpty());
    }

    // The printed statement as text (golden file) and the same figures in
    // the PDF; four columns turn the page.
    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("columns");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<bool>("byRevenue");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        QTest::addColumn<bool>("landscape");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Gross income is 170000 - 40000 = 130000, printed as 1,300.00, and taking off 30000
            // of expenses leaves 1,000.00 for the period.
            QTest::newRow(qPrintable(n + "budget against actual, detail by revenue"))
                << e << 2 << true << true << "IncomeStatement.detail.txt"
                << QStringList{"Air Sales", "Revenue Totals By Travel Type", "Unclassified:", "Air:", "Hotel:",
                               "Gross Income:", "1,300.00", "Total Expenses:", "Total Income (Loss) for Period:",
                               "1,000.00", "Total Travel Sales:", "1,700.00", "Budget", "Actual"}
                << false;
            QTest::newRow(qPrintable(n + "one column, summary"))
                << e << 1 << false << false << "IncomeStatement.summary.txt"
                << QStringList{"Sales", "Gross Income:", "1,300.00", "Total Income (Loss) for Period:", "1,000.00"}
                << false;
            // The budget columns supply the 950.00: sales of 120000, no cost and expenses of 25000
            // leave 95000.
            QTest::newRow(qPrintable(n + "four columns")) << e << 4 << false << false << "IncomeStatement.four.txt"
                                                            << QStringList{"1,300.00", "1,700.00", "950.00"} << true;
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, columns);
        QFETCH(bool, detail);
        QFETCH(bool, byRevenue);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        QFETCH(bool, landscape);
        TSetupSession session(m_dbs(engine), Agency);
        TFormatSettings us = TFormatSettings::Current();
        // The golden files hold dates in this form, so the machine's own regional setting must not
        // decide it.
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        auto dm = TDMBaseLocalDatasnap::Create<TdmLocalIncomeStmt>(session.Connection.get());
        const TStmtColumn year{QStringLiteral("2023-01-01"), QStringLiteral("2023-12-31")};
        TStmtColumn budget = year;
        budget.Budget = 1;
        // Actual and budget alternate, and the print lambda below marks even indexes as actual.
        // Both have to keep the same order, or the headings would no longer match their figures.
        QList<TStmtColumn> list{year, budget, year, budget};
        Run(*dm, list.mid(0, columns));
        // Each format gets a new report object over the same query result, so the text and the PDF
        // show the same figures without a second query. The file name is returned after the report
        // is gone, so the file has to outlive it.
        auto print = [&](TReportOutputFormat Format) {
            TrmIncomeStatement r;
            r.DMIncomeStmt = dm.get();
            for (int i = 0; i < columns; ++i) {
                r.FromToDates[size_t(i)] = {QDate(2023, 1, 1), QDate(2023, 12, 31)};
                r.ColIsActual[size_t(i)] = i % 2 == 0;
            }
            r.Detail = detail;
            r.PrintRevenueByTT = byRevenue;
            r.IncludePercentColumns = true;
            r.SetOutputFormat(Format);
            r.GenerateReport();
            return r.ReportFileName();
        };
        const QByteArray actual = TakeFile(print(TReportOutputFormat::ofText));
        QVERIFY(MatchesGolden(actual, golden));
        const QString pdf = print(TReportOutputFormat::ofPDF);
        QCOMPARE(PdfLandscape(pdf), landscape);
        const QString pdfText = PdfText(pdf);
        for (const QString &t : inPdf)
            QVERIFY2(pdfText.contains(t), qPrintable(t));
        // Account 4010 is a member of a summary account, so its name may appear in detail mode and
        // must be missing from a summary.
        QCOMPARE(pdfText.contains(QStringLiteral("Air Sales")), detail);
    }

    // Percents of a total and of another column are limited, so a row far
    // above its total prints 10000% and 9999.9%.
    void percentCapped_data()
    {
        QTest::addColumn<qint64>("part");
        QTest::addColumn<qint64>("whole");
        QTest::addColumn<QString>("ofTotal");
        QTest::addColumn<QString>("ofColumn");
        QTest::newRow("a quarter") << qint64(2500) << qint64(10000) << "25%" << "25.0%";
        // The plain ratio would be 1000000. One limited ratio serves both formats: a percentage of
        // about 9999.9 keeps its decimal in one and rounds up to 10000 in the other.
        QTest::newRow("far above") << qint64(100000000) << qint64(100) << "10000%" << "9999.9%";
        QTest::newRow("far below") << qint64(-100000000) << qint64(100) << "-10000%" << "-9999.9%";
        // A total of zero has to give 0 and not a division by zero.
        QTest::newRow("no total") << qint64(500) << qint64(0) << "0%" << "0.0%";
        QTest::newRow("no amount") << qint64(0) << qint64(700) << "0%" << "0.0%";
    }
    void percentCapped()
    {
        QFETCH(qint64, part);
        QFETCH(qint64, whole);
        QFETCH(QString, ofTotal);
        QFETCH(QString, ofColumn);
        const double ratio = TrmIncomeStatement::Ratio(part, whole);
        QCOMPARE(ReportFormat::FormatFloat(QStringLiteral("##0%"), ratio * 100), ofTotal);
        QCOMPARE(ReportFormat::FormatFloat(QStringLiteral("##0.0%"), ratio * 100), ofColumn);
    }

    // Report 94 opens the dialog: its reset, the columns' parameters (a
    // column without dates is left out, each column's branches apart), the
    // title and the run.
    void dialog_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("pseudo");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "pseudo post"))
                << e << 0 << "Income Statement (Pseudo Post)"
                << "1 from 2023-01-01 to 2023-12-31 budget 0 branch 7; 2 from 2023-01-01 to 2023-12-31 budget 1 "
                   "list 4,7; 3 from - to 2023-06-30 budget 0 group 19; 4 none; posted 0 detail true";
            QTest::newRow(qPrintable(n + "posted only"))
                << e << 1 << "Income Statement"
                << "1 from 2023-01-01 to 2023-12-31 budget 0 branch 7; 2 from 2023-01-01 to 2023-12-31 budget 1 "
                   "list 4,7; 3 from - to 2023-06-30 budget 0 group 19; 4 none; posted 1 detail true";
        }
    }
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, pseudo);
        QFETCH(QString, title);
        QFETCH(QString, expected);
        // The report is looked up by its class name, so the class must have registered itself
        // before the dialog can use it.
        QVERIFY(TReportClass::IsRegistered(QStringLiteral("TrmIncomeStatement")));
        TSetupSession session(m_dbs(engine), Agency);
        // The dialog is not handed a connection, so the process-wide one is set before it is
        // created.
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        // Lives outside the block below because the dialog's group boxes keep using it until the
        // dialog is destroyed.
        TClientDataSet groups;
        groups.FieldDefs().Add(QStringLiteral("GroupNo"), ftLargeint);
        groups.FieldDefs().Add(QStringLiteral("Groups"), ftString, 40);
        groups.CreateDataSet();
        groups.AppendRecord({qint64(19), QStringLiteral("West")});
        {
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(94, nullptr, false);
            auto *dlg = dynamic_cast<TfmIncomeStatementDlg *>(created.get());
            QVERIFY(dlg);
            for (int i = 0; i < 4; ++i) {
                dlg->neBranch[size_t(i)]->SetItems({QStringLiteral("4 Downtown"), QStringLiteral("7 Harbor")});
                dlg->neBranch[size_t(i)]->SetLookup({QStringLiteral("4"), QStringLiteral("7")});
                // The branch lists are filled by hand, with display texts and numbers in the same
                // order: index 0 is branch 4 and index 1 is branch 7.
                dlg->neBranch[size_t(i)]->IsSubset = false;
                dlg->BranchGroup[size_t(i)]->SetAllowBlank(true);
                dlg->BranchGroup[size_t(i)]->SetDataset(&groups);
            }
            dlg->Reset(false);
            QCOMPARE(dlg->deTo[0]->Value(), QDate::currentDate());
            QVERIFY(dlg->deTo[1]->text().trimmed().isEmpty());
            QCOMPARE(dlg->cbFormat->currentText(), QStringLiteral("Detail"));
            QCOMPARE(dlg->cbPseudoPost->currentText(), QStringLiteral("Yes"));
            QVERIFY(dlg->cbIncludePercent->isChecked());
            QVERIFY(dlg->neBranch[0]->AllChecked());
            for (int i = 0; i < 2; ++i) {
                dlg->deFrom[size_t(i)]->SetValue(QDate(2023, 1, 1));
                dlg->deTo[size_t(i)]->SetValue(QDate(2023, 12, 31));
            }
            // The third column gets no from date, and the fourth gets no dates at all, which is
            // what leaves it out.
            dlg->deTo[2]->SetValue(QDate(2023, 6, 30));
            dlg->cbType[1]->setCurrentIndex(1);
            dlg->neBranch[0]->SetAllChecked(false);
            // A single ticked branch is expected as BranchNo1 = 7, not as a list of one.
            dlg->neBranch[0]->SetChecked(1, true);
            // Both ticked counts as all; the list needs a third branch.
            dlg->neBranch[1]->SetItems({QStringLiteral("4 Downtown"), QStringLiteral("7 Harbor"), QStringLiteral("9 Air")});
            dlg->neBranch[1]->SetLookup({QStringLiteral("4"), QStringLiteral("7"), QStringLiteral("9")});
            dlg->neBranch[1]->SetAllChecked(false);
            dlg->neBranch[1]->SetChecked(0, true);
            dlg->neBranch[1]->SetChecked(1, true);
            // Branch 7 stays ticked in this column, yet the expected text names group 19, as the
            // group takes precedence.
            dlg->neBranch[2]->SetChecked(0, false);
            dlg->BranchGroup[2]->SetValue(19);
            dlg->cbPseudoPost->setCurrentIndex(pseudo);
            dlg->PrepareQuery();
            TParams &p = dlg->IncomeStmtDM().GetParams();
            auto text = [&p](const QString &Name) {
                const TParam &v = p.ParamByName(Name);
                return v.IsNull() ? QStringLiteral("-") : v.AsString();
            };
            QStringList sent;
            for (int c = 1; c <= 4; ++c) {
                const QString n = QString::number(c);
                // A column without dates has no BudgetOnly value, so this one parameter shows
                // whether the column was sent.
                if (p.ParamByName(QStringLiteral("BudgetOnly") + n).IsNull()) {
                    sent << n + QStringLiteral(" none");
                    continue;
                }
                QString line = QStringLiteral("%1 from %2 to %3 budget %4")
                                   .arg(n,
                                        p.ParamByName(QStringLiteral("FromDate") + n).IsNull()
                                            ? QStringLiteral("-")
                                            : p.ParamByName(QStringLiteral("FromDate") + n).AsDateTime().date().toString(Qt::ISODate),
                                        p.ParamByName(QStringLiteral("ToDate") + n).AsDateTime().date().toString(Qt::ISODate),
                                        text(QStringLiteral("BudgetOnly") + n));
                if (!p.ParamByName(QStringLiteral("BranchGroup") + n).IsNull())
                    line += QStringLiteral(" group ") + text(QStringLiteral("BranchGroup") + n);
                else if (!p.ParamByName(QStringLiteral("BranchNo") + n).IsNull())
                    line += QStringLiteral(" branch ") + text(QStringLiteral("BranchNo") + n);
                else if (!p.ParamByName(QStringLiteral("BranchList") + n).IsNull())
                    line += QStringLiteral(" list ") + text(QStringLiteral("BranchList") + n);
                sent << line;
            }
            QCOMPARE(sent.join(QStringLiteral("; ")) + QStringLiteral("; posted ") + text(QStringLiteral("PostedOnly")) +
                         QStringLiteral(" detail ") +
                         (p.ParamByName(QStringLiteral("Detail")).AsBoolean() ? QStringLiteral("true")
                                                                             : QStringLiteral("false")),
                     expected);
            QCOMPARE(dlg->Title(), title);
            dlg->IncomeStmtDM().RunQuery();
            // Only the first column is compared and the travel type parts are cut off. That column
            // covers branch 7, hence the cost of 40000 and nothing else.
            QCOMPARE(Totals(dlg->IncomeStmtDM(), 1).section(QStringLiteral("; "), 0, 2),
                     QStringLiteral("sales 0; cost 40000; expenses 0"));
        }
        // Cleared once the dialog is destroyed and while the session still exists, so that no
        // later test finds a connection that has been closed.
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // "Mail Merge" writes the file the user names instead of a report.
    void dialogMailMerge_data() { EngineRows(); }
    void dialogMailMerge()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(94, nullptr, false);
            auto *dlg = dynamic_cast<TfmIncomeStatementDlg *>(created.get());
            QVERIFY(dlg);
            // The same two columns as in the mailmerge test, the year's actual figures and its
            // budget, so both tests can share one golden file.
            for (int i = 0; i < 2; ++i) {
                dlg->deFrom[size_t(i)]->SetValue(QDate(2023, 1, 1));
                dlg->deTo[size_t(i)]->SetValue(QDate(2023, 12, 31));
            }
            dlg->cbType[1]->setCurrentIndex(1);
            dlg->cbFormat->setCurrentIndex(4);
            QTemporaryDir dir;
            const QString file = dir.filePath(QStringLiteral("is.txt"));
            const auto saved = TfmBaseReportDlg::MailmergeSaveDialog;
            // Stands in for the save dialog and returns a fixed path, so the test runs without a
            // user.
            TfmBaseReportDlg::MailmergeSaveDialog = [&](QWidget *, const QString &, const QString &) { return file; };
            TdmLocalIncomeStmt::MailmergeDelimiter = QStringLiteral("\t");
            dlg->PrepareQuery();
            dlg->IncomeStmtDM().RunQuery();
            dlg->ExecuteReport(false);
            // The replacement refers to the local file name, so the old function must be back
            // before this block ends. It is restored ahead of the checks because a failed check
            // returns at once.
            TfmBaseReportDlg::MailmergeSaveDialog = saved;
            // Checked separately because the comparison below would also hold if both reads came
            // back empty.
            QVERIFY(!ReadAll(file).isEmpty());
            QCOMPARE(ReadAll(file), ReadAll(qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/ledger/golden/IncomeStatement.mailmerge.txt")));
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // One line per member of a summary account and one per other account,
    // the amounts of every column; compared byte for byte.
    void mailmerge_data() { EngineRows(); }
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TdmLocalIncomeStmt>(session.Connection.get());
        // The third value is Budget, so this column holds budget entries over the same period as
        // the first one.
        TStmtColumn budget{QStringLiteral("2023-01-01"), QStringLiteral("2023-12-31"), 1};
        Run(*dm, {{QStringLiteral("2023-01-01"), QStringLiteral("2023-12-31")}, budget});
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("is.txt"));
        // A static setting shared by all instances, so it is set here and not left to whichever
        // test ran before.
        TdmLocalIncomeStmt::MailmergeDelimiter = QStringLiteral("\t");
        dm->GenerateMailmerge(file);
        QVERIFY(MatchesGolden(ReadAll(file), QStringLiteral("IncomeStatement.mailmerge.txt")));
    }
};

QTEST_MAIN(tst_IncomeStatement)
#include "tst_IncomeStatement.moc"
