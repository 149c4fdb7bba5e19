/*
 * Checks the settlement balance report from the user's side, once as printed output and once
 * through its dialog. Qt Test runs initTestCase first, which fills the books and fixes the date
 * format, then each test once per row of its data method, and cleanupTestCase last. The report
 * test feeds a data module straight into the report and compares the result with a golden file.
 * The dialog test goes through the process-wide connection instead, and follows the as-of date
 * from the edit field into the query parameter.
 */
#include "support/GoldenFile.h"
#include "support/ReportFixture.h"

#include "controls/TDateEdit.h"
#include "foundation/text/FormatSettings.h"
#include "platform/dataset/Params.h"
#include "reporting/dialogs/TReportDialogs.h"
#include "statements/ui/TDMLocalARCBSPBalances.h"
#include "statements/ui/TfmARCBalanceQuery.h"
#include "statements/ui/TrmARCBSPBalances.h"

#include <QToolButton>
#include <QtTest>

// The settlement balance report over the report books: the printed report
// with its net remit per branch against golden files and in the PDF, and
// report 55's dialog.
class tst_ARCBSPBalances : public QObject
{
    Q_OBJECT

    TReportFixture m_books;

private slots:
    void initTestCase()
    {
        // The books are created once and shared by all rows; the tests here only read them.
        m_books.Create(QStringLiteral("arcbalui"));
        TFormatSettings us = TFormatSettings::Current();
        // The dialog title is compared with 03/10/2024, so the format must not depend on the
        // machine the test runs on.
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
    }
    void cleanupTestCase() { m_books.Dbs.Clear(); }

    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("asOf");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // An invalid date stands for no as-of date. Branch 1 comes to 99.00 and branch 1000 to
            // 45.00, which together make the 144.00 looked for in the PDF.
            QTest::newRow(qPrintable(n + "today")) << e << QDate() << "ARCBSPBalances.txt"
                                                   << QStringList{"Branch 1 Net Remit", "Branch 1000 Net Remit", "99.00",
                                                                  "144.00"};
            QTest::newRow(qPrintable(n + "as of 10 March"))
                << e << QDate(2024, 3, 10) << "ARCBSPBalances.asof.txt"
                << QStringList{"Branch 2 Net Remit", "29.70", "BAKER/ANNA"};
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, asOf);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        // Declared before the module so that it is destroyed after it, as the module uses its
        // connection.
        TSetupSession session(m_books.Dbs(engine), TReportFixture::Agency);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalARCBSPBalances>(session.Connection.get());
        dm->PrepareQuery();
        // Without a valid date the parameter stays untouched, which is the case of the rows named
        // today.
        if (asOf.isValid())
            dm->GetParams().ParamByName(QStringLiteral("AsOfDate")).SetValue(asOf);
        dm->RunQuery();
        // One order for every engine.
        dm->GetMainQueryDataset()->SetIndexFieldNames(QStringLiteral("IssueDate;InvoiceNumber"));
        // The report gets a plain pointer to the module, which stays owned by this method and
        // outlives the check. An empty result means success; otherwise the text tells what
        // differed.
        const QString failed = GoldenFile::CheckReport(QStringLiteral("statements"), golden, [&]() -> std::unique_ptr<TrmBaseReport> {
            auto r = std::make_unique<TrmARCBSPBalances>();
            r->LocalARCBSPBalancesDM = dm.get();
            r->ReportTitle = QStringLiteral("ARC Balances");
            return r;
        }, inPdf);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // Report 55 opens the dialog; its as-of date and title; an agency
    // without settlement payments is told so.
    void dialog_data() { EngineRows(); }
    // Runs both agencies in turn, as the same dialog has to yield rows for one and a message for
    // the other.
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        for (int agency : {TReportFixture::Agency, TReportFixture::OtherAgency}) {
            TSetupSession session(m_books.Dbs(engine), agency);
            // The dialog is created without a connection of its own, so the one for the process
            // has to be set before it.
            TDMAppServerClient::SetProcessConnection(session.Connection.get());
            {
                // The inner block ends the life of the dialog and its module before the process
                // connection is taken away.
                std::unique_ptr<TfmBaseReportDlg> created = TReportDialogs::Create(55, nullptr, false);
                auto *dlg = dynamic_cast<TfmARCBalanceQuery *>(created.get());
                QVERIFY(dlg);
                QCOMPARE(dlg->windowTitle(), QStringLiteral("ARC Balances"));
                QCOMPARE(dlg->Title(), QStringLiteral("ARC Balances Report"));
                dlg->deAsOf->SetValue(QDate(2024, 3, 10));
                QCOMPARE(dlg->Title(), QStringLiteral("ARC Balances (As Of 03/10/2024)"));
                // Carries the date from the edit field into the module, so it has to come after
                // SetValue and before RunQuery.
                dlg->PrepareQuery();
                QCOMPARE(dlg->ARCBSPBalancesDM().GetParams().ParamByName(QStringLiteral("AsOfDate")).AsDateTime().date(),
                         QDate(2024, 3, 10));
                QString raised;
                try {
                    dlg->ARCBSPBalancesDM().RunQuery();
                } catch (const Exception &E) {
                    raised = E.Message();
                }
                if (agency == TReportFixture::Agency) {
                    QCOMPARE(raised, QString());
                    // Three bookings are open on 10 March, one each in branches 1, 2 and 1000.
                    QCOMPARE(dlg->ARCBSPBalancesDM().GetMainQueryDataset()->RecordCount(), 3);
                } else {
                    QVERIFY2(raised.contains(QStringLiteral("No ARC Settlements Found Prior To As Of Date.")),
                             qPrintable(raised));
                }
            }
            TDMAppServerClient::SetProcessConnection(nullptr);
        }
    }
};

// Supplies the widget application that the dialog needs.
QTEST_MAIN(tst_ARCBSPBalances)
#include "tst_ARCBSPBalances.moc"
