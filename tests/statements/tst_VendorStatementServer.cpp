/*
 * Runs the vendor statement module against each test engine and compares what it fetches with
 * expected text. The books are created and adjusted once; each data row then opens its own session
 * and module, resets the parameters, applies the row's own values and fetches. The nested datasets
 * are flattened into one string per fetch, so a row checks vendors, order and amounts together. A
 * second group of rows expects the fetch to raise because a list parameter is malformed.
 */
#include "support/ReportFixture.h"

#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "statements/server/TdmServerVendorStatement.h"

#include <QtTest>

// The vendor statement's data over the report books: the bookings, vouchers
// and payments each kind lists per vendor, and the minimum total.
class tst_VendorStatementServer : public QObject
{
    Q_OBJECT

    TReportFixture m_books;

    // The cast is unchecked, so Name must be a dataset field. Lines asks again for each vendor,
    // because the nested rows belong to the master's current record.
    static TClientDataSet &Nested(TDataSet &D, const char *Name)
    {
        return *static_cast<TDataSetField *>(D.FieldByName(QString::fromLatin1(Name)))->NestedDataSet();
    }
    // Amounts compare as whole hundredths, so 1,215.00 appears as 121500.
    static qint64 Cents(TDataSet &D, const char *Name) { return D.FieldByName(QString::fromLatin1(Name))->AsCurrency(); }

    // "<vendor> B<booking>=<remit> ... V<voucher>=<remit> P<amount>" per vendor; bookings in the module's order.
    static QString Lines(TClientDataSet &Ds)
    {
        QStringList lines;
        // Sorting by vendor number fixes the vendor order in the text. The nested datasets are
        // left unsorted, so the expected strings also check the order in which the module delivers
        // bookings.
        Ds.SetIndexFieldNames(QStringLiteral("ProfileNo"));
        for (Ds.First(); !Ds.Eof(); Ds.Next()) {
            QString line = QString::number(Ds.FieldByName(QStringLiteral("ProfileNo"))->AsLargeInt());
            TClientDataSet &bookings = Nested(Ds, "InvoiceCDS");
            for (bookings.First(); !bookings.Eof(); bookings.Next())
                line += QStringLiteral(" B%1=%2")
                            .arg(bookings.FieldByName(QStringLiteral("BookingNo"))->AsLargeInt())
                            .arg(Cents(bookings, "RemitAmt"));
            TClientDataSet &vouchers = Nested(Ds, "VoucherCDS");
            for (vouchers.First(); !vouchers.Eof(); vouchers.Next())
                line += QStringLiteral(" V%1=%2")
                            .arg(vouchers.FieldByName(QStringLiteral("InvoiceNumber"))->AsInteger())
                            .arg(Cents(vouchers, "RemitAmt"));
            TClientDataSet &payments = Nested(Ds, "PaymentCDS");
            for (payments.First(); !payments.Eof(); payments.Next())
                line += QStringLiteral(" P%1").arg(Cents(payments, "PayAmount"));
            // A vendor without bookings, vouchers or payments still gives a line with just its
            // number, as "201" in the outgoing row.
            lines << line;
        }
        // With no vendors the result is an empty string, which is what the row above the minimum
        // total expects.
        return lines.join(QStringLiteral("; "));
    }

    // One session with its own module. Db is declared before M, so M is destroyed first, while the
    // session it was given still exists.
    struct TRun
    {
        std::unique_ptr<TBaseDatabaseDataModule> Db;
        TdmServerVendorStatement M;
        TRun(TReportFixture &Books, TSqlEngine E)
        {
            // The counter lives as long as the process, so each run gets a new alias: VNSTMT1,
            // VNSTMT2 and so on.
            static int aliasNo = 0;
            Db = Books.Dbs(E).NewSession(QStringLiteral("VNSTMT%1").arg(++aliasNo), TReportFixture::Agency);
            M.SetDatabaseDM(Db.get());
            M.CreateMainDataset();
        }
        TClientDataSet &Get(const QVariantMap &Params)
        {
            // Parameters missing from the map are reset first, so a row needs to name only the
            // criteria it tests.
            M.ParamDefs().ResetValues(true);
            for (auto it = Params.cbegin(); it != Params.cend(); ++it)
                M.ParamDefs().Params.ParamByName(it.key()).SetValue(it.value());
            return M.GetData(&M.ParamDefs().Params);
        }
    };

private slots:
    void initTestCase()
    {
        // The updates below need the created books. Subtracting from 100000 reverses the booking
        // order: 40011 becomes C59989 and sorts before 10052, which becomes C89948. Departure
        // dates are copied from the invoices' issue dates, so sorting by departure follows issue
        // order.
        m_books.Create(QStringLiteral("vnstmt"));
        // Baker's hotel voucher is a vendor voucher; Acme's 15 December booking
        // is refunded to the client through the vendor (negative remit);
        // confirmation numbers give the order of Sky Air's bookings.
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *sql : {"update Booking set SubmitTo_LinkCode='V' where BookingNo=20041",
                                    "update Booking set RemitAmount=-5000 where BookingNo=10041",
                                    "update Booking set ConfirmNo='C'||cast(100000-BookingNo as varchar(10)), "
                                    "DepartDate=(select I.IssueDate from Invoice I where I.InvoiceNo=Booking.Invoice_LinkNo) "
                                    "where Agency_LinkNo=1",
                                    "update Payment set EquivAmount=Amount"})
                m_books.Dbs.Exec(e, QString::fromLatin1(sql));
    }
    void cleanupTestCase() { m_books.Dbs.Clear(); }

    void vendors_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        // Sky Air's open bookings by confirmation number (descending booking numbers).
        const QString sky = "201 B40011=4500 B10052=89100 B10051=900 B10021=18000 B10011=9000";
        // These remits add up to 48640, with the refund counted as -5000.
        const QString rex = "202 B40021=9000 B40012=2700 B20021=1980 B10041=-5000 B10031=36000 V6004=3960";
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "statement")) << e << QVariantMap{} << sky + "; " + rex;
            QTest::newRow(qPrintable(n + "statement-wide is the same")) << e << QVariantMap{{"ReportType", 2}}
                                                                          << sky + "; " + rex;
            QTest::newRow(qPrintable(n + "one vendor")) << e << QVariantMap{{"VendorNo", 202}} << rex;
            // Sky Air has no negative remit but stays as a bare 201, whereas the branch list row
            // below expects it to be gone entirely.
            QTest::newRow(qPrintable(n + "outgoing keeps negative remits"))
                << e << QVariantMap{{"InvoiceType", 2}} << "201; 202 B10041=-5000";
            // Together with the outgoing row this splits the full list: the -5000 booking is
            // there, the four positive ones and the voucher are here.
            QTest::newRow(qPrintable(n + "incoming"))
                << e << QVariantMap{{"InvoiceType", 1}, {"VendorNo", 202}}
                << "202 B40021=9000 B40012=2700 B20021=1980 B10031=36000 V6004=3960";
            QTest::newRow(qPrintable(n + "money on account left out with a branch list"))
                << e << QVariantMap{{"BranchList", "2"}, {"BranchListCompare", 7}} << "202 B20021=1980 V6004=3960";
            // Compare code 8 keeps the branches outside the list, while 7 in the row above keeps
            // those in it.
            QTest::newRow(qPrintable(n + "branches not in the list"))
                << e << QVariantMap{{"BranchList", "1,2"}, {"BranchListCompare", 8}} << "201 B40011=4500; 202 B40021=9000 B40012=2700";
            // Vouchers are listed whatever the submit-to choice.
            QTest::newRow(qPrintable(n + "submitted to the settlement plan"))
                << e << QVariantMap{{"SubmitToList", "A"}, {"SubmitToListCompare", 7}}
                << "201 B40011=4500 B10051=900 B10011=9000; 202 B10041=-5000 V6004=3960";
            // By confirmation number B40011 would come first; by departure it comes last, because
            // the other two were issued before March. The end date removes B10052 and B10051,
            // which the whole-March row still lists.
            QTest::newRow(qPrintable(n + "by departure"))
                << e << QVariantMap{{"VendorNo", 201}, {"SortBy", 1}, {"IssueDateTo", QDate(2024, 3, 15)}}
                << "201 B10021=18000 B10011=9000 B40011=4500";
            QTest::newRow(qPrintable(n + "issued in March"))
                << e << QVariantMap{{"IssueDateFrom", QDate(2024, 3, 1)}, {"IssueDateTo", QDate(2024, 3, 31)}}
                << "201 B40011=4500 B10052=89100 B10051=900; 202 B40021=9000 B40012=2700";
            // 30 December 1899 is day zero of the Delphi date type. Taken literally as an end date
            // it would exclude all the bookings, so getting the full list shows that both bounds
            // are ignored.
            QTest::newRow(qPrintable(n + "empty dates are not given"))
                << e << QVariantMap{{"IssueDateFrom", QDate(1899, 12, 30)}, {"IssueDateTo", QDate(1899, 12, 30)}, {"VendorNo", 202}}
                << rex;
            // Total = remits of bookings and vouchers less unapplied: Sky 1,215.00 - 25.00.
            QTest::newRow(qPrintable(n + "minimum equal to the total keeps"))
                << e << QVariantMap{{"MinTotalOpen", 119000}} << sky;
            // One hundredth above Sky Air's 119000 is enough to drop it, so the limit is
            // inclusive. The other vendor, at 48640, already falls short in the row before.
            QTest::newRow(qPrintable(n + "minimum above the total drops"))
                << e << QVariantMap{{"MinTotalOpen", 119001}} << "";
            // Summary: the payments of the period instead of vouchers.
            QTest::newRow(qPrintable(n + "summary"))
                << e << QVariantMap{{"ReportType", 1}, {"IssueDateFrom", QDate(2024, 3, 1)}, {"IssueDateTo", QDate(2024, 3, 15)}}
                << "201 B40011=4500 P2970; 202 B40021=9000 B40012=2700 B20011=990 P990 P990";
        }
    }
    void vendors()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        TRun run(m_books, engine);
        QString lines;
        // Fetching and flattening both run inside the lambda, so an exception from either is
        // returned as text.
        const QString error = RaisedText([&] { lines = Lines(run.Get(params)); });
        // Checked before the lines: after an exception they would be empty, and the row that
        // expects no vendors would pass.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(lines, expected);
    }

    void listRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Only plain list items are accepted; a ready-made condition is refused, and the
            // message names the parameter.
            QTest::newRow(qPrintable(n + "branch tail")) << e << QVariantMap{{"BranchList", "In (1) or 1=1"}}
                                                         << "Invalid List Parameter: BranchList";
            // One item that is not a number refuses the whole list, even though the 1 before it is
            // valid.
            QTest::newRow(qPrintable(n + "travel type code")) << e << QVariantMap{{"TravelTypeList", "1,AIR"}}
                                                              << "Invalid List Parameter: TravelTypeList";
            // Codes are passed bare: A is accepted in the rows above, the same letter in quotes is
            // not.
            QTest::newRow(qPrintable(n + "submit-to quote")) << e << QVariantMap{{"SubmitToList", "'A'"}}
                                                             << "Invalid List Parameter: SubmitToList";
        }
    }
    void listRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, message);
        TRun run(m_books, engine);
        // The exact comparison also fails when nothing is raised, since the text is then empty.
        QCOMPARE(RaisedText([&] { run.Get(params); }), message);
    }
};

// Runs with a core application object only, without a GUI. The moc include below is needed because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_VendorStatementServer)
#include "tst_VendorStatementServer.moc"
