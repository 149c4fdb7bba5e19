/*
 * Checks the SQL that the agent report base module builds for commission items and for
 * adjustments, first as text and then by the rows it reads on each test engine. initTestCase adds
 * invoices, items and adjustments to the report books. The data slots pair criteria with the
 * expected text and rows; a TRun opens a session, puts the criteria into the module's parameters
 * and runs the built text through that same module. The expected booking texts are put together
 * from the k constants, so a change to a join in the builder has to be repeated there.
 */
#include "support/ModuleQueryRows.h"
#include "support/ReportFixture.h"

#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "framework/server/TQueryResultDataSet.h"
#include "salesreports/server/TdmServerBaseAgentReport.h"

#include <QtTest>

// The commission-item and adjustment selects of the agent reports: the exact
// text for each kind of criteria, and the rows that text reads on each engine
// over the report books with a few commission items added.
//
// Items: 1 Jones on Delta's air booking (issued 5 Mar), 2 Jones on Delta's
// supplier booking (1 Mar), 3 Smith on Baker's air booking of 1 Jan (paid to
// the agent), 4 Smith on Baker's supplier booking of 1 Mar paid by card
// (vendor paid 12 and 13 Mar), 5 Smith on an adjustment invoice of 2 Mar.
// Adjustments: 1 Smith 10 Mar, 2 Jones 1 Feb (paid).
class tst_AgentReportSQL : public QObject
{
    Q_OBJECT

    TReportFixture m_books;

    // Must stay above kAgentJoin, which copies this text when the static members are initialised
    // in the order of their definition.
    static inline const QString kAddrBranch = QStringLiteral(
        "left Join Address A On A.AddressNo=   (select AI.Address_LinkNo from AddrInstance AI where "
        "AI.Profile_LinkNo=PA.ProfileNo and AI.AddrType_LinkNo=1) left join branch br on br.branchno=I.Branch_LinkNo "
        "and br.agency_linkno=I.agency_linkno ");
    // %1 is the kind of join: an empty argument leaves an inner join, which drops bookings without
    // an item, and "Left" keeps them.
    static inline const QString kAgentJoin =
        QStringLiteral("%1 join agentbkg ab on ab.booking_linkno=b.bookingno left join Profile PA on "
                       "PA.ProfileNo=ab.agent_linkno ") +
        kAddrBranch;
    static inline const QString kIssueFrom = QStringLiteral(
        "from Invoice I join booking b on b.invoice_linkno=I.InvoiceNo join profile pv on pv.profileno=b.vendor_linkno ");
    // Starts from the vendor payments, so a booking comes once for each matching payment detail:
    // 20011 has two and is read twice.
    static inline const QString kVendorFrom = QStringLiteral(
        "from Payment PayV join PayDtl PDV on PDV.Payment_LinkNo=PayV.PaymentNo and PDV.ProfileType_LinkCode='V' "
        "join booking b on b.bookingno=pdv.booking_linkno join profile pv on pv.profileno=b.vendor_linkno "
        "join invoice i on b.invoice_linkno=i.invoiceno ");
    static inline const QString kIssueBookingFirst = QStringLiteral(
        "from Booking B join profile pv on pv.profileno=b.vendor_linkno Join Invoice I on I.InvoiceNo=B.Invoice_LinkNo "
        "%1 Join AgentBkg AB On AB.Booking_LinkNo=B.BookingNo left join Profile PA on PA.ProfileNo=ab.agent_linkno ");
    static inline const QString kShared =
        QStringLiteral("B.ClientPayStatus_LinkCode<>'V' AND I.InvoiceType_LinkCode<>'V'");
    static inline const QString kArcNonCC = QStringLiteral("(B.SubmitTo_LinkCode='A' and B.ClientPaidByCC='N' )");
    static inline const QString kSelect = QStringLiteral("Select B.BookingNo, AB.AgentBkgNo, cast(%1 as timestamp) DatePaid ");
    // Handed to the builder, which puts "Select" in front and replaces %DatePaid()% by the date
    // column of each part, I.IssueDate or PayV.PaymentDate. The result is the text of kSelect.
    static inline const QString kSelectList = QStringLiteral("B.BookingNo, AB.AgentBkgNo, cast(%DatePaid()% as timestamp) DatePaid");

    // One module with its own session on one engine, loaded with one set of criteria. Db is
    // declared before M, so M is destroyed first, while its session still exists.
    struct TRun
    {
        std::unique_ptr<TBaseDatabaseDataModule> Db;
        TdmServerBaseAgentReport M;
        TRun(TReportFixture &Books, TSqlEngine E, const QVariantMap &Params)
        {
            // Counts on over the whole run, so no two sessions get the same alias: AGSQL1, AGSQL2
            // and so on.
            static int aliasNo = 0;
            Db = Books.Dbs(E).NewSession(QStringLiteral("AGSQL%1").arg(++aliasNo), TReportFixture::Agency);
            M.SetDatabaseDM(Db.get());
            M.CreateMainDataset();
            // The reset comes before the loop, so the criteria in Params stand over it.
            M.ParamDefs().ResetValues(true);
            for (auto it = Params.cbegin(); it != Params.cend(); ++it)
                M.ParamDefs().Params.ParamByName(it.key()).SetValue(it.value());
        }
        // "first:second" of the first two columns, sorted; a null second is "-".
        QString Rows(const QString &Sql)
        {
            // Sorting makes the result independent of the order in which an engine returns the
            // rows; the selects have no order by.
            return ModuleQueryRows(M, Sql, [](TQueryResultDataSet &R) {
                       TField *second = R.Fields(1);
                       return R.Fields(0)->AsString() + u':' + (second->IsNull() ? QStringLiteral("-") : second->AsString());
                   })
                .join(u' ');
        }
    };

private slots:
    void initTestCase()
    {
        m_books.Create(QStringLiteral("agsql"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto exec = [&](const QString &Sql) { m_books.Dbs.Exec(e, Sql, {}); };
            // Being of type A, this invoice fails the S and R condition of the air and supplier
            // categories, so its booking 30011 appears with ARCAdj alone.
            exec(QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, InvoiceNumber, "
                                "Branch_LinkNo, IssueDate, InvoiceType_LinkCode, PayStatus_LinkCode) "
                                "values (3001, 1, 102, 6101, 2, '2024-03-02', 'A', 'O')"));
            exec(QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, "
                                "TotalFare, RemitAmount, SubmitTo_LinkCode, ClientPayStatus_LinkCode, "
                                "VendorPayStatus_LinkCode, ClientPaidByCC) values (30011, 1, 3001, 201, 500, 0, 'A', "
                                "'O', 'O', 'N')"));
            // Moves booking 20011 from the supplier non-card condition to the supplier card one,
            // so its item 4 comes with SuppCC and not with SuppNonCC.
            exec(QStringLiteral("update Booking set ClientPaidByCC='Y' where BookingNo=20011"));
            // Of these three, item 3 alone has a DatePaid, which keeps it out of the unpaid
            // select.
            const char *items[] = {
                "(3, 1, 20031, 2003, 301, 1200, '2024-03-14', null)",
                "(4, 1, 20011, 2001, 301, 300, null, null)",
                "(5, 1, 30011, 3001, 301, 50, null, null)",
            };
            for (const char *item : items)
                exec(QStringLiteral("insert into AgentBkg (AgentBkgNo, Agency_LinkNo, Booking_LinkNo, Invoice_LinkNo, "
                                    "Agent_LinkNo, Amount, DatePaid, Payment_LinkNo) values ") +
                     QString::fromLatin1(item));
            exec(QStringLiteral("insert into AgentAdjustment (AgentAdjNo, Agency_LinkNo, AdjustmentDate, "
                                "Profile_LinkNo, Amount, Remarks) values (1, 1, '2024-03-10', 301, 2500, 'Bonus')"));
            exec(QStringLiteral("insert into AgentAdjustment (AgentAdjNo, Agency_LinkNo, AdjustmentDate, "
                                "Profile_LinkNo, Amount, Remarks, DatePaid) values (2, 1, '2024-02-01', 302, -1000, "
                                "'Chargeback', '2024-02-20')"));
            // Belongs to agency 2 and must stay out of the results, even when no criterion but the
            // agency applies.
            exec(QStringLiteral("insert into AgentAdjustment (AgentAdjNo, Agency_LinkNo, AdjustmentDate, "
                                "Profile_LinkNo, Amount) values (3, 2, '2024-03-10', 901, 700)"));
        }
    }
    void cleanupTestCase() { m_books.Dbs.Clear(); }

    // A category's value also picks its date: ARCNonCC 1 goes by I.IssueDate, SuppCC 3 by
    // PayV.PaymentDate. Categories with the same date share one select and are joined by OR;
    // different dates give two selects under Union All, which keeps 20011:4 twice, for the
    // payments of 12 and 13 March.
    void bookingSQL_data()
    {
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<bool>("outer");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("rows");
        // The range starts on 1 January, so booking 20031, issued that day, is inside it.
        const QVariant march1 = QDate(2024, 1, 1), march31 = QDate(2024, 3, 31);
        // With each category at 0 there is nothing to select, and the builder returns an empty
        // text that bookingSQL compares but does not run.
        QTest::newRow("no category") << QVariantMap{{"ARCNonCC", 0}, {"ARCCC", 0}, {"ARCAdj", 0}, {"SuppNonCC", 0},
                                                    {"SuppCC", 0}, {"SuppCCNoRemit", 0}, {"Quorvel", 0}}
                                     << false << QString() << QString();
        // The issue-date part for non-card air, the vendor-payment part for
        // supplier card bookings with a remittance; one row per vendor payment.
        QTest::newRow("air by issue, supplier card by vendor payment")
            << QVariantMap{{"ARCNonCC", 1}, {"SuppCC", 3}, {"FromDate", march1}, {"ToDate", march31}} << false
            << kSelect.arg("I.IssueDate") + kIssueFrom + kAgentJoin.arg(QString()) +
                   "Where (I.InvoiceType_LinkCode in ('S','R') and (" + kArcNonCC +
                   ")) AND I.IssueDate Between :FromDate and :ToDate AND " + kShared +
                   " AND I.Agency_LinkNo=:AgencyNo  Union All " + kSelect.arg("PayV.PaymentDate") + kVendorFrom +
                   kAgentJoin.arg(QString()) +
                   "Where (I.InvoiceType_LinkCode in ('S','R') and ((B.SubmitTo_LinkCode='S' and "
                   "B.ClientPaidByCC='Y' and B.RemitAmount<>0))) AND PayV.PaymentDate Between :FromDate and :ToDate "
                   "AND " + kShared + " AND PayV.Agency_LinkNo=:AgencyNo "
            << "20011:4 20011:4 20031:3 40011:1";
        // The invoice type alone picks these, without a condition on SubmitTo_LinkCode or card. No
        // dates are given, so the text has no date condition.
        QTest::newRow("adjustment invoices alone")
            << QVariantMap{{"ARCAdj", 1}} << false
            << kSelect.arg("I.IssueDate") + kIssueFrom + kAgentJoin.arg(QString()) +
                   "Where (I.InvoiceType_LinkCode='A') AND " + kShared + " AND I.Agency_LinkNo=:AgencyNo "
            << "30011:5";
        // Unpaid items only read the commission rows first, also without an agent.
        QTest::newRow("unpaid items")
            << QVariantMap{{"ARCNonCC", 1}, {"APStatus", 1}} << false
            << kSelect.arg("I.IssueDate") + kIssueBookingFirst.arg(QString()) + kAddrBranch +
                   "Where (I.InvoiceType_LinkCode in ('S','R') and (" + kArcNonCC + ")) AND " + kShared +
                   " AND AB.DatePaid is NULL AND AB.Payment_LinkNo is NULL AND I.Agency_LinkNo=:AgencyNo "
            << "40011:1";
        // Outer agents are asked for, yet the join is an inner one: the condition on
        // AB.Agent_LinkNo would drop bookings without an item anyway.
        QTest::newRow("one agent")
            << QVariantMap{{"ARCNonCC", 1}, {"SuppNonCC", 1}, {"AgentNo", 302}} << true
            << kSelect.arg("I.IssueDate") + kIssueBookingFirst.arg(QString()) + kAddrBranch +
                   "Where (I.InvoiceType_LinkCode in ('S','R') and (" + kArcNonCC +
                   " OR (B.SubmitTo_LinkCode='S' and B.ClientPaidByCC='N' ))) AND " + kShared +
                   " AND AB.Agent_LinkNo=:AgentNo AND AB.Agency_LinkNo=:AgencyNo AND I.Agency_LinkNo=:AgencyNo "
            << "40011:1 40021:2";
        // Bookings without an item stay with null agent columns.
        QTest::newRow("outer agents, open air bookings")
            << QVariantMap{{"ARCNonCC", 1}, {"ARCCS", 1}, {"FromDate", QDate(2024, 2, 1)}, {"ToDate", QDate(2024, 3, 10)}}
            << true
            << kSelect.arg("I.IssueDate") + kIssueFrom + kAgentJoin.arg("Left") +
                   "Where (I.InvoiceType_LinkCode in ('S','R') and (" + kArcNonCC +
                   ")) AND I.IssueDate Between :FromDate and :ToDate AND " + kShared +
                   " AND (B.SubmitTo_LinkCode<>'A' or (B.ClientPayStatus_LinkCode='O')) AND I.Agency_LinkNo=:AgencyNo "
            << "10011:- 40011:1";
    }
    void bookingSQL()
    {
        QFETCH(QVariantMap, params);
        QFETCH(bool, outer);
        QFETCH(QString, sql);
        QFETCH(QString, rows);
        for (TSqlEngine e : TestDatabases::Engines()) {
            TRun run(m_books, e, params);
            const QString built = run.M.BuildAgentBookingSQL(kSelectList, QString(), outer);
            // Printed without quotes or escapes, so a differing text can be read and copied as it
            // is.
            if (built != sql)
                qWarning().noquote() << built;
            QCOMPARE(built, sql);
            if (built.isEmpty())
                continue;
            QString read;
            // RaisedText turns an exception into its message, empty if there was none, so a
            // statement that an engine rejects is reported with that engine's name.
            const QString error = RaisedText([&] { read = run.Rows(built); });
            QVERIFY2(error.isEmpty(), qPrintable(TestDatabases::EngineName(e) + ": " + error));
            QCOMPARE(read, rows);
        }
    }

    // A list from outside is bound, never pasted into the text.
    void listsBound()
    {
        for (TSqlEngine e : TestDatabases::Engines()) {
            TRun run(m_books, e, {{"ARCNonCC", 1}, {"SuppNonCC", 1}, {"BranchList", "2,1000"}, {"TravelTypeList", "1) or (1=1"}});
            // The list is checked while the text is built. "1) or (1=1" is no list of numbers and
            // would add a condition of its own, so the build stops and names the parameter.
            QCOMPARE(RaisedText([&] { run.M.BuildAgentBookingSQL(kSelectList, QString(), false); }),
                     QStringLiteral("Invalid List Parameter: TravelTypeList"));
            TRun branches(m_books, e, {{"ARCNonCC", 1}, {"SuppNonCC", 1}, {"BranchList", "1000"}});
            const QString sql = branches.M.BuildAgentBookingSQL(kSelectList, QString(), false);
            // The number is missing from the text, yet the rows still follow the list: 20031 of
            // branch 2 is gone. The text is run on the module that built it, since that one holds
            // the criteria.
            QVERIFY(!sql.contains(QStringLiteral("1000")));
            QString read;
            QCOMPARE(RaisedText([&] { read = branches.Rows(sql); }), QString());
            QCOMPARE(read, QStringLiteral("40011:1 40021:2"));
            // A branch group replaces the list: Baker's branch 2 only.
            TRun group(m_books, e, {{"ARCNonCC", 1}, {"SuppNonCC", 1}, {"BranchGroup", 50}, {"BranchList", "1000"}});
            // BranchList 1000 alone gave 40011 and 40021, which are gone once BranchGroup is set
            // as well.
            QCOMPARE(RaisedText([&] { read = group.Rows(group.M.BuildAgentBookingSQL(kSelectList, QString(), false)); }),
                     QString());
            QCOMPARE(read, QStringLiteral("20031:3"));
        }
    }

    void adjustmentSQL_data()
    {
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("rows");
        // Adjustment 2 is paid, belongs to agent 302 and is dated 1 February, so each of the other
        // criteria would shut it out. AgentAdjNo replaces them; the agency condition stays.
        QTest::newRow("one adjustment whatever the rest")
            << QVariantMap{{"AgentAdjNo", 2}, {"APStatus", 1}, {"AgentNo", 301}, {"FromDate", QDate(2024, 3, 1)}}
            << "Where AJ.Agency_LinkNo=:AgencyNo AND AJ.AgentAdjNo=:AgentAdjNo" << "302:2";
        QTest::newRow("unpaid of one agent")
            << QVariantMap{{"APStatus", 1}, {"AgentNo", 301}}
            << "Where AJ.Agency_LinkNo=:AgencyNo AND AJ.DatePaid Is Null AND AJ.Profile_LinkNo=:AgentNo" << "301:1";
        // Both adjustments of the agency lie in the range, so it is APStatus 2 that leaves out the
        // unpaid number 1.
        QTest::newRow("paid in a range")
            << QVariantMap{{"APStatus", 2}, {"FromDate", QDate(2024, 1, 1)}, {"ToDate", QDate(2024, 3, 31)}}
            << "Where AJ.Agency_LinkNo=:AgencyNo AND AJ.AdjustmentDate Between :FromDate and :ToDate AND "
               "AJ.DatePaid Is Not Null"
            << "302:2";
        QTest::newRow("the agency's all") << QVariantMap{} << "Where AJ.Agency_LinkNo=:AgencyNo" << "301:1 302:2";
    }
    void adjustmentSQL()
    {
        QFETCH(QVariantMap, params);
        QFETCH(QString, where);
        QFETCH(QString, rows);
        for (TSqlEngine e : TestDatabases::Engines()) {
            TRun run(m_books, e, params);
            // Filled beforehand to show that the builder gives WhereSQL back unchanged; conditions
            // already gathered there must survive the call.
            run.M.WhereSQL = QStringList{QStringLiteral("kept")};
            const QString sql = run.M.BuildAgentAdjustmentSQL();
            QVERIFY(sql.startsWith(QStringLiteral("SELECT PA.InterfaceId, PA.Name, AJ.AdjustmentDate IssueDate,  ")));
            QVERIFY(sql.endsWith(QStringLiteral("left join branch b on b.branchno=:BranchNo and "
                                                "b.agency_linkno=AJ.agency_linkno ") + where));
            QCOMPARE(run.M.WhereSQL, QStringList{QStringLiteral("kept")});
            // ProfileNo and AgentAdjNo of each adjustment.
            const QString select = QStringLiteral("Select X.ProfileNo, X.AgentAdjNo from (") + sql + QStringLiteral(") X");
            // The text is wrapped as X because Rows reads the first two columns, which in the text
            // itself are InterfaceId and Name.
            QString read;
            const QString error = RaisedText([&] { read = run.Rows(select); });
            QVERIFY2(error.isEmpty(), qPrintable(TestDatabases::EngineName(e) + ": " + error));
            QCOMPARE(read, rows);
        }
    }
};

QTEST_GUILESS_MAIN(tst_AgentReportSQL)
#include "tst_AgentReportSQL.moc"
