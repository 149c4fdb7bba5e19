#include "support/GoldenFile.h"
#include "support/ReportFixture.h"

#include "foundation/text/FormatSettings.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "statements/ui/TDMLocalVendorStatement.h"
#include "statements/ui/TrmVendorStatement.h"

#include <QtTest>

// The vendor statement over the report books: each kind printed for one
// vendor against golden files (text, and the PDF holding the key lines), the
// foreign-currency line against the home currency, and report 77's dialog.
class tst_VendorStatement : public QObject
{
    Q_OBJECT

    TReportFixture m_books;

    struct TRun
    {
        int Kind = 0;
        qint64 Vendor = 0;
        QDate From, To;
        int Udid = 0;
    };

    static void Fetch(TDMLocalVendorStatement &Dm, const TRun &R)
    {
        Dm.PrepareQuery();
        TParams &p = Dm.GetParams();
        p.ParamByName(QStringLiteral("ReportType")).SetAsInteger(R.Kind);
        if (R.From.isValid())
            p.ParamByName(QStringLiteral("IssueDateFrom")).SetValue(R.From);
        if (R.To.isValid())
            p.ParamByName(QStringLiteral("IssueDateTo")).SetValue(R.To);
        if (R.Udid > 0)
            p.ParamByName(QStringLiteral("PrintUDIDNo")).SetAsInteger(R.Udid);
        Dm.RunQuery();
        QVERIFY(Dm.GetMainQueryDataset()->Locate(QStringLiteral("ProfileNo"), R.Vendor));
    }

    // The statement of the current vendor; Options sets the column choices.
    static std::unique_ptr<TrmVendorStatement> Statement(TDMLocalVendorStatement &Dm, int Kind,
                                                         const std::function<void(TrmVendorStatement &)> &Options = {})
    {
        auto r = std::make_unique<TrmVendorStatement>();
        r->LocalVendorStatementDM = &Dm;
        r->ReportDMDataset = Dm.GetMainQueryDataset();
        r->StmtFormat = Kind;
        r->ReportTitle = Kind == 1 || Kind == 3 ? QStringLiteral("Vendor Summary") : QStringLiteral("Vendor Statement");
        r->BaseStmtMsg = QStringLiteral("Please check your remittances.");
        if (Options)
            Options(*r);
        return r;
    }

    static QString TextOf(TrmBaseReport &R)
    {
        R.SetOutputFormat(TReportOutputFormat::ofText);
        R.GenerateReport();
        return QString::fromLatin1(GoldenFile::Read(R.ReportFileName()));
    }

private slots:
    void initTestCase()
    {
        m_books.Create(QStringLiteral("vnstmtui"));
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        TGlobalDefaults::Instance().DefaultCurrencyCode = QStringLiteral("USD");
        // Baker's hotel voucher is a vendor voucher; Acme's 15 December booking
        // is refunded through the vendor (negative remit); Sky Air's 14
        // February booking was billed in the home currency, its 13 February
        // one in euros; payments to Hotel Rex by check.
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *sql :
                 {"update Booking set CommAmt=TotalFare-RemitAmount, GSTAmt=TotalFare/20, "
                  "ConfirmNo='C'||cast(100000-BookingNo as varchar(10)), Itinerary='JFK/LAX', "
                  "DepartDate=(select I.IssueDate from Invoice I where I.InvoiceNo=Booking.Invoice_LinkNo) "
                  "where Agency_LinkNo=1",
                  "update Booking set SubmitTo_LinkCode='V' where BookingNo=20041",
                  "update Booking set RemitAmount=-5000, CommAmt=0 where BookingNo=10041",
                  "update Booking set ReturnDate='2024-03-20', VendorRemarks='Late check-out billed' where BookingNo=40021",
                  "update Booking set ConvCurrCode='EUR', ConvTotalFare=18300, ConvCommAmt=1800 where BookingNo=10021",
                  "update Booking set ConvCurrCode='USD ', ConvTotalFare=10000, ConvRemitAmt=9000 where BookingNo=10011",
                  "update Invoice set ARC_LinkNo=1234567 where InvoiceNo=4002",
                  "insert into UDIDS (UDIDSNo, Agency_LinkNo, Booking_LinkNo, UDIDNo, UDID) "
                  "values (1, 1, 40021, 3, 'PROJECT 7')",
                  "update Payment set EquivAmount=Amount, PayMethod_LinkNo=2, CKCCNo='1001', Remarks='March run' "
                  "where PaymentNo in (8004, 8005)"})
                m_books.Dbs.Exec(e, QString::fromLatin1(sql));
    }
    void cleanupTestCase() { m_books.Dbs.Clear(); }

    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("vendor");
        QTest::addColumn<bool>("foreign");
        QTest::addColumn<bool>("allColumns");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        const QStringList signs{"*Positive amounts are those that vendor owes agency",
                                "Negative amounts are those collected by agency and due to vendor"};
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Bookings less a refund, a voucher, the balance.
            QTest::newRow(qPrintable(n + "statement")) << e << 0 << qint64(202) << false << false
                                                       << "VendorStatement.statement.txt"
                                                       << (signs + QStringList{"Total Vouchers", "-50.00", "Account Balance"});
            // Money on account; only the euro booking gets a foreign line.
            QTest::newRow(qPrintable(n + "foreign amounts")) << e << 0 << qint64(201) << true << false
                                                             << "VendorStatement.foreign.txt"
                                                             << (signs + QStringList{"EUR", "165.00", "Total Unapplied"});
            // Payments of the period instead of vouchers, no balance block.
            QTest::newRow(qPrintable(n + "summary")) << e << 1 << qint64(202) << false << false
                                                     << "VendorStatement.summary.txt"
                                                     << (signs + QStringList{"Payment Date", "March run"});
            QTest::newRow(qPrintable(n + "wide, every column")) << e << 2 << qint64(202) << true << true
                                                                << "VendorStatement.columns.txt"
                                                                << QStringList{"ARC No", "PROJECT 7", "Late check-out"};
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, kind);
        QFETCH(qint64, vendor);
        QFETCH(bool, foreign);
        QFETCH(bool, allColumns);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalVendorStatement>(session.Connection.get());
        TRun run{kind, vendor, {}, {}, allColumns ? 3 : 0};
        if (kind == 1)
            run.From = QDate(2024, 3, 1), run.To = QDate(2024, 3, 15);
        Fetch(*dm, run);
        const QString failed = GoldenFile::CheckReport(QStringLiteral("statements"), golden, [&] {
            auto r = Statement(*dm, kind, [&](TrmVendorStatement &S) {
                S.PrintForeignCurrency = foreign;
                if (allColumns) {
                    S.Orientation = TPrinterOrientation::poLandscape;
                    S.ColARCNo = S.ColGSTAmt = S.ColReturnDate = S.ColVendorRemarks = S.ColUDID = true;
                    S.ColInvoiceNumber = S.ColItinerary = false;
                    S.UDIDTitle = QStringLiteral("Project");
                }
            });
            return std::unique_ptr<TrmBaseReport>(std::move(r));
        }, inPdf);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // A foreign line only for a trimmed code that is set and not the home currency.
    void foreignLine_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("home");
        QTest::addColumn<bool>("print");
        QTest::addColumn<QStringList>("codes");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "home USD")) << e << "USD" << true << QStringList{"EUR"};
            QTest::newRow(qPrintable(n + "home EUR")) << e << "EUR" << true << QStringList{"USD"};
            QTest::newRow(qPrintable(n + "no home currency")) << e << "" << true << QStringList{"EUR", "USD"};
            QTest::newRow(qPrintable(n + "not asked for")) << e << "USD" << false << QStringList{};
        }
    }
    void foreignLine()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, home);
        QFETCH(bool, print);
        QFETCH(QStringList, codes);
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalVendorStatement>(session.Connection.get());
        Fetch(*dm, {0, 201, {}, {}, 0});
        auto r = Statement(*dm, 0, [&](TrmVendorStatement &S) {
            S.PrintForeignCurrency = print;
            S.HomeCurrencyCode = home;
        });
        QStringList printed;
        for (const QString &line : TextOf(*r).split(QLatin1Char('\n'))) {
            const QString code = line.trimmed().section(QLatin1Char(' '), 0, 0);
            if (code == QLatin1String("EUR") || code == QLatin1String("USD"))
                printed << code;
        }
        QCOMPARE(printed, codes);
    }
};

QTEST_MAIN(tst_VendorStatement)
#include "tst_VendorStatement.moc"
