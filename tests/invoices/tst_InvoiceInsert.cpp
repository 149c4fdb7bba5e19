/*
 * Builds invoices through TdmServerInvoice on each test engine and reads the saved rows back with
 * plain SQL. A test empties the tables, opens a session and a transaction, adds a header, then
 * bookings, then agent commissions, and ends with a commit or a rollback. The calls depend on that
 * order: a booking needs a header in the buffer and a commission needs a booking, and the last
 * test checks the refusals when they are missing. The rows share the databases, so each test
 * starts by resetting them.
 */
#include "../setup/SetupFixture.h"

#include "invoices/server/TdmServerInvoice.h"

// Invoices other server modules build without a dialog through the
// first-generation invoice module: a header, bookings and agent commissions
// in its edit buffer, saved as one record at the commit or dropped.
// A row whose key the test draws through the session before giving it.
constexpr qint64 kDrawnFirst = -1000;

class tst_InvoiceInsert : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Holds just the booking values that tests vary; AddBooking fixes the rest, so an empty
    // initializer gives a complete booking submitted to "A" without a card.
    struct TBooking
    {
        // Zero asks the module to draw a key, which AddBooking then returns.
        qint64 BookingNo = 0;
        QString SubmitTo = QStringLiteral("A");
        qint32 TicketType = 0;
        QString Card;
    };

    // Brings the shared databases back to one known state, so a row does not depend on which rows
    // ran before it. Detail tables come first in the list and Invoice and Branch last, so rows are
    // deleted before the rows they link to.
    void Clear(TSqlEngine E)
    {
        for (const char *t : {"CityPair", "TaxDetail", "UDIDS", "AgentBkg", "Segments", "PayDtl", "Payment", "Booking",
                              "Invoice", "Branch"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        // The counter starts at 41, which makes drawn numbers predictable: the first invoice
        // without a number gets 41 and leaves 42 here, while an invoice that brings its own number
        // leaves 41.
        m_dbs.Exec(E, QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, SalesInvoiceNextNo) values "
                                     "(1, 1, 'Main', 41)"));
    }
    // RecNo and Number go in and come back. A key of zero or below is replaced by a drawn one, and
    // a Number of -1 is replaced by the branch's next number, so callers must read both variables
    // again after the call.
    static void Header(TdmServerInvoice &M, qint64 &RecNo, qint64 &Number)
    {
        M.InsertInvoice(RecNo, 100, QDateTime(QDate(2026, 6, 1), QTime()), 1, QString(), QStringLiteral("made by a payment"),
                        QStringLiteral("GROUP"), -1, QStringLiteral("O"), QStringLiteral("S"), Number, QDateTime(),
                        QString(), -1, QString());
    }
    // Works on a local copy of the key because the module writes the drawn key back into it. That
    // lets callers pass a temporary TBooking and take the key from the return value.
    static qint64 AddBooking(TdmServerInvoice &M, qint64 InvoiceNo, const TBooking &B)
    {
        qint64 key = B.BookingNo;
        // The values are chosen to show mistakes. The taxes 101 to 104 and the converted taxes 201
        // to 204 all differ, so a swapped column is noticed, and the route, carrier and tour codes
        // are in lower case because bookingColumns expects them stored in upper case. Changing a
        // value here means changing that test too.
        M.InsertBookingFull(key, 1, InvoiceNo, 200, QStringLiteral("0141234567"), QStringLiteral("0141234567"),
                            QStringLiteral("0141234569"), QString(), QStringLiteral("CONF1"),
                            QDateTime(QDate(2026, 7, 1), QTime()), QDateTime(), QDateTime(), QDateTime(), 50000, 101,
                            102, 103, 104, 250, 0, 5000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 500, 0, 1000, B.TicketType, 1, 0, 1,
                            B.SubmitTo, QStringLiteral("O"), QStringLiteral("O"), QStringLiteral("yul/cdg"),
                            QStringLiteral("ac"), QString(), QString(), QStringLiteral("SMITH/JOHN"), QString(),
                            QStringLiteral("ac"), QString(), QString(), QStringLiteral("tc1"), QStringLiteral("td"),
                            QStringLiteral("I"), true, true, 60000, 6000, 201, 202, 203, 204, 300, 0, 0, 0, 12000,
                            QStringLiteral("EUR"), 0, 0, B.Card, -1, QStringLiteral("ABC123"));
        return key;
    }
    // Day zero of the OLE date count, which stands for "no date" here. agentsUnderTheirBooking
    // expects it to be stored as null and not as a day in 1899.
    static QDateTime NoDate() { return QDateTime(QDate(1899, 12, 30), QTime()); }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("invoiceinsert")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void numbersComeBack_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("recNo");
        QTest::addColumn<qint64>("number");
        QTest::addColumn<qint64>("stored");
        QTest::addColumn<QString>("counter");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " both drawn")) << e << qint64(0) << qint64(-1) << qint64(41) << "42";
            // A key given by the caller is one its session drew first.
            QTest::newRow(qPrintable(n + " key given")) << e << kDrawnFirst << qint64(-1) << qint64(41) << "42";
            // Negative keys such as -5 go to the module as they are and must be replaced, just
            // like zero. With 55 given as the number, the branch counter is not touched and stays
            // at 41.
            QTest::newRow(qPrintable(n + " number given")) << e << qint64(-5) << qint64(55) << qint64(55) << "41";
            // 9999999999 is above the largest unsigned 32-bit value, 4294967295, so it survives
            // only if every step from the argument to the column keeps 64 bits.
            QTest::newRow(qPrintable(n + " ten-digit number given"))
                << e << qint64(-6) << Q_INT64_C(9999999999) << Q_INT64_C(9999999999) << "41";
        }
    }
    void numbersComeBack()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, recNo);
        QFETCH(qint64, number);
        QFETCH(qint64, stored);
        QFETCH(QString, counter);
        Clear(engine);
        // Engine, key and number are all part of the session name, so each data row works under a
        // name of its own.
        auto session = m_dbs(engine).NewSession(QStringLiteral("INVINS%1%2%3").arg(int(engine)).arg(recNo).arg(number), 1);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        m.StartTransaction(QStringLiteral("RecNo"));
        // The marker -1000 is swapped for a real key here and never reaches the module. The key
        // has to come from this same module, since a positive key its session did not draw is
        // refused, as undrawnKeyRefused shows.
        const qint64 given = recNo == kDrawnFirst ? m.GetNewRecNo() : recNo;
        qint64 key = given;
        qint64 invoiceNumber = number;
        Header(m, key, invoiceNumber);
        // The final number is known as soon as the header is in, before anything is committed.
        QCOMPARE(invoiceNumber, stored);
        // A positive key must come back unchanged; for 0, -5 and -6 it is enough that some
        // positive key was drawn.
        if (given > 0)
            QCOMPARE(key, given);
        QVERIFY(key > 0);
        const qint64 booking = AddBooking(m, key, {});
        QVERIFY(booking > 0);
        m.CommitTransaction();
        // Joining null with || gives null for the whole text in standard SQL, so ARC_LinkNo is
        // wrapped in coalesce. A stored null and a stored -1 therefore look alike in this check.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select InvoiceNo || '/' || InvoiceNumber || '/' || Remarks || '/' || "
                                                    "coalesce(ARC_LinkNo, -1) from Invoice")),
                 QStringLiteral("%1/%2/made by a payment/-1").arg(key).arg(stored));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select BookingNo || '/' || Invoice_LinkNo from Booking")),
                 QStringLiteral("%1/%2").arg(booking).arg(key));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select SalesInvoiceNextNo from Branch")), counter);
    }

    // A key the session did not draw could be another session's or ahead of the generator.
    void undrawnKeyRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    // All three calls stand in one try block, so the test does not fix which of them refuses the
    // key. What counts is the message and that no invoice row is left. If nothing is raised, the
    // refusal text stays empty and the first comparison fails.
    void undrawnKeyRefused()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto session = m_dbs(engine).NewSession(QStringLiteral("INVUNDRAWN%1").arg(int(engine)), 1);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        m.StartTransaction(QStringLiteral("RecNo"));
        qint64 key = 777;
        qint64 invoiceNumber = -1;
        QString refusal;
        try {
            Header(m, key, invoiceNumber);
            AddBooking(m, key, {});
            m.CommitTransaction();
        } catch (const std::exception &e) {
            refusal = QString::fromUtf8(e.what());
            m.RollbackTransaction();
        }
        QCOMPARE(refusal, QStringLiteral("Invalid Record Number"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Invoice")), QStringLiteral("0"));
    }

    void bookingColumns_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("submitTo");
        QTest::addColumn<int>("ticketType");
        QTest::addColumn<QString>("tickets");
        QTest::addColumn<int>("storedType");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Tickets are expected as start, dash, end. Only the booking submitted to "A" keeps
            // its two ticket numbers; for "S" and "C" both columns are empty and a bare dash is
            // left. A ticket type of 0 is stored as 1, while 3 stays 3.
            QTest::newRow(qPrintable(n + " airline")) << e << "A" << 0 << "0141234567-0141234569" << 1;
            QTest::newRow(qPrintable(n + " supplier")) << e << "S" << 3 << "-" << 3;
            QTest::newRow(qPrintable(n + " commission")) << e << "C" << 0 << "-" << 1;
        }
    }
    void bookingColumns()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, submitTo);
        QFETCH(int, ticketType);
        QFETCH(QString, tickets);
        QFETCH(int, storedType);
        Clear(engine);
        auto session = m_dbs(engine).NewSession(QStringLiteral("INVCOL%1%2").arg(int(engine)).arg(submitTo), 1);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        m.StartTransaction(QStringLiteral("RecNo"));
        qint64 key = 0;
        qint64 number = -1;
        Header(m, key, number);
        TBooking b;
        b.SubmitTo = submitTo;
        b.TicketType = ticketType;
        b.Card = QStringLiteral("4111111111111111");
        AddBooking(m, key, b);
        m.CommitTransaction();
        // The checks below address columns by position, from 0 for the joined tickets to 22 for
        // ConvCurrCode. A column added in the middle shifts every index after it.
        const QString sql = QStringLiteral(
            "select coalesce(StartingTicketNo, '') || '-' || coalesce(EndingTicketNo, ''), TicketType_LinkNo, ValidAL, "
            "FlownCarrier, Itinerary, TourCode, TicketDesig, ETicketInd, ClientPaidByCC, ConvTax1Amt, ConvTax2Amt, "
            "ConvTax3Amt, ConvTax4Amt, Tax1Amt, Tax4Amt, QuorvelCCNo, CCDataMasked, ReturnDate, DepartDate, "
            "HomeHost_LinkNo, RecordLocator, ConvRate, ConvCurrCode from Booking");
        // Reads over a connection of its own after the commit, so the values come from the
        // database and not from the module's buffer. The transaction is declared after the
        // connection and so is destroyed before it.
        auto c = m_dbs(engine).Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        const QList<QVariantList> rows = t->SelectRows(sql);
        QCOMPARE(rows.size(), 1);
        const QVariantList &r = rows.first();
        QCOMPARE(r.value(0).toString(), tickets);
        QCOMPARE(r.value(1).toInt(), storedType);
        QCOMPARE(r.value(2).toString(), QStringLiteral("AC"));
        QCOMPARE(r.value(3).toString(), QStringLiteral("AC"));
        QCOMPARE(r.value(4).toString(), QStringLiteral("YUL/CDG"));
        QCOMPARE(r.value(5).toString(), QStringLiteral("TC1"));
        QCOMPARE(r.value(6).toString(), QStringLiteral("TD"));
        // The two flags are stored in different forms: "1" in this column and "Y" in the next.
        QCOMPARE(r.value(7).toString(), QStringLiteral("1"));
        QCOMPARE(r.value(8).toString(), QStringLiteral("Y"));
        // Each converted tax in its own column.
        QCOMPARE(QStringLiteral("%1,%2,%3,%4").arg(r.value(9).toLongLong()).arg(r.value(10).toLongLong())
                     .arg(r.value(11).toLongLong()).arg(r.value(12).toLongLong()),
                 QStringLiteral("201,202,203,204"));
        QCOMPARE(r.value(13).toLongLong(), 101);
        QCOMPARE(r.value(14).toLongLong(), 104);
        // The card number is stored masked, enciphered beside it.
        QCOMPARE(r.value(15).toString(), session->MaskNo(QStringLiteral("4111111111111111"), true));
        QCOMPARE(r.value(16).toString(), QStringLiteral("N"));
        // AddBooking passes 1 July 2026 and otherwise default QDateTime values; the real date must
        // arrive as the departure and the missing return date as null.
        QVERIFY(r.value(17).isNull());
        QCOMPARE(r.value(18).toDateTime().date(), QDate(2026, 7, 1));
        QVERIFY(r.value(19).isNull());
        QCOMPARE(r.value(20).toString(), QStringLiteral("ABC123"));
        QCOMPARE(r.value(21).toInt(), 12000);
        QCOMPARE(r.value(22).toString(), QStringLiteral("EUR"));
        // Checks only that an enciphered card number was stored, not what it holds.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select count(*) from Booking where QuorvelCCNoEncrypt is not null"))
                     .toInt(),
                 1);
    }

    void agentsUnderTheirBooking_data() { EngineRows(); }
    // InsertAgentBooking takes no booking key, so a commission belongs to the booking added last.
    // Agent 300 is added after the first booking and agent 301 after the second, and each must
    // link to its own booking and both to the same invoice.
    void agentsUnderTheirBooking()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto session = m_dbs(engine).NewSession(QStringLiteral("INVAGT%1").arg(int(engine)), 1);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        m.StartTransaction(QStringLiteral("RecNo"));
        qint64 key = 0;
        qint64 number = -1;
        Header(m, key, number);
        const qint64 first = AddBooking(m, key, {});
        m.InsertAgentBooking(1, 300, NoDate(), QStringLiteral("inside"), 700, 1000, QStringLiteral("I"), QString());
        const qint64 second = AddBooking(m, key, {});
        m.InsertAgentBooking(1, 301, QDateTime(QDate(2026, 6, 5), QTime()), QStringLiteral("outside"), 900, 1500,
                             QStringLiteral("O"), QStringLiteral("T"));
        m.CommitTransaction();
        // The rate is cast to an integer so that its text does not depend on how an engine writes
        // decimals. An empty action code must be stored as null, which shows here as a dash.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Booking_LinkNo || '/' || Invoice_LinkNo || '/' || Agent_LinkNo "
                                                    "|| '/' || coalesce(Action_LinkCode, '-') || '/' || Amount || '/' || cast("
                                                    "Rate as integer) from AgentBkg where AgentBkgNo>0 order by Agent_LinkNo")),
                 QStringLiteral("%1/%3/300/-/700/1000,%2/%3/301/T/900/1500").arg(first).arg(second).arg(key));
        // The one null is agent 300's, given as NoDate; agent 301 keeps 5 June 2026.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from AgentBkg where DatePaid is null")),
                 QStringLiteral("1"));
    }

    void droppedOrRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("end");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " rolled back")) << e << "rollback" << QString();
            QTest::newRow(qPrintable(n + " number taken")) << e << "taken" << "Invoice Number Already Exists.";
        }
    }
    void droppedOrRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, end);
        QFETCH(QString, message);
        Clear(engine);
        // Number 9 is what the "taken" row collides with. The same record must also be the only
        // invoice left at the end of both rows.
        m_dbs.Exec(engine, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, "
                                          "InvoiceType_LinkCode, PayStatus_LinkCode) values (1, 1, 1, 9, 'S', 'O')"));
        auto session = m_dbs(engine).NewSession(QStringLiteral("INVEND%1%2").arg(int(engine)).arg(end), 1);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        m.StartTransaction(QStringLiteral("RecNo"));
        qint64 key = 0;
        // The taken number is accepted by the header and both inserts; the refusal is expected
        // only at the commit. The other row draws 41, so the counter stands at 42 even after the
        // rollback.
        qint64 number = end == QLatin1String("taken") ? 9 : -1;
        Header(m, key, number);
        AddBooking(m, key, {});
        m.InsertAgentBooking(1, 300, NoDate(), QString(), 700, 1000, QStringLiteral("I"), QString());
        // After a refused commit no rollback follows here, and the tables must already be without
        // the new rows.
        if (end == QLatin1String("rollback"))
            m.RollbackTransaction();
        else
            QCOMPARE(RaisedText([&] { m.CommitTransaction(); }), message);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select InvoiceNo from Invoice")), QStringLiteral("1"));
        for (const char *t : {"Booking", "AgentBkg"})
            QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from %1").arg(QLatin1String(t))),
                     QStringLiteral("0"));
        // A number drawn for a dropped invoice is not handed out again.
        if (end == QLatin1String("rollback"))
            QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select SalesInvoiceNextNo from Branch")), QStringLiteral("42"));
    }

    void outOfOrder_data() { EngineRows(); }
    void outOfOrder()
    {
        QFETCH(TSqlEngine, engine);
        Clear(engine);
        auto session = m_dbs(engine).NewSession(QStringLiteral("INVORDER%1").arg(int(engine)), 1);
        TdmServerInvoice m;
        m.SetDatabaseDM(session.get());
        m.StartTransaction(QStringLiteral("RecNo"));
        // Naming invoice 1 does not help: without a header in the buffer the booking is refused.
        QCOMPARE(RaisedText([&] { AddBooking(m, 1, {}); }), QStringLiteral("No Invoice Is Being Built"));
        QCOMPARE(RaisedText([&] {
                     m.InsertAgentBooking(1, 300, NoDate(), QString(), 700, 1000, QStringLiteral("I"), QString());
                 }),
                 QStringLiteral("No Booking Is Being Built"));
        qint64 key = 0;
        qint64 number = -1;
        Header(m, key, number);
        // A header alone is not enough for a commission, so the same refusal comes again after it.
        QCOMPARE(RaisedText([&] {
                     m.InsertAgentBooking(1, 300, NoDate(), QString(), 700, 1000, QStringLiteral("I"), QString());
                 }),
                 QStringLiteral("No Booking Is Being Built"));
    }
};

// The module is used without widgets, so a core application without a GUI is enough. The moc file
// is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_InvoiceInsert)
#include "tst_InvoiceInsert.moc"
