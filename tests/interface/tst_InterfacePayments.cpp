/*
 * Generates invoices through TConverterSession and compares the stored payments, their
 * applications to bookings and the resulting statuses with compact text. AddBookings turns a short
 * line of text into converter bookings, Generate_Invoice saves them, and Payments, Applications
 * and Statuses read the tables back through SQL. The database is shared by the rows of an engine,
 * so a test clears the invoices and sets its settings before it builds the session. Failure cases
 * compare row counts from before and after instead of texts.
 */
#include "InterfaceConverterFixture.h"

#include "framework/client/TSessionValues.h"
#include "interface/client/TInterfacePayments.h"
#include "invoices/client/TDMLocalInvoice.h"

// The payments an imported invoice makes from its forms of payment, the
// pay statuses they settle and the vendor payments, saved with the invoice
// on both engines, or nothing at all when one cannot be made.
class tst_InterfacePayments : public QObject
{
    Q_OBJECT

    TInterfaceConverterDatabases m_dbs;

    // Payments "PayType/Amount/Method/check number or masked card text/Bank/Profile/SubmitTo/Remarks".
    QString Payments(TSqlEngine E)
    {
        // In SQL a null operand makes the whole concatenation null, hence the coalesce around the
        // nullable columns. A check number takes precedence over CkCCNo, which holds "CASH" or the
        // masked card. A vendor check reads "2/-45000/2/5678/7/200/C/", with nothing after the
        // last slash because it has no remark.
        return m_dbs.Texts(E, QStringLiteral("select PayType_LinkNo || '/' || Amount || '/' || PayMethod_LinkNo || '/' "
                                             "|| coalesce(cast(CheckNo as varchar(12)), CkCCNo, '-') || '/' || Bank_LinkNo || "
                                             "'/' || Profile_LinkNo || '/' || coalesce(SubmitTo_LinkCode, '-') || '/' || "
                                             "coalesce(Remarks, '') from Payment order by PaymentNo"));
    }
    // Applications "Amount/booking's IndexNo" ("inv" for the invoice as a whole).
    QString Applications(TSqlEngine E)
    {
        // The left join keeps an application without a booking, which then reads "inv". The third
        // part is the profile type: "10000/1/C" is 10000 applied to booking 1 on the client side,
        // "-45000/1/V" is on the vendor side.
        return m_dbs.Texts(E, QStringLiteral("select d.Amount || '/' || coalesce(cast(b.IndexNo as varchar(5)), 'inv') "
                                             "|| '/' || d.ProfileType_LinkCode from PayDtl d left join Booking b on "
                                             "b.BookingNo=d.Booking_LinkNo order by d.PayDtlNo"));
    }
    // Invoice status, then "IndexNo:client vendor card" per booking.
    QString Statuses(TSqlEngine E)
    {
        // "C 1:COY" reads as invoice status C, then booking 1 with client status C, vendor status
        // O and paid by card Y.
        return m_dbs.Texts(E, QStringLiteral("select PayStatus_LinkCode from Invoice")) + QLatin1Char(' ') +
               m_dbs.Texts(E, QStringLiteral("select IndexNo || ':' || ClientPayStatus_LinkCode || "
                                             "VendorPayStatus_LinkCode || coalesce(ClientPaidByCC, '-') from Booking "
                                             "order by IndexNo"));
    }

    // One booking a line: "A", "S" or "R" (ARC, supplier, referral), the
    // total fare, and optionally "fop=", "method=", "vendor=", "comm=".
    static void AddBookings(TConverterSession &S, const QString &Lines)
    {
        // Empty parts are skipped, so an empty text adds no booking. "A|50000|comm=5000|vendor=CK
        // 5678" becomes one ARC booking of 50000 with DCmAmt 5000 and VendorFOP "CK 5678".
        for (const QString &line : Lines.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(QLatin1Char('|'));
            const QString kind = parts.value(0);
            // Any kind other than "A" or "S" becomes a referral, and a line without a fare gets 0,
            // since value() returns an empty string past the end.
            TransDtlRec &d = S.Add(kind == QLatin1String("A")   ? ARC
                                   : kind == QLatin1String("S") ? Supplier
                                                                : Referral,
                                   parts.value(1).toLongLong());
            for (const QString &p : parts.mid(2)) {
                const QString key = p.section(QLatin1Char('='), 0, 0);
                // Takes everything after the first equals sign, so a value may itself contain one.
                const QString value = p.section(QLatin1Char('='), 1);
                // An unknown key is ignored without an error, so a misspelt one leaves its field
                // at the default.
                if (key == QLatin1String("fop"))
                    d.ClientFOP = value;
                else if (key == QLatin1String("method"))
                    d.ClientPayMethod = quint8(value.toInt());
                else if (key == QLatin1String("vendor"))
                    d.VendorFOP = value;
                else if (key == QLatin1String("comm"))
                    d.DCmAmt = value.toLongLong();
            }
        }
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("ifpayments")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void methodNumbers()
    {
        // The numbers do not follow one another in this list: Other is 4 and AgencyCC is 5. They
        // are the values stored in PayMethod_LinkNo and appear as the third part of the expected
        // payments.
        const QList<std::pair<PayMethods, int>> table{{Cash, 1}, {Check, 2}, {CreditCd, 3}, {AgencyCC, 5},
                                                      {EFT, 6},  {Other, 4}, {ACH, 7}};
        for (auto [method, number] : table)
            QCOMPARE(TInterfacePayments::PayMethodNumber(method), number);
        // A value that is not in the table falls back to 2, the number of Check.
        QCOMPARE(TInterfacePayments::PayMethodNumber(PayMethods(9)), 2);
    }

    void payments_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("invoiceFOP");
        QTest::addColumn<bool>("allowCash");
        QTest::addColumn<qint64>("partPay");
        QTest::addColumn<QString>("bookings");
        QTest::addColumn<QString>("payments");
        QTest::addColumn<QString>("applications");
        QTest::addColumn<QString>("statuses");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Starts a row with its engine already streamed in and returns the same row, so the
            // caller goes on with invoiceFOP. The engine name in the tag keeps the row names
            // distinct.
            auto row = [&](const char *Name) -> QTestData & { return QTest::newRow(qPrintable(n + QLatin1String(Name))) << e; };
            // One payment of 15000 covers both bookings and is split into applications of 10000
            // and 5000.
            row("cash allowed pays both bookings at once")
                << "CASH" << true << qint64(0) << "A|10000;A|5000"
                << "1/15000/1/CASH/6/100/-/Pymt For Inv #41" << "10000/1/C,5000/2/C" << "C 1:CON,2:CON";
            // Without the cash setting no payment is made and both bookings stay open.
            row("cash not allowed") << "CASH" << false << qint64(0) << "A|10000;A|5000" << "" << "" << "O 1:OON,2:OON";
            // Unlike cash, a card gives two payments, each applied to its own booking. The stored
            // text keeps the first two and the last four digits of the card number.
            row("a card pays each booking by itself")
                << "VI4111111111111111" << false << qint64(0) << "A|10000;A|5000"
                << "1/10000/3/41-XXXX-1111/6/100/-/Pymt For Inv #41,1/5000/3/41-XXXX-1111/6/100/-/Pymt For Inv #41" << "10000/1/C,5000/2/C"
                << "C 1:COY,2:COY";
            // The 2500 is applied to the invoice as a whole, and the statuses stay open because
            // 15000 is owed. The pay method is 5 here, not the 3 of a full card payment.
            row("part payment by card") << "VI4111111111111111" << false << qint64(2500) << "A|10000;A|5000"
                                        << "1/2500/5/41-XXXX-1111/6/100/-/Pymt For Inv #41" << "2500/inv/C" << "O 1:OON,2:OON";
            // The card sits on the booking and the invoice has no form of payment. method=4 is the
            // raw ClientPayMethod, while the stored pay method is 5 and the bank is 8 instead of
            // 6.
            row("a booking on the agency's card account") << "" << false << qint64(0) << "A|10000|fop=VI4111111111111111|method=4"
                                                          << "1/10000/5/41-XXXX-1111/8/100/-/Pymt For Inv #41" << "10000/1/C"
                                                          << "C 1:CON";
            // A pay method without its own card text: the invoice's cash covers it, once.
            row("a booking the invoice's cash covers is not paid again")
                << "CASH" << true << qint64(0) << "A|10000|method=3" << "1/10000/1/CASH/6/100/-/Pymt For Inv #41"
                << "10000/1/C" << "C 1:CON";
            // Referrals get no payment even with cash allowed, and their status is N on the
            // invoice and on the client side.
            row("only referrals") << "CASH" << true << qint64(0) << "R|10000;R|5000" << "" << "" << "N 1:NON,2:NON";
            // The vendor gets the fare less the commission, 50000 - 5000 = 45000, stored as a
            // negative amount from bank 7. The client has paid nothing and stays open.
            row("vendor check") << "" << false << qint64(0) << "A|50000|comm=5000|vendor=CK 5678"
                                << "2/-45000/2/5678/7/200/C/" << "-45000/1/V" << "O 1:OON";
            row("vendor check number without its zeros")
                << "" << false << qint64(0) << "A|50000|comm=5000|vendor=CK 001234" << "2/-45000/2/1234/7/200/C/"
                << "-45000/1/V" << "O 1:OON";
            // The vendor took the client's card and keeps no commission: settled both ways.
            row("supplier paid by the client's card") << "" << true << qint64(0) << "S|30000|fop=AX371449635398431"
                                                      << "1/30000/3/37-XXXX-8431/6/100/-/Pymt For Inv #41" << "30000/1/C"
                                                      << "C 1:CCY";
            // A fare of 0 still makes a payment of 0, which carries the check number and closes
            // the client side.
            row("booking pays cash by itself when nothing is owed")
                << "" << false << qint64(0) << "A|0|fop=CHECK 99" << "1/0/2/99/6/100/-/Pymt For Inv #41" << "0/1/C"
                << "C 1:CON";
            // The cash payment leaves out the booking that has its own card: 15000 in total less
            // 5000 gives 10000, and the card pays the 5000.
            row("a booking's card beside a cash invoice")
                << "CASH" << true << qint64(0) << "A|10000;A|5000|fop=MC5500000000000004|method=3"
                << "1/10000/1/CASH/6/100/-/Pymt For Inv #41,1/5000/3/55-XXXX-0004/6/100/-/Pymt For Inv #41" << "10000/1/C,5000/2/C"
                << "C 1:CON,2:COY";
        }
    }
    void payments()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, invoiceFOP);
        QFETCH(bool, allowCash);
        QFETCH(qint64, partPay);
        QFETCH(QString, bookings);
        QFETCH(QString, payments);
        QFETCH(QString, applications);
        QFETCH(QString, statuses);
        // The readers list whole tables, so rows left by the previous data row would show up in
        // the comparison.
        m_dbs.ClearInvoices(engine);
        // The settings are written before the session is built, so that the session starts with
        // them.
        m_dbs.Setting(engine, 1010, allowCash ? QStringLiteral("Y") : QStringLiteral("N"));
        m_dbs.Setting(engine, 1011, QStringLiteral("Y"));
        TConverterSession s(m_dbs(engine));
        // The form of payment and the part payment belong to the invoice header and must be in
        // place before Generate_Invoice works out the payments.
        s.Converter->TransHdr.TInvoiceFOP = invoiceFOP;
        s.Converter->TransHdr.TPartPayAmt = partPay;
        AddBookings(s, bookings);
        s.Converter->Generate_Invoice();
        QCOMPARE(Payments(engine), payments);
        QCOMPARE(Applications(engine), applications);
        QCOMPARE(Statuses(engine), statuses);
    }

    // Whatever fails, nothing of the invoice or its payments is stored.
    void failureLeavesNoRow_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("receiptBank");
        QTest::addColumn<QString>("taxCode");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // An account of -1 and one never set must fail with the same message.
            QTest::newRow(n + " no receipt account") << e << "-1" << "US" << "No Default Bank Account Specified";
            QTest::newRow(n + " receipt account never set") << e << QString() << "US"
                                                            << "No Default Bank Account Specified";
            // Here the receipt account is valid, so the payments can be made and the failure comes
            // from the save itself. The message is only a prefix, because the text after it comes
            // from the database.
            QTest::newRow(n + " the server refuses a row") << e << "6" << "XXXX" << "Error Saving Invoice: ";
        }
    }
    void failureLeavesNoRow()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, receiptBank);
        QFETCH(QString, taxCode);
        QFETCH(QString, message);
        m_dbs.ClearInvoices(engine);
        m_dbs.Setting(engine, 1010, QStringLiteral("Y"));
        m_dbs.Setting(engine, 35, receiptBank);
        const QString before = m_dbs.RowCounts(engine);
        TConverterSession s(m_dbs(engine));
        // The account is put back at once so that later tests find it. The session was built while
        // the tested value was stored, and that value is the one expected to cause the failure.
        m_dbs.Setting(engine, 35, QStringLiteral("6"));
        s.Converter->TransHdr.TInvoiceFOP = QStringLiteral("CASH");
        // With cash on the invoice and a vendor check on the second booking, both kinds of payment
        // are in play when the failure comes.
        AddBookings(s, QStringLiteral("A|10000;A|5000|vendor=CK 12"));
        // The tax row carries the code under test: "US" is accepted, "XXXX" makes the save fail.
        s.Converter->Bookings()[0].TaxDetailList << TTaxDetailItem{taxCode, 700};
        const QString raised = RaisedText([&] { s.Converter->Generate_Invoice(); });
        QVERIFY2(raised.startsWith(message), qPrintable(raised));
        QCOMPARE(m_dbs.RowCounts(engine), before);
        // Equal row counts could also be seen inside a transaction still open, so its end is
        // checked too.
        QVERIFY(!s.Converter->DMInvoice().InTransaction());
    }

    // Country versions with GST count the taxes on commission as commission
    // kept back: the supplier's card payment leaves the vendor side open.
    void commissionTaxesKeepVendorOpen_data() { EngineRows(); }
    void commissionTaxesKeepVendorOpen()
    {
        QFETCH(TSqlEngine, engine);
        m_dbs.ClearInvoices(engine);
        m_dbs.Setting(engine, 1011, QStringLiteral("Y"));
        TSessionValues &values = TSessionValues::Current();
        // The country version is shared by the whole process, so it is saved here and restored
        // after the invoice.
        const int version = values.CountryVersionNo;
        values.CountryVersionNo = 2;
        TConverterSession s(m_dbs(engine));
        AddBookings(s, QStringLiteral("S|30000|fop=AX371449635398431"));
        // The same booking without this tax closes both sides and reads "C 1:CCY" in the payments
        // table above; the 15 changes the vendor status to O.
        s.Converter->Bookings()[0].TransDtl.DGSTAmt = 15;
        s.Converter->Generate_Invoice();
        // Restored before the comparison, because a failing QCOMPARE leaves the function at once
        // and would carry version 2 into later tests.
        values.CountryVersionNo = version;
        QCOMPARE(Statuses(engine), QStringLiteral("C 1:COY"));
    }
};

QTEST_MAIN(tst_InterfacePayments)
#include "tst_InterfacePayments.moc"
