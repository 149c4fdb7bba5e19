/*
 * Checks the end-of-period generation, and the date that goes with it, by running the same
 * scenarios on each database engine and comparing the resulting ledger lines as one string. A
 * scenario first calls Reset, which empties the working tables and stores default settings, then
 * may replace those settings, and only then adds rows through Sale and Pay. Lines runs the server
 * module over a date range in a session of agency 1 and turns its records into text, so the order
 * of the lines is part of what is compared. Profiles and branches are created once for the whole
 * run and survive Reset. Because the tables are shared, a scenario that skipped Reset would see
 * the rows of the one before it.
 */
#include "../setup/SetupFixture.h"

#include "ledger/client/TDMLocalEndOfPeriod.h"
#include "ledger/server/TdmServerEndOfPeriod.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

#include <QtTest>

// The end-of-period lines of June 2026 over small sets of invoices,
// bookings and payments of agency 1 (agency 2 holds look-alike rows that
// must never count), one step or setting at a time, and the agency's
// end-of-period date moved and put back.
class tst_EndOfPeriod : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    static constexpr int Agency = 1;
    static constexpr int OtherAgency = 2;
    // The period Lines uses when a test names no dates. Both end days belong to it: clientBalances
    // issues an invoice on 30 June and expects it to count, and one on 1 July that must not.
    const QDate From{2026, 6, 1};
    const QDate To{2026, 6, 30};

    void Exec(TSqlEngine E, const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(E, Sql, P); }

    // Accounts of the G/L setup: sales 4000, cost 5000, commission 4500,
    // VAT on sales 2300 and on cost 2310 for travel type 1; bank 1 at 1000
    // with conversion 1010; the miscellaneous accounts 1201..1214 by number.
    void Setup(TSqlEngine E, int AgencyNo)
    {
        const QList<std::tuple<int, int, int>> rows = {{1, 1, 4000}, {2, 1, 5000}, {3, 1, 4500}, {8, 1, 2300},
                                                       {9, 1, 2310}, {5, 1, 1000}, {6, 1, 1010}};
        // Setup number 1 is what ties these rows to the data: Sale writes travel type 1 and Pay
        // writes bank 1. A test that uses another travel type or bank needs its accounts added
        // here first.
        for (const auto &[type, no, gl] : rows)
            Exec(E, "insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo) values (:T, :N, :A, :G)",
                 {{"T", type}, {"N", no}, {"A", AgencyNo}, {"G", gl}});
        // Number n gets account 1200 + n, so an expected line can be traced back to its setup row:
        // 1201 is number 1, the row accountNotConfigured takes away, and 1213 is number 13.
        for (int n = 1; n <= 14; ++n)
            Exec(E, "insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo) values (7, :N, :A, :G)",
                 {{"N", n}, {"A", AgencyNo}, {"G", 1200 + n}});
    }

    void Reset(TSqlEngine E)
    {
        // Detail tables are emptied before the tables they link to: pay details before payments,
        // bookings and invoices, and bookings before invoices. Keep that order when adding a
        // table, so no detail row is left pointing at a deleted one.
        for (const char *t : {"PayDtl", "Payment", "Booking", "Invoice", "JEDtl", "JE", "GLSetup"})
            Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        Exec(E, "delete from Vesko_Settings where FieldNo in (29, 39, 1029, 1046)");
        Exec(E, "delete from Vesko_Global");
        // Both agencies start at the day before June. endOfPeriodDate relies on agency 2 still
        // having this value after agency 1's date has moved.
        Exec(E, "insert into Vesko_Global (Agency_LinkNo, EOPDate) values (1, '2026-05-31')");
        Exec(E, "insert into Vesko_Global (Agency_LinkNo, EOPDate) values (2, '2026-05-31')");
        Setup(E, Agency);
        Setup(E, OtherAgency);
        // Defaults: no branches, country 1, commission tracking as commission income, no deferral.
        // Tests that make no Settings call of their own, such as periodBoundary and
        // zeroEquivalent, depend on these, which is why their expected lines carry "-" for the
        // branch.
        Settings(E, 0, 1, 0, 0);
    }
    // Replaces the four settings for both agencies alike, so the other agency's rows can't drop
    // out through different settings but only through their agency number. The cases below show
    // the values: AllowBranch 0 is no branches, 1 a single balance sheet, 2 STP and 3 a balance
    // sheet per branch; Country 1 is the US, 2 Canada and 4 the UK; EOPRef 1 books commission
    // tracking as sales and cost, 0 as commission income; Defer 1 turns on the deferral.
    void Settings(TSqlEngine E, int AllowBranch, int Country, int EOPRef, int Defer)
    {
        // Reset has already stored a set of these settings, so without this delete a test's own
        // call would leave two rows for the same field and agency.
        Exec(E, "delete from Vesko_Settings where FieldNo in (29, 39, 1029, 1046)");
        const QList<std::pair<int, int>> values = {{29, AllowBranch}, {39, Country}, {1029, EOPRef}, {1046, Defer}};
        for (int agency : {Agency, OtherAgency})
            for (const auto &[no, v] : values)
                Exec(E, "insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue) values (:N, :A, 'x', :V)",
                     {{"N", no}, {"A", agency}, {"V", QString::number(v)}});
    }

    // Amounts are in cents, so 100000 is 1,000.00. The cost is not stored but follows from the
    // fare: 20000 with a commission of 2000 is expected as a cost of 18000.
    struct TBooking
    {
        qint64 TotalFare = 0, Comm = 0, GST = 0, ClientGST = 0;
        // Decides where the booking's vendor side goes: "S" ends up in the vendor balances at
        // 1202, "A" in the ARC balances at 1203, and "C" marks commission tracking, whose June
        // lines come from the commission payment.
        QString SubmitTo = QStringLiteral("S");
        QString PaidByCC = QStringLiteral("N");
    };
    // An invoice of branch Branch (10: G/L branch 1, 20: G/L branch 2) with one booking.
    void Sale(TSqlEngine E, int No, int Branch, const QDate &Issued, const TBooking &B, int AgencyNo = Agency,
              const QString &Type = QStringLiteral("S"))
    {
        // The key also serves as the invoice number, and both are chosen by the test. Client 100
        // is fixed.
        Exec(E, "insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, Client_LinkNo, InvoiceNumber, "
                "InvoiceType_LinkCode, PayStatus_LinkCode, IssueDate) values (:N, :A, :B, 100, :NUM, :T, 'O', :D)",
             {{"N", No}, {"NUM", No}, {"A", AgencyNo}, {"B", Branch}, {"T", Type}, {"D", Issued}});
        // The booking's key is the invoice's plus one, and Pay counts on this to find it. Invoice
        // numbers must therefore leave the next number free, as 1000, 2000 and 3000 do.
        Exec(E, "insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TravelType_LinkNo, SubmitTo_LinkCode, "
                "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, ClientPaidByCC, TotalFare, CommAmt, GSTAmt, QSTAmt, "
                "ClientGSTAmt, Vendor_LinkNo) values (:N, :A, :I, 1, :S, 'O', 'O', :CC, :TF, :C, :G, 0, :CG, 200)",
             {{"N", No + 1}, {"A", AgencyNo}, {"I", No}, {"S", B.SubmitTo}, {"CC", B.PaidByCC}, {"TF", B.TotalFare},
              {"C", B.Comm}, {"G", B.GST}, {"CG", B.ClientGST}});
    }
    // The defaults describe a cash receipt of commission in the middle of June, so a test sets
    // only what differs. Method 1 is cash, 2 a check, 3 the client's card and 5 the merchant's
    // card account; type 2 is used for the refund.
    struct TPay
    {
        QString SubmitTo = QStringLiteral("C");
        int Method = 1, Type = 1;
        // The ratio of Amount to Equiv is the exchange rate. Setting both to the same value gives
        // a rate of 1 and no conversion line; conversions uses 3 and 2 for a rate of 3/2.
        qint64 Amount = 0, Equiv = 0;
        qint64 Profile = 200;
        QDate Date{2026, 6, 15};
        QTime Time{10, 30};
    };
    // A payment with one pay detail on the booking of invoice Invoice.
    void Pay(TSqlEngine E, int No, const TPay &P, int Invoice, qint64 DetailAmount, const QString &Side,
             int AgencyNo = Agency)
    {
        // The date and time are stored as one stamp, which lets periodBoundary place a payment on
        // the first or last second of a day. Bank 1 leads to accounts 1000 and 1010 in Setup.
        Exec(E, "insert into Payment (PaymentNo, Agency_LinkNo, PaymentDate, Profile_LinkNo, SubmitTo_LinkCode, "
                "Bank_LinkNo, PayType_LinkNo, PayMethod_LinkNo, Amount, EquivAmount, AppExCr) "
                "values (:N, :A, :D, :P, :S, 1, :T, :M, :AM, :EQ, 0)",
             {{"N", No}, {"A", AgencyNo}, {"D", QDateTime(P.Date, P.Time)}, {"P", P.Profile}, {"S", P.SubmitTo},
              {"T", P.Type}, {"M", P.Method}, {"AM", P.Amount}, {"EQ", P.Equiv}});
        // Invoice 0 leaves the payment without any detail, as zeroEquivalent needs. The detail
        // takes the payment's number as its own key, so one payment can have only one detail
        // through this method.
        if (Invoice)
            Exec(E, "insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, Booking_LinkNo, "
                    "ProfileType_LinkCode, Amount) values (:N, :A, :N, :I, :B, :S, :AM)",
                 {{"N", No}, {"A", AgencyNo}, {"I", Invoice}, {"B", Invoice + 1}, {"S", Side}, {"AM", DetailAmount}});
    }

    // The caller owns the session and must keep it alive for as long as a module uses it, since
    // SetDatabaseDM is given a plain pointer.
    std::unique_ptr<TBaseDatabaseDataModule> Session(TSqlEngine E)
    {
        // The counter is static, so every session of the whole run gets an alias of its own (EOP1,
        // EOP2 and so on), even when two are open at once.
        static int aliasNo = 0;
        return m_dbs(E).NewSession(QStringLiteral("EOP%1").arg(++aliasNo), Agency);
    }

    // The lines as "<branch>/<account> Dr|Cr<cents>[ 'remark']", "; "-joined.
    static QString Lines(TdmServerEndOfPeriod &M, const QDate &FromDate, const QDate &ToDate,
                         const QString &Only = QString())
    {
        TParams params = M.GetProviderParams();
        // A valid date with an invalid QTime becomes midnight, so ToDate arrives as the start of
        // the last day. The generation is still expected to take in that whole day, as the
        // 23:59:59 case of periodBoundary checks.
        params.ParamByName(QStringLiteral("FromDate")).SetValue(QDateTime(FromDate, QTime()));
        params.ParamByName(QStringLiteral("ToDate")).SetValue(QDateTime(ToDate, QTime()));
        params.ParamByName(QStringLiteral("PseudoEOP")).SetAsBoolean(false);
        QVariant owner;
        auto rows = M.GetRecords(params, owner);
        QStringList out;
        for (rows->First(); !rows->Eof(); rows->Next()) {
            // A null branch is shown as "-" to keep it apart from branch 0, which stands for the
            // single balance sheet: "-/1201" and "0/1201" are different results.
            TField *br = rows->FieldByName(QStringLiteral("Branch_LinkNo"));
            const qint64 dr = rows->FieldByName(QStringLiteral("DebitAmount"))->AsLargeInt();
            const qint64 cr = rows->FieldByName(QStringLiteral("CreditAmount"))->AsLargeInt();
            const QString remark = rows->FieldByName(QStringLiteral("Remarks"))->AsString();
            QString line = QStringLiteral("%1/%2 %3")
                               .arg(br->IsNull() ? QStringLiteral("-") : QString::number(br->AsInteger()))
                               .arg(rows->FieldByName(QStringLiteral("GL_LinkNo"))->AsInteger())
                               .arg(dr ? QStringLiteral("Dr%1").arg(dr) : QStringLiteral("Cr%1").arg(cr));
            // The quotes make blanks at the end of a remark visible, which conversions needs to
            // tell its two conversion remarks apart.
            if (!remark.isEmpty())
                line += QStringLiteral(" '%1'").arg(remark);
            // The filter is matched against the finished text, not the account field. "/1201 "
            // with its blank picks exactly that account, while "/10" picks both 1000 and 1010.
            if (Only.isEmpty() || line.contains(Only))
                out << line;
        }
        return out.join(QStringLiteral("; "));
    }
    QString Lines(TSqlEngine E, const QString &Only = QString()) { return Lines(E, From, To, Only); }
    QString Lines(TSqlEngine E, const QDate &FromDate, const QDate &ToDate, const QString &Only = QString())
    {
        // A new session and module for each call, so nothing carries over between two runs. The
        // session is declared first and is therefore destroyed last, after the module that points
        // to it.
        auto db = Session(E);
        TdmServerEndOfPeriod m;
        m.SetDatabaseDM(db.get());
        return Lines(m, FromDate, ToDate, Only);
    }
    // A null date comes back as an invalid QDate, which clientModule uses to see that no date is
    // stored.
    QDate EOPDate(TSqlEngine E, int AgencyNo = Agency)
    {
        return m_dbs.Value(E, "select EOPDate from Vesko_Global where Agency_LinkNo=:A", {{"A", AgencyNo}})
            .toDateTime()
            .date();
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("EOP"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            Exec(e, "insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (100, 1, 'Client', 'C')");
            Exec(e, "insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (200, 1, 'Vendor', 'V')");
            Exec(e, "insert into Profile (ProfileNo, Agency_LinkNo, Name, ProfileType_LinkCode) values (900, 2, 'Other', 'C')");
            // Branches 10 and 20 map to G/L branches 1 and 2. Expected lines show the G/L branch,
            // so a sale in branch 20 appears as "2/4000".
            for (int agency : {Agency, OtherAgency}) {
                Exec(e, "insert into Branch (BranchNo, Agency_LinkNo, Name, GLBranch_LinkNo) values (10, :A, 'North', 1)",
                     {{"A", agency}});
                Exec(e, "insert into Branch (BranchNo, Agency_LinkNo, Name, GLBranch_LinkNo) values (20, :A, 'South', 2)",
                     {{"A", agency}});
            }
        }
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    // Commission-tracking booking of 1,000.00 with 100.00 commission, its
    // commission of 100.00 received in cash in the period.
    void commissionTracking_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("eopRef");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The sale and its cost differ by the commission received: 100000 credited, 90000 +
            // 10000 debited. The bank line has no branch even though the sales lines have one.
            QTest::newRow(qPrintable(n + " sales and cost")) << e << 1
                << "1/4000 Cr100000; 1/5000 Dr90000; -/1000 Dr10000 'Quorvel Cash In Bank'";
            QTest::newRow(qPrintable(n + " commission income")) << e << 0
                << "1/4500 Cr10000; -/1000 Dr10000 'Quorvel Cash In Bank'";
        }
    }
    void commissionTracking()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, eopRef);
        QFETCH(QString, expected);
        Reset(engine);
        Settings(engine, 1, 1, eopRef, 0);
        TBooking b;
        b.TotalFare = 100000;
        b.Comm = 10000;
        b.SubmitTo = QStringLiteral("C");
        // Issued in April, so the invoice itself adds nothing to June. What June shows is brought
        // in by the payment, yet with "sales and cost" the amounts come from the booking's fare of
        // 100000.
        Sale(engine, 1000, 10, QDate(2026, 4, 2), b);
        TPay p;
        p.Amount = p.Equiv = 10000;
        Pay(engine, 1, p, 1000, 10000, QStringLiteral("V"));
        // The same in the other agency, and a payment after the period.
        Sale(engine, 3000, 10, QDate(2026, 4, 2), b, OtherAgency);
        Pay(engine, 3, p, 3000, 10000, QStringLiteral("V"), OtherAgency);
        // The same payment again on the same booking but one day after the period. If it counted,
        // the expected amounts would no longer match.
        p.Date = QDate(2026, 7, 1);
        Pay(engine, 2, p, 1000, 10000, QStringLiteral("V"));
        QCOMPARE(Lines(engine), expected);
    }

    // Sales of 200.00 on G/L branch 1 and 300.00 on branch 2: the client
    // balances per branch, as one total on branch 0, or without branch.
    void clientBalances_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("allowBranch");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Only AllowBranch 3 keeps the 20000 and 30000 apart. The other three values add them
            // up to 50000 and differ just in the branch shown: 0 for the single sheet, none for
            // the rest.
            QTest::newRow(qPrintable(n + " multiple balance sheets")) << e << 3
                << "1/1201 Dr20000 'Client Balances'; 2/1201 Dr30000 'Client Balances'";
            QTest::newRow(qPrintable(n + " single balance sheet")) << e << 1 << "0/1201 Dr50000 'Client Balances'";
            QTest::newRow(qPrintable(n + " no branches")) << e << 0 << "-/1201 Dr50000 'Client Balances'";
            QTest::newRow(qPrintable(n + " STP")) << e << 2 << "-/1201 Dr50000 'Client Balances'";
        }
    }
    void clientBalances()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, allowBranch);
        QFETCH(QString, expected);
        Reset(engine);
        Settings(engine, allowBranch, 1, 0, 0);
        TBooking b;
        b.TotalFare = 20000;
        b.Comm = 2000;
        Sale(engine, 1000, 10, QDate(2026, 6, 3), b);
        b.TotalFare = 30000;
        b.Comm = 3000;
        Sale(engine, 2000, 20, QDate(2026, 6, 30), b);
        Sale(engine, 3000, 20, QDate(2026, 6, 30), b, OtherAgency);
        // One day late. Counting it would raise branch 2 to 60000 and the total to 80000.
        Sale(engine, 4000, 20, QDate(2026, 7, 1), b);
        QCOMPARE(Lines(engine, QStringLiteral("/1201 ")), expected);
    }

    // The whole entry of one sale, balanced, with every step's lines.
    void saleEntry_data() { EngineRows(); }
    void saleEntry()
    {
        QFETCH(TSqlEngine, engine);
        Reset(engine);
        Settings(engine, 3, 1, 0, 0);
        TBooking b;
        b.TotalFare = 20000;
        b.Comm = 2000;
        Sale(engine, 1000, 10, QDate(2026, 6, 3), b);
        // The same booking record is changed and reused, now as an airline booking on the other
        // branch, so that both vendor accounts appear in one entry.
        b.SubmitTo = QStringLiteral("A");
        b.TotalFare = 50000;
        b.Comm = 4000;
        Sale(engine, 2000, 20, QDate(2026, 6, 4), b);
        // Debits are 20000 + 50000 + 18000 + 46000 and credits 20000 + 50000 + 46000 + 18000, each
        // 134000. Within a branch it balances too: branch 1 has 38000 on both sides and branch 2
        // has 96000.
        QCOMPARE(Lines(engine), QStringLiteral("1/4000 Cr20000; 2/4000 Cr50000; 1/1201 Dr20000 'Client Balances'; "
                                               "2/1201 Dr50000 'Client Balances'; 1/5000 Dr18000; 2/5000 Dr46000; "
                                               "2/1203 Cr46000 'ARC Balances'; 1/1202 Cr18000 'Vendor Balances'"));
    }

    // A supplier booking paid by the client's card with commission waits
    // for its commission: the receivable takes its sale and cost now, and
    // gives them back when the commission arrives.
    void deferral_data() { EngineRows(); }
    void deferral()
    {
        QFETCH(TSqlEngine, engine);
        Reset(engine);
        Settings(engine, 1, 1, 0, 1);
        TBooking b;
        b.TotalFare = 100000;
        b.Comm = 10000;
        b.PaidByCC = QStringLiteral("Y");
        Sale(engine, 1000, 10, QDate(2026, 6, 3), b);
        // Account 1213 stands in for 4000 and 5000: it is credited with the sale of 100000 and
        // debited with the cost of 90000. That leaves 10000 in it, the commission still to come,
        // while the client and vendor balances are booked as usual.
        QCOMPARE(Lines(engine), QStringLiteral("0/1213 Cr100000; 0/1201 Dr100000 'Client Balances'; 0/1213 Dr90000; "
                                               "0/1202 Cr90000 'Vendor Balances'"));
        // July: the commission arrives by check from the supplier.
        TPay p;
        p.SubmitTo = QStringLiteral("S");
        p.Method = 2;
        p.Amount = p.Equiv = 10000;
        p.Date = QDate(2026, 7, 10);
        Pay(engine, 1, p, 1000, 10000, QStringLiteral("V"));
        auto db = Session(engine);
        TdmServerEndOfPeriod m;
        m.SetDatabaseDM(db.get());
        // July turns the 1213 lines around, so over both months the account returns to zero, and
        // the sale and cost appear on their own accounts with the sale's branch. Both sides add up
        // to 200000, including the check of 10000.
        QCOMPARE(Lines(m, QDate(2026, 7, 1), QDate(2026, 7, 31)),
                 QStringLiteral("1/4000 Cr100000; 1/5000 Dr90000; 0/1213 Dr100000; 0/1213 Cr90000; "
                                "-/1000 Dr10000; -/1202 Cr10000"));
    }

    // Tax lines by country: none in the US, tax on commission in Canada,
    // and VAT on sales, cost and receivable as well in the UK.
    void vatByCountry_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("country");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // The cost here is the fare less commission and GST: 11500 - 1000 - 500 = 10000. The
            // US lines leave the 500 out of the tax accounts.
            QTest::newRow(qPrintable(n + " US")) << e << 1 << "-/4000 Cr11500; -/5000 Dr10000";
            // Canada adds one balanced pair to the US lines: the GST of 500 as further cost and as
            // tax payable.
            QTest::newRow(qPrintable(n + " Canada")) << e << 2
                << "-/4000 Cr11500; -/5000 Dr10000; -/5000 Dr500; -/1208 Cr500 'GST Payable'";
            // The UK also takes the client's 1500 out of sales and out of cost, each on its own
            // VAT account. The two credits to 1208, 500 and 1000, together make up that same 1500.
            QTest::newRow(qPrintable(n + " UK")) << e << 4
                << "-/2300 Dr1500 'Sales-VAT'; -/4000 Cr11500; -/2310 Cr1500 'Cost of Sales-VAT'; -/5000 Dr10000; "
                   "-/5000 Dr500; -/1208 Cr500 'GST Payable'; -/1210 Dr1000; -/1208 Cr1000";
        }
    }
    void vatByCountry()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, country);
        QFETCH(QString, expected);
        Reset(engine);
        Settings(engine, 0, country, 0, 0);
        TBooking b;
        b.TotalFare = 11500;
        b.Comm = 1000;
        b.GST = 500;
        b.ClientGST = 1500;
        Sale(engine, 1000, 10, QDate(2026, 6, 3), b);
        // Only the sales, cost and tax accounts.
        QStringList kept;
        // Drops the client and vendor balance lines by the word in their remark. A tax line whose
        // remark contained "Balances" would be lost here as well.
        for (const QString &l : Lines(engine).split(QStringLiteral("; ")))
            if (!l.contains(QStringLiteral("Balances")))
                kept << l;
        QCOMPARE(kept.join(QStringLiteral("; ")), expected);
    }

    // Foreign-currency commission-tracking cash: runs per bank and G/L
    // branch truncate and mark every run's conversion line but the last
    // with a trailing blank; per payment the conversion rounds half to even.
    void conversions_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("allowBranch");
        QTest::addColumn<QString>("submitTo");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Each bank line splits into the detail amount and a conversion: 1500 - 1000 = 500 for
            // the first payment and 151 - 101 = 50 for the second. The blank at the end of the
            // first conversion remark is therefore intended and must stay in the expected text.
            QTest::newRow(qPrintable(n + " runs")) << e << 3 << "C"
                << "1/1000 Dr1500 'Quorvel Cash In Bank'; 1/1010 Cr500 'Quorvel Foreign Currency Conv '; "
                   "2/1000 Dr151 'Quorvel Cash In Bank'; 2/1010 Cr50 'Quorvel Foreign Currency Conv'";
            // With rounding, the second payment is 152 and its conversion 152 - 101 = 51. No line
            // is the last of a run here, so neither remark has the extra blank.
            QTest::newRow(qPrintable(n + " per payment")) << e << 0 << "V"
                << "-/1000 Dr1500 'Quorvel Cash In Bank'; -/1010 Cr500 'Quorvel Foreign Currency Conv'; "
                   "-/1000 Dr152 'Quorvel Cash In Bank'; -/1010 Cr51 'Quorvel Foreign Currency Conv'";
        }
    }
    void conversions()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, allowBranch);
        QFETCH(QString, submitTo);
        QFETCH(QString, expected);
        Reset(engine);
        Settings(engine, allowBranch, 1, 1, 0);
        TBooking b;
        b.SubmitTo = QStringLiteral("C");
        Sale(engine, 1000, 10, QDate(2026, 4, 2), b);
        Sale(engine, 2000, 20, QDate(2026, 4, 2), b);
        // 10.00 at 3/2 is 15.00 either way; 1.01 at 3/2 is 1.51 truncated
        // and 1.52 rounded half to even.
        TPay p;
        p.SubmitTo = submitTo;
        // Only the ratio of these two matters here. The amounts that get converted are the details
        // of 1000 and 101 cents passed to Pay.
        p.Amount = 3;
        p.Equiv = 2;
        Pay(engine, 1, p, 1000, 1000, QStringLiteral("V"));
        Pay(engine, 2, p, 2000, 101, QStringLiteral("V"));
        // Keeps the bank and conversion accounts, 1000 and 1010, and leaves out the sales and cost
        // lines of the bookings.
        QCOMPARE(Lines(engine, QStringLiteral("/10")), expected);
    }

    // One payment of 100.00 (or an airline adjustment) at a time, by the
    // kind of payment, without branches and with a balance sheet per branch.
    void payments_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("allowBranch");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        // Each row holds the kind, the lines without branches and the lines with a balance sheet
        // per branch. The client's card never touches the bank: it lowers what the client owes at
        // 1201 against the vendor at 1202.
        const QList<std::tuple<const char *, const char *, const char *>> rows = {
            {"client card", "-/1202 Dr10000; -/1201 Cr10000", "1/1202 Dr10000; 1/1201 Cr10000"},
            {"client merchant", "-/1201 Cr10000; -/1206 Dr10000 'Client CC Merchant Payments Received'",
             "1/1201 Cr10000; 1/1206 Dr10000 'Client CC Merchant Payments Received'"},
            {"client cash", "-/1000 Dr10000; -/1201 Cr10000", "1/1000 Dr10000; 1/1201 Cr10000"},
            {"vendor check", "-/1000 Dr10000; -/1202 Cr10000", "1/1000 Dr10000; 1/1202 Cr10000"},
            {"airline refund", "-/1000 Cr10000; -/1203 Dr10000", "1/1000 Dr10000; 1/1203 Cr10000"},
            {"airline adjustment", "-/1207 Cr1000; -/1203 Dr1000", "1/1207 Cr1000; 1/1203 Dr1000"},
        };
        // Every kind runs twice on each engine, once per branch setting, which makes twelve rows
        // per engine.
        for (TSqlEngine e : TestDatabases::Engines())
            for (const auto &[kind, single, multi] : rows) {
                const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ') + QLatin1String(kind);
                QTest::newRow(qPrintable(n)) << e << 0 << QString::fromLatin1(kind) << QString::fromLatin1(single);
                QTest::newRow(qPrintable(n + " by branch")) << e << 3 << QString::fromLatin1(kind)
                                                            << QString::fromLatin1(multi);
            }
    }
    void payments()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, allowBranch);
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        Reset(engine);
        Settings(engine, allowBranch, 1, 0, 0);
        TBooking b;
        b.TotalFare = 10000;
        b.SubmitTo = kind.startsWith(QLatin1String("airline")) ? QStringLiteral("A") : QStringLiteral("S");
        TPay p;
        p.Amount = p.Equiv = 10000;
        // From here to the kind checks the payment is one by the client: no SubmitTo, profile 100
        // and side "C". "client cash" matches none of the branches below and runs with exactly
        // these values.
        p.SubmitTo = QString();
        p.Profile = 100;
        QString side = QStringLiteral("C");
        // An adjustment has no payment. It is an invoice of type "A" issued within June with no
        // fare and a commission of 1000, so it must return before the April sale and the payment
        // below are added.
        if (kind == QLatin1String("airline adjustment")) {
            b.TotalFare = 0;
            b.Comm = 1000;
            Sale(engine, 1000, 10, QDate(2026, 6, 5), b, Agency, QStringLiteral("A"));
            QCOMPARE(Lines(engine), expected);
            return;
        }
        // The April date keeps the sale's own lines out of June, so the expected text holds the
        // payment's two lines and nothing else.
        Sale(engine, 1000, 10, QDate(2026, 4, 2), b);
        if (kind == QLatin1String("client card")) {
            p.Method = 3;
        } else if (kind == QLatin1String("client merchant")) {
            p.Method = 5;
        } else if (kind == QLatin1String("vendor check")) {
            p.SubmitTo = QStringLiteral("S");
            p.Method = 2;
            p.Profile = 200;
            // The side must change together with the profile: the detail then settles the vendor's
            // part of the booking and not the client's.
            side = QStringLiteral("V");
        } else if (kind == QLatin1String("airline refund")) {
            p.SubmitTo = QStringLiteral("A");
            p.Method = 2;
            p.Type = 2;
            p.Profile = 200;
            side = QStringLiteral("V");
        }
        Pay(engine, 1, p, 1000, 10000, side);
        QCOMPARE(Lines(engine), expected);
    }

    // A cash receipt of 100.00 stamped at the edges of June's last day and
    // of the first days before and after June: its lines come in exactly one
    // period, June or May or July.
    void periodBoundary_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDateTime>("stamp");
        QTest::addColumn<QString>("period");
        const QList<std::tuple<const char *, QDateTime, const char *>> stamps = {
            {"last day midnight", QDateTime(QDate(2026, 6, 30), QTime(0, 0)), "June"},
            {"last day's last second", QDateTime(QDate(2026, 6, 30), QTime(23, 59, 59)), "June"},
            {"next day midnight", QDateTime(QDate(2026, 7, 1), QTime(0, 0)), "July"},
            {"next day's last second", QDateTime(QDate(2026, 7, 1), QTime(23, 59, 59)), "July"},
            {"first day midnight", QDateTime(QDate(2026, 6, 1), QTime(0, 0)), "June"},
            {"day before's last second", QDateTime(QDate(2026, 5, 31), QTime(23, 59, 59)), "May"},
        };
        for (TSqlEngine e : TestDatabases::Engines())
            for (const auto &[name, stamp, period] : stamps)
                QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QLatin1Char(' ') + QLatin1String(name)))
                    << e << stamp << QString::fromLatin1(period);
    }
    void periodBoundary()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDateTime, stamp);
        QFETCH(QString, period);
        Reset(engine);
        TBooking b;
        b.TotalFare = 10000;
        // April lies before all three periods checked below, so the invoice adds lines to none of
        // them.
        Sale(engine, 1000, 10, QDate(2026, 4, 2), b);
        TPay p;
        p.Amount = p.Equiv = 10000;
        p.SubmitTo = QString();
        p.Profile = 100;
        p.Date = stamp.date();
        p.Time = stamp.time();
        Pay(engine, 1, p, 1000, 10000, QStringLiteral("C"));
        const QString receipt = QStringLiteral("-/1000 Dr10000; -/1201 Cr10000");
        const QList<std::tuple<QString, QDate, QDate>> periods = {{QStringLiteral("May"), QDate(2026, 5, 1), QDate(2026, 5, 31)},
                                                                 {QStringLiteral("June"), From, To},
                                                                 {QStringLiteral("July"), QDate(2026, 7, 1), QDate(2026, 7, 31)}};
        // The three periods are compared as one string, so a failure shows at once where the
        // receipt went. For a June stamp it reads "May= | June=-/1000 Dr10000; -/1201 Cr10000 |
        // July=". A receipt that falls between two periods fails, and so does one counted twice.
        QStringList got, expected;
        for (const auto &[name, first, last] : periods) {
            got << name + QLatin1Char('=') + Lines(engine, first, last);
            expected << name + QLatin1Char('=') + (name == period ? receipt : QString());
        }
        QCOMPARE(got.join(QLatin1String(" | ")), expected.join(QLatin1String(" | ")));
    }

    // The client receivable without its account: the run fails once a line
    // needs it, not in a period where that line would be 0.
    void accountNotConfigured_data() { EngineRows(); }
    void accountNotConfigured()
    {
        QFETCH(TSqlEngine, engine);
        Reset(engine);
        // The setup row stays but has no account. Further down the row is deleted altogether, and
        // both cases must give the same message.
        Exec(engine, "update GLSetup set GL_LinkNo=null where GLSetupType_LinkNo=7 and SetupNumber=1 and Agency_LinkNo=1");
        // Nothing has been sold yet, so no line needs the account and the run must end quietly
        // with no lines.
        QCOMPARE(Lines(engine), QString());
        TBooking b;
        b.TotalFare = 20000;
        Sale(engine, 1000, 10, QDate(2026, 6, 3), b);
        QCOMPARE(RaisedText([&] { Lines(engine); }), QStringLiteral("G/L Account Not Configured: Client Balances"));
        Exec(engine, "delete from GLSetup where GLSetupType_LinkNo=7 and SetupNumber=1 and Agency_LinkNo=1");
        QCOMPARE(RaisedText([&] { Lines(engine); }), QStringLiteral("G/L Account Not Configured: Client Balances"));
    }

    // A payment with an amount and no equivalent amount stops the run and
    // is named, instead of dividing by zero.
    void zeroEquivalent_data() { EngineRows(); }
    void zeroEquivalent()
    {
        QFETCH(TSqlEngine, engine);
        Reset(engine);
        TPay p;
        p.Amount = 5000;
        p.Equiv = 0;
        // Without an invoice there is no detail row, so the check has to look at the payment
        // itself and can't depend on what it was applied to.
        Pay(engine, 77, p, 0, 0, QString());
        QCOMPARE(RaisedText([&] { Lines(engine); }),
                 QStringLiteral("Payment 77 has an amount but no equivalent amount. Correct the payment before "
                                "running the End Of Period."));
        // A voided payment has neither.
        Exec(engine, "update Payment set Amount=0");
        // With both amounts at zero the payment no longer stops the run. An empty text here means
        // that nothing was raised.
        QCOMPARE(RaisedText([&] { Lines(engine); }), QString());
    }

    // A payment saved by another session while the run is under way is
    // wholly out of it, and wholly in the next run.
    void oneSnapshot_data() { EngineRows(); }
    void oneSnapshot()
    {
        QFETCH(TSqlEngine, engine);
        Reset(engine);
        Settings(engine, 0, 1, 0, 0);
        TBooking b;
        b.TotalFare = 20000;
        // Issued before June, so the first run has no lines of its own and any line found in it
        // must come from the payment saved midway.
        Sale(engine, 1000, 10, QDate(2026, 5, 3), b);
        auto db = Session(engine);
        TdmServerEndOfPeriod m;
        m.SetDatabaseDM(db.get());
        bool saved = false;
        // Called by the module while GetRecords is running. The second run calls it again, and the
        // saved flag then keeps it from inserting payment 5 a second time. The flag is captured by
        // reference and is declared outside, since it is read again after the run.
        m.AfterStep = [&](int Step) {
            if (Step != 1 || saved)
                return;
            saved = true;
            // A connection of its own, so the payment is committed independently of the run's
            // reads. If later steps read the current data and not the state at the start, the
            // payment would show up in some of them.
            auto c = m_dbs(engine).Connect();
            auto t = c->StartTransaction();
            t->Execute("insert into Payment (PaymentNo, Agency_LinkNo, PaymentDate, Profile_LinkNo, SubmitTo_LinkCode, "
                       "Bank_LinkNo, PayType_LinkNo, PayMethod_LinkNo, Amount, EquivAmount, AppExCr) values "
                       "(5, 1, '2026-06-20 09:00:00', 100, null, 1, 1, 1, 20000, 20000, 0)");
            t->Execute("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, Booking_LinkNo, "
                       "ProfileType_LinkCode, Amount) values (5, 1, 5, 1000, 1001, 'C', 20000)");
            t->Commit();
        };
        QCOMPARE(Lines(m, From, To), QString());
        // Without this check the empty result above would also pass if the callback had never been
        // called.
        QVERIFY(saved);
        // Same module and session as before: the snapshot must end with its run, or the payment
        // would be missing here as well.
        QCOMPARE(Lines(m, From, To), QStringLiteral("-/1000 Dr20000; -/1201 Cr20000"));
    }

    // The end-of-period date moves forward for an actual run, refuses while
    // a pseudo entry is pending, and goes back to the latest saved end of
    // period when asked or when the module ends without it.
    void endOfPeriodDate_data() { EngineRows(); }
    void endOfPeriodDate()
    {
        QFETCH(TSqlEngine, engine);
        Reset(engine);
        Exec(engine, "insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, Remarks) values "
                     "(1, 1, 2, '2026-04-30', '2026-04-30', 'EOP: 4/1/2026-4/30/2026')");
        // Later than agency 1's own entry. If the agency were not considered, putting the date
        // back would give 31 May and not 30 April.
        Exec(engine, "insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, Remarks) values "
                     "(2, 2, 2, '2026-05-31', 'EOP: other agency')");
        auto db = Session(engine);
        {
            // The inner block ends the module while the session is still open, because the
            // module's destructor has to write the date back.
            TdmServerEndOfPeriod m;
            m.SetDatabaseDM(db.get());
            m.UpdateEOPDate(QDateTime(To, QTime()));
            QCOMPARE(EOPDate(engine), To);
            QCOMPARE(EOPDate(engine, OtherAgency), QDate(2026, 5, 31));
            m.ResetEOPDate();
            // The date comes from the saved entry of April, not from the 31 May that was stored
            // before the move.
            QCOMPARE(EOPDate(engine), QDate(2026, 4, 30));
            // Moved again and left that way, so that the end of the block has something to put
            // back.
            m.UpdateEOPDate(QDateTime(To, QTime()));
        }
        // Ended without a saved entry: put back.
        QCOMPARE(EOPDate(engine), QDate(2026, 4, 30));

        // Type 1 is the pseudo entry, type 2 the actual one. It is pending because it has no
        // PostDate.
        Exec(engine, "insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, Remarks) values "
                     "(3, 1, 1, '2026-06-30', 'Pseudo EOP: 5/1/2026-6/30/2026')");
        TdmServerEndOfPeriod m;
        m.SetDatabaseDM(db.get());
        QCOMPARE(RaisedText([&] { m.UpdateEOPDate(QDateTime(To, QTime())); }),
                 QStringLiteral("Pseudo EOP entries exist.  You must void these entries before running an Actual EOP."));
        // The refusal must come before anything is written, so the date is still the one put back
        // earlier.
        QCOMPARE(EOPDate(engine), QDate(2026, 4, 30));
        // Posted, it no longer holds the run back; nor does another agency's.
        Exec(engine, "update JE set PostDate='2026-06-30' where JERecordNo=3");
        // Pending as well, but in agency 2. The update below succeeds only if the check looks at
        // the agency's own entries.
        Exec(engine, "insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, Remarks) values "
                     "(4, 2, 1, '2026-06-30', 'Pseudo EOP: other')");
        m.UpdateEOPDate(QDateTime(To, QTime()));
        QCOMPARE(EOPDate(engine), To);
        // Saved: the entry is the latest end of period, so putting back keeps it.
        Exec(engine, "insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, Remarks) values "
                     "(5, 1, 2, '2026-06-30', 'EOP: 5/1/2026-6/30/2026')");
        m.ResetEOPDate();
        QCOMPARE(EOPDate(engine), To);
    }

    // The client module reaches the generation and the date in-process.
    void clientModule_data() { EngineRows(); }
    void clientModule()
    {
        QFETCH(TSqlEngine, engine);
        Reset(engine);
        TBooking b;
        b.TotalFare = 20000;
        Sale(engine, 1000, 10, QDate(2026, 6, 3), b);
        TSetupSession s(m_dbs(engine), Agency);
        // The module works through the session's connection, so that session has to stay open
        // until the end of the test.
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalEndOfPeriod>(s.Connection.get());
        dm->UpdateEOPDate(QDateTime(To, QTime()));
        QCOMPARE(EOPDate(engine), To);
        dm->PrepareQuery();
        dm->GetParams().ParamByName(QStringLiteral("FromDate")).SetValue(QDateTime(From, QTime()));
        dm->GetParams().ParamByName(QStringLiteral("ToDate")).SetValue(QDateTime(To, QTime()));
        dm->GetParams().ParamByName(QStringLiteral("PseudoEOP")).SetAsBoolean(false);
        dm->RunQuery();
        // A single sale gives four lines: sales, client balance, cost and vendor balance. The
        // commission is zero, so the cost is the full 20000.
        QCOMPARE(dm->MainQueryDataset()->RecordCount(), 4);
        dm->ResetEOPDate();
        // Reset has emptied JE, so there is no saved end of period to go back to. The date then
        // becomes null and does not return to the 31 May stored at the start.
        QVERIFY(!EOPDate(engine).isValid());
    }
};

// Starts the tests without a GUI application. The class with Q_OBJECT is declared in a source
// file, so its moc output has to be included after it, as the next line does.
QTEST_GUILESS_MAIN(tst_EndOfPeriod)
#include "tst_EndOfPeriod.moc"
