/*
 * Feeds small sets of receipts held in memory to the deposit slip report and checks its totals and
 * its printed output, with no database. Receipts gives the rows for a named case and Fill puts
 * them into a client dataset. SetReceipts then hands that dataset to the report and works out the
 * cash and check totals from it. The printed slip is compared with a stored text, and chosen words
 * are looked for in the PDF. The last test bypasses SetReceipts to show that the report prints the
 * totals it is given.
 */
#include "support/GoldenFile.h"

#include "foundation/system/GlobalConsts.h"
#include "foundation/text/FormatSettings.h"
#include "payments/reports/TrmDepositSlip.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QDateTime>
#include <QtTest>

// The deposit slip over the receipts a deposit gathers: the receipts listed
// with their pay method names and sub-total, then the cash and check totals
// (only when not zero) and the deposit total, as text and as PDF.
class tst_DepositSlip : public QObject
{
    Q_OBJECT

    struct TReceipt
    {
        // Amounts are whole cents, so 10000 prints as 100.00.
        qint64 Cents;
        // Method 1 goes into the cash total and 2 into the check total; the others used here go
        // into neither.
        int Method;
        const char *Number, *Name, *Remarks;
        bool Included = true;
    };

    // The field definitions have to be complete before CreateDataSet, and AppendRecord fills the
    // fields by position, so both lists must keep the same order.
    static void Fill(TClientDataSet &Ds, const QList<TReceipt> &Rows)
    {
        Ds.FieldDefs().Add(QStringLiteral("Amount"), ftLargeint);
        Ds.FieldDefs().Add(QStringLiteral("PayMethod_LinkNo"), ftInteger);
        Ds.FieldDefs().Add(QStringLiteral("CKCCNo"), ftString, 30);
        Ds.FieldDefs().Add(QStringLiteral("Name"), ftString, 60);
        Ds.FieldDefs().Add(QStringLiteral("Remarks"), ftString, 200);
        Ds.FieldDefs().Add(QStringLiteral("Included"), ftString, 1);
        Ds.CreateDataSet();
        for (const TReceipt &r : Rows)
            Ds.AppendRecord({r.Cents, r.Method, QString::fromLatin1(r.Number), QString::fromLatin1(r.Name),
                             QString::fromLatin1(r.Remarks), QString::fromLatin1(r.Included ? "Y" : "N")});
        // Appending leaves the cursor on the last row; the report is to start at the first.
        Ds.First();
    }

    // A kind that matches neither name below gets the mixed set, so a misspelt kind would use
    // those rows without an error.
    static QList<TReceipt> Receipts(const QString &Kind)
    {
        // Cash is 10000 and the checks 5000 + 5000 = 10000, so the deposit comes to 20000, printed
        // as 200.00. The long remark gives the report a text to fit into its column.
        if (Kind == QLatin1String("cash and checks"))
            return {{10000, 1, "", "Ann Berg", "Cruise deposit"},
                    {5000, 2, "1041", "Carl Dunn", ""},
                    {5000, 2, "2210", "Edna Fox", "Balance of the Rome tour, paid at the desk after the trip"}};
        if (Kind == QLatin1String("cards only"))
            return {{12500, 3, "4111", "Gil Hart", ""}, {7550, 6, "E-77", "Ivy Jones", "Wire"}};
        // Other methods beside cash count in neither total, nor does a check
        // left out of the deposit.
        return {{-2500, 1, "", "Ken Lowe", "Refund taken back"}, {40000, 4, "", "Max Neal", ""},
                {99900, 2, "777", "Rex Left-Out", "", false}, {30000, 7, "A1", "Ola Prim", ""},
                {2500, 1, "", "Pia Quinn", ""}};
    }

private slots:
    void initTestCase()
    {
        // Amounts as "#,##0.00" whatever the machine's locale.
        TFormatSettings us = TFormatSettings::Current();
        // Only the two separators are replaced; the other settings stay as they were. The stored
        // texts hold amounts in this form, so another decimal sign would make the comparison fail.
        us.DecimalSeparator = u'.';
        us.ThousandSeparator = u',';
        TFormatSettings::SetCurrent(us);
        GlobalConsts::InitTranslatedConstants();
    }

    void totals_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("cash");
        QTest::addColumn<qint64>("check");
        QTest::newRow("cash and checks") << QStringLiteral("cash and checks") << qint64(10000) << qint64(10000);
        QTest::newRow("cards only") << QStringLiteral("cards only") << qint64(0) << qint64(0);
        // Cash is -2500 + 2500 = 0. The only check, 99900, is not included, so the check total is
        // 0 as well.
        QTest::newRow("cash cancelling out") << QStringLiteral("mixed") << qint64(0) << qint64(0);
    }
    void totals()
    {
        QFETCH(QString, kind);
        QFETCH(qint64, cash);
        QFETCH(qint64, check);
        TClientDataSet ds;
        Fill(ds, Receipts(kind));
        // Leaves the cursor on the last row on purpose: SetReceipts has to go back to the start by
        // itself, or it would miss receipts.
        ds.Last();
        TrmDepositSlip r;
        // A leftover value that must be replaced and not added to; otherwise cash would come out
        // 99 too high.
        r.CashTotal = 99;
        r.SetReceipts(&ds);
        QCOMPARE(r.CashTotal, cash);
        QCOMPARE(r.CheckTotal, check);
        // The totals are taken by walking the rows, so the dataset must stand on the first row
        // again for the report to list them all.
        QVERIFY(!ds.Eof());
        QCOMPARE(ds.RecNo(), 1);
    }

    void print_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        QTest::newRow("cash and checks")
            << QStringLiteral("cash and checks") << QStringLiteral("DepositSlip.txt")
            << QStringList{QStringLiteral("Check Total"), QStringLiteral("Total Deposit"), QStringLiteral("Carl Dunn"), QStringLiteral("100.00"), QStringLiteral("200.00")};
        // The receipts print as 125.00 and 75.50 and add up to 200.50. None of these contains
        // 0.00, so finding that text means a total of zero was printed.
        QTest::newRow("cards only") << QStringLiteral("cards only") << QStringLiteral("DepositSlipCards.txt")
                                    << QStringList{QStringLiteral("Gil Hart"), QStringLiteral("EFT"), QStringLiteral("125.00"),
                                                   QStringLiteral("0.00")};
        // The included receipts add up to -2500 + 40000 + 30000 + 2500 = 70000, which is 700.00.
        // With the check left out of the deposit it would be 1,699.00.
        QTest::newRow("cash cancelling out") << QStringLiteral("mixed") << QStringLiteral("DepositSlipMixed.txt")
                                             << QStringList{QStringLiteral("Ola Prim"), QStringLiteral("700.00")};
    }
    void print()
    {
        QFETCH(QString, kind);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        TClientDataSet ds;
        Fill(ds, Receipts(kind));
        // Only the mixed set has a receipt that is not included. Its name and its amount of 999.00
        // are looked for directly, so the rule holds even if the stored text is made anew.
        if (kind == QLatin1String("mixed")) {
            TrmDepositSlip r;
            r.SetReceipts(&ds);
            r.SetOutputFormat(TReportOutputFormat::ofText);
            r.GenerateReport();
            const QByteArray text = GoldenFile::Read(r.ReportFileName());
            QVERIFY(!text.contains("Rex Left-Out"));
            QVERIFY(!text.contains("999.00"));
        }
        // CheckReport gets a function that makes the report, not a finished one. Each call builds
        // a new report, and its SetReceipts puts the dataset back on the first row. The result is
        // the difference as text, empty when they agree.
        const QString diff = GoldenFile::CheckReport(
            QStringLiteral("payments"), golden,
            [&] {
                auto r = std::make_unique<TrmDepositSlip>();
                r->ReportTitle = QStringLiteral("Deposit Slip");
                r->ReportSubTitle = QStringLiteral("First National 0042");
                // A fixed date keeps the output the same from day to day.
                r->FromDate = QDateTime(QDate(2024, 3, 10), QTime());
                r->SetReceipts(&ds);
                return r;
            },
            inPdf);
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }

    // The totals come from the caller; the table lists whatever it is given.
    void totalsAsSet()
    {
        TClientDataSet ds;
        Fill(ds, Receipts(QStringLiteral("cash and checks")));
        TrmDepositSlip r;
        // The dataset is assigned directly, so no totals are worked out from it. The receipts do
        // hold 100.00 in cash, yet with CashTotal at 0 no cash line may appear, and the check
        // total must read 123.45 and not 100.00.
        r.ReportDataset = &ds;
        r.CashTotal = 0;
        r.CheckTotal = 12345;
        r.SetOutputFormat(TReportOutputFormat::ofText);
        r.GenerateReport();
        const QString text = QString::fromLatin1(GoldenFile::Read(r.ReportFileName()));
        QVERIFY(!text.contains(QLatin1String("Cash Total")));
        QVERIFY(text.contains(QLatin1String("Check Total:")));
        QVERIFY(text.contains(QLatin1String("123.45")));
        QVERIFY(text.contains(QLatin1String("Total Deposit:")));
    }
};

QTEST_MAIN(tst_DepositSlip)
#include "tst_DepositSlip.moc"
