/*
 * Checks invoice rules as data tables: a _data slot fills the columns and rows, then Qt Test calls
 * the slot of the same name once per row. The text, header and payment tests pass plain values to
 * the code under test and need no database. The voiding, deleting, quick edit and fare tests run
 * every row per database engine: they open a session on m_dbs, have Invoice() build the bookings,
 * call one TInvoiceBookingEdits function and compare the datasets as joined text. m_dbs is the
 * state the tests share, so it has to be created before the first of them and cleared after the
 * last.
 */
#include "BookingUiFixture.h"

#include "invoices/client/TInvoiceBookingEdits.h"
#include "invoices/client/TInvoiceHeaderCheck.h"
#include "invoices/client/TInvoicePaymentPrompt.h"

using namespace BookingUiFixture;

// What the invoice window decides without a window: the booking list's
// texts, the header's checks in the order the user meets them, the payment
// offered after a save, voiding and deleting bookings, the quick edit of one
// booking and the fare the interface corrects, on the invoice module's rows.
class tst_InvoiceDlgRules : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Filled by position in the tests, so the member order matters: a new member in the middle
    // would shift the values of every brace list. Members left out keep their defaults;
    // TBookingRow{"S", "O", "O"} has zero amounts and an empty ticket.
    struct TBookingRow {
        QString SubmitTo, ClientStatus, VendorStatus;
        qint64 TotalFare = 0, CommAmt = 0, FaceValue = 0;
        QString Ticket;
    };
    // A new invoice of the type with the bookings (keys -2, -3 ...) in memory.
    static std::unique_ptr<TDMLocalInvoice> Invoice(TSetupSession &S, const QString &Type,
                                                   const QList<TBookingRow> &Rows)
    {
        // The invoice is given a raw pointer to the session's connection, so the session has to
        // outlive it. Callers declare the session first, which destroys the invoice before it.
        auto inv = TDMBaseLocalDatasnap::Create<TDMLocalInvoice>(S.Connection.get());
        inv->NewInvoice(Type, false);
        inv->MainQueryDataset()->Post();
        for (const TBookingRow &r : Rows) {
            TClientDataSet &b = inv->BookingCDS();
            b.Append();
            b.FieldByName(QStringLiteral("SubmitTo_LinkCode"))->SetAsString(r.SubmitTo);
            b.FieldByName(QStringLiteral("ClientPayStatus_LinkCode"))->SetAsString(r.ClientStatus);
            b.FieldByName(QStringLiteral("VendorPayStatus_LinkCode"))->SetAsString(r.VendorStatus);
            b.FieldByName(QStringLiteral("TotalFare"))->SetAsLargeInt(r.TotalFare);
            b.FieldByName(QStringLiteral("CommAmt"))->SetAsLargeInt(r.CommAmt);
            b.FieldByName(QStringLiteral("FaceValue"))->SetAsLargeInt(r.FaceValue);
            b.FieldByName(QStringLiteral("StartingTicketNo"))->SetAsString(r.Ticket);
            // Every booking starts with payment number 55, even an open one. That lets
            // toggleVoid() tell a booking that was changed, where the number is expected to be
            // null, from one left alone, where 55 stays.
            b.FieldByName(QStringLiteral("ClientPaymentNo"))->SetAsLargeInt(55);
            b.Post();
        }
        return inv;
    }
    // Collects the keys in dataset order, so the first key belongs to the first booking passed to
    // Invoice(). The loop moves the dataset's own cursor and leaves it at the end, not where it
    // was before the call.
    static QList<qint64> Keys(TDMLocalInvoice &Inv)
    {
        QList<qint64> keys;
        TClientDataSet &b = Inv.BookingCDS();
        for (b.First(); !b.Eof(); b.Next())
            keys << b.FieldByName(QStringLiteral("BookingNo"))->AsLargeInt();
        return keys;
    }
    // Rate is in hundredths of a percent, as the results in quickEdit_data() show: 1500 is 15 %,
    // and 8000 * 1500 / 10000 gives 1200. Amount is only the starting value, chosen so that a
    // recalculated line differs from an untouched one.
    static void AddAgent(TDMLocalInvoice &Inv, int Rate, bool Paid, qint64 Amount)
    {
        TClientDataSet &a = Inv.AgentBkgCDS();
        a.Append();
        a.FieldByName(QStringLiteral("Agent_LinkNo"))->SetAsLargeInt(300);
        a.FieldByName(QStringLiteral("Rate"))->SetAsInteger(Rate);
        a.FieldByName(QStringLiteral("Amount"))->SetAsLargeInt(Amount);
        // An unpaid line has no DatePaid at all. In these rows the date is the only thing besides
        // the amount that sets the paid 15 % line apart from the unpaid one.
        if (Paid)
            a.FieldByName(QStringLiteral("DatePaid"))->SetAsDateTime(QDateTime(QDate(2026, 1, 5), QTime()));
        a.Post();
    }

private slots:
    // Qt Test runs this once before the first test and cleanupTestCase() once after the last, so
    // all rows of all tests work on the same set of databases.
    void initTestCase() { m_dbs.Create(QStringLiteral("invoicedlgrules")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    // The number column pads the ticket with zeros to ten digits. The combined column shows the
    // ticket as typed when it is longer than one character, and the confirmation otherwise.
    void ticketTexts_data()
    {
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<QString>("confirm");
        QTest::addColumn<QString>("ticketNo");
        QTest::addColumn<QString>("ticketConfirm");
        QTest::newRow("ticket padded in one column, as typed in the other") << "123" << "CF1" << "0000000123" << "123";
        QTest::newRow("one character shows the confirmation") << "7" << "CF1" << "0000000007" << "CF1";
        QTest::newRow("no ticket") << "" << "CF1" << "" << "CF1";
        // The number column has to stay empty here rather than show ten zeros. The other text
        // falls back to the confirmation, which is empty in this row.
        QTest::newRow("ticket 0 is none") << "0" << "" << "" << "";
        QTest::newRow("ten digits kept") << "0123456789" << "" << "0123456789" << "0123456789";
    }
    void ticketTexts()
    {
        QFETCH(QString, ticket);
        QFETCH(QString, confirm);
        QFETCH(QString, ticketNo);
        QFETCH(QString, ticketConfirm);
        QCOMPARE(TInvoiceBookingEdits::TicketNoText(ticket), ticketNo);
        QCOMPARE(TInvoiceBookingEdits::TicketConfirmText(ticket, confirm), ticketConfirm);
    }

    // The payment number is appended only to a closed status that has one. A null QVariant stands
    // for no payment and must not leave empty brackets behind.
    void payStatusText_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QVariant>("paymentNo");
        QTest::addColumn<QString>("text");
        QTest::newRow("closed by a payment") << "C" << QVariant(qint64(123)) << "Closed (123)";
        QTest::newRow("closed without payment") << "C" << QVariant() << "Closed";
        // Has a payment number on purpose: an open booking must not show it.
        QTest::newRow("open") << "O" << QVariant(qint64(5)) << "Open";
        QTest::newRow("voided") << "V" << QVariant() << "Voided";
        QTest::newRow("not applicable") << "N" << QVariant() << "N/A";
    }
    void payStatusText()
    {
        QFETCH(QString, code);
        QFETCH(QVariant, paymentNo);
        QFETCH(QString, text);
        QCOMPARE(TInvoiceBookingEdits::PayStatusText(code, paymentNo), text);
    }

    // Many rows break several rules at once, and the expected refusal is the one that has to win.
    // The order is closed period, missing date, missing client, inactive branch, then the number.
    // A new check needs a row that also breaks its neighbours, or its place in the order goes
    // untested.
    void headerCheck_data()
    {
        QTest::addColumn<bool>("dateEnabled");
        QTest::addColumn<QDate>("issueDate");
        QTest::addColumn<qint64>("client");
        QTest::addColumn<bool>("branchActive");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<bool>("voided");
        QTest::addColumn<qint64>("drawn"); // -1: the draw fails
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<int>("field");
        QTest::addColumn<qint64>("numberAfter");
        // The closed date is the very day headerCheck() sets as EOPDate, so these rows also fix
        // the boundary: the last day of the closed period is still closed.
        const QDate open(2026, 3, 2), closed(2026, 1, 31);
        using C = TInvoiceHeaderCheck;
        QTest::newRow("closed period before everything else")
            << true << closed << qint64(0) << false << qint64(0) << false << qint64(5)
            << "Cannot enter invoice in a closed End-Of-Period." << int(C::fdIssueDate) << qint64(0);
        // Same closed date as above, but with the date field disabled the check moves on and the
        // missing client is reported instead.
        QTest::newRow("closed period ignored while the date is locked")
            << false << closed << qint64(0) << true << qint64(0) << false << qint64(5) << "Client Name Is Missing."
            << int(C::fdClient) << qint64(0);
        // A null QDate sorts before every valid date, so a bare comparison with EOPDate would call
        // it closed. This row requires the message about the missing date instead.
        QTest::newRow("no date before no client") << true << QDate() << qint64(0) << false << qint64(0) << false
                                                  << qint64(5) << "Issue Date Is Missing." << int(C::fdIssueDate)
                                                  << qint64(0);
        QTest::newRow("no client before the branch") << true << open << qint64(0) << false << qint64(0) << false
                                                     << qint64(5) << "Client Name Is Missing." << int(C::fdClient)
                                                     << qint64(0);
        // Client and date are valid here, so the branch is the first thing left to refuse. The
        // number stays 0 because the draw must not happen before this check has passed.
        QTest::newRow("inactive branch of a new invoice")
            << true << open << qint64(9) << false << qint64(0) << false << qint64(5)
            << "Cannot Create An Invoice For An Inactive Branch" << int(C::fdBranch) << qint64(0);
        QTest::newRow("empty number drawn") << true << open << qint64(9) << true << qint64(0) << false << qint64(41)
                                            << "" << int(C::fdNone) << qint64(41);
        // The draw throws, yet the user is expected to see the range message and not the
        // exception's own text. The number stays 0.
        QTest::newRow("a failed draw leaves no number")
            << true << open << qint64(9) << true << qint64(0) << false << qint64(-1)
            << "Value Must Be In Range 1 to 9999999999" << int(C::fdInvoiceNumber) << qint64(0);
        QTest::newRow("ten-digit number drawn") << true << open << qint64(9) << true << qint64(0) << false
                                                << Q_INT64_C(9999999999) << "" << int(C::fdNone) << Q_INT64_C(9999999999);
        // One above the limit. The drawn value is expected to remain in InvoiceNumber although it
        // is refused, unlike after a failed draw, where the number stays 0.
        QTest::newRow("a draw past ten digits refused")
            << true << open << qint64(9) << true << qint64(0) << false << Q_INT64_C(10000000000)
            << "Value Must Be In Range 1 to 9999999999" << int(C::fdInvoiceNumber) << Q_INT64_C(10000000000);
        QTest::newRow("typed number kept") << true << open << qint64(9) << true << qint64(77) << false << qint64(41)
                                           << "" << int(C::fdNone) << qint64(77);
        // A voided invoice may keep number 0: it passes without a draw and without the range
        // refusal.
        QTest::newRow("voided invoice draws nothing") << true << open << qint64(9) << true << qint64(0) << true
                                                      << qint64(41) << "" << int(C::fdNone) << qint64(0);
    }
    void headerCheck()
    {
        QFETCH(bool, dateEnabled);
        QFETCH(QDate, issueDate);
        QFETCH(qint64, client);
        QFETCH(bool, branchActive);
        QFETCH(qint64, number);
        QFETCH(bool, voided);
        QFETCH(qint64, drawn);
        QFETCH(QString, refusal);
        QFETCH(int, field);
        QFETCH(qint64, numberAfter);
        TInvoiceHeaderCheck c;
        c.IssueDateEnabled = dateEnabled;
        c.IssueDate = issueDate;
        c.EOPDate = QDate(2026, 1, 31);
        c.ClientNo = client;
        // Fixed for all rows, so the branch refusal is tested for new invoices only.
        c.NewInvoice = true;
        c.BranchActive = branchActive;
        c.InvoiceNumber = number;
        c.InvoiceVoided = voided;
        int draws = 0;
        // Stands in for the invoice counter. It counts its calls, so that a needless or repeated
        // draw shows up, and throws for a negative value to play a counter that fails. It captures
        // locals by reference, which holds because Validate() is called within this function.
        c.DrawNumber = [&] {
            ++draws;
            if (drawn < 0)
                throw Exception(QStringLiteral("no counter"));
            return drawn;
        };
        // Rows that should pass expect an empty text, so an exception raised there fails the
        // comparison with its message.
        QCOMPARE(RaisedText([&] { c.Validate(); }), refusal);
        QCOMPARE(int(c.Field), field);
        QCOMPARE(c.InvoiceNumber, numberAfter);
        // Only an empty number of an invoice not voided is drawn, and only once.
        QCOMPARE(draws, number == 0 && !voided && (refusal.isEmpty() || field == TInvoiceHeaderCheck::fdInvoiceNumber) ? 1 : 0);
        // NumberDrawn reports an accepted draw, not a mere attempt. With 10000000000 the counter
        // was called once, so draws is 1, but NumberDrawn has to be false.
        QCOMPARE(c.NumberDrawn, refusal.isEmpty() && number == 0 && !voided);
    }

    // The amount is the open total less the part already paid, without its sign. The sign picks
    // the direction and the bank: negative is a payment made from bank 7, positive one received
    // into bank 3. A method of -1 is expected where nothing forces a card.
    void paymentPrompt_data()
    {
        QTest::addColumn<qint64>("totalOpen");
        QTest::addColumn<qint64>("partPay");
        QTest::addColumn<bool>("allowCash");
        QTest::addColumn<bool>("paidByCC");
        QTest::addColumn<qint64>("amount");
        QTest::addColumn<int>("payType");
        QTest::addColumn<int>("bank");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("payeeEnabled");
        using P = TInvoicePaymentPrompt;
        QTest::newRow("negative open is a payment made from the disbursement bank")
            << qint64(-12000) << qint64(0) << true << false << qint64(12000) << int(P::ptMade) << 7 << -1 << true;
        // 50000 open less 20000 paid leaves 30000 to receive.
        QTest::newRow("open sale received less what was paid")
            << qint64(50000) << qint64(20000) << true << false << qint64(30000) << int(P::ptReceived) << 3 << -1
            << true;
        // Cash is allowed, but the card the invoice was paid with decides the method. The payee
        // stays editable, so a card method alone does not lock it.
        QTest::newRow("refund of a card-paid invoice by card even with cash allowed")
            << qint64(-5000) << qint64(0) << true << true << qint64(5000) << int(P::ptMade) << 7
            << P::PayMethodCreditCard << true;
        // Here the card is forced because cash is not allowed, and only this case locks the payee.
        QTest::newRow("no cash from invoices: by card, payee locked")
            << qint64(5000) << qint64(0) << false << false << qint64(5000) << int(P::ptReceived) << 3
            << P::PayMethodCreditCard << false;
    }
    void paymentPrompt()
    {
        QFETCH(qint64, totalOpen);
        QFETCH(qint64, partPay);
        QFETCH(bool, allowCash);
        QFETCH(bool, paidByCC);
        QFETCH(qint64, amount);
        QFETCH(int, payType);
        QFETCH(int, bank);
        QFETCH(int, method);
        QFETCH(bool, payeeEnabled);
        // 3 and 7 are the receiving and the disbursement bank. They differ so that a swapped bank
        // shows in the result.
        const auto p = TInvoicePaymentPrompt::Compute(totalOpen, partPay, 3, 7, allowCash, paidByCC);
        QCOMPARE(p.Amount, amount);
        QCOMPARE(p.PayType, payType);
        QCOMPARE(p.BankNo, bank);
        QCOMPARE(p.PayMethod, method);
        QCOMPARE(p.PayeeEnabled, payeeEnabled);
    }

    // Bookings are separated by a space and their fields by a slash: "S/O/O S/O/C" is two
    // bookings, the second with its vendor side closed. The expected text has the same form, with
    // the payment number as a third field.
    void toggleVoid_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("rows");  // submit/client/vendor per booking
        QTest::addColumn<QString>("after"); // client/vendor per booking
        QTest::addColumn<QString>("refusal");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The engine name in front keeps the row names distinct and shows which database a
            // failure belongs to.
            const QString n = TestDatabases::EngineName(e) + u' ';
            // Bookings are handled one after the other. The first becomes V/V and loses its
            // payment number before the second is refused for its closed vendor side, and the
            // expected rows keep that first change.
            QTest::newRow(qPrintable(n + QLatin1String("second paid: first changed, then refused")))
                << e << "S" << "S/O/O S/O/C" << "V/V/null O/C/55" << "Invoice Has Been Paid -- Void Payment(s) First.";
            QTest::newRow(qPrintable(n + QLatin1String("voided sale back to open")))
                << e << "S" << "S/V/V" << "O/O/null" << "";
            // Submit code C has no client side to pay, so the client status returns to N while the
            // vendor status returns to O.
            QTest::newRow(qPrintable(n + QLatin1String("voided commission tracking back to n/a")))
                << e << "S" << "C/V/V" << "N/O/null" << "";
            // The submit code is S, as in the plain sale above, so it is the invoice type A alone
            // that turns the client status to N.
            QTest::newRow(qPrintable(n + QLatin1String("voided adjustment back to n/a")))
                << e << "A" << "S/V/V" << "N/O/null" << "";
            // A closed client side refuses just as a closed vendor side does, and the booking
            // keeps both statuses and its payment number.
            QTest::newRow(qPrintable(n + QLatin1String("client paid refused")))
                << e << "S" << "S/C/O" << "C/O/55" << "Invoice Has Been Paid -- Void Payment(s) First.";
        }
    }
    void toggleVoid()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, type);
        QFETCH(QString, rows);
        QFETCH(QString, after);
        QFETCH(QString, refusal);
        TSetupSession session(m_dbs(engine), 1);
        QList<TBookingRow> list;
        // Every booking text needs all three parts, because p[0] to p[2] are read without a length
        // check.
        for (const QString &r : rows.split(u' ')) {
            const QStringList p = r.split(u'/');
            list << TBookingRow{p[0], p[1], p[2]};
        }
        auto inv = Invoice(session, type, list);
        // The last argument tells ToggleVoid() whether the invoice is an adjustment, which the
        // booking rows themselves do not show.
        QCOMPARE(RaisedText([&] { TInvoiceBookingEdits::ToggleVoid(inv->BookingCDS(), Keys(*inv), type == u"A"); }),
                 refusal);
        QCOMPARE(Rows(inv->BookingCDS(), {"ClientPayStatus_LinkCode", "VendorPayStatus_LinkCode", "ClientPaymentNo"}),
                 after);
    }

    void deleteBooking_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("vendor");
        QTest::addColumn<QString>("refusal");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("open removed"))) << e << "O" << "O" << "";
            QTest::newRow(qPrintable(n + QLatin1String("vendor paid kept")))
                << e << "O" << "C" << "Invoice Has Been Paid -- Void Payment(s) First.";
        }
    }
    void deleteBooking()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, client);
        QFETCH(QString, vendor);
        QFETCH(QString, refusal);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = Invoice(session, QStringLiteral("S"), {TBookingRow{"S", client, vendor}});
        // The first key is the only one here. value(0) would give 0 for an empty list where an
        // index would assert.
        QCOMPARE(RaisedText([&] { TInvoiceBookingEdits::DeleteBooking(inv->BookingCDS(), Keys(*inv).value(0)); }),
                 refusal);
        // A refused delete has to leave the booking in place, so the count is checked in both
        // cases.
        QCOMPARE(inv->BookingCDS().RecordCount(), refusal.isEmpty() ? 0 : 1);
    }

    // Every row starts from fare 40000, commission 5000, commission rate 1000 and agent amounts
    // 100, -700 and -300. Only the first agent line, rated and unpaid, may be recalculated; the
    // paid and the unrated line keep their amounts throughout.
    void quickEdit_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("agentPaid");
        QTest::addColumn<QString>("vendorStatus");
        QTest::addColumn<qint64>("comm");
        QTest::addColumn<qint64>("fare");
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<QString>("booking"); // fare/comm/commrate
        QTest::addColumn<QString>("agents");  // amount per agent: rated unpaid, rated paid, unrated
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // The values are entered with their minus sign and must not be negated again because
            // the type is a refund. The agent's share follows: 15 % of -8000 is -1200. The
            // commission rate goes from 1000 to 0 because the commission was changed.
            QTest::newRow(qPrintable(n + QLatin1String("refund commission signed once")))
                << e << "R" << false << "O" << qint64(-8000) << qint64(-50000) << "" << "-50000/-8000/0"
                << "-1200 -700 -300";
            QTest::newRow(qPrintable(n + QLatin1String("sale commission shared")))
                << e << "S" << false << "O" << qint64(8000) << qint64(50000) << "" << "50000/8000/0"
                << "1200 -700 -300";
            // The commission would go from 5000 to 8000, which a paid agent forbids. The new fare
            // is dropped with it: the booking stays at 40000.
            QTest::newRow(qPrintable(n + QLatin1String("paid agent blocks a commission change")))
                << e << "S" << true << "O" << qint64(8000) << qint64(50000)
                << "One Or More Agents Are Paid -- Cannot Update Taxes/Commission" << "40000/5000/1000"
                << "100 -700 -300";
            // The commission equals the stored 5000, so the paid agent does not block. The
            // commission rate stays at 1000, but the unpaid line is still recalculated, from 100
            // to 15 % of 5000, which is 750.
            QTest::newRow(qPrintable(n + QLatin1String("paid agent lets the fare change")))
                << e << "S" << true << "O" << qint64(5000) << qint64(45000) << "" << "45000/5000/1000"
                << "750 -700 -300";
            // Unlike a paid agent, a closed vendor side refuses even when the commission stays the
            // same.
            QTest::newRow(qPrintable(n + QLatin1String("paid vendor blocks")))
                << e << "S" << false << "C" << qint64(5000) << qint64(45000)
                << "Booking Is Paid -- Cannot Update Taxes/Commission" << "40000/5000/1000" << "100 -700 -300";
        }
    }
    void quickEdit()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, type);
        QFETCH(bool, agentPaid);
        QFETCH(QString, vendorStatus);
        QFETCH(qint64, comm);
        QFETCH(qint64, fare);
        QFETCH(QString, refusal);
        QFETCH(QString, booking);
        QFETCH(QString, agents);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = Invoice(session, type, {TBookingRow{"S", "O", vendorStatus, 40000, 5000}});
        TClientDataSet &b = inv->BookingCDS();
        // TBookingRow has no commission rate, so it is set afterwards. A rate other than 0 is
        // needed to see whether the edit clears it.
        b.Edit();
        b.FieldByName(QStringLiteral("CommRate"))->SetAsInteger(1000);
        b.Post();
        // The order of the three lines is the order of the amounts in the agents column. A line
        // with DatePaid is there in every row, whatever agentPaid says; that flag is passed to
        // QuickEdit() separately.
        AddAgent(*inv, 1500, false, 100);
        AddAgent(*inv, 1500, true, -700);
        AddAgent(*inv, 0, false, -300);
        TInvoiceBookingEdits::TQuickEdit v;
        v.ConfNo = QStringLiteral("QK1");
        v.CommAmt = comm;
        v.TotalFare = fare;
        v.DepartDate = QDateTime(QDate(2026, 4, 1), QTime());
        // QuickEdit() gets no booking key, only the dataset, so the test keeps a single booking in
        // it.
        QCOMPARE(RaisedText([&] { TInvoiceBookingEdits::QuickEdit(b, inv->AgentBkgCDS(), agentPaid, v); }), refusal);
        QCOMPARE(Rows(b, {"TotalFare", "CommAmt", "CommRate"}), booking);
        QCOMPARE(Rows(inv->AgentBkgCDS(), {"Amount"}), agents);
        // After a refusal the confirmation number must still be null, which shows that the edit
        // was refused as a whole and not half written.
        QCOMPARE(Text(b, "ConfirmNo"), refusal.isEmpty() ? QStringLiteral("QK1") : QStringLiteral("null"));
    }

    // Every row offers fare 47500 and commission 900 to the same two bookings: 30000/400 without a
    // face value and 45000/500 with face value 50000.
    void setBookingFare_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("ticket");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("after"); // fare/comm/face per booking
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + QLatin1String("no face value: fare and commission")))
                << e << "1111" << true << "47500/900/0 45000/500/50000";
            // Face value 50000 differs from 47500, so only the face value is corrected. The fare
            // 45000 and the commission 500 stay, and the offered 900 is not used.
            QTest::newRow(qPrintable(n + QLatin1String("face value set and different: face only")))
                << e << "2222" << true << "30000/400/0 45000/500/47500";
            // An empty ticket does not mean no match: the first booking takes the fare, although
            // its own ticket is 1111.
            QTest::newRow(qPrintable(n + QLatin1String("empty ticket: the first booking")))
                << e << "" << true << "47500/900/0 45000/500/50000";
            QTest::newRow(qPrintable(n + QLatin1String("unknown ticket changes nothing")))
                << e << "9999" << false << "30000/400/0 45000/500/50000";
        }
    }
    void setBookingFare()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, ticket);
        QFETCH(bool, found);
        QFETCH(QString, after);
        TSetupSession session(m_dbs(engine), 1);
        auto inv = Invoice(session, QStringLiteral("S"),
                           {TBookingRow{"A", "O", "O", 30000, 400, 0, "1111"},
                            TBookingRow{"A", "O", "O", 45000, 500, 50000, "2222"}});
        // The return value tells whether a booking was matched. The rows are compared in both
        // cases, so a wrong booking being changed is noticed too.
        QCOMPARE(TInvoiceBookingEdits::SetBookingFare(inv->BookingCDS(), ticket, 47500, 900), found);
        QCOMPARE(Rows(inv->BookingCDS(), {"TotalFare", "CommAmt", "FaceValue"}), after);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so moc's output has to be included here, after
// the class. Qt Test finds the private slots through that meta-object.
QTEST_MAIN(tst_InvoiceDlgRules)
#include "tst_InvoiceDlgRules.moc"
