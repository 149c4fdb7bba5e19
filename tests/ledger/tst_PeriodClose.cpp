/*
 * Compares the year-end, retained-earnings, budget and reopening modules with datasets, error
 * texts and table rows worked out by hand. The databases are shared, so a test first calls Reset,
 * then writes its own state with Entry, Line and Balance, and only then opens a session for agency
 * 1 and runs a module. The query modules are driven in a fixed order: PrepareQuery, then the
 * parameters, then RunQuery. Entries written by the tests are numbered below 100 and generated
 * ones from 1000 up, which lets the checks tell them apart.
 */
#include "../setup/SetupFixture.h"

#include "foundation/text/FormatSettings.h"
#include "ledger/client/TDMLocalBudget.h"
#include "ledger/client/TDMLocalReopenPeriod.h"
#include "ledger/client/TDMLocalYearEnd.h"
#include "ledger/client/TDMLocalYearEndRetainedEarnings.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

#include <QtTest>

// Closing a year, proposing a budget from history and reopening closed
// periods, through the client modules and their in-process servers, for
// agency 1 of a database where agency 2 keeps look-alike entries.
class tst_PeriodClose : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Both agencies get the same branches, categories and account numbers, so a query that left
    // out the agency would pick up the other one's rows and change a result.
    static constexpr int Agency = 1;
    static constexpr int OtherAgency = 2;

    void Exec(TSqlEngine E, const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(E, Sql, P); }

    // Brings both agencies back to the same start, with AllowBranch as setting 29 and 2026-12-31
    // as the end-of-period date. None of the reopen rows expects that date for agency 1, so an
    // update that did not happen is noticed.
    void Reset(TSqlEngine E, int AllowBranch)
    {
        // Year ends go first: entries up to one may not be deleted.
        Exec(E, "update JE set JEType_LinkNo=1 where JEType_LinkNo=3");
        // Lines go before the entries they refer to.
        Exec(E, "delete from JEDtl");
        Exec(E, "delete from JE");
        // The balance rows are set to zero and not deleted, because Balance below only updates
        // them and would change nothing where a row is missing.
        Exec(E, "update gldetail set balance=0");
        Exec(E, "delete from Vesko_Settings where FieldNo=29");
        Exec(E, "delete from Vesko_Global");
        for (int agency : {Agency, OtherAgency}) {
            Exec(E, "insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue) values (29, :A, 'AllowBranch', :V)",
                 {{"A", agency}, {"V", QString::number(AllowBranch)}});
            Exec(E, "insert into Vesko_Global (Agency_LinkNo, EOPDate) values (:A, '2026-12-31')", {{"A", agency}});
        }
    }
    // Sets a balance in cents directly, without an entry behind it. An invalid Branch picks the
    // row whose branch is null; that needs its own SQL, since "= null" matches no row in SQL, and
    // :B is bound only where the text contains it.
    void Balance(TSqlEngine E, int GLNo, const QVariant &Branch, qint64 Cents, int AgencyNo = Agency)
    {
        Exec(E, Branch.isValid()
                    ? QStringLiteral("update gldetail set balance=:C where agency_linkno=:A and gl_linkno=:G and glbranch_linkno=:B")
                    : QStringLiteral("update gldetail set balance=:C where agency_linkno=:A and gl_linkno=:G and glbranch_linkno is null"),
             Branch.isValid() ? QVariantMap{{"C", Cents}, {"A", AgencyNo}, {"G", GLNo}, {"B", Branch}}
                              : QVariantMap{{"C", Cents}, {"A", AgencyNo}, {"G", GLNo}});
    }
    // Writes an entry header without lines. An invalid Posted date makes the entry pending. In
    // these tests type 1 is an ordinary entry, 2 an end of period, 3 a year end and 5 a budget
    // entry. Keep No below 100, or Types will not list the entry and reopen will take it for a
    // generated one.
    void Entry(TSqlEngine E, int No, int Type, const QDate &Created, const QDate &Posted, const QString &Remarks = QString(),
               int AgencyNo = Agency)
    {
        // The null is given the Date type, so that the parameter has a type even when it carries
        // no value.
        Exec(E, "insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, PostedByBranch, Remarks) "
                "values (:N, :A, :T, :C, :P, 'Y', :R)",
             {{"N", No}, {"A", AgencyNo}, {"T", Type}, {"C", Created},
              {"P", Posted.isValid() ? QVariant(Posted) : QVariant(QMetaType(QMetaType::QDate))}, {"R", Remarks}});
    }
    // Entry is the number of the header, which must already have been written; inside this method
    // the name hides the method Entry. An invalid Branch is stored as null. The unused side is
    // stored as the 0 passed in, not as null.
    void Line(TSqlEngine E, int Entry, int No, int GLNo, const QVariant &Branch, qint64 Debit, qint64 Credit,
              int AgencyNo = Agency)
    {
        Exec(E, "insert into JEDtl (JEDtlNo, Agency_LinkNo, Branch_LinkNo, JERecord_LinkNo, GL_LinkNo, DebitAmount, "
                "CreditAmount) values (:N, :A, :B, :J, :G, :D, :C)",
             {{"N", No}, {"A", AgencyNo}, {"B", Branch.isValid() ? Branch : QVariant(QMetaType(QMetaType::Int))},
              {"J", Entry}, {"G", GLNo}, {"D", Debit}, {"C", Credit}});
    }

    // Rows of a dataset as "a/b/c" with the named columns, "; "-joined.
    static QString Rows(TClientDataSet &Ds, const QStringList &Columns)
    {
        // Keeps the order of the dataset, so a comparison also checks the sorting. Nulls appear as
        // "-", and the dataset is left at its end.
        QStringList out;
        for (Ds.First(); !Ds.Eof(); Ds.Next()) {
            QStringList v;
            for (const QString &c : Columns) {
                TField *f = Ds.FieldByName(c);
                v << (f->IsNull() ? QStringLiteral("-") : f->AsString());
            }
            out << v.join(QLatin1Char('/'));
        }
        return out.join(QStringLiteral("; "));
    }
    // Lists agency 1's entries as number:type, for example "1:1,2:1,3:2". The limit of 100 keeps
    // out the opening entry that a reopening creates, because that number comes from the sequence
    // restarted at 1000.
    QString Types(TSqlEngine E)
    {
        return m_dbs.Texts(E, "select cast(JERecordNo as varchar(20)) || ':' || cast(JEType_LinkNo as varchar(2)) from JE "
                              "where Agency_LinkNo=1 and JERecordNo<100 order by JERecordNo");
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("PERIODS"));
        // The year-end refusal quotes a date, 12/31/2025, so the format is fixed for the whole
        // run.
        TFormatSettings format = TFormatSettings::Current();
        format.ShortDateFormat = QStringLiteral("M/d/yyyy");
        TFormatSettings::SetCurrent(format);
        struct TCategory
        {
            int No, Type, Min, Max, Rule;
        };
        // Categories 4 to 7, accounts 4000 to 7999, form the income statement that the year end
        // and the budget work on; 1000 lies outside it. The last number is the PostRule, which
        // returns in the results of yearEndBalances: -1 for 4000 and 7000, 1 for 5000.
        const TCategory categories[] = {{1, 1, 1000, 1999, 1}, {2, 2, 2000, 2999, -1}, {3, 3, 3000, 3999, -1},
                                        {4, 4, 4000, 4999, -1}, {5, 5, 5000, 5999, 1}, {6, 6, 6000, 6999, 1},
                                        {7, 7, 7000, 7999, -1}};
        const QList<std::pair<int, const char *>> accounts = {{1000, "Cash"},  {3100, "Retained Earnings"},
                                                              {4000, "Sales"}, {5000, "Cost Of Sales"},
                                                              {6000, "Rent"},  {7000, "Interest Income"}};
        for (TSqlEngine e : TestDatabases::Engines()) {
            // New entries are numbered clear of the test's own.
            Exec(e, "alter sequence JENo_Generator restart with 1000");
            for (int agency : {Agency, OtherAgency}) {
                for (int b : {1, 2})
                    Exec(e, "insert into GLBranch (GLBranchNo, Agency_LinkNo, Name) values (:B, :A, 'Branch')",
                         {{"B", b}, {"A", agency}});
                for (const TCategory &c : categories)
                    Exec(e, "insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule, "
                            "Name) values (:N, :A, :T, :MI, :MA, :R, 'x')",
                         {{"N", c.No}, {"A", agency}, {"T", c.Type}, {"MI", c.Min}, {"MA", c.Max}, {"R", c.Rule}});
                for (const auto &[no, name] : accounts)
                    Exec(e, "insert into GL (GLNo, Agency_LinkNo, GLName, GLType_LinkCode, GLActive, Balance) values "
                            "(:N, :A, :NAME, 'D', 'Y', 0)",
                         {{"N", no}, {"A", agency}, {"NAME", QString::fromLatin1(name)}});
            }
        }
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    // Sales 500.00 and cost 300.00 posted, interest income 10.00 (a
    // category beyond the first three of the income statement), cash
    // outside it; the other agency's balances never count.
    void yearEndBalances_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("allowBranch");
        QTest::addColumn<QString>("balances");
        QTest::addColumn<QString>("retained");
        // With a single balance sheet the branches are added up: 20000 + 30000 = 50000 for account
        // 4000. With several, they stay apart, and branch 2 of account 5000 does not appear
        // because its balance is 0. The retained list has no account column, only branch, balance
        // and rule, and begins with the 1000 that has no branch.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " single balance sheet")) << e << 1
                << "4000/-/50000/-1; 5000/-/30000/1; 7000/-/1000/-1" << "";
            QTest::newRow(qPrintable(n + " multiple balance sheets")) << e << 3
                << "4000/1/20000/-1; 4000/2/30000/-1; 5000/1/30000/1; 7000/-/1000/-1"
                << "-/1000/-1; 1/20000/-1; 1/30000/1; 2/30000/-1";
        }
    }
    void yearEndBalances()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, allowBranch);
        QFETCH(QString, balances);
        QFETCH(QString, retained);
        Reset(engine, allowBranch);
        Balance(engine, 4000, 1, 20000);
        Balance(engine, 4000, 2, 30000);
        Balance(engine, 5000, 1, 30000);
        Balance(engine, 5000, 2, 0);
        Balance(engine, 7000, QVariant(), 1000);
        Balance(engine, 1000, QVariant(), 99900);
        Balance(engine, 4000, 1, 777700, OtherAgency);
        // A posted sale after the year end is taken back out of the balance.
        Entry(engine, 20, 1, QDate(2027, 1, 5), QDate(2027, 1, 5));
        Line(engine, 20, 201, 4000, 1, 0, 4400);
        Line(engine, 20, 202, 1000, 1, 4400, 0);
        // Replaces the 20000 set above. The sale of 4400 dated 5 January 2027 is already part of
        // this balance, and 24400 - 4400 gives back the 20000 expected for branch 1 at the end of
        // 2026.
        Balance(engine, 4000, 1, 24400);
        TSetupSession s(m_dbs(engine), Agency);
        auto ye = TDMBaseLocalDatasnap::Create<TDMLocalYearEnd>(s.Connection.get());
        // The parameters are set between preparing and running, here and in the other query tests:
        // the query has to be prepared before they are filled in, and running it uses their
        // values.
        ye->PrepareQuery();
        // A valid date with an invalid time makes a QDateTime at midnight, so this is the very
        // start of 31 December.
        ye->ParamByName(QStringLiteral("CreationDate")).SetValue(QDateTime(QDate(2026, 12, 31), QTime()));
        ye->RunQuery();
        QCOMPARE(Rows(*ye->MainQueryDataset(), {"GLNo", "GLBranchNo", "Balance", "PostRule"}), balances);
        // Retained earnings by branch are compared only with several balance sheets; the other row
        // leaves its expected text empty and never uses it.
        if (allowBranch == 3) {
            auto re = TDMBaseLocalDatasnap::Create<TDMLocalYearEndRetainedEarnings>(s.Connection.get());
            re->PrepareQuery();
            re->ParamByName(QStringLiteral("CreationDate")).SetValue(QDateTime(QDate(2026, 12, 31), QTime()));
            re->RunQuery();
            QCOMPARE(Rows(*re->MainQueryDataset(), {"GLBranchNo", "Balance", "PostRule"}), retained);
        }
    }

    // The date checks of a year end, each with the entries that make it refuse.
    void yearEndRefusals_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("date");
        QTest::addColumn<bool>("pendingEntry");
        QTest::addColumn<QString>("expected");
        // Texts are compared in full, so spacing and punctuation must match the module's message
        // exactly.
        const QString notLater = QStringLiteral(
            "Specified date is not later than the latest Year-End date.The last Year-End date is 12/31/2025.");
        const QString noEOP = QStringLiteral("Date of Year-End does not match any posted End Of Period. Either adjust "
                                             "Year-End date or ensure End Of Periods have been posted.");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The new date has to be later than the last year end, so the same day is refused just
            // like the earlier one in the next row.
            QTest::newRow(qPrintable(n + " on the last year end")) << e << QDate(2025, 12, 31) << false << notLater;
            QTest::newRow(qPrintable(n + " before it")) << e << QDate(2025, 11, 30) << false << notLater;
            QTest::newRow(qPrintable(n + " no end of period that day")) << e << QDate(2026, 11, 15) << false << noEOP;
            // An end of period exists on this day, but it is unposted and does not count. Entry 4
            // is also pending before this date, yet the end-of-period message is expected, so that
            // check comes before the one for pending entries.
            QTest::newRow(qPrintable(n + " end of period not posted")) << e << QDate(2026, 12, 31) << false << noEOP;
            QTest::newRow(qPrintable(n + " pending entry before")) << e << QDate(2026, 11, 30) << true
                << "Unposted Journal Entries Exist Prior To Year-End Date.";
            // The same date as the row above, without the extra pending entry 7. The empty text
            // means that RunQuery raises nothing.
            QTest::newRow(qPrintable(n + " accepted")) << e << QDate(2026, 11, 30) << false << "";
        }
    }
    void yearEndRefusals()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, date);
        QFETCH(bool, pendingEntry);
        QFETCH(QString, expected);
        Reset(engine, 1);
        // Entry 1 is the last year end, entry 2 the only posted end of period and entry 3 an
        // unposted one. 30 November 2026 is therefore the one date that can be accepted.
        Entry(engine, 1, 3, QDate(2025, 12, 31), QDate(2025, 12, 31));
        Entry(engine, 2, 2, QDate(2026, 11, 30), QDate(2026, 11, 30));
        Entry(engine, 3, 2, QDate(2026, 12, 31), QDate());
        // A pending entry after the date does not count, nor another agency's.
        Entry(engine, 4, 1, QDate(2026, 12, 10), QDate());
        Entry(engine, 5, 1, QDate(2026, 6, 10), QDate(), QString(), OtherAgency);
        // If this year end of the other agency counted, 30 November would no longer be later than
        // the latest one, and the accepted row would fail.
        Entry(engine, 6, 3, QDate(2026, 11, 30), QDate(2026, 11, 30), QString(), OtherAgency);
        if (pendingEntry)
            Entry(engine, 7, 1, QDate(2026, 11, 20), QDate());
        TSetupSession s(m_dbs(engine), Agency);
        auto ye = TDMBaseLocalDatasnap::Create<TDMLocalYearEnd>(s.Connection.get());
        ye->PrepareQuery();
        ye->ParamByName(QStringLiteral("CreationDate")).SetValue(QDateTime(date, QTime()));
        // The whole run is wrapped because the date checks happen in RunQuery, not when the
        // parameter is set.
        QCOMPARE(RaisedText([&] { ye->RunQuery(); }), expected);
    }

    void yearEndDefault_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("yearEnd");
        QTest::addColumn<QDate>("endOfPeriod");
        QTest::addColumn<QDate>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Without a year end or an end of period there is nothing to start from, and the
            // result is an empty date.
            QTest::newRow(qPrintable(n + " nothing closed")) << e << QDate() << QDate() << QDate();
            QTest::newRow(qPrintable(n + " a year after")) << e << QDate(2025, 6, 30) << QDate() << QDate(2026, 6, 30);
            // One year after 29 February 2024 there is no such day, so the last day of February
            // 2025 is expected.
            QTest::newRow(qPrintable(n + " shorter month")) << e << QDate(2024, 2, 29) << QDate() << QDate(2025, 2, 28);
            // The end of period is used although it is earlier than the year end itself; a year
            // added to the year end would have given 2027-12-31.
            QTest::newRow(qPrintable(n + " end of period wins")) << e << QDate(2026, 12, 31) << QDate(2026, 11, 30)
                                                                 << QDate(2026, 11, 30);
        }
    }
    void yearEndDefault()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, yearEnd);
        QFETCH(QDate, endOfPeriod);
        QFETCH(QDate, expected);
        Reset(engine, 1);
        // An invalid date in the row means that no such entry is written.
        if (yearEnd.isValid())
            Entry(engine, 1, 3, yearEnd, yearEnd);
        if (endOfPeriod.isValid())
            Entry(engine, 2, 2, endOfPeriod, endOfPeriod);
        // Present in every row, the first included, where the result must stay empty although this
        // agency has an end of period.
        Entry(engine, 3, 2, QDate(2027, 3, 31), QDate(), QString(), OtherAgency);
        TSetupSession s(m_dbs(engine), Agency);
        auto ye = TDMBaseLocalDatasnap::Create<TDMLocalYearEnd>(s.Connection.get());
        QCOMPARE(ye->CalculateYearEndDefault().date(), expected);
    }

    // Totals of the income-statement lines of ordinary, end-of-period and
    // year-end entries by account, over a range and a G/L branch.
    void budgetTotals_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        QTest::addColumn<int>("branch");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Sales add up entries 1 and 2: 100005 + 50000 = 150005. Totals are positive on either
            // side, a credit for Sales and a debit for Rent alike. Cash at 1000 has lines too but
            // is not on the income statement and never shows.
            QTest::newRow(qPrintable(n + " everything")) << e << QDate() << QDate() << -1
                << "4000/Sales/150005; 6000/Rent/20000; 7000/Interest Income/1000";
            // The last day is included: entry 1 is dated exactly 10 March.
            QTest::newRow(qPrintable(n + " up to a day")) << e << QDate() << QDate(2026, 3, 10) << -1
                << "4000/Sales/100005; 6000/Rent/20000";
            QTest::newRow(qPrintable(n + " from a day")) << e << QDate(2026, 5, 1) << QDate() << -1
                << "4000/Sales/50000; 7000/Interest Income/1000";
            // Starts a day after entry 1 and ends on the day of entry 2, which leaves only its
            // 50000. This checks the lower bound just past an entry and the upper bound right on
            // one.
            QTest::newRow(qPrintable(n + " range")) << e << QDate(2026, 3, 11) << QDate(2026, 5, 1) << -1
                << "4000/Sales/50000";
            // Branch 1 appears only in entry 1. The 50000 of branch 2 drops out, and so does the
            // interest of 1000, whose line has no branch.
            QTest::newRow(qPrintable(n + " one branch")) << e << QDate() << QDate() << 1
                << "4000/Sales/100005; 6000/Rent/20000";
        }
    }
    void budgetTotals()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(int, branch);
        QFETCH(QString, expected);
        Reset(engine, 3);
        Entry(engine, 1, 1, QDate(2026, 3, 10), QDate(2026, 3, 10));
        Line(engine, 1, 11, 4000, 1, 0, 100005);
        Line(engine, 1, 12, 6000, 1, 20000, 0);
        Line(engine, 1, 13, 1000, 1, 0, 0);
        // Not posted, yet its 50000 is part of the expected totals: the budget reads entries
        // whether they are posted or pending.
        Entry(engine, 2, 1, QDate(2026, 5, 1), QDate());
        Line(engine, 2, 21, 4000, 2, 0, 50000);
        Line(engine, 2, 22, 1000, 2, 50000, 0);
        Entry(engine, 3, 2, QDate(2026, 5, 31), QDate(2026, 5, 31));
        Line(engine, 3, 31, 7000, QVariant(), 0, 1000);
        // A budget entry and another agency's entry never count.
        Entry(engine, 4, 5, QDate(2026, 3, 1), QDate());
        Line(engine, 4, 41, 4000, 1, 0, 999900);
        Entry(engine, 5, 1, QDate(2026, 3, 1), QDate(), QString(), OtherAgency);
        Line(engine, 5, 51, 4000, 1, 0, 888800, OtherAgency);
        TSetupSession s(m_dbs(engine), Agency);
        auto b = TDMBaseLocalDatasnap::Create<TDMLocalBudget>(s.Connection.get());
        b->PrepareQuery();
        // A parameter that is not set means no limit on that side, so invalid dates and branch -1
        // are left out instead of being passed on.
        if (from.isValid())
            b->ParamByName(QStringLiteral("FromDate")).SetValue(QDateTime(from, QTime()));
        if (to.isValid())
            b->ParamByName(QStringLiteral("ToDate")).SetValue(QDateTime(to, QTime()));
        if (branch >= 0)
            b->ParamByName(QStringLiteral("BranchNo")).SetAsInteger(branch);
        b->RunQuery();
        QCOMPARE(Rows(*b->MainQueryDataset(), {"GL_LinkNo", "GLName", "JETotal"}), expected);
    }

    // Closing entries: the opening entry (1) of January, ends of period of
    // February (2), March (3) and April (5), a year end on March's date (4).
    void reopen_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("through");
        QTest::addColumn<QString>("types");
        QTest::addColumn<QString>("opening");
        QTest::addColumn<QDate>("endOfPeriod");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Reopening turns closing entries up to the date into type 1. Through 28 February that
            // changes 1 and 2, leaves 3 to 5 alone and creates an opening entry for the next day,
            // 1 March. The end-of-period date becomes that of the latest one left, 30 April.
            QTest::newRow(qPrintable(n + " first period")) << e << QDate(2026, 2, 28) << "1:1,2:1,3:2,4:3,5:2"
                                                           << "2026-03-01" << QDate(2026, 4, 30);
            // The year end (4) has the same date as the March end of period (3), and both are
            // turned back together. The new opening entry moves on to 1 April.
            QTest::newRow(qPrintable(n + " with the year end")) << e << QDate(2026, 3, 31) << "1:1,2:1,3:1,4:1,5:2"
                                                                << "2026-04-01" << QDate(2026, 4, 30);
            // No end of period is left after April, so no opening entry is made and the
            // end-of-period date is emptied.
            QTest::newRow(qPrintable(n + " latest")) << e << QDate(2026, 4, 30) << "1:1,2:1,3:1,4:1,5:1" << ""
                                                     << QDate();
        }
    }
    void reopen()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, through);
        QFETCH(QString, types);
        QFETCH(QString, opening);
        QFETCH(QDate, endOfPeriod);
        Reset(engine, 1);
        // The remark marks an opening entry; the check below looks for the same text on the one
        // that the reopening creates.
        Entry(engine, 1, 2, QDate(2026, 1, 31), QDate(2026, 1, 31), QStringLiteral("Beginning Period Close"));
        Entry(engine, 2, 2, QDate(2026, 2, 28), QDate(2026, 2, 28));
        Entry(engine, 3, 2, QDate(2026, 3, 31), QDate(2026, 3, 31));
        Entry(engine, 4, 3, QDate(2026, 3, 31), QDate(2026, 3, 31));
        // Unposted, but it still counts as a closed period: the first two rows expect its date as
        // the end-of-period date.
        Entry(engine, 5, 2, QDate(2026, 4, 30), QDate());
        // The other agency has ends of period on the same January and February dates, so a
        // reopening that ignored the agency would change these as well.
        Entry(engine, 11, 2, QDate(2026, 1, 31), QDate(2026, 1, 31), QString(), OtherAgency);
        Entry(engine, 12, 2, QDate(2026, 2, 28), QDate(2026, 2, 28), QString(), OtherAgency);
        TSetupSession s(m_dbs(engine), Agency);
        auto r = TDMBaseLocalDatasnap::Create<TDMLocalReopenPeriod>(s.Connection.get());
        // Raises if the date cannot be reopened, as reopenRefused shows, so it is called before
        // ReopenEOP changes anything.
        r->CheckEOPDate(QDateTime(through, QTime()));
        r->ReopenEOP(QDateTime(through, QTime()));
        QCOMPARE(Types(engine), types);
        // The new opening entry must already be posted, with its post date equal to its creation
        // date. Numbers from 100 up leave out the entry with the same remark written above.
        QCOMPARE(m_dbs.Texts(engine, "select cast(CreationDate as varchar(10)) from JE where JERecordNo>=100 and "
                                     "JEType_LinkNo=2 and PostDate=CreationDate and Agency_LinkNo=1 and "
                                     "Remarks='Beginning Period Close'"),
                 opening);
        // Counts generated entries of any agency and type, so it also catches a second one that
        // the narrower query above would miss.
        QCOMPARE(m_dbs.Value(engine, "select count(*) from JE where JERecordNo>=100").toInt(), opening.isEmpty() ? 0 : 1);
        // An empty EOPDate converts to an invalid date, which equals the QDate() of the last row.
        QCOMPARE(m_dbs.Value(engine, "select EOPDate from Vesko_Global where Agency_LinkNo=1").toDateTime().date(),
                 endOfPeriod);
        QCOMPARE(m_dbs.Texts(engine, "select cast(JEType_LinkNo as varchar(2)) from JE where Agency_LinkNo=2 order by "
                                     "JERecordNo"),
                 QStringLiteral("2,2"));
        // Still the date written by Reset, so only agency 1's setting was changed.
        QCOMPARE(m_dbs.Value(engine, "select EOPDate from Vesko_Global where Agency_LinkNo=2").toDateTime().date(),
                 QDate(2026, 12, 31));
    }

    void reopenRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("through");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // An end of period does exist on 31 January, but it is the agency's first, and the
            // first one cannot be reopened. The second, 28 February, can be, as the first row of
            // reopen shows.
            QTest::newRow(qPrintable(n + " earliest")) << e << QDate(2026, 1, 31);
            QTest::newRow(qPrintable(n + " no end of period")) << e << QDate(2026, 2, 15);
            // A year end on the day is not enough; an end of period must have the same date.
            QTest::newRow(qPrintable(n + " year end only")) << e << QDate(2026, 3, 15);
            QTest::newRow(qPrintable(n + " another agency's")) << e << QDate(2026, 5, 31);
            QTest::newRow(qPrintable(n + " empty")) << e << QDate();
        }
    }
    void reopenRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, through);
        Reset(engine, 1);
        Entry(engine, 1, 2, QDate(2026, 1, 31), QDate(2026, 1, 31));
        Entry(engine, 2, 2, QDate(2026, 2, 28), QDate(2026, 2, 28));
        Entry(engine, 3, 3, QDate(2026, 3, 15), QDate(2026, 3, 15));
        // Makes 31 May the second end of period of the other agency. The row for that date is thus
        // refused because of the agency and not because it asks for an earliest period.
        Entry(engine, 11, 2, QDate(2026, 4, 30), QDate(2026, 4, 30), QString(), OtherAgency);
        Entry(engine, 12, 2, QDate(2026, 5, 31), QDate(2026, 5, 31), QString(), OtherAgency);
        TSetupSession s(m_dbs(engine), Agency);
        auto r = TDMBaseLocalDatasnap::Create<TDMLocalReopenPeriod>(s.Connection.get());
        // An invalid date is passed as an empty QDateTime. The five cases share one message, so
        // the text alone does not tell which rule refused the date.
        QCOMPARE(RaisedText([&] { r->CheckEOPDate(through.isValid() ? QDateTime(through, QTime()) : QDateTime()); }),
                 QStringLiteral("No End-Of-Period Exists For Specified Date"));
        // The check only reads: after a refusal the three entries still have their types.
        QCOMPARE(Types(engine), QStringLiteral("1:2,2:2,3:3"));
    }
};

QTEST_GUILESS_MAIN(tst_PeriodClose)
#include "tst_PeriodClose.moc"
