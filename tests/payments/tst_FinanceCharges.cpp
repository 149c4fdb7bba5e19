/*
 * Runs finance charge passes in process on each database engine and checks what they leave stored.
 * A test that touches the database first calls Fill, which wipes the tables and inserts the same
 * six invoices, then opens a session, sets the invoice permission with Allow if it makes a pass,
 * and hands a TPass to Run. Run goes through the client module, while Charges and InvoiceCount
 * read the outcome straight from the database. Amounts are whole cents and the rate is in tenths
 * of a percent, so a charge is balance times rate over 1000.
 */
#include "../setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "payments/client/TDMLocalFinChg.h"
#include "payments/server/TdmServerFinChg.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

// Finance charges over stored invoices: the balances per client, the charge
// and its rounding, the invoices of a pass with their numbers, the refusals
// that leave everything as it was, and a pass that fails half way.
class tst_FinanceCharges : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Runs on through the whole class and is not reset by Fill, so a booking key is not used twice
    // even across engines.
    int m_nextBooking = 9001;

    void Exec(TSqlEngine E, const char *Sql, const QVariantMap &Params = {})
    {
        m_dbs.Exec(E, QString::fromLatin1(Sql), Params);
    }
    // No is the printed number and the key is 9000 + No, so Booking can be given the same small
    // number. PartPay is what the client has already paid, in cents, and is entered as a positive
    // amount.
    void Invoice(TSqlEngine E, int No, qint64 Client, const QDate &Issued, qint64 PartPay, int Agency = 1)
    {
        Exec(E, "insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, Client_LinkNo, InvoiceNumber, "
                "InvoiceType_LinkCode, PayStatus_LinkCode, IssueDate, PartPayAmt) values (:N, :A, 1, :C, :NUM, 'S', "
                "'O', :D, :P)",
             {{"N", 9000 + No}, {"NUM", No}, {"A", Agency}, {"C", Client}, {"D", Issued}, {"P", PartPay}});
    }
    // Invoice is the small number given to Invoice(), turned into the key here, so that call comes
    // first. The defaults make a booking that counts towards the balance; "C" as SubmitTo or as
    // Client takes it out. Vendor 200 and travel type 1 differ from the 300 and 4 of a pass, so a
    // charge that copied them from the old booking would show up in Charges.
    void Booking(TSqlEngine E, int Invoice, qint64 TotalFare, const char *SubmitTo = "S", const char *Client = "O",
                 int Agency = 1)
    {
        Exec(E, "insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TravelType_LinkNo, SubmitTo_LinkCode, "
                "ClientPayStatus_LinkCode, VendorPayStatus_LinkCode, TotalFare, CommAmt, Vendor_LinkNo) values (:N, "
                ":A, :I, 1, :S, :C, 'O', :TF, 0, 200)",
             {{"N", m_nextBooking++}, {"A", Agency}, {"I", 9000 + Invoice}, {"S", QString::fromLatin1(SubmitTo)},
              {"C", QString::fromLatin1(Client)}, {"TF", TotalFare}});
    }
    // Keys from 9000 up, clear of the generators. Client 101: 500.00 open less 200.00 paid; 102: 100.00 on an ARC
    // booking beside a commission and a paid one; 103: paid as much as it
    // owes; 104: 30.00 in the range, 10.00 before it; 105: another agency.
    void Fill(TSqlEngine E)
    {
        // Also removes the charges an earlier test or data row stored. Without that, number 1000
        // would already be taken in branch 1 and the next pass would be refused.
        for (const char *t : {"Booking", "Invoice", "Marketing", "VESKO_Global"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        // The closed period ends on this day. The invoice date of a pass has to lie after it.
        Exec(E, "insert into VESKO_Global (Agency_LinkNo, EOPDate) values (1, :D)", {{"D", QDate(2026, 5, 31)}});
        const QDate in(2026, 6, 10);
        Invoice(E, 1, 101, in, 20000);
        Booking(E, 1, 30000);
        Booking(E, 1, 20000);
        Invoice(E, 2, 102, in, 0);
        Booking(E, 2, 10000, "A");
        Booking(E, 2, 99999, "C");
        Booking(E, 2, 50000, "S", "C");
        Invoice(E, 3, 103, in, 20000);
        Booking(E, 3, 20000);
        Invoice(E, 4, 104, in, 0);
        Booking(E, 4, 3000);
        Invoice(E, 5, 104, QDate(2026, 5, 1), 0);
        Booking(E, 5, 1000);
        Invoice(E, 6, 105, in, 0, 2);
        Booking(E, 6, 1000, "S", "O", 2);
    }
    // One text per charge invoice, in number order: number, client, fare, commission,
    // confirmation, the three booking codes, vendor, travel type, then branch, type and status.
    // The key range 1 to 8999 picks out the generated keys; it leaves out the invoices of Fill
    // from 9001 up and the extra rows that tests insert under negative keys.
    QString Charges(TSqlEngine E)
    {
        return m_dbs.Texts(
            E, QStringLiteral("select I.InvoiceNumber || ':' || I.Client_LinkNo || ':' || B.TotalFare || ':' || "
                              "B.CommAmt || ':' || B.ConfirmNo || ':' || B.SubmitTo_LinkCode || "
                              "B.ClientPayStatus_LinkCode || B.VendorPayStatus_LinkCode || ':' || B.Vendor_LinkNo || "
                              "':' || B.TravelType_LinkNo || ':' || I.Branch_LinkNo || I.InvoiceType_LinkCode || "
                              "I.PayStatus_LinkCode from Invoice I join Booking B on B.Invoice_LinkNo = I.InvoiceNo "
                              "where I.InvoiceNo between 1 and 8999 order by I.InvoiceNumber"));
    }
    // Counts every invoice of every agency, the inserted ones too, so it only means something
    // compared with a count taken earlier in the same test.
    QString InvoiceCount(TSqlEngine E)
    {
        return m_dbs.Texts(E, QStringLiteral("select count(*) from Invoice"));
    }
    // The defaults describe a pass that succeeds over the data of Fill and makes three invoices. A
    // test changes just the field it is about. Start lies well above the numbers 1 to 6 that Fill
    // uses in the same branch.
    struct TPass
    {
        QDate From{2026, 6, 1}, To{2026, 6, 30};
        QString Group;
        qint64 Start = 1000;
        qint64 Vendor = 300;
        qint32 Rate = 15;
        QDate InvoiceDate{2026, 7, 1};
    };
    // Returns the number of invoices made. The fixed 1 is the branch and the fixed 4 the travel
    // type, both found again in the text of Charges. An unset From is handed on as an invalid
    // QDateTime, which the "no dates" refusal relies on.
    static qint32 Run(TSetupSession &S, const TPass &P)
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalFinChg>(S.Connection.get());
        return dm->CreateFinanceCharges(QDateTime(P.From, QTime(0, 0)), QDateTime(P.To, QTime(0, 0)), P.Group, 1,
                                        P.Start, P.Vendor, P.Rate, 4,
                                        P.InvoiceDate.isValid() ? QDateTime(P.InvoiceDate, QTime(0, 0)) : QDateTime());
    }
    // Level 1 is enough to create invoices, 0 is refused. It has to be set on the session before
    // Run.
    static void Allow(TSetupSession &S, int Level)
    {
        S.Database->SetAppType(1);
        S.Database->KDVUserPermissions().InvoicePermissions = Level;
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("financecharges"));
        // Refuses the invoice of a client listed in FinChgRefuse.
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Stays empty except during allOrNone, so the trigger lets all other inserts through.
            m_dbs.Exec(e, QStringLiteral("create table FinChgRefuse (ClientNo bigint)"));
            if (e == TSqlEngine::Firebird) {
                // Firebird raises a named exception, which must exist before the trigger that uses
                // it is created.
                m_dbs.Exec(e, QStringLiteral("create exception FinChgRefused 'refused'"));
                m_dbs.Exec(e, QStringLiteral("create trigger FinChg_Refuse for Invoice before insert as begin "
                                             "if (exists (select 1 from FinChgRefuse where ClientNo = "
                                             "new.Client_LinkNo)) then exception FinChgRefused; end"));
            } else {
                // PostgreSQL keeps the trigger body in a function, so that comes first. A
                // before-insert row trigger has to return new, or the row would not be inserted.
                m_dbs.Exec(e, QStringLiteral("create function finchg_refuse() returns trigger as $f$ begin "
                                             "if exists (select 1 from FinChgRefuse where ClientNo = "
                                             "new.Client_LinkNo) then raise exception 'refused'; end if; "
                                             "return new; end $f$ language plpgsql"));
                m_dbs.Exec(e, QStringLiteral("create trigger finchg_refuse before insert on Invoice for each row "
                                             "execute function finchg_refuse()"));
            }
        }
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    // Exact halves go to the even cent: 250 * 10 / 1000 = 2.5 gives 2, while 350 * 10 / 1000 = 3.5
    // gives 4. The other rows lie off the half and round to the nearest cent: 0.4 to 0 and 2.6 to
    // 3.
    void charge_data()
    {
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<qint32>("rate");
        QTest::addColumn<qint64>("charge");
        QTest::newRow("1.5 percent of 300.00") << qint64(30000) << 15 << qint64(450);
        QTest::newRow("half cent down to even") << qint64(250) << 10 << qint64(2);
        QTest::newRow("half cent up to even") << qint64(350) << 10 << qint64(4);
        QTest::newRow("under half a cent") << qint64(40) << 10 << qint64(0);
        QTest::newRow("above half a cent") << qint64(260) << 10 << qint64(3);
    }
    void charge()
    {
        QFETCH(qint64, balance);
        QFETCH(qint32, rate);
        QFETCH(qint64, charge);
        QCOMPARE(TdmServerFinChg::FinanceCharge(balance, rate), charge);
    }

    // Each expected entry is client:balance:kind. Kind 0 sums the open bookings and kind 1 is the
    // part payment as a negative amount, so 101 has 30000 + 20000 = 50000 and -20000. A client
    // without a part payment has no kind 1 row. Client 103 is still listed here although its two
    // rows cancel out; it is the pass that makes no invoice for it.
    void balances_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("rows");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString name = TestDatabases::EngineName(e);
            QTest::addRow("%s all clients", qPrintable(name))
                << e << QString() << QStringLiteral("101:50000:0,101:-20000:1,102:10000:0,103:20000:0,103:-20000:1,"
                                                    "104:3000:0");
            QTest::addRow("%s client group", qPrintable(name))
                << e << QStringLiteral("gold") << QStringLiteral("101:50000:0,101:-20000:1");
        }
    }
    void balances()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, group);
        QFETCH(QString, rows);
        Fill(engine);
        Exec(engine, "insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, MarketingType_LinkNo, "
                     "MarketingValue) values (1, 1, 101, 1, 'GOLD')");
        TSetupSession session(m_dbs(engine), 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalFinChg>(session.Connection.get());
        // The parameters are filled between PrepareQuery and RunQuery.
        dm->PrepareQuery();
        dm->ParamByName(QStringLiteral("FromDate")).SetValue(QDateTime(QDate(2026, 6, 1), QTime(0, 0)));
        dm->ParamByName(QStringLiteral("ToDate")).SetValue(QDateTime(QDate(2026, 6, 30), QTime(0, 0)));
        // Left unset, the group parameter selects all clients. The stored value is GOLD, so the
        // direct query gets the name in upper case.
        if (!group.isEmpty())
            dm->ParamByName(QStringLiteral("ClientGroup")).SetValue(group.toUpper());
        dm->RunQuery();
        QStringList got;
        TClientDataSet &ds = *dm->MainQueryDataset();
        for (ds.First(); !ds.Eof(); ds.Next())
            got << QStringLiteral("%1:%2:%3")
                       .arg(ds.FieldByName(QStringLiteral("Client_LinkNo"))->AsLargeInt())
                       .arg(ds.FieldByName(QStringLiteral("Balance"))->AsLargeInt())
                       .arg(ds.FieldByName(QStringLiteral("Kind"))->AsInteger());
        QCOMPARE(got.join(QLatin1Char(',')), rows);
        // Run gets the group as typed, in lower case, and must still find client 101 alone: (50000
        // - 20000) * 15 / 1000 = 450.
        if (!group.isEmpty()) {
            Allow(session, 1);
            TPass p;
            p.Group = group;
            QCOMPARE(Run(session, p), 1);
            QCOMPARE(Charges(engine), QStringLiteral("1000:101:450:450:FIN CHG:SOO:300:4:1SO"));
        }
    }

    void pass_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("start");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " from 1000")) << e << qint64(1000);
            // Invoice numbers are 64-bit: a run may pass the 32-bit range.
            QTest::newRow(qPrintable(n + " across 32 bits")) << e << qint64(2147483646);
        }
    }
    void pass()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, start);
        Fill(engine);
        // Number 1000 of another branch and of a refund do not stand in the way.
        Exec(engine, "insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, InvoiceType_LinkCode) "
                     "values (-1, 1, 2, 1000, 'S')");
        Exec(engine, "insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, InvoiceType_LinkCode) "
                     "values (-2, 1, 1, 1001, 'R')");
        TSetupSession session(m_dbs(engine), 1);
        Allow(session, 1);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalFinChg>(session.Connection.get());
        // Passes if it raises nothing: start and the two numbers after it are free in branch 1. In
        // the second data row these end at 2147483648, one past the largest signed 32-bit number.
        dm->CheckInvoiceNumberRange(1, start, 3);
        TPass p;
        p.Start = start;
        QCOMPARE(Run(session, p), 3);
        // 102 is charged 10000 * 15 / 1000 = 150 and 104 is charged 3000 * 15 / 1000 = 45. Client
        // 103 owes nothing and uses up no number, so 104 follows directly with start + 2.
        QCOMPARE(Charges(engine), QStringLiteral("%1:101:450:450:FIN CHG:SOO:300:4:1SO,"
                                                 "%2:102:150:150:FIN CHG:SOO:300:4:1SO,"
                                                 "%3:104:45:45:FIN CHG:SOO:300:4:1SO")
                                      .arg(start)
                                      .arg(start + 1)
                                      .arg(start + 2));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(distinct I.IssueDate) from Invoice I where "
                                                    "I.InvoiceNo between 1 and 8999 and I.IssueDate = :D"),
                             {{QStringLiteral("D"), QDate(2026, 7, 1)}}),
                 QStringLiteral("1"));
        // The numbers are taken now.
        QCOMPARE(RaisedText([&] { dm->CheckInvoiceNumberRange(1, start - 2, 3); }),
                 QStringLiteral("Invalid starting invoice number"));
        // With start 1000 the refused range was 998 to 1000, touching the first new invoice; this
        // one is 997 to 999 and ends just before it.
        dm->CheckInvoiceNumberRange(1, start - 3, 3);
    }

    // The texts in what are matched literally in refusals(). A new row needs its own branch there,
    // or the pass runs unchanged and nothing is refused.
    void refusals_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        struct
        {
            const char *what;
            const char *message;
        } rows[] = {
            {"closed period", "Finance Charge Invoice Date Cannot Be In A Closed Period"},
            {"number taken", "Invalid starting invoice number"},
            {"numbers past ten digits", "Invalid starting invoice number"},
            {"no balances", "No Client Balances found"},
            {"no dates", "Invalid Date Range."},
            {"no vendor", "Vendor Name Is Missing."},
            {"no rate", "Finance Rate must be specified"},
            {"read only", "You Do Not Have Permission To Create Invoices"},
        };
        for (TSqlEngine e : TestDatabases::Engines())
            for (const auto &r : rows)
                QTest::addRow("%s %s", qPrintable(TestDatabases::EngineName(e)), r.what)
                    << e << QString::fromLatin1(r.what) << QString::fromLatin1(r.message);
    }
    void refusals()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, what);
        QFETCH(QString, message);
        Fill(engine);
        TSetupSession session(m_dbs(engine), 1);
        Allow(session, what == u"read only" ? 0 : 1);
        TPass p;
        // Each branch spoils one thing. The closed period case uses the period's last day itself.
        // Number 1002 is the last of the three the pass needs, so checking only the first would
        // miss it. From 9999999998 the third number is 10000000000, which has eleven digits.
        if (what == u"closed period")
            p.InvoiceDate = QDate(2026, 5, 31);
        else if (what == u"number taken")
            Exec(engine, "insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, "
                         "InvoiceType_LinkCode) values (-1, 1, 1, 1002, 'S')");
        else if (what == u"numbers past ten digits")
            p.Start = Q_INT64_C(9999999998);
        else if (what == u"no balances")
            p.From = p.To = QDate(2025, 1, 1);
        else if (what == u"no dates")
            p.From = QDate();
        else if (what == u"no vendor")
            p.Vendor = 0;
        else if (what == u"no rate")
            p.Rate = 0;
        // Taken after the branches above, since "number taken" adds an invoice of its own.
        const QString before = InvoiceCount(engine);
        QCOMPARE(RaisedText([&] { Run(session, p); }), message);
        QCOMPARE(InvoiceCount(engine), before);
    }

    // The third invoice of the pass fails: the first two go too.
    void allOrNone_data() { EngineRows(); }
    void allOrNone()
    {
        QFETCH(TSqlEngine, engine);
        Fill(engine);
        // Has to follow Fill, whose own invoices for client 104 the trigger would refuse as well.
        // Clients are charged in the order 101, 102, 104, so two invoices are already made when
        // this one fails.
        Exec(engine, "insert into FinChgRefuse (ClientNo) values (104)");
        TSetupSession session(m_dbs(engine), 1);
        Allow(session, 1);
        const QString before = InvoiceCount(engine);
        const QString failure = RaisedText([&] { Run(session, TPass{}); });
        // Comes before the checks, because a failing check leaves the function at once and the row
        // would stay behind to block later inserts for client 104.
        Exec(engine, "delete from FinChgRefuse");
        QVERIFY2(failure.contains(QStringLiteral("refused")), qPrintable(failure));
        QCOMPARE(InvoiceCount(engine), before);
        // Bookings are counted separately, as the invoice count would not show a charge booking
        // left without its invoice. The bookings of Fill carry no confirmation text.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Booking where ConfirmNo = 'FIN CHG'")),
                 QStringLiteral("0"));
        // The same pass afterwards makes all three.
        QCOMPARE(Run(session, TPass{}), 3);
    }
};

QTEST_GUILESS_MAIN(tst_FinanceCharges)
#include "tst_FinanceCharges.moc"
