/*
 * Builds report batches in TfmBatchRep windows, stores them in the test databases and runs them by
 * printing and by e-mail. Each test first calls Open, which puts a new session and data module in
 * the shared fixture, and then creates its windows on that connection. The batch window gets its
 * report dialogs through a static hook that knows only report 7. Such hooks outlive a test, so
 * cleanup resets the ones for permissions and mail before it closes the session. Stored batches
 * stay in the databases until the end of the run.
 */
#include "ReportDialogTestSupport.h"
#include "support/SqlEngineMetaType.h"
#include "support/SmtpTestServer.h"

#include "controls/TReportPermission.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "foundation/net/SMTPEmail.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/RegistryStore.h"
#include "reporting/dialogs/TfmBatchRep.h"
#include "framework/client/TDMLocalBatchReport.h"
#include "reporting/dialogs/TfmLoadBatchRepDlg.h"
#include "reporting/layout/ModalDriver.h"
#include "reporting/engines/TPrintRenderEngine.h"
#include "reporting/preview/TfmBaseRPPPreviewMulti.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

#include <poppler-qt6.h>

// Report batches stored in the database and run without a user: loaded one
// after the other, saved as new when renamed, printed to a file-sink printer
// and e-mailed through a local mail server without review.
class tst_ReportBatch : public QObject
{
    Q_OBJECT

    TClientReportFixture m_fx;
    QTemporaryDir m_dir;

    // Has to come before any batch window, because the windows take the fixture's connection and
    // the report dialogs its data module. The last argument makes this session the process's own.
    void Open(TSqlEngine Engine, bool Empty)
    {
        m_fx.Open(Engine, Empty, QStringLiteral("Name:STRING\\Client"), true);
    }
    // Two entries of report 7 with the descriptions given.
    static void Fill(TfmBatchRep &W, const QString &Name, const QStringList &Descriptions)
    {
        // Empties the window and lets go of the batch it held, so the save below creates a new
        // batch with a number of its own.
        W.BtnClearClick();
        W.Building = true;
        for (const QString &d : Descriptions)
            W.AddReport(QStringLiteral("Client List"), d, 7, std::make_unique<TBatchRepFieldList>());
        W.BatchName->setText(Name);
        W.BatchDesc->setPlainText(Name + QStringLiteral(" reports"));
        W.BtnSaveClick();
    }
    // The descriptions in list order, taken from the second column.
    static QStringList Rows(const TfmBatchRep &W)
    {
        QStringList rows;
        for (int i = 0; i < W.ListView1->topLevelItemCount(); ++i)
            rows << W.ListView1->topLevelItem(i)->text(1);
        return rows;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath(QStringLiteral("user.ini")));
        m_fx.CreateDatabases(QStringLiteral("rb"));
        // Lets the reports run on a computer without a printer.
        TfmBaseReportDlg::PrinterAvailable = [] { return true; };
        TfmBaseReportDlg::OpenFile = [](const QString &) {};
        // Report 7 is the only one with a dialog; for other numbers the hook returns null. The
        // data module is looked up when the hook is called, so a dialog gets the one that the
        // current test opened.
        TfmBatchRep::CreateReportDialog = [this](QWidget *, int ReportId, bool) -> std::unique_ptr<TfmBaseReportDlg> {
            if (ReportId != 7)
                return nullptr;
            return std::make_unique<TTestReportDlg>(m_fx.DM.get());
        };
    }
    void cleanup()
    {
        // A checker left in place would refuse report 7 in the tests that follow.
        TReportPermission::Clear();
        // The factory set by the e-mail test refers to a mail server on that test's stack, so it
        // must not stay behind.
        TfmBatchRep::UnattendedEmailFactory = nullptr;
        TfmBaseRPPPreviewMulti::EmailSenderFactory = nullptr;
        m_fx.Close();
    }
    void cleanupTestCase() { m_fx.DropDatabases(); }

    void loadAndSave_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::addRow("%s", qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void loadAndSave()
    {
        QFETCH(TSqlEngine, engine);
        Open(engine, false);
        qint64 first = 0, second = 0;
        {
            // This window is gone before the next one loads, so what is loaded there comes from
            // the database.
            TfmBatchRep w(m_fx.Connection.get());
            Fill(w, QStringLiteral("Monthly"), {QStringLiteral("m1"), QStringLiteral("m2")});
            first = w.BatchNo;
            Fill(w, QStringLiteral("Weekly"), {QStringLiteral("w1")});
            second = w.BatchNo;
            QVERIFY(first > 0 && second > 0 && first != second);
        }
        TfmBatchRep w(m_fx.Connection.get());
        // Several batches are given as a comma-separated list in the second argument, with 0 as
        // the number. Name, description and number are those of the first batch, while the rows of
        // both are strung together.
        w.LoadBatch(0, QStringLiteral("%1,%2").arg(first).arg(second));
        QCOMPARE(w.BatchName->text(), QStringLiteral("Monthly"));
        QCOMPARE(w.BatchDesc->toPlainText(), QStringLiteral("Monthly reports"));
        QCOMPARE(w.DisplayBatchNo->text(), QString::number(first));
        QCOMPARE(Rows(w), (QStringList{QStringLiteral("m1"), QStringLiteral("m2"), QStringLiteral("w1")}));
        // Loading into a window that holds a batch appends and keeps its number.
        w.LoadBatch(second, QString());
        // Three rows and the one of the second batch, so w1 now appears twice.
        QCOMPARE(Rows(w).size(), 4);
        QCOMPARE(w.BatchNo, first);
        // Same name: stored over the loaded batch; a new name: a new batch.
        w.BtnSaveClick();
        QCOMPARE(w.BatchNo, first);
        w.BatchName->setText(QStringLiteral("Quarterly"));
        w.BtnSaveClick();
        // The new name makes the save take a fresh number instead of writing over either stored
        // batch.
        QVERIFY(w.BatchNo != first && w.BatchNo != second && w.BatchNo > 0);
        QCOMPARE(w.DisplayBatchNo->text(), QString::number(w.BatchNo));
        TfmBatchRep again(m_fx.Connection.get());
        again.LoadBatch(first, QString());
        // Four rows show that the save under the old name wrote the appended row to the first
        // batch, and that the later save as Quarterly left that batch alone.
        QCOMPARE(Rows(again).size(), 4);
        // Moves stay inside the list.
        again.ListView1->setCurrentItem(again.ListView1->topLevelItem(0));
        // m1 is already at the top, so moving up changes nothing. Moving down then swaps it with
        // m2, and m1 stays the current item.
        again.BtnMoveUpClick();
        again.BtnMoveDownClick();
        QCOMPARE(Rows(again).first(), QStringLiteral("m2"));
        QCOMPARE(again.ListView1->currentItem()->text(1), QStringLiteral("m1"));
        // Without a name nothing is stored.
        again.BatchName->clear();
        QVERIFY_THROWS_EXCEPTION(Exception, again.BtnSaveClick());
    }

    void printsUnattendedToFile()
    {
        Open(TestDatabases::Engines().front(), false);
        const QString file = m_dir.filePath(QStringLiteral("printed.pdf"));
        // A reference to the printer the render engine uses, so the format and file name set here
        // apply to the run below.
        QPrinter &printer = TPrintRenderEngine::CurrentPrinter();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        TfmBatchRep w(m_fx.Connection.get());
        w.Building = true;
        w.AddReport(QStringLiteral("Client List"), QStringLiteral("c1"), 7, std::make_unique<TBatchRepFieldList>());
        // No dialog exists for report 99. The run passes over it, still prints the first entry and
        // returns an empty list.
        w.AddReport(QStringLiteral("Unknown"), QStringLiteral("u"), 99, std::make_unique<TBatchRepFieldList>());
        QCOMPARE(w.PrintReports(), QStringList());
        // The PDF is read back to show that it holds pages with client data, not just that a file
        // was made.
        std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(file);
        QVERIFY(doc && doc->numPages() > 0);
        QVERIFY(doc->page(0)->text(QRectF()).contains(QStringLiteral("Smith")));
    }

    void permissionStopsTheRun()
    {
        Open(TestDatabases::Engines().front(), false);
        TReportPermission::SetChecker([](int Id) { return Id != 7; });
        TfmBatchRep w(m_fx.Connection.get());
        w.Building = true;
        w.AddReport(QStringLiteral("Client List"), QStringLiteral("c1"), 7, std::make_unique<TBatchRepFieldList>());
        // The refusal leaves PrintReports as an exception and is not reported in the list it
        // returns.
        QVERIFY_THROWS_EXCEPTION(EReportPermission, w.PrintReports());
    }

    void emailsWithoutReview_data()
    {
        QTest::addColumn<bool>("empty");
        QTest::addColumn<int>("mails");
        // Both reports travel in a single mail. With an empty database neither makes a file, so no
        // mail is sent, and the run still returns an empty list.
        QTest::addRow("reports with data") << false << 1;
        QTest::addRow("no report makes a file") << true << 0;
    }
    void emailsWithoutReview()
    {
        QFETCH(bool, empty);
        QFETCH(int, mails);
        Open(TestDatabases::Engines().front(), empty);
        TSmtpTestServer server;
        // Called when the run needs a sender, and returns a new one that talks to the local test
        // server on the port it listens on.
        TfmBatchRep::UnattendedEmailFactory = [&server] {
            auto m = std::make_unique<TSMTPEmail>();
            m->SetHost(QStringLiteral("127.0.0.1"));
            m->SetPort(server.Port());
            m->SetSender(QStringLiteral("office@agency.test"));
            return m;
        };
        TfmBatchRep w(m_fx.Connection.get());
        w.Building = true;
        w.BatchName->setText(QStringLiteral("Monthly"));
        w.AddReport(QStringLiteral("Client List"), QStringLiteral("Clients A"), 7, std::make_unique<TBatchRepFieldList>());
        w.AddReport(QStringLiteral("Client List"), QStringLiteral("Clients B"), 7, std::make_unique<TBatchRepFieldList>());
        QCOMPARE(w.EmailReports(QStringLiteral("a@x,b@y")), QStringList());
        QCOMPARE(server.Mails().size(), mails);
        if (mails == 0)
            return;
        const TSmtpTestServer::TMail mail = server.Mails().first();
        // The comma-separated addresses become two recipients of the same mail.
        QCOMPARE(mail.rcptTo, (QList<QByteArray>{"<a@x>", "<b@y>"}));
        QVERIFY(mail.data.contains("Subject: Monthly"));
        // The attachments are named after the entries' descriptions, which keeps two runs of the
        // same report apart.
        QVERIFY(mail.data.contains("Clients A.pdf"));
        QVERIFY(mail.data.contains("Clients B.pdf"));
    }

    void emailWithoutReviewNeedsMailServer()
    {
        Open(TestDatabases::Engines().front(), false);
        TfmBatchRep w(m_fx.Connection.get());
        // No factory is set here and no mail server is configured, so the call has to throw
        // instead of dropping the mail silently.
        QVERIFY_THROWS_EXCEPTION(Exception, w.EmailReports(QStringLiteral("a@x")));
    }

    // Delete in the load dialog asks first; only Yes removes the stored batch.
    void loadDialogDeleteAsks_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("yes");
        for (TSqlEngine e : TestDatabases::Engines())
            for (bool yes : {true, false})
                QTest::addRow("%s %s", qPrintable(TestDatabases::EngineName(e)), yes ? "yes" : "no") << e << yes;
    }
    void loadDialogDeleteAsks()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, yes);
        Open(engine, false);
        // The data tag makes the name unique to the row. The yes and no rows of an engine share a
        // database, so a Beta kept by one must not be mistaken for the other's.
        const QString beta = QStringLiteral("Beta ") + QString::fromLatin1(QTest::currentDataTag());
        TfmBatchRep w(m_fx.Connection.get());
        Fill(w, QStringLiteral("Alpha"), {QStringLiteral("a1")});
        Fill(w, beta, {QStringLiteral("b1")});
        // Fetches the stored batches, now including the two just saved, before the dialog lists
        // them.
        w.fDMLocalBatchReport->LoadBatchReports();
        // The dialog works on the data module owned by w, so w has to outlive it.
        TfmLoadBatchRepDlg dlg(w.fDMLocalBatchReport.get(), &w);
        dlg.show();
        auto names = [&dlg] {
            QStringList r;
            for (int i = 0; i < dlg.ListView1->topLevelItemCount(); ++i)
                r << dlg.ListView1->topLevelItem(i)->text(0);
            return r;
        };
        const QStringList before = names();
        QVERIFY(before.contains(beta));
        // The check above guarantees that indexOf finds the name and does not give -1.
        dlg.ListView1->setCurrentItem(dlg.ListView1->topLevelItem(before.indexOf(beta)));
        QString asked;
        // Set up before the click, because the click does not return until the question has been
        // answered.
        WhenModal<QMessageBox>([&](QMessageBox *B) {
            asked = B->text();
            B->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        dlg.Button2->click();
        QCOMPARE(asked, QStringLiteral("Delete Selected Batch: ") + beta + QLatin1Char('?'));
        QCOMPARE(names().contains(beta), !yes);
        // Compared with the count before the click, since batches saved by earlier tests and rows
        // are in the list too.
        QCOMPARE(names().size(), before.size() - (yes ? 1 : 0));
        QCOMPARE(dlg.SelectedReport, qint64(0));
        // What is stored, read again.
        TfmBatchRep again(m_fx.Connection.get());
        TfmLoadBatchRepDlg stored(again.fDMLocalBatchReport.get(), &again);
        stored.show();
        bool found = false;
        for (int i = 0; i < stored.ListView1->topLevelItemCount(); ++i)
            found = found || stored.ListView1->topLevelItem(i)->text(0) == beta;
        // A second window with its own data module shows what the database holds: Yes must have
        // deleted the batch there and not just in the first dialog's list, and No must have left
        // it.
        QCOMPARE(found, !yes);
    }
};

QTEST_MAIN(tst_ReportBatch)
#include "tst_ReportBatch.moc"
