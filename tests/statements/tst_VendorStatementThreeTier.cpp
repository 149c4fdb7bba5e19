/*
 * Prints the same vendor statement twice, once over a logged-in server connection and once in
 * process, and requires identical text. The books and the server are set up once for all engines.
 * One helper does both printings: it checks the tier, fills in the parameters, runs the query,
 * finds the vendor and renders the report to a text file that it reads back. Each row also names a
 * text that must appear, so that two equally wrong outputs cannot pass.
 */
#include "database/login/LoginFixture.h"
#include "framework/ThreeTierBooks.h"
#include "setup/SetupFixture.h"
#include "support/GoldenFile.h"
#include "support/ReportFixture.h"

#include "foundation/text/FormatSettings.h"
#include "framework/client/TGlobalDefaults.h"
#include "platform/dataset/Params.h"
#include "statements/ui/TDMLocalVendorStatement.h"
#include "statements/ui/TrmVendorStatement.h"

#include <QtTest>

namespace
{
// The same user and password are given to the server at start and used for each login.
const QString kClerk = QStringLiteral("APCLERK");
const QString kVendorStatementPassword = QStringLiteral("Payable#Pass7");
} // namespace

// Vendor statements through the application server: the vendors with their
// bookings, vouchers and payments cross the transport, and each statement
// printed from them is the one printed in process on the same books.
class tst_VendorStatementThreeTier : public QObject
{
    Q_OBJECT

    TThreeTierBooks m_books;

    // The statement of Vendor as text, fetched and printed on Connection.
    static QString Printed(TDMAppServerClient &Connection, int Kind, qint64 Vendor, bool Remote)
    {
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalVendorStatement>(&Connection);
        // A local server object means the module works in process. Remote must therefore find none
        // and local must find one; equality of the two conditions is the mismatch.
        if ((dm->LocalAppServer() != nullptr) == Remote)
            return QStringLiteral("<ran on the wrong tier>");
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        p.ParamByName(QStringLiteral("ReportType")).SetAsInteger(Kind);
        // Only the summary is limited to a period; the other kinds keep the prepared dates.
        if (Kind == 1) {
            p.ParamByName(QStringLiteral("IssueDateFrom")).SetValue(QDate(2024, 3, 1));
            p.ParamByName(QStringLiteral("IssueDateTo")).SetValue(QDate(2024, 3, 15));
        }
        dm->RunQuery();
        // Leaves the dataset on the requested vendor before the report receives it. A missing
        // vendor gives a marker text, which fails the check for the expected text.
        if (!dm->GetMainQueryDataset()->Locate(QStringLiteral("ProfileNo"), Vendor))
            return QStringLiteral("<vendor %1 not fetched>").arg(Vendor);
        // The report holds plain pointers into dm. Being declared later, it is destroyed first.
        TrmVendorStatement r;
        r.LocalVendorStatementDM = dm.get();
        r.ReportDMDataset = dm->GetMainQueryDataset();
        r.StmtFormat = Kind;
        r.ReportTitle = Kind == 1 ? QStringLiteral("Vendor Summary") : QStringLiteral("Vendor Statement");
        r.BaseStmtMsg = QStringLiteral("Please check your remittances.");
        r.PrintForeignCurrency = true;
        // The wide layout turns on the optional columns, among them the vendor remarks that its
        // data row looks for.
        if (Kind == 2) {
            r.ColARCNo = r.ColGSTAmt = r.ColReturnDate = r.ColVendorRemarks = true;
            r.Orientation = TPrinterOrientation::poLandscape;
        }
        r.SetOutputFormat(TReportOutputFormat::ofText);
        r.GenerateReport();
        // Latin-1 maps each byte to one character, so no difference between the two files is lost
        // in decoding.
        return QString::fromLatin1(GoldenFile::Read(r.ReportFileName()));
    }

private slots:
    void initTestCase()
    {
        // Starts from a copy of the current settings, so only the short date format changes. It is
        // set before any report is printed.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        TGlobalDefaults::Instance().DefaultCurrencyCode = QStringLiteral("USD");
        m_books.Start(QStringLiteral("VST3"), kClerk, kVendorStatementPassword, [](const TThreeTierBooks::TExec &Run) {
            // The books must be filled first, since the updates below change existing bookings and
            // payments.
            TReportFixture::FillBooks(Run);
            TReportFixture::FillStatementBooks(Run);
            // A vendor voucher, a vendor refund and payments by check.
            for (const char *sql :
                 {"update Booking set SubmitTo_LinkCode='V' where BookingNo=20041",
                  "update Booking set RemitAmount=-5000 where BookingNo=10041",
                  "update Booking set ReturnDate='2024-03-20', VendorRemarks='Late check-out billed' "
                  "where BookingNo=40021",
                  "update Payment set PayMethod_LinkNo=2, CKCCNo='1001', Remarks='March run' "
                  "where PaymentNo in (8004, 8005)"})
                Run(QString::fromLatin1(sql), {});
        });
    }
    void cleanupTestCase() { m_books.Stop(); }

    void sameAsInProcess_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("kind");
        QTest::addColumn<qint64>("vendor");
        QTest::addColumn<QString>("shows");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "statement with a voucher")) << e << 0 << qint64(202) << "Account Balance";
            QTest::newRow(qPrintable(n + "foreign amounts")) << e << 0 << qint64(201) << "EUR";
            // The remark is set on payments 8004 and 8005 in initTestCase, so finding it shows
            // that payments reach the summary.
            QTest::newRow(qPrintable(n + "summary with payments")) << e << 1 << qint64(202) << "March run";
            // Looks for the start of the remark given to booking 40021, which only the wide kind
            // asks to print.
            QTest::newRow(qPrintable(n + "wide")) << e << 2 << qint64(202) << "Late check";
        }
    }
    void sameAsInProcess()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, kind);
        QFETCH(qint64, vendor);
        QFETCH(QString, shows);
        // The login is held in a variable because its connection is used by the printing that
        // follows.
        auto login = m_books.Server().LogIn(m_books.Alias(engine), kClerk, kVendorStatementPassword);
        const QString remote = Printed(login->Connection, kind, vendor, true);
        TSetupSession session(m_books.Engine(engine).Db(), TReportFixture::Agency);
        const QString local = Printed(*session.Connection, kind, vendor, false);
        // Only the local text is searched; the comparison after it extends the result to the
        // remote one. Without this check two identical marker texts would count as a match.
        QVERIFY2(local.contains(shows), qPrintable(local));
        QCOMPARE(remote, local);
    }
};

// Unlike the guiless variant, this main creates a GUI application object before the tests run.
QTEST_MAIN(tst_VendorStatementThreeTier)
#include "tst_VendorStatementThreeTier.moc"
