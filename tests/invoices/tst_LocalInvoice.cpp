/*
 * Exercises TDMLocalInvoice both in its client datasets and in the rows it finally stores. Some
 * tests work by hand: NewInvoice opens a head row and bookings, segments and agents are added or
 * copied beneath it. Others build a batch, which runs from StartTransaction through InsertInvoice,
 * the bookings with their children and the payments to CommitTransaction. New rows carry negative
 * keys until they are saved, and children refer to their booking by that key. The databases are
 * shared between the tests, so those that count or compare stored rows empty the tables with Clear
 * first.
 */
#include "../setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "framework/client/TSessionValues.h"
#include "invoices/client/EAbortOperation.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "invoices/client/TDMLocalNewInvoice.h"
#include "platform/dataset/Field.h"

#include <QRegularExpression>

// The first-generation invoice client module on the server module in
// process: new rows and their numbering, copies into refunds and
// adjustments, the pass before a save, tax details by code, the agent-paid
// test, and the batch that builds one invoice and saves it whole or not at
// all.
class tst_LocalInvoice : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // The module receives the session's connection as a raw pointer. Declare the session before
    // the module, as the tests do, so that it is destroyed after it.
    static std::unique_ptr<TDMLocalInvoice> Module(TSetupSession &S)
    {
        return TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(S.Connection.get());
    }
    // Spells a null column as the word null, so that an expected string can tell a column that was
    // not filled from one that holds an empty text.
    static QString Text(TDataSet &Ds, const char *Name)
    {
        TField *f = Ds.FieldByName(QString::fromLatin1(Name));
        return f->IsNull() ? QStringLiteral("null") : f->AsString();
    }
    // The named columns of the current row, joined by "/".
    static QString RowOf(TDataSet &Ds, const QList<const char *> &Names)
    {
        QStringList cols;
        for (const char *n : Names)
            cols << Text(Ds, n);
        return cols.join(u'/');
    }
    // Reads a column as a 64-bit integer. It serves for keys such as BookingNo as well as for
    // amounts, and unlike Text it does not mark a null.
    static qint64 Cents(TDataSet &Ds, const char *Name) { return Ds.FieldByName(QString::fromLatin1(Name))->AsLargeInt(); }
    // Starts a batch with invoice number 1 of client 100, sent with PayStatus.
    static void StartSale(TDMLocalInvoice &Inv, const QString &PayStatus)
    {
        // Leaves the transaction open: the caller adds bookings and payments and then commits.
        // InsertInvoice writes to recNo and number, so they have to be variables, although this
        // helper drops what comes back and its callers look at the stored rows instead.
        Inv.StartTransaction();
        qint64 recNo = 0, number = 1;
        Inv.InsertInvoice(recNo, 100, QDateTime(QDate(2026, 6, 1), QTime()), 1, QString(), QString(), QString(), -1,
                          PayStatus, QStringLiteral("S"), number, QDateTime(), QString(), -1, QString());
    }
    // An open airline booking of 100.00 with its ticket, paid by card or not.
    static TNewBookingValues TicketedBooking(qint64 Index, const QString &Ticket, bool PaidByCard)
    {
        TNewBookingValues v;
        v.IndexNo = Index;
        v.VendorNo = 200;
        v.TotalFare = 10000;
        // The submit-to code decides what becomes of the ticket. A booking with code A keeps its
        // number, while bookingRowValues shows one with code S losing it.
        v.SubmitTo = QStringLiteral("A");
        v.StartTicketNo = Ticket;
        v.ClientPayStatus = QStringLiteral("O");
        v.VendorPayStatus = QStringLiteral("O");
        v.IntlInd = QStringLiteral("D");
        v.ClientPaidByCC = PaidByCard;
        return v;
    }
    // The named columns of every row, "a/b" per row, rows joined by spaces.
    static QString Rows(TClientDataSet &Ds, const QList<const char *> &Names)
    {
        // Walks the dataset to its end and leaves it there. Segments, agents and tax details show
        // the rows of the current booking, so a caller that wants to read those afterwards has to
        // call First or Locate on the bookings again.
        QStringList rows;
        for (Ds.First(); !Ds.Eof(); Ds.Next()) {
            QStringList cols;
            for (const char *n : Names)
                cols << Text(Ds, n);
            rows << cols.join(u'/');
        }
        return rows.join(u' ');
    }
    void Clear(TSqlEngine E)
    {
        // Goes from the referring tables to the ones they refer to, with Invoice and Branch last.
        // The branch is then inserted anew without any counters, which is why the first number
        // drawn after Clear is 1.
        for (const char *t : {"CityPair", "TaxDetail", "UDIDS", "AgentBkg", "Segments", "PayDtl", "Payment", "Booking",
                              "Invoice", "Branch"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        m_dbs.Exec(E, QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, 1, 'Main')"));
    }
    // Gives the count as text, the form in which Texts returns it, so the tests compare it with a
    // string.
    QString Count(TSqlEngine E, const char *Table)
    {
        return m_dbs.Texts(E, QStringLiteral("select count(*) from %1").arg(QLatin1String(Table)));
    }

    // A booking under Inv's current invoice with an agent at Rate on the
    // commission, an agent without a rate, a segment and a tax detail.
    static qint64 AddSourceBooking(TDMLocalInvoice &Inv, const QString &SubmitTo, const QString &Ticket,
                                   const QString &ClientStatus = QStringLiteral("C"))
    {
        // Sets a distinct value in nearly every money column, so that a copy which swaps two
        // columns or forgets one shows up in the comparison. Rates are in hundredths of a percent:
        // CommRate 500 is 5.00 %, which on 100000 gives the CommAmt of 5000.
        TNewBookingValues v;
        v.VendorNo = 9;
        v.SubmitTo = SubmitTo;
        v.StartTicketNo = Ticket;
        v.EndTicketNo = Ticket;
        v.OrigTicketNo = QStringLiteral("0009");
        v.ClientPayStatus = ClientStatus;
        v.VendorPayStatus = QStringLiteral("C");
        v.TotalFare = 100000;
        v.CommAmt = 5000;
        v.CommRate = 500;
        v.Tax1Amt = 1200;
        v.GSTAmt = 300;
        v.QSTAmt = 40;
        v.ConvTotalFare = 80000;
        v.ConvRate = 12500;
        v.FareCode = QStringLiteral("Y");
        v.Itinerary = QStringLiteral("YUL/CDG");
        v.DepartDate = QDate(2026, 7, 1);
        v.ClientPaidByCC = true;
        qint64 booking = -1;
        // The variable goes in as -1 and comes back with the new booking's provisional key. The
        // segment, agents, field and tax detail below are attached by that key, so the booking has
        // to be inserted first.
        Inv.InsertBookingFull(booking, -1, v);
        Inv.InsertSegment(1, -1, booking, QStringLiteral("AC"), QStringLiteral("CDG"), QDateTime(), QString(),
                          QStringLiteral("YUL"), QDateTime(), QStringLiteral("Y"), QStringLiteral("870"), 90000,
                          QStringLiteral("Y"), QString(), 3400, QString(), QString());
        // This agent has a paid date and a rate of 1000, that is 10.00 % of the 5000 commission,
        // which is the amount of 500. The next agent has neither a date nor a rate, just an amount
        // of 300. Copies treat the two differently, and agentPaid relies on the one date.
        Inv.InsertAgentBkg(-1, booking, 1, 300, QDateTime(QDate(2026, 7, 2), QTime()), QString(), 500, 1000,
                           QStringLiteral("I"), QString());
        Inv.InsertAgentBkg(-1, booking, 2, 301, QDateTime(), QString(), 300, 0, QStringLiteral("O"), QString());
        Inv.InsertUDID(-1, booking, 4, QStringLiteral("DEPT"));
        // The blanks around the code are deliberate: refundCopy expects to read it back as XG.
        Inv.InsertTaxDetail(booking, QStringLiteral(" XG "), 700);
        return booking;
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("localinvoice")); }
    void cleanupTestCase() { m_dbs.Clear(); }
    // Runs after each data row. It puts back the two session values that tests here change, the
    // country version and the cached period end; left in place, they would alter how later tests
    // copy bookings and assign taxes.
    void cleanup()
    {
        TSessionValues::Current().CountryVersionNo = 1;
        TSessionValues::Current().InvalidateEOPDate();
    }

    void newInvoiceNumbersItsBookings_data() { EngineRows(); }
    // Creates rows by hand and checks the values the module fills in itself, first without and
    // then with a key from the server.
    void newInvoiceNumbersItsBookings()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = Module(session);
        // With false as the second argument no key is fetched and the new invoice is numbered -1.
        // With true, as at the end of this test, the key is already a positive one.
        QCOMPARE(inv->NewInvoice(QStringLiteral("S"), false), qint64(-1));
        TClientDataSet &head = *inv->MainQueryDataset();
        QCOMPARE(QStringList({Text(head, "InvoiceNo"), Text(head, "PayStatus_LinkCode"), Text(head, "Branch_LinkNo"),
                              Text(head, "InvoiceNumber"), Text(head, "PartPayAmt")})
                     .join(u' '),
                 QStringLiteral("-1 O -1 0 0"));
        QCOMPARE(head.FieldByName(QStringLiteral("IssueDate"))->AsDateTime().date(), QDate::currentDate());
        head.Post();
        TClientDataSet &b = inv->BookingCDS();
        // Nothing is set between Append and Post, so the values compared below are defaults
        // supplied by the module, including the running IndexNo 1 and 2 and the link to invoice
        // -1.
        for (int i = 0; i < 2; ++i) {
            b.Append();
            b.Post();
        }
        QCOMPARE(Rows(b, {"IndexNo", "Invoice_LinkNo", "TicketType_LinkNo", "ClientPaidByCC", "CCDataMasked",
                          "TotalFare", "Vendor_LinkNo"}),
                 QStringLiteral("1/-1/1/N/N/0/0 2/-1/1/N/N/0/0"));
        b.First();
        const qint64 first = Cents(b, "BookingNo");
        b.Next();
        // Booking keys have to lie below -1, because -1 is what callers pass when there is no key
        // yet, and they must differ, or children could not be told apart by booking.
        QVERIFY(first < -1 && Cents(b, "BookingNo") < -1 && Cents(b, "BookingNo") != first);
        // A segment and an agent take the current booking's keys.
        inv->SegmentCDS().Append();
        inv->SegmentCDS().Post();
        QCOMPARE(Cents(inv->SegmentCDS(), "Booking_LinkNo"), Cents(b, "BookingNo"));
        QCOMPARE(Text(inv->SegmentCDS(), "IndexNo"), QStringLiteral("0"));

        // With a key from the server.
        QVERIFY(inv->NewInvoice(QStringLiteral("S"), true) > 0);
        QCOMPARE(inv->MainQueryDataset()->FieldByName(QStringLiteral("InvoiceNo"))->AsLargeInt() > 0, true);
    }

    // Copies a booking of submit-to A and one of C into a refund. Amounts change sign while the
    // rates keep theirs, so the commission still follows from fare and rate.
    void refundCopy()
    {
        TSetupSession session(m_dbs(TSqlEngine::Firebird), 1);
        auto source = Module(session);
        source->NewInvoice(QStringLiteral("S"), false);
        source->MainQueryDataset()->Post();
        AddSourceBooking(*source, QStringLiteral("A"), QStringLiteral("0141"));
        AddSourceBooking(*source, QStringLiteral("C"), QStringLiteral("0142"));

        auto inv = Module(session);
        inv->NewInvoice(QStringLiteral("R"), false);
        // With true as the third argument all source bookings are copied, the key in the second is
        // not needed, and the return value is 0. Copying a single booking returns the key of the
        // new row instead, as copyOneBooking shows.
        QCOMPARE(inv->CopyBookings(source->BookingCDS(), 0, true, QStringLiteral("R"), false), qint64(0));
        TClientDataSet &b = inv->BookingCDS();
        // The source rows were closed and paid by card; the copies start unpaid. The A booking
        // keeps ticket 0141 and is open again on the client side. The C booking has no ticket and
        // gets client status N. The earlier original ticket 0009 is not carried over to either of
        // them.
        QCOMPARE(Rows(b, {"SubmitTo_LinkCode", "TotalFare", "CommAmt", "Tax1Amt", "GSTAmt", "QSTAmt", "ConvTotalFare",
                          "StartingTicketNo", "OrigTicketNo", "ClientPayStatus_LinkCode", "VendorPayStatus_LinkCode",
                          "ClientPaidByCC", "CommRate", "ConvRate"}),
                 QStringLiteral("A/-100000/-5000/-1200/-300/-40/-80000/0141/null/O/O/N/500/12500 "
                                "C/-100000/-5000/-1200/-300/-40/-80000/null/null/N/O/N/500/12500"));
        // Rows left the bookings at their end. The agent, tax, segment and field datasets read
        // below follow the current booking, so the first one has to be made current again.
        b.First();
        // 10.00 % of -50.00 is -5.00; an agent without a rate keeps its amount, negated.
        QCOMPARE(Rows(inv->AgentBkgCDS(), {"Agent_LinkNo", "Amount", "DatePaid", "Booking_LinkNo"}),
                 QStringLiteral("300/-500/null/%1 301/-300/null/%1").arg(Cents(b, "BookingNo")));
        // The tax amount is negated like the booking's own money, from 700 to -700, whereas the
        // segment checked next keeps its fare of 90000 unsigned.
        QCOMPARE(Rows(inv->TaxDetailCDS(), {"Code", "Amount"}), QStringLiteral("XG/-700"));
        QCOMPARE(Rows(inv->SegmentCDS(), {"DepartCity", "Fare"}), QStringLiteral("YUL/90000"));
        QCOMPARE(Rows(inv->UdidCDS(), {"UDIDNo", "UDID"}), QStringLiteral("4/DEPT"));
        QVERIFY(Cents(b, "BookingNo") < 0);
    }

    // Copies the same kind of source into an adjustment. Three bookings go in, submit-to A, S and
    // C, and two come out, because the C booking is left behind.
    void adjustmentCopy()
    {
        TSetupSession session(m_dbs(TSqlEngine::Firebird), 1);
        auto source = Module(session);
        source->NewInvoice(QStringLiteral("S"), false);
        source->MainQueryDataset()->Post();
        for (const char *submit : {"A", "S", "C"})
            AddSourceBooking(*source, QLatin1String(submit), QStringLiteral("01%1").arg(QLatin1String(submit)));

        auto inv = Module(session);
        inv->NewInvoice(QStringLiteral("A"), false);
        inv->CopyBookings(source->BookingCDS(), 0, true, QStringLiteral("A"), false);
        TClientDataSet &b = inv->BookingCDS();
        // The ticket was stored only on the "A" booking.
        QCOMPARE(Rows(b, {"SubmitTo_LinkCode", "TotalFare", "Tax1Amt", "ConvTotalFare", "CommAmt", "GSTAmt", "QSTAmt",
                          "CommRate", "TicketType_LinkNo", "OrigTicketNo", "StartingTicketNo", "FareCode",
                          "ClientPayStatus_LinkCode", "DepartDate", "Itinerary"}),
                 QStringLiteral("A/0/0/0/-5000/-300/-40/0/5/01A/null/null/N/null/null "
                                "S/0/0/0/-5000/-300/-40/0/5/null/null/null/N/null/null"));
        // Back to the A booking, whose commission is now -5000. Its first agent gets 10.00 % of
        // that, -500. The second has no rate and gets 0, where a refund would have negated its
        // amount of 300. The tax detail stays at 700, also unlike a refund.
        b.First();
        // An adjustment carries no travel; agent amounts from the rate, else 0.
        QCOMPARE(inv->SegmentCDS().RecordCount(), 0);
        QCOMPARE(Rows(inv->AgentBkgCDS(), {"Amount"}), QStringLiteral("-500 0"));
        QCOMPARE(Rows(inv->TaxDetailCDS(), {"Amount"}), QStringLiteral("700"));
    }

    void copyOneBooking_data()
    {
        QTest::addColumn<QString>("target");
        // Days added to today to give the cached period end. With 1 the end lies tomorrow, so
        // today falls in the closed period; with -1 it lies in the past and the period is open.
        QTest::addColumn<int>("eopDays");
        QTest::addColumn<bool>("split");
        QTest::addColumn<QString>("expected");
        // Submit-to, client status, fare, commission, tickets.
        QTest::newRow("same invoice, closed period") << QString() << 1 << false << "C/N/100000/5000/null";
        // In an open period a copy within the invoice stays an A booking with client status O. In
        // the closed period of the row above it becomes a C booking with status N. The amounts are
        // the same in both, and neither takes over the ticket.
        QTest::newRow("same invoice, open period") << QString() << -1 << false << "A/O/100000/5000/null";
        // A split keeps ticket 0141 and starts with fare and commission at 0. It also stays an A
        // booking although the period is closed.
        QTest::newRow("split in a closed period") << QString() << 1 << true << "A/O/0/0/0141";
        // A copy into another invoice is not touched by the closed period either: it comes out
        // like the copy made in an open one.
        QTest::newRow("sale") << QStringLiteral("S") << 1 << false << "A/O/100000/5000/null";
    }
    // Copies one booking out of two, either within its invoice, when target is empty, or into a
    // second module's invoice. The reference into and the module m are chosen together, so the
    // checks look at the dataset that received the copy.
    void copyOneBooking()
    {
        QFETCH(QString, target);
        QFETCH(int, eopDays);
        QFETCH(bool, split);
        QFETCH(QString, expected);
        // Sets the cache directly instead of storing a period end on the server. It has to be in
        // place before the copy, and cleanup invalidates it afterwards.
        TSessionValues::Current().CachedEOPDate = QDate::currentDate().addDays(eopDays);
        TSetupSession session(m_dbs(TSqlEngine::Firebird), 1);
        auto inv = Module(session);
        inv->NewInvoice(QStringLiteral("S"), false);
        inv->MainQueryDataset()->Post();
        const qint64 original = AddSourceBooking(*inv, QStringLiteral("A"), QStringLiteral("0141"));
        // A second booking that must not be picked. If the copy ignored the key and took the
        // current row, ticket 0142 would turn up where the split row expects 0141.
        AddSourceBooking(*inv, QStringLiteral("A"), QStringLiteral("0142"));
        auto copy = Module(session);
        copy->NewInvoice(QStringLiteral("S"), false);
        TClientDataSet &into = target.isEmpty() ? inv->BookingCDS() : copy->BookingCDS();
        TDMLocalInvoice &m = target.isEmpty() ? *inv : *copy;
        // The source is another view of the same bookings when copying within.
        TClientDataSet source;
        // A cloned cursor shares the rows but has a position of its own. Adding the copy to the
        // bookings therefore does not move the row that is being read.
        source.CloneCursor(&inv->BookingCDS(), true);
        const qint64 key = m.CopyBookings(source, original, false, target, split);
        QVERIFY(key < 0);
        // Within one invoice the copy needs a key different from its original. Two modules number
        // their new rows independently, so across modules equal negative keys are no error and are
        // let through.
        QVERIFY(!target.isEmpty() || key != original);
        QVERIFY(into.Locate(QStringLiteral("BookingNo"), key));
        QCOMPARE(RowOf(into, {"SubmitTo_LinkCode", "ClientPayStatus_LinkCode", "TotalFare", "CommAmt",
                              "StartingTicketNo"}),
                 expected);
        // An unknown key has to raise an error rather than copy some other row or return quietly.
        QCOMPARE(RaisedText([&] { m.CopyBookings(source, 12345, false, target, split); }),
                 QStringLiteral("Booking Not Found"));
    }

    void prepareAllCDSs_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("headStatus");
        // Each entry packs two codes into two letters: SO is a booking with submit-to S and client
        // status O. The test takes them apart with left(1) and mid(1).
        QTest::addColumn<QStringList>("bookings"); // submit-to + client status
        QTest::addColumn<qint64>("partPaid");
        QTest::addColumn<QString>("expected");
        QTest::newRow("open and closed") << "S" << "O" << QStringList{"SO", "SC"} << qint64(0) << "O";
        // A voided booking does not count. What remains is closed, so the invoice becomes C
        // although it was sent as O.
        QTest::newRow("closed and voided") << "S" << "O" << QStringList{"SC", "SV"} << qint64(0) << "C";
        // A part payment of 100 holds the invoice open even though its single booking is closed.
        QTest::newRow("closed, part paid") << "S" << "C" << QStringList{"SC"} << qint64(100) << "O";
        QTest::newRow("tracking only") << "S" << "O" << QStringList{"CN", "CN"} << qint64(0) << "N";
        // V on the head is final: the open booking below it does not reopen the invoice.
        QTest::newRow("voided kept") << "S" << "V" << QStringList{"SO"} << qint64(0) << "V";
        // None of the bookings here has a ticket. S is accepted that way, as the first row shows,
        // so it is the A booking that stops the save. In an invoice of type A the same gap is
        // reported as a missing memo number instead.
        QTest::newRow("ticketless") << "S" << "O" << QStringList{"SO", "AO"} << qint64(0)
                                    << "Ticket Number Is Missing.";
        QTest::newRow("memoless") << "A" << "O" << QStringList{"AO"} << qint64(0) << "Memo Number Is Missing.";
    }
    void prepareAllCDSs()
    {
        QFETCH(QString, type);
        QFETCH(QString, headStatus);
        QFETCH(QStringList, bookings);
        QFETCH(qint64, partPaid);
        QFETCH(QString, expected);
        TSetupSession session(m_dbs(TSqlEngine::Firebird), 1);
        auto inv = Module(session);
        inv->NewInvoice(type, false);
        TClientDataSet &head = *inv->MainQueryDataset();
        // NewInvoice leaves the head row open, so fields can be set without calling Edit until the
        // Post below. After InsertInvoice the row is already posted, and newInvoicePayStatus has
        // to call Edit first.
        head.FieldByName(QStringLiteral("PayStatus_LinkCode"))->SetAsString(headStatus);
        head.FieldByName(QStringLiteral("PartPayAmt"))->SetAsLargeInt(partPaid);
        head.Post();
        for (const QString &b : bookings) {
            qint64 no = -1;
            inv->InsertBookingBasic(no, 0, -1, 1, 100, 0, 0, 0, 0, 1, 1, QString(), QString(), b.left(1), b.mid(1),
                                    QStringLiteral("O"));
        }
        // RaisedText gives the message of the error, or an empty text when none was raised. One
        // expected column can thus hold either the resulting status or the refusal.
        const QString failure = RaisedText([&] { inv->PrepareAllCDSs(); });
        QCOMPARE(failure.isEmpty() ? Text(head, "PayStatus_LinkCode") : failure, expected);
    }

    void bookingTaxDetails_data()
    {
        QTest::addColumn<int>("country");
        QTest::addColumn<QStringList>("details");
        QTest::addColumn<QString>("expected"); // tax 1..4, client GST
        // US brings 500 and XG 1000, and the call names US for tax 1 and XG for tax 2, hence
        // 500/1000. XG is also passed as the last code, which takes effect in country 2: there the
        // 1000 moves from tax 2 to the client GST column.
        QTest::newRow("country 1") << 1 << QStringList{"XG", "US"} << "500/1000/0/0/0";
        QTest::newRow("country 2") << 2 << QStringList{"XG", "US"} << "500/0/0/0/1000";
        // Details with the same code add up in one column, 500 + 500 = 1000, while both detail
        // rows are kept.
        QTest::newRow("same code twice") << 1 << QStringList{"US", "US"} << "1000/0/0/0/0";
        // Amounts whose code matches none of the named ones are not dropped but collected in tax
        // 1: 1000 for ZZ and 500 for the other detail make 1500.
        QTest::newRow("unknown and empty codes") << 1 << QStringList{"ZZ", ""} << "1500/0/0/0/0";
    }
    void bookingTaxDetails()
    {
        QFETCH(int, country);
        QFETCH(QStringList, details);
        QFETCH(QString, expected);
        TSessionValues::Current().CountryVersionNo = country;
        TSetupSession session(m_dbs(TSqlEngine::Firebird), 1);
        auto inv = Module(session);
        inv->NewInvoice(QStringLiteral("S"), false);
        inv->MainQueryDataset()->Post();
        AddSourceBooking(*inv, QStringLiteral("A"), QStringLiteral("0141"));
        AddSourceBooking(*inv, QStringLiteral("A"), QStringLiteral("0142"));
        QList<TTaxDetailRec> recs;
        // XG and ZZ get 1000 and other codes 500, so the sums in the tax columns show which
        // details went into them.
        for (const QString &code : details)
            recs << TTaxDetailRec{code, code == u"XG" ? 1000 : code == u"ZZ" ? 1000 : 500};
        // The booking is found by its ticket number and stays the current row afterwards, which
        // the reads below depend on. Had it stayed on another row, the first comparison would
        // catch it.
        inv->SetBookingTaxDetails(QStringLiteral("0142"), recs, QStringLiteral("US"), QStringLiteral("XG"), QString(),
                                  QString(), QStringLiteral("XG"));
        TClientDataSet &b = inv->BookingCDS();
        QCOMPARE(Text(b, "StartingTicketNo"), QStringLiteral("0142"));
        QCOMPARE(RowOf(b, {"Tax1Amt", "Tax2Amt", "Tax3Amt", "Tax4Amt", "ClientGSTAmt"}), expected);
        // AddSourceBooking had already given this booking an XG detail of 700. A count equal to
        // the new list shows that the old details were replaced, not added to.
        QCOMPARE(inv->TaxDetailCDS().RecordCount(), details.size());
        // The other booking keeps its own detail.
        QVERIFY(b.Locate(QStringLiteral("StartingTicketNo"), QStringLiteral("0141")));
        QCOMPARE(Rows(inv->TaxDetailCDS(), {"Code", "Amount"}), QStringLiteral("XG/700"));
    }

    // A booking counts as paid as soon as one of its agents has a paid date. The first booking has
    // one dated and one undated agent, the second a single undated one.
    void agentPaid()
    {
        TSetupSession session(m_dbs(TSqlEngine::Firebird), 1);
        auto inv = Module(session);
        inv->NewInvoice(QStringLiteral("S"), false);
        inv->MainQueryDataset()->Post();
        AddSourceBooking(*inv, QStringLiteral("A"), QStringLiteral("0141"));
        qint64 unpaid = -1;
        inv->InsertBookingBasic(unpaid, 2, -1, 9, 100, 0, 0, 0, 0, 1, 1, QString(), QString(), QStringLiteral("S"),
                                QStringLiteral("O"), QStringLiteral("O"));
        inv->InsertAgentBkg(-1, unpaid, 1, 300, QDateTime(), QString(), 10, 0, QStringLiteral("I"), QString());
        // Saved keys are positive: give both bookings one.
        TClientDataSet &b = inv->BookingCDS();
        // Incremented before use, so the first booking becomes 501 and the second 502.
        // CheckAgentPaid still finds the agents of 501 after the change of key.
        qint64 key = 500;
        for (b.First(); !b.Eof(); b.Next()) {
            b.Edit();
            b.FieldByName(QStringLiteral("BookingNo"))->SetAsLargeInt(++key);
            b.Post();
        }
        b.First();
        QVERIFY(inv->CheckAgentPaid(501));
        QVERIFY(!inv->CheckAgentPaid(502));
        // A provisional key answers false; an unsaved booking cannot have a paid agent yet.
        QVERIFY(!inv->CheckAgentPaid(-2));
        // The position is kept and the filter gone.
        QCOMPARE(Cents(b, "BookingNo"), qint64(501));
        QCOMPARE(b.RecordCount(), 2);
    }

    void batchSavesOneRecord_data() { EngineRows(); }
    // Builds one invoice with three bookings and their children in a single batch, then checks in
    // the database that every child was stored under the real keys and not the provisional ones.
    void batchSavesOneRecord()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = Module(session);
        inv->StartTransaction();
        QVERIFY(inv->InTransaction());
        // The -1 asks InsertInvoice to draw the number. Clear left the branch without a counter,
        // so 1 comes back, and recNo turns into the provisional invoice key -1.
        qint64 recNo = 0, number = -1;
        inv->InsertInvoice(recNo, 100, QDateTime(QDate(2026, 6, 1), QTime()), 1, QString(), QStringLiteral("r"),
                           QStringLiteral("G"), -1, QStringLiteral("O"), QStringLiteral("S"), number, QDateTime(),
                           QString(), -1, QString());
        QCOMPARE(recNo, qint64(-1));
        QCOMPARE(number, qint64(1));
        QList<qint64> bookings;
        for (int i = 1; i <= 3; ++i) {
            // Has to start as -1 in each pass, since the variable also receives the key. A
            // declaration outside the loop would hand the previous booking's key to the next
            // insert.
            qint64 booking = -1;
            inv->InsertBookingBasic(booking, i, -1, 200, 50000, 0, 0, 5000, 1000, 1, 1,
                                    QStringLiteral("01%1").arg(i), QString(), QStringLiteral("A"), QStringLiteral("O"),
                                    QStringLiteral("O"));
            bookings << booking;
            inv->InsertSegment(1, -1, booking, QStringLiteral("AC"), QStringLiteral("CDG"), QDateTime(), QString(),
                               QStringLiteral("YUL"), QDateTime(QDate(2026, 7, 1), QTime(9, 0)), QString(),
                               QStringLiteral("870"), 25000, QStringLiteral("Y"), QString(), 3400, QString(), QString());
            // The return leg. With two segments for each of three bookings, the database must end
            // up with 6 segments.
            inv->InsertSegment(2, -1, booking, QStringLiteral("AC"), QStringLiteral("YUL"), QDateTime(), QString(),
                               QStringLiteral("CDG"), QDateTime(QDate(2026, 7, 9), QTime(9, 0)), QString(),
                               QStringLiteral("871"), 25000, QStringLiteral("Y"), QString(), 3400, QString(), QString());
            inv->InsertAgentBkg(-1, booking, 1, 300, QDateTime(), QString(), 500, 1000, QStringLiteral("I"), QString());
            inv->InsertUDID(-1, booking, 1, QStringLiteral("DEPT%1").arg(i));
            inv->InsertTaxDetail(booking, QStringLiteral("XG"), 700);
        }
        // One payment of 150000 covers three bookings at 50000 each. Its returned key links the
        // detail lines below, so it has to be inserted before them.
        const qint64 pay = inv->InsertPay(0, 150000, 1, QDateTime(QDate(2026, 6, 1), QTime()), 3, 100, QString(),
                                          QString(), QString(), QStringLiteral("C"), QString(), 1);
        // The -1 stands for the invoice of this batch, which has no stored key yet. The commit has
        // to replace it, together with the booking and payment keys, by the real ones.
        for (qint64 booking : bookings)
            inv->InsertPayDtl(pay, -1, booking, 50000, QStringLiteral("C"));
        inv->CommitTransaction();
        QVERIFY(!inv->InTransaction());

        const QString invoice = m_dbs.Texts(engine, QStringLiteral("select InvoiceNo from Invoice"));
        QVERIFY(invoice.toLongLong() > 0);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select InvoiceNumber || '/' || Client_LinkNo || '/' || "
                                                    "InvoiceGroup from Invoice")),
                 QStringLiteral("1/100/G"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select IndexNo || '/' || StartingTicketNo from Booking where "
                                                    "Invoice_LinkNo=%1 order by IndexNo")
                                         .arg(invoice)),
                 QStringLiteral("1/011,2/012,3/013"));
        // Every child under a stored booking of this invoice.
        for (const auto &[table, count] : {std::pair{"Segments", "6"}, {"AgentBkg", "3"}, {"UDIDS", "3"}})
            QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from %1 c join Booking b on "
                                                        "b.BookingNo=c.Booking_LinkNo where c.Invoice_LinkNo=%2")
                                             .arg(QLatin1String(table), invoice)),
                     QLatin1String(count));
        // Joined through the booking, because the test reaches the invoice of a tax detail by way
        // of Booking. A detail left with a provisional booking key would drop out of the join and
        // lower the count.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from TaxDetail c join Booking b on "
                                                    "b.BookingNo=c.Booking_LinkNo where b.Invoice_LinkNo=%1")
                                         .arg(invoice)),
                 QStringLiteral("3"));
        // A line counts here if its booking, its payment and its invoice all carry stored keys. A
        // single key that was not replaced would give fewer than 3.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from PayDtl d join Booking b on "
                                                    "b.BookingNo=d.Booking_LinkNo join Payment p on "
                                                    "p.PaymentNo=d.Payment_LinkNo where d.Invoice_LinkNo=%1 and "
                                                    "p.Amount=150000 and p.PayMethod_LinkNo=3")
                                         .arg(invoice)),
                 QStringLiteral("3"));
        // Each segment is a stopover: a city pair of its own.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from CityPair")), QStringLiteral("6"));
    }

    // Several batches in a row through one module: each booking's segments
    // and field go under that booking of that invoice, and the payment's
    // method sets the card-paid flag of every booking it pays. Invoices are
    // split by "|", bookings by ",", each number a booking's segment count.
    void batchesInARow_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("payMethod");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Reads as three invoices with three, one and two bookings. Their segment counts are
            // 2, 0, 1, then 1, then 0, 3: seven segments and six payment lines in all.
            QTest::newRow(qPrintable(n + " uneven bookings, card")) << e << "2,0,1|1|0,3" << 3;
            QTest::newRow(qPrintable(n + " a booking without segments between two, check")) << e << "1,0,2" << 1;
            QTest::newRow(qPrintable(n + " one booking each, card")) << e << "1|1|1|1" << 3;
            QTest::newRow(qPrintable(n + " no segments, check")) << e << "0,0|0" << 1;
        }
    }
    // Sends every batch through the same module without any reset in between, so a position or key
    // left over from one invoice would show up in the next.
    void batchesInARow()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, shape);
        QFETCH(int, payMethod);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = Module(session);
        // Method 3 is the one that makes a booking paid by card in these tests; method 1 does not.
        const bool card = payMethod == 3;
        QStringList expected;
        const QStringList invoices = shape.split(u'|');
        for (qsizetype i = 0; i < invoices.size(); ++i) {
            inv->StartTransaction();
            // The numbers are given explicitly, 1 for the first invoice, 2 for the second and so
            // on, so the stored rows can be matched by InvoiceNumber.
            qint64 recNo = 0, number = i + 1;
            inv->InsertInvoice(recNo, 100, QDateTime(QDate(2026, 6, 1), QTime()), 1, QString(), QString(), QString(),
                               -1, QStringLiteral("O"), QStringLiteral("S"), number, QDateTime(), QString(), -1,
                               QString());
            const QStringList segments = invoices[i].split(u',');
            QList<qint64> bookings;
            for (qsizetype b = 0; b < segments.size(); ++b) {
                // Paid by card the opposite of what the payment makes it.
                TNewBookingValues v = TicketedBooking(b + 1, QStringLiteral("%1%2").arg(i + 1).arg(b + 1), !card);
                qint64 booking = -1;
                inv->InsertBookingFull(booking, -1, v);
                bookings << booking;
                // A mark such as I1B2 for booking 2 of invoice 1. It goes into the booking's field
                // and into the fare basis of its segments, so a segment filed under the wrong
                // booking no longer matches the field beside it.
                const QString udid = QStringLiteral("I%1B%2").arg(i + 1).arg(b + 1);
                for (int n = 1; n <= segments[b].toInt(); ++n)
                    inv->InsertSegment(n, -1, booking, QStringLiteral("AC"), QStringLiteral("CDG"), QDateTime(),
                                       QString(), QStringLiteral("YUL"), QDateTime(QDate(2026, 7, n), QTime(9, 0)),
                                       udid, QStringLiteral("870"), 5000, QStringLiteral("Y"), QString(), 3400, QString(),
                                       QString());
                inv->InsertUDID(-1, booking, 1, udid);
                // Builds the line the query below should give, for example 1/1/I1B1/I1B1/Y. A
                // booking without segments expects the word null in third place, which is what the
                // coalesce in the query produces.
                expected << QStringLiteral("%1/%2/%3/%4/%5")
                                .arg(i + 1)
                                .arg(b + 1)
                                .arg(segments[b].toInt() == 0 ? QStringLiteral("null") : udid)
                                .arg(udid, card ? QStringLiteral("Y") : QStringLiteral("N"));
            }
            // The total grows with the number of bookings, 10000 for each, so it equals the sum of
            // the detail lines.
            const qint64 pay = inv->InsertPay(0, 10000 * bookings.size(), 1, QDateTime(QDate(2026, 6, 1), QTime()),
                                              payMethod, 100, QString(), QStringLiteral("77"), QString(),
                                              QStringLiteral("C"), QString(), 1);
            for (qint64 booking : bookings)
                inv->InsertPayDtl(pay, -1, booking, 10000, QStringLiteral("C"));
            inv->CommitTransaction();
        }
        // Invoice number, booking index, fare basis of its segments (the
        // booking's own mark), its field, card-paid flag.
        QCOMPARE(m_dbs.Texts(engine,
                             QStringLiteral("select i.InvoiceNumber || '/' || b.IndexNo || '/' || coalesce((select "
                                            "max(s.FareBasis) from Segments s where s.Booking_LinkNo=b.BookingNo and "
                                            "s.Invoice_LinkNo=i.InvoiceNo and s.FareBasis=u.UDID), 'null') || '/' || "
                                            "u.UDID || '/' || b.ClientPaidByCC from Invoice i join Booking b on "
                                            "b.Invoice_LinkNo=i.InvoiceNo join UDIDS u on u.Booking_LinkNo=b.BookingNo "
                                            "and u.Invoice_LinkNo=i.InvoiceNo order by i.InvoiceNumber, b.IndexNo")),
                 expected.join(u','));
        // Summed over both separators at once. This catches segments that were stored under no
        // booking at all or stored twice, which the comparison above could not show.
        int segmentCount = 0;
        for (const QString &part : shape.split(QRegularExpression(QStringLiteral("[|,]"))))
            segmentCount += part.toInt();
        QCOMPARE(Count(engine, "Segments"), QString::number(segmentCount));
        QCOMPARE(Count(engine, "PayDtl"), QString::number(expected.size()));
    }

    // Payments saved with their new bookings: each booking ends with the flag
    // of the last payment that pays it, whatever it was inserted with.
    void cardFlagFollowsLastPayment_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // The card flag the bookings are inserted with. Cash on N and cash on Y both expect N, so
        // the flag sent must not influence the result.
        QTest::addColumn<bool>("inserted");
        QTest::addColumn<QString>("methods");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " cash on N")) << e << false << "1" << "N";
            QTest::newRow(qPrintable(n + " cash on Y")) << e << true << "1" << "N";
            QTest::newRow(qPrintable(n + " card on N")) << e << false << "3" << "Y";
            QTest::newRow(qPrintable(n + " card on Y")) << e << true << "3" << "Y";
            // Methods are separated by commas and paid in that order. 3,1 ends in N and 1,3 in Y,
            // which rules out both a flag that sticks once it is set and one taken from the first
            // payment.
            QTest::newRow(qPrintable(n + " card then cash on N")) << e << false << "3,1" << "N";
            QTest::newRow(qPrintable(n + " cash then card on N")) << e << false << "1,3" << "Y";
            QTest::newRow(qPrintable(n + " card, cash, card on Y")) << e << true << "3,1,3" << "Y";
        }
    }
    void cardFlagFollowsLastPayment()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, inserted);
        QFETCH(QString, methods);
        QFETCH(QString, expected);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = Module(session);
        StartSale(*inv, QStringLiteral("O"));
        QList<qint64> bookings;
        for (int b = 1; b <= 2; ++b) {
            const TNewBookingValues v = TicketedBooking(b, QString::number(b), inserted);
            qint64 booking = -1;
            inv->InsertBookingFull(booking, -1, v);
            bookings << booking;
        }
        // Every payment pays both bookings, all within one batch, so the flag is rewritten several
        // times before anything is stored.
        for (const QString &method : methods.split(u',')) {
            const qint64 pay = inv->InsertPay(0, 200, 1, QDateTime(QDate(2026, 6, 1), QTime()), method.toInt(), 100,
                                              QString(), QStringLiteral("77"), QString(), QStringLiteral("C"),
                                              QString(), 1);
            for (qint64 booking : bookings)
                inv->InsertPayDtl(pay, -1, booking, 100, QStringLiteral("C"));
        }
        inv->CommitTransaction();
        // Texts joins the rows it finds with commas, so two bookings with the same flag read as
        // N,N or Y,Y.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select ClientPaidByCC from Booking order by IndexNo")),
                 expected + u',' + expected);
    }

    // A new invoice ends with the pay status its bookings and part payment
    // give, whatever status it was sent with.
    void newInvoicePayStatus_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<qint64>("partPay");
        QTest::addColumn<QString>("bookings");
        QTest::addColumn<bool>("paid");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // One open booking makes the invoice open. Otherwise one closed booking makes it
            // closed, and N bookings do not change that. With nothing but N bookings, or none at
            // all, the invoice itself becomes N.
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " open as sent")) << e << "O" << qint64(0) << "O,O" << false << "O";
            QTest::newRow(qPrintable(n + " sent open, all closed")) << e << "O" << qint64(0) << "C,C" << false << "C";
            QTest::newRow(qPrintable(n + " sent closed, one open")) << e << "C" << qint64(0) << "O,C" << false << "O";
            QTest::newRow(qPrintable(n + " closed with one not billed")) << e << "C" << qint64(0) << "C,N" << false << "C";
            QTest::newRow(qPrintable(n + " nothing billed")) << e << "N" << qint64(0) << "N" << false << "N";
            QTest::newRow(qPrintable(n + " no bookings, sent open")) << e << "O" << qint64(0) << "" << false << "N";
            // The part payment outweighs the closed booking and turns the invoice open, against
            // the C that was sent.
            QTest::newRow(qPrintable(n + " closed, part paid")) << e << "C" << qint64(500) << "C" << false << "O";
            QTest::newRow(qPrintable(n + " closed and paid with it")) << e << "C" << qint64(0) << "C,C" << true << "C";
            // A payment alone does not close anything: the second booking still has status O, so
            // the invoice stays open.
            QTest::newRow(qPrintable(n + " sent closed, paid, one open")) << e << "C" << qint64(0) << "C,O" << true << "O";
        }
    }
    void newInvoicePayStatus()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, sent);
        QFETCH(qint64, partPay);
        QFETCH(QString, bookings);
        QFETCH(bool, paid);
        QFETCH(QString, expected);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = Module(session);
        StartSale(*inv, sent);
        // The calls to InsertInvoice carry no part payment, so it is written to the head row
        // afterwards. InsertInvoice has already posted that row, hence the Edit.
        if (partPay != 0) {
            TClientDataSet &head = *inv->MainQueryDataset();
            head.Edit();
            head.FieldByName(QStringLiteral("PartPayAmt"))->SetAsLargeInt(partPay);
            head.Post();
        }
        QList<qint64> keys;
        // Splitting an empty text would otherwise give one empty entry, and the row without
        // bookings would insert one with an empty status.
        const QStringList statuses = bookings.split(u',', Qt::SkipEmptyParts);
        for (qsizetype b = 0; b < statuses.size(); ++b) {
            TNewBookingValues v = TicketedBooking(b + 1, QString::number(b + 1), false);
            v.ClientPayStatus = statuses[b];
            qint64 booking = -1;
            inv->InsertBookingFull(booking, -1, v);
            keys << booking;
        }
        if (paid) {
            // Pays 100 on each booking. The test is about whether the payment disturbs the status
            // taken from the bookings, so the amounts do not match the fares.
            const qint64 pay = inv->InsertPay(0, 100 * keys.size(), 1, QDateTime(QDate(2026, 6, 1), QTime()), 1, 100,
                                              QString(), QStringLiteral("77"), QString(), QStringLiteral("C"),
                                              QString(), 1);
            for (qint64 booking : keys)
                inv->InsertPayDtl(pay, -1, booking, 100, QStringLiteral("C"));
        }
        inv->CommitTransaction();
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select PayStatus_LinkCode from Invoice")), expected);
    }

    // A payment saved with an invoice that also pays a booking of an older
    // invoice: both invoices get their pay status worked out again.
    void paymentsSetPayStatus_data() { EngineRows(); }
    // One payment is split between a booking of the new batch and a booking that has long been
    // stored under another invoice. Both invoices have to be looked at again when the batch is
    // saved.
    void paymentsSetPayStatus()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = Module(session);
        const qint64 older = StoreInvoice(*inv);
        // StoreInvoice makes two bookings; the lower key picks one of them. It is kept as text
        // because it comes straight from a query.
        const QString olderBooking =
            m_dbs.Texts(engine, QStringLiteral("select min(BookingNo) from Booking where Invoice_LinkNo=%1").arg(older));
        // Closed behind the invoice's back: its status is not worked out yet.
        m_dbs.Exec(engine, QStringLiteral("update Booking set ClientPayStatus_LinkCode='C' where Invoice_LinkNo=%1")
                               .arg(older));
        const QString olderStatus = QStringLiteral("select PayStatus_LinkCode from Invoice where InvoiceNo=%1").arg(older);
        // Makes sure that the older invoice still reads O although both its bookings are closed.
        // If it were C already, the same check at the end would prove nothing.
        QCOMPARE(m_dbs.Texts(engine, olderStatus), QStringLiteral("O"));

        inv->StartTransaction();
        qint64 recNo = 0, number = -1;
        inv->InsertInvoice(recNo, 100, QDateTime(QDate(2026, 6, 1), QTime()), 1, QString(), QString(), QString(), -1,
                           QStringLiteral("O"), QStringLiteral("S"), number, QDateTime(), QString(), -1, QString());
        qint64 booking = -1;
        inv->InsertBookingBasic(booking, 1, -1, 200, 50000, 0, 0, 5000, 1000, 1, 1, QStringLiteral("021"), QString(),
                                QStringLiteral("A"), QStringLiteral("C"), QStringLiteral("O"));
        // 80000 is the 50000 for the new booking plus the 30000 for the older one.
        const qint64 pay = inv->InsertPay(0, 80000, 1, QDateTime(QDate(2026, 6, 1), QTime()), 3, 100, QString(),
                                          QString(), QString(), QStringLiteral("C"), QString(), 1);
        inv->InsertPayDtl(pay, -1, booking, 50000, QStringLiteral("C"));
        // Uses stored keys for invoice and booking, where the line before passes -1 and a
        // provisional key. The save has to translate the one pair and leave the other as it is.
        inv->InsertPayDtl(pay, older, olderBooking.toLongLong(), 30000, QStringLiteral("C"));
        inv->CommitTransaction();

        // The new invoice is found as the one that is not the older, since its stored key is not
        // read here.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select PayStatus_LinkCode from Invoice where InvoiceNo<>%1").arg(older)),
                 QStringLiteral("C"));
        QCOMPARE(m_dbs.Texts(engine, olderStatus), QStringLiteral("C"));
        QCOMPARE(Count(engine, "PayDtl"), QStringLiteral("2"));
    }

    void failingBatchKeepsNothing_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("number");
        QTest::addColumn<QString>("taxCode");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Number 5 is taken by the row the test inserts by hand, with the same branch and
            // type. The other case uses the free number 6, so its failure comes from the tax code.
            QTest::newRow(qPrintable(n + " existing number"))
                << e << 5 << "XG" << "Error Saving Invoice: Invoice Number Already Exists.";
            // An empty message means that just the common prefix is compared; the rest of the text
            // is left open.
            QTest::newRow(qPrintable(n + " failing tax detail")) << e << 6 << "XXXX" << QString();
        }
    }
    // Makes a batch fail on commit and checks that neither the database nor the module keeps any
    // of it.
    void failingBatchKeepsNothing()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, number);
        QFETCH(QString, taxCode);
        QFETCH(QString, message);
        Clear(engine);
        m_dbs.Exec(engine, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, "
                                          "InvoiceType_LinkCode, PayStatus_LinkCode) values (1, 1, 1, 5, 'S', 'O')"));
        TSetupSession session(m_dbs(engine), 1);
        auto inv = Module(session);
        inv->StartTransaction();
        qint64 recNo = 0, invoiceNumber = number;
        inv->InsertInvoice(recNo, 100, QDateTime(QDate(2026, 6, 1), QTime()), 1, QString(), QString(), QString(), -1,
                           QStringLiteral("O"), QStringLiteral("S"), invoiceNumber, QDateTime(), QString(), -1,
                           QString());
        for (int i = 1; i <= 2; ++i) {
            qint64 booking = -1;
            inv->InsertBookingBasic(booking, i, -1, 200, 50000, 0, 0, 0, 0, 1, 1, QString(), QString(),
                                    QStringLiteral("S"), QStringLiteral("O"), QStringLiteral("O"));
            inv->InsertSegment(1, -1, booking, QStringLiteral("AC"), QStringLiteral("CDG"), QDateTime(), QString(),
                               QStringLiteral("YUL"), QDateTime(), QString(), QStringLiteral("870"), 25000, QString(),
                               QString(), 0, QString(), QString());
            // The first booking gets a code that can be stored and the second the one under test,
            // so there are good rows in the batch that must disappear along with the bad one.
            inv->InsertTaxDetail(booking, i == 2 ? taxCode : QStringLiteral("XG"), 700);
        }
        // The error must come from the commit: the inserts before it run outside RaisedText and
        // have to succeed.
        const QString failure = RaisedText([&] { inv->CommitTransaction(); });
        QVERIFY(failure.startsWith(QStringLiteral("Error Saving Invoice: ")));
        if (!message.isEmpty())
            QCOMPARE(failure, message);
        QVERIFY(!inv->InTransaction());
        // After a failure the module holds no data and no open transaction, so its datasets cannot
        // be read or edited until a new invoice is started or loaded.
        QVERIFY(!inv->MainQueryDataset()->Active());
        // The one invoice left is the row inserted by hand. The tables below are empty, and
        // CityPair is among them because saving segments writes there too.
        QCOMPARE(Count(engine, "Invoice"), QStringLiteral("1"));
        for (const char *t : {"Booking", "Segments", "TaxDetail", "CityPair"})
            QCOMPARE(Count(engine, t), QStringLiteral("0"));
    }

    // A stored invoice whose bookings carry IndexNo 3 and 7, the second paid by card.
    static qint64 StoreInvoice(TDMLocalInvoice &Inv)
    {
        // Shared by several tests. It stands among the slots, but Qt Test runs only slots without
        // parameters that return nothing, so it is not taken for a test.
        Inv.StartTransaction();
        qint64 recNo = 0, number = 9;
        Inv.InsertInvoice(recNo, 100, QDateTime(QDate(2026, 6, 1), QTime()), 1, QStringLiteral("LOC1"),
                          QStringLiteral("remarks"), QStringLiteral("G"), 4, QStringLiteral("O"), QStringLiteral("S"),
                          number, QDateTime(), QString(), 12, QString());
        // The gap between 3 and 7 is deliberate. The next index then has to be 8, taken from the
        // highest one, and not 3, taken from the number of rows.
        for (int index : {3, 7}) {
            TNewBookingValues v;
            v.IndexNo = index;
            v.VendorNo = 200;
            v.SubmitTo = QStringLiteral("A");
            v.StartTicketNo = QStringLiteral("07%1").arg(index);
            v.ClientPayStatus = QStringLiteral("O");
            v.VendorPayStatus = QStringLiteral("O");
            v.TotalFare = 10000 * index;
            v.CommAmt = 1000;
            v.ClientPaidByCC = index == 7;
            // Just the second booking is paid by card and carries a number, so a test can tell
            // which booking a card value came from.
            v.QuorvelCC = index == 7 ? QStringLiteral("4111111111111111") : QString();
            qint64 booking = -1;
            Inv.InsertBookingFull(booking, -1, v);
            // The amount is given as 0 and the rate as 1000, 10.00 %. With the commission of 1000,
            // a refund copy works out -100 from the rate.
            Inv.InsertAgentBkg(-1, booking, 1, 300, QDateTime(), QString(), 0, 1000, QStringLiteral("I"), QString());
        }
        Inv.CommitTransaction();
        // Read after the commit, when it is the stored key. The recNo variable above took the
        // provisional one.
        return Inv.RecNo();
    }

    void loadedInvoiceContinuesNumbering_data() { EngineRows(); }
    void loadedInvoiceContinuesNumbering()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = Module(session);
        const qint64 key = StoreInvoice(*inv);
        QVERIFY(key > 0);
        // LoadInvoice returns the key it was asked for. From here on the datasets hold the stored
        // rows with positive keys.
        QCOMPARE(inv->LoadInvoice(key, false), key);
        TClientDataSet &b = inv->BookingCDS();
        QCOMPARE(Rows(b, {"IndexNo", "StartingTicketNo"}), QStringLiteral("3/073 7/077"));
        b.Append();
        b.Post();
        QCOMPARE(Text(b, "IndexNo"), QStringLiteral("8"));
        // A booking added to a loaded invoice links to the stored key at once, not to -1.
        QCOMPARE(Cents(b, "Invoice_LinkNo"), key);
    }

    // New invoices one after another, with a saved and a loaded one between:
    // each starts empty, whatever the one before held.
    void newInvoicesStartEmpty_data() { EngineRows(); }
    // Reuses one module for storing, loading and starting invoices, in the order in which
    // leftovers would be most likely to show.
    void newInvoicesStartEmpty()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = Module(session);
        const qint64 first = StoreInvoice(*inv);
        QVERIFY(first > 0);
        QCOMPARE(inv->LoadInvoice(first, false), first);
        QCOMPARE(inv->BookingCDS().RecordCount(), 2);
        // The first round follows a loaded invoice with two bookings, the second one an unsaved
        // invoice with a booking and an agent. Both have to start from the same empty state.
        for (int round = 0; round < 2; ++round) {
            QCOMPARE(inv->NewInvoice(QStringLiteral("S"), false), qint64(-1));
            TClientDataSet &head = *inv->MainQueryDataset();
            QCOMPARE(RowOf(head, {"InvoiceNo", "RecordLocator", "Remarks", "PayStatus_LinkCode", "InvoiceNumber"}),
                     QStringLiteral("-1/null/null/O/0"));
            QCOMPARE(inv->BookingCDS().RecordCount(), 0);
            QCOMPARE(inv->PaymentCDS().RecordCount(), 0);
            head.Post();
            TClientDataSet &b = inv->BookingCDS();
            b.Append();
            b.Post();
            // Back to 1, although the loaded invoice went up to 7 and the round before used 1 as
            // well.
            QCOMPARE(Text(b, "IndexNo"), QStringLiteral("1"));
            // Left unsaved on purpose, so that the next round and the later load meet a module
            // with pending rows.
            inv->AgentBkgCDS().Append();
            inv->AgentBkgCDS().Post();
        }
        // Loading after new ones still shows the stored rows.
        QCOMPARE(inv->LoadInvoice(first, false), first);
        QCOMPARE(Rows(inv->BookingCDS(), {"IndexNo", "StartingTicketNo"}), QStringLiteral("3/073 7/077"));
        QCOMPARE(Text(*inv->MainQueryDataset(), "RecordLocator"), QStringLiteral("LOC1"));
        // And a batch after all that saves its invoice whole.
        Clear(engine);
        // Stores the same invoice again into emptied tables. Its key must still be higher than the
        // first one, so keys are not handed out again after their rows are deleted.
        const qint64 second = StoreInvoice(*inv);
        QVERIFY(second > first);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Booking where Invoice_LinkNo=%1").arg(second)),
                 QStringLiteral("2"));
        QCOMPARE(Count(engine, "Invoice"), QStringLiteral("1"));
    }

    void wholeInvoiceCopiedIntoRefund_data() { EngineRows(); }
    // Reads a stored invoice through CopyInvoice into a refund held by another module, saves that
    // refund, and then repeats the copy for a single booking.
    void wholeInvoiceCopiedIntoRefund()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = Module(session);
        const qint64 key = StoreInvoice(*inv);
        auto refund = Module(session);
        refund->NewInvoice(QStringLiteral("R"), false);
        bool paidByCC = false;
        // The -1 stands for all bookings; further down a booking's key limits the copy to that
        // one. The last argument comes back true because the source has a booking paid by card,
        // although the copies themselves are marked N.
        refund->CopyInvoice(key, -1, QStringLiteral("R"), paidByCC);
        QVERIFY(paidByCC);
        TClientDataSet &head = *refund->MainQueryDataset();
        // Client, branch, locator, group, remarks and the two links come from the source. The
        // type, the number 0 and the key -1 remain the refund's own, so saving it cannot overwrite
        // the sale.
        QCOMPARE(RowOf(head, {"InvoiceType_LinkCode", "Client_LinkNo", "Branch_LinkNo", "RecordLocator", "InvoiceGroup",
                              "Remarks", "ARC_LinkNo", "HomeHost_LinkNo", "InvoiceNumber", "InvoiceNo"}),
                 QStringLiteral("R/100/1/LOC1/G/remarks/4/12/0/-1"));
        TClientDataSet &b = refund->BookingCDS();
        QCOMPARE(Rows(b, {"IndexNo", "TotalFare", "StartingTicketNo", "ClientPaidByCC"}),
                 QStringLiteral("3/-30000/073/N 7/-70000/077/N"));
        b.First();
        // 10.00 % of the negated commission of -1000. The stored agent amount was 0, so the value
        // comes from the rate.
        QCOMPARE(Rows(refund->AgentBkgCDS(), {"Amount"}), QStringLiteral("-100"));
        // Saved as a refund of its own.
        refund->PrepareAllCDSs();
        // PrepareAllCDSs goes first, since it settles the pay status and refuses incomplete
        // bookings; ApplyUpdates then sends the rows to the server.
        refund->ApplyUpdates(QStringLiteral("Invoice"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Booking b join Invoice i on "
                                                    "i.InvoiceNo=b.Invoice_LinkNo where i.InvoiceType_LinkCode='R' and "
                                                    "b.TotalFare<0")),
                 QStringLiteral("2"));
        // One booking only, and a booking the source does not have.
        auto one = Module(session);
        one->NewInvoice(QStringLiteral("R"), false);
        inv->LoadInvoice(key, false);
        // The last booking is the one with index 7. Its stored key is needed for the call below.
        inv->BookingCDS().Last();
        one->CopyInvoice(key, Cents(inv->BookingCDS(), "BookingNo"), QStringLiteral("R"), paidByCC);
        QCOMPARE(Rows(one->BookingCDS(), {"IndexNo"}), QStringLiteral("7"));
        QCOMPARE(RaisedText([&] { one->CopyInvoice(key, key + 1000, QStringLiteral("R"), paidByCC); }),
                 QStringLiteral("Booking Not Found"));
    }

    void cardNumberAskedOfTheServer_data() { EngineRows(); }
    void cardNumberAskedOfTheServer()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = Module(session);
        const qint64 key = StoreInvoice(*inv);
        // Storing the invoice may have written log rows. Emptying the table lets the counts below
        // refer to DecryptCCNo alone.
        m_dbs.Exec(engine, QStringLiteral("delete from ChangeLog"));
        // Stored masked and enciphered.
        QVERIFY(!m_dbs.Texts(engine, QStringLiteral("select QuorvelCCNo from Booking where IndexNo=7"))
                     .contains(QStringLiteral("4111111111111111")));
        inv->LoadInvoice(key, false);
        QVERIFY(inv->BookingCDS().Locate(QStringLiteral("IndexNo"), 7));
        // Without the permission the call raises an error, and the count after it shows that a
        // refused request is not logged.
        QCOMPARE(RaisedText([&] { inv->DecryptCCNo(0, 0); }), QStringLiteral("No Permission To View Full CC Number"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from ChangeLog")), QStringLiteral("0"));
        // Set on the session's server database and not on the client module, since the permission
        // is checked where the number is deciphered.
        session.Database->KDVUserPermissions().EnableViewFullCCNo = true;
        QCOMPARE(inv->DecryptCCNo(0, 0), QStringLiteral("4111111111111111"));
        // Exactly one row is expected, naming the booking that was current in the client dataset
        // when the number was asked for.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select TableName || '/' || RecNo from ChangeLog")),
                 QStringLiteral("BOOKING/%1").arg(Cents(inv->BookingCDS(), "BookingNo")));
    }

    // Checks how values are adjusted on their way into a row, not how they are saved; nothing is
    // applied here.
    void bookingRowValues()
    {
        TSetupSession session(m_dbs(TSqlEngine::Firebird), 1);
        auto inv = Module(session);
        inv->NewInvoice(QStringLiteral("S"), false);
        inv->MainQueryDataset()->Post();
        TNewBookingValues v;
        v.IndexNo = 4;
        v.SubmitTo = QStringLiteral("S");
        v.StartTicketNo = QStringLiteral("0141");
        v.EndTicketNo = QStringLiteral("0142");
        v.ValidAL = QStringLiteral("ac");
        v.Itinerary = QStringLiteral("yul/cdg");
        v.ETicketInd = true;
        v.HostNo = 7;
        v.QuorvelCC = QStringLiteral("4111111111111111");
        qint64 no = -1;
        inv->InsertBookingFull(no, -1, v);
        QVERIFY(no < -1);
        TClientDataSet &b = inv->BookingCDS();
        // Both tickets are dropped because the submit-to code is S. The carrier and the itinerary
        // are raised to upper case, the e-ticket flag becomes 1, HostNo lands in HomeHost_LinkNo,
        // and a date that was not given stays null.
        QCOMPARE(QStringList({Text(b, "StartingTicketNo"), Text(b, "EndingTicketNo"), Text(b, "ValidAL"),
                              Text(b, "Itinerary"), Text(b, "ETicketInd"), Text(b, "HomeHost_LinkNo"),
                              Text(b, "TicketType_LinkNo"), Text(b, "IndexNo"), Text(b, "DepartDate")})
                     .join(u' '),
                 QStringLiteral("null null AC YUL/CDG 1 7 1 4 null"));
        inv->InsertSegment(1, -1, no, QString(), QString(), QDateTime(), QStringLiteral(" "), QString(), QDateTime(),
                           QString(), QStringLiteral("12345"), 0, QString(), QString(), 0, QString(), QString());
        // The blank connection becomes O and flight number 12345 is cut to four characters. The
        // two columns are joined, which gives O1234.
        QCOMPARE(Text(inv->SegmentCDS(), "Connection") + Text(inv->SegmentCDS(), "FlightNo"), QStringLiteral("O1234"));
    }

    void duplicateTicketQuestion_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::newRow("continue") << true;
        QTest::newRow("cancel") << false;
    }
    // Stores ticket 0141 beforehand and then posts a new booking with the same number. The answer
    // decides whether the post goes through.
    void duplicateTicketQuestion()
    {
        QFETCH(bool, answer);
        Clear(TSqlEngine::Firebird);
        m_dbs.Exec(TSqlEngine::Firebird,
                   QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, "
                                  "InvoiceType_LinkCode, PayStatus_LinkCode) values (1, 1, 1, 5, 'S', 'O')"));
        m_dbs.Exec(TSqlEngine::Firebird,
                   QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, StartingTicketNo, "
                                  "SubmitTo_LinkCode, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode) values "
                                  "(2, 1, 1, '0141', 'A', 'O', 'O')"));
        TSetupSession session(m_dbs(TSqlEngine::Firebird), 1);
        auto inv = Module(session);
        QStringList asked;
        // Stands in for the question a user would see. It records the text and gives the row's
        // answer, so the test needs no window.
        inv->Prompt.Answerer = [&](TClientPrompt::TKind, const QString &Text) {
            asked << Text;
            return answer;
        };
        // Switches on the check for duplicate tickets as a booking is posted; it has to be set
        // before the booking is inserted.
        inv->CheckDupeTicketNoOnPost = true;
        inv->NewInvoice(QStringLiteral("S"), false);
        inv->MainQueryDataset()->Post();
        qint64 no = -1;
        const QString failure = RaisedText([&] {
            inv->InsertBookingBasic(no, 1, -1, 1, 0, 0, 0, 0, 0, 1, 1, QStringLiteral("0141"), QString(),
                                    QStringLiteral("A"), QStringLiteral("O"), QStringLiteral("O"));
        });
        QCOMPARE(asked, QStringList{QStringLiteral("Duplicate Ticket Number. Continue?")});
        // Yes lets the insert finish without an error, and no ends it with one, so an empty
        // failure has to go together with a true answer.
        QCOMPARE(failure.isEmpty(), answer);
        // A booking posted again with its ticket unchanged is not asked about.
        TClientDataSet &b = inv->BookingCDS();
        b.First();
        b.Edit();
        b.FieldByName(QStringLiteral("ConfirmNo"))->SetAsString(QStringLiteral("X"));
        b.Post();
        // Still the one question from the insert. The edit above changed the confirmation number
        // and not the ticket.
        QCOMPARE(asked.size(), 1);
    }

    void renamePaymentsAfterAsking_data()
    {
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QString>("profiles");
        // The profiles are read by descending payment number, so the vendor payment, 300, comes
        // first. It stays as it is in both rows; the client payment changes from 55 to 77 after a
        // yes.
        QTest::newRow("yes") << true << "300,77";
        QTest::newRow("no") << false << "300,55";
    }
    void renamePaymentsAfterAsking()
    {
        QFETCH(bool, answer);
        QFETCH(QString, profiles);
        const TSqlEngine engine = TSqlEngine::Firebird;
        Clear(engine);
        // A client payment under another profile and a vendor payment.
        m_dbs.Exec(engine, QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, Profile_LinkNo) values (1, 1, 55)"));
        m_dbs.Exec(engine, QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, Profile_LinkNo) values (2, 1, 300)"));
        // Type C marks the first payment as the client's and V, in the next insert, marks the
        // second as the vendor's. Both belong to invoice 11, so the type alone must keep the
        // vendor payment from being renamed.
        m_dbs.Exec(engine, QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                                          "ProfileType_LinkCode, Amount) values (1, 1, 1, 11, 'C', 100)"));
        m_dbs.Exec(engine, QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Payment_LinkNo, Invoice_LinkNo, "
                                          "ProfileType_LinkCode, Amount) values (2, 1, 2, 11, 'V', 100)"));
        TSetupSession session(m_dbs(engine), 1);
        auto inv = Module(session);
        QStringList asked;
        inv->Prompt.Answerer = [&](TClientPrompt::TKind, const QString &Text) {
            asked << Text;
            return answer;
        };
        inv->RenameClientPayments(11, 77);
        QCOMPARE(asked, QStringList{QStringLiteral("Warning: Payments For This Invoice Exist Under A Different Name Than "
                                                   "The One Specified.  Do You Wish To Change The Names On The Payments "
                                                   "As Well?")});
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Profile_LinkNo from Payment order by PaymentNo desc")), profiles);
        // Nothing to rename: nobody is asked.
        inv->RenameClientPayments(11, answer ? 77 : 55);
        // The second call passed the name the client payment already has, 77 after a yes and 55
        // after a no. The vendor payment under 300 differs from both and still must not lead to a
        // question.
        QCOMPARE(asked.size(), 1);
    }

    void serverCalls_data() { EngineRows(); }
    // Goes through the calls that the module passes on to the server, on one invoice with key 11
    // and one booking with key 21.
    void serverCalls()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        m_dbs.Exec(engine, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, "
                                          "InvoiceType_LinkCode, PayStatus_LinkCode, PartPayAmt) values (11, 1, 1, 5, "
                                          "'S', 'O', 0)"));
        m_dbs.Exec(engine, QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, "
                                          "StartingTicketNo, SubmitTo_LinkCode, ClientPayStatus_LinkCode, "
                                          "VendorPayStatus_LinkCode) values (21, 1, 11, '0142', 'A', 'O', 'O')"));
        TSetupSession session(m_dbs(engine), 1);
        auto inv = Module(session);
        // Clear left the branch without a counter, and the first number drawn is then 1.
        QCOMPARE(inv->GetNextInvoiceNumber(QStringLiteral("S"), 1), qint64(1));
        inv->SetNextInvoiceNumber(QStringLiteral("S"), 1, 40);
        // The value that was set is itself the next number to be drawn, not the last one used.
        QCOMPARE(inv->GetNextInvoiceNumber(QStringLiteral("S"), 1), qint64(40));
        // Ten digits are stored and drawn whole.
        inv->SetNextInvoiceNumber(QStringLiteral("S"), 1, Q_INT64_C(9999999999));
        // This number does not fit into 32 bits, so it would come back changed if any step on the
        // way used a plain int. Drawing it moves the stored counter on by one, to 10000000000.
        QCOMPARE(inv->GetNextInvoiceNumber(QStringLiteral("S"), 1), Q_INT64_C(9999999999));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select SalesInvoiceNextNo from Branch where BranchNo=1 and Agency_LinkNo=1")),
                 QStringLiteral("10000000000"));
        QVERIFY(inv->CheckDupeInvoice(QStringLiteral("S"), 1, 5));
        QVERIFY(!inv->CheckDupeInvoice(QStringLiteral("S"), 1, 6));
        // Ticket 0142 belongs to booking 21 of invoice 11. The keys passed here, 12 and -2, are
        // those of neither, so the ticket counts as a duplicate.
        QVERIFY(inv->CheckDupeTicket(QStringLiteral("0142"), QStringLiteral("S"), 12, -2));
        qint64 invoice = 0, booking = 0;
        QVERIFY(inv->FindOriginalBooking(QStringLiteral("0142"), invoice, booking));
        // Checks both results in one number: 11 * 100 + 21 = 1121.
        QCOMPARE(invoice * 100 + booking, qint64(1121));
        QVERIFY(!inv->FindOriginalBooking(QStringLiteral("0999"), invoice, booking));
        // A failed search also writes to its result. The 11 from the search before is replaced by
        // -1, so a caller cannot go on with an old key.
        QCOMPARE(invoice, qint64(-1));
        // Passes if it raises no error. It is called ahead of VoidInvoice, whose second argument
        // of 1 keeps the row and sets its status to V.
        inv->Check_VoidInvoice(11);
        inv->VoidInvoice(11, 1);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select PayStatus_LinkCode from Invoice where InvoiceNo=11")),
                 QStringLiteral("V"));
    }
};

// Runs without a GUI application. No window is needed, since the questions the module asks go to
// Prompt.Answerer in the tests that expect them.
QTEST_GUILESS_MAIN(tst_LocalInvoice)
#include "tst_LocalInvoice.moc"
