/*
 * Drives the agent statement from its dialog to the printed report, on books filled for two
 * agencies. Most tests open the dialog, change some controls, call PrepareQuery to pass them to
 * the module and then RunQuery. The results are nested client datasets: the current agent decides
 * which invoices and adjustments are seen, the current invoice its bookings, and the current
 * booking its items. Totals and the report work on the current agent, so ToAgent has to come
 * before them.
 */
#include "AgentDialogFixture.h"
#include "AgentReportBooks.h"
#include "support/GoldenFile.h"

#include "controls/TDateEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "salesreports/reports/TDMLocalAgentStatement.h"
#include "salesreports/reports/TfmAgentStatementDlg.h"
#include "salesreports/reports/TrmAgentStatement.h"

#include <QCheckBox>
#include <QComboBox>
#include <QtTest>

// The agent statement through its dialog on each engine. Invoice 7201 of 10
// May: an air booking of 100.00 with a full ticket number on which Adams
// earns 1.50 at 15%, a supplier booking of 200.00 of travel type 77 with a
// short ticket number on which Adams earns 3.00; invoice 7202 of 12 May: a
// booking of 50.00 by Brown. Adjustments: Adams 10.00 and 5.00 in group A,
// -2.00 in group B; Clark 7.00 without a group and nothing else. The second
// agency's items never show.
class tst_AgentStatement : public QObject
{
    Q_OBJECT

    TAgentDialogFixture m_fx;
    // A short name for the fixture's databases; m_fx stands above it because the reference is
    // bound to its member.
    TSetupDatabases &m_dbs = m_fx.Dbs;
    static constexpr int Agency = 821;
    static constexpr int OtherAgency = 822;

    void Fill(TSqlEngine E)
    {
        // The agencies go in before the statement rows that belong to them. Both get rows, so a
        // missing agency condition would show in the results.
        AgencyReportRows::AddAgencies(m_dbs, E, {Agency, OtherAgency}, {});
        AgentReportBooks::FillStatement([&](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(E, Sql, P); }, Agency,
                                 OtherAgency);
    }

    std::unique_ptr<TfmAgentStatementDlg> Dialog(TSetupSession &S) { return m_fx.Open<TfmAgentStatementDlg>(S, 82); }
    // The last step of each test that opens a dialog through Dialog, after the module's datasets
    // have been read.
    void Done() { m_fx.Done(); }

    // "id:invoices/bookings/items/adjustments" per agent, the invoice
    // totals of the first invoice after "=".
    static QString Rows(TDMLocalAgentStatement &Dm)
    {
        QStringList out;
        TClientDataSet *agents = Dm.GetMainQueryDataset();
        for (agents->First(); !agents->Eof(); agents->Next()) {
            // Counted by walking down the levels, since a nested dataset holds just the rows of
            // its current parent. Adams has one invoice with two bookings of one item each and
            // three adjustments, which gives "ADAMS:1/2/2/3".
            int bookings = 0, items = 0;
            TClientDataSet &inv = Dm.InvoiceCDS();
            QString first;
            for (inv.First(); !inv.Eof(); inv.Next()) {
                // Filled on the first pass and no longer empty after it, so later invoices add
                // nothing. An agent without invoices gets no "=" part, as in "CLARK:0/0/0/1".
                if (first.isEmpty())
                    for (const char *f : {"BookingCount", "InvoiceTotalFare", "InvoiceCommAmt", "InvoiceAgentAmt"})
                        first += u'=' + inv.FieldByName(QString::fromLatin1(f))->AsString();
                for (Dm.BookingCDS().First(); !Dm.BookingCDS().Eof(); Dm.BookingCDS().Next()) {
                    ++bookings;
                    items += Dm.AgentBookingCDS().RecordCount();
                }
            }
            out << agents->FieldByName(QStringLiteral("InterfaceID"))->AsString() + u':' +
                       QString::number(inv.RecordCount()) + u'/' + QString::number(bookings) + u'/' +
                       QString::number(items) + u'/' + QString::number(Dm.AgentAdjCDS().RecordCount()) + first;
        }
        // Back to the first agent, so the caller does not find the datasets at the end.
        agents->First();
        return out.join(u' ');
    }

    // The agent's row current, as one statement of a run prints.
    static bool ToAgent(TDMLocalAgentStatement &Dm, const QString &Id)
    {
        // The result is also the cursor position: on success the loop stops on the agent's row and
        // the nested datasets follow it. If the agent is not found, the cursor is left at the end.
        TClientDataSet *agents = Dm.GetMainQueryDataset();
        for (agents->First(); !agents->Eof(); agents->Next())
            if (agents->FieldByName(QStringLiteral("InterfaceID"))->AsString() == Id)
                return true;
        return false;
    }

private slots:
    void initTestCase()
    {
        m_fx.Create(QStringLiteral("agentstatement"), [this](TSqlEngine E) { Fill(E); });
    }
    void cleanupTestCase()
    {
        // The connection is shared by the whole process, so it is let go before the databases are
        // cleared.
        TDMAppServerClient::SetProcessConnection(nullptr);
        m_dbs.Clear();
    }

    // The selection-criteria lines of the statement window.
    void criteria_data()
    {
        // Each line is a label and a value with a tab between them. The rows with a change list
        // the lines which that change concerns, not the full set.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("lines");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " defaults") << e << ""
                                           << QStringList{"Agent Name\t", "ARC Non-CC\tIssue Dt", "From\t05/01/2026",
                                                          "To\t05/31/2026", "Agent Status\tAll"};
            QTest::newRow(n + " paid by the client")
                << e << "clientPaid" << QStringList{"ARC Non-CC\tClient Pymt Date", "ARC Vendor Status\tAll"};
            QTest::newRow(n + " an agent")
                << e << "agent" << QStringList{"Agent Name\tAgent Adams"};
        }
    }
    void criteria()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, change);
        QFETCH(QStringList, lines);
        TSetupSession session(m_dbs(engine), Agency);
        // CheckCriteria gets the dialog type and opens the dialog itself, so neither Dialog nor
        // Done is called here. An empty text means success.
        const QString failed = m_fx.CheckCriteria<TfmAgentStatementDlg>(session, 82, change, 25, lines);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    void rows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("set");
        QTest::addColumn<QString>("rows");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Amounts are in hundredths. Adams's first invoice has a fare of 10000 + 20000 =
            // 30000, a commission of 1000 + 2000 = 3000 and an agent share of 150 + 300 = 450.
            QTest::newRow(n + " one statement per agent, adjustments only too")
                << e << QVariantMap{} << "ADAMS:1/2/2/3=2=30000=3000=450 BROWN:1/1/1/0=1=5000=500=100 CLARK:0/0/0/1";
            // Clark has nothing but an adjustment, so without adjustments his statement disappears
            // altogether.
            QTest::newRow(n + " without adjustments")
                << e << QVariantMap{{"noAdjustments", true}} << "ADAMS:1/2/2/0=2=30000=3000=450 BROWN:1/1/1/0=1=5000=500=100";
            // Brown has no adjustments and drops out here, while Adams stays with no invoices and
            // three adjustments.
            QTest::newRow(n + " every category excluded: the adjustments alone")
                << e << QVariantMap{{"allExcluded", true}} << "ADAMS:0/0/0/3 CLARK:0/0/0/1";
        }
    }
    void rows()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, set);
        QFETCH(QString, rows);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        // The keys of the map act as switches: it counts whether one is there, not its value.
        if (set.contains("noAdjustments"))
            dlg->ComboBoxAdjustmt->setCurrentText(QStringLiteral("No"));
        if (set.contains("allExcluded"))
            for (QComboBox *c : {dlg->ComboBoxARCNonCC, dlg->ComboBoxARCCC, dlg->ComboBoxARCDCMemos, dlg->ComboBoxQuorvel,
                                 dlg->ComboBoxSuppNonCC, dlg->ComboBoxSuppCC, dlg->ComboBoxSuppCCNoRemit})
                c->setCurrentIndex(c->count() - 1);
        QVERIFY(dlg->Validate());
        dlg->PrepareQuery();
        dlg->AgentStatementDM().RunQuery();
        QCOMPARE(Rows(dlg->AgentStatementDM()), rows);
        Done();
    }

    // Travel types by number, any number; totals of the agent's items.
    void travelTypeTotals_data() { EngineRows(); }
    void travelTypeTotals()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        dlg->PrepareQuery();
        TDMLocalAgentStatement &dm = dlg->AgentStatementDM();
        dm.RunQuery();
        // CalcAgentTTTotals adds up the items of the current agent, so the row is chosen first.
        QVERIFY(ToAgent(dm, QStringLiteral("ADAMS")));
        dm.CalcAgentTTTotals();
        QStringList rows;
        TClientDataSet &t = dm.AgentTotalsCDS();
        for (t.First(); !t.Eof(); t.Next()) {
            QStringList cols;
            for (const char *f : {"TravelTypeNo", "Fare", "Commission", "AgentCommission", "BookingCount"})
                cols << t.FieldByName(QString::fromLatin1(f))->AsString();
            rows << cols.join(u'/');
        }
        // One row per travel type, in the order of the columns above: type 1 is the air booking,
        // 10000 fare, 1000 commission and 15% of that, 150, for the agent; type 77 is the supplier
        // booking.
        QCOMPARE(rows.join(u' '), QStringLiteral("1/10000/1000/150/1 77/20000/2000/300/1"));
        // 150 + 300 from the items; the adjustments of 13.00 are not part of this total.
        QCOMPARE(dm.TotalAgentComm, 450);
        QCOMPARE(dm.BookingCount, 2);
        // A second calculation on the same module has to start from nothing: Clark has no items,
        // so rows or counts left over from Adams would show here.
        QVERIFY(ToAgent(dm, QStringLiteral("CLARK")));
        dm.CalcAgentTTTotals();
        QCOMPARE(dm.AgentTotalsCDS().RecordCount(), 0);
        QCOMPARE(dm.BookingCount, 0);
        Done();
    }

    void defaults()
    {
        TSetupSession session(m_dbs(TestDatabases::Engines().first()), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        QCOMPARE(dlg->windowTitle(), QStringLiteral("Agent Statement"));
        QCOMPARE(dlg->ComboBoxFormat->currentText(), QStringLiteral("Detail"));
        QCOMPARE(dlg->ComboBoxAdjustmt->currentText(), QStringLiteral("Yes"));
        QVERIFY(dlg->IncAgentSummary->isChecked());
        QVERIFY(!dlg->IncProfileRemarks->isChecked());
        QVERIFY(dlg->DepartDateFrom->text().trimmed().isEmpty());
        // The departure date limits bookings but not adjustments, so Brown, who has none,
        // disappears along with the invoices.
        dlg->DepartDateFrom->SetValue(QDate(2026, 6, 2));
        dlg->PrepareQuery();
        dlg->AgentStatementDM().RunQuery();
        // Departing 1 June: before the range, so only the adjustments stay.
        QCOMPARE(Rows(dlg->AgentStatementDM()), QStringLiteral("ADAMS:0/0/0/3 CLARK:0/0/0/1"));
        Done();
    }

    // One agent's statement as text (golden) and PDF.
    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("agent");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The format is the index in ComboBoxFormat, 1 for Detail and 0 for Summary. The total
            // commission includes the adjustments: 4.50 + 10.00 + 5.00 - 2.00 = 17.50.
            QTest::newRow(n + " detail") << e << "ADAMS" << 1 << "AgentStatementDetail.txt"
                                         << QStringList{"0011234567", "CONF-SHORT", "15.0%", "Booking Count = 2",
                                                        "Total Agent Commission = 17.50", "Agent Adjustments"};
            QTest::newRow(n + " summary") << e << "ADAMS" << 0 << "AgentStatementSummary.txt"
                                          << QStringList{"Statement Client", "4.50", "Total Agent Commission = 17.50"};
            // With no bookings the total is the one adjustment, 7.00.
            QTest::newRow(n + " adjustments only") << e << "CLARK" << 1 << "AgentStatementAdjustmentsOnly.txt"
                                                   << QStringList{"Referral", "Booking Count = 0",
                                                                  "Total Agent Commission = 7.00"};
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, agent);
        QFETCH(int, format);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        TSetupSession session(m_dbs(engine), Agency);
        auto dlg = Dialog(session);
        QVERIFY(dlg);
        dlg->ComboBoxFormat->setCurrentIndex(format);
        dlg->PrepareQuery();
        TDMLocalAgentStatement &dm = dlg->AgentStatementDM();
        dm.RunQuery();
        // Done before the report is made, which prints the statement of the agent whose row is
        // current.
        QVERIFY(ToAgent(dm, agent));
        const QString failed = GoldenFile::CheckReport(
            QStringLiteral("salesreports"), golden,
            [&] {
                // CheckReport gets a function that makes the report. The report reads dm, which
                // belongs to the dialog, so dlg has to stay alive until the check is over.
                auto r = std::make_unique<TrmAgentStatement>();
                r->LocalAgentStatementDM = &dm;
                r->ReportDMDataset = dm.GetMainQueryDataset();
                // The same index as in the dialog's format box, set here by hand because the
                // report is made without the dialog's own print step.
                r->StmtFormat = format;
                r->AgentSummary = true;
                r->ReportTitle = QStringLiteral("Agent Statement");
                return r;
            },
            inPdf);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
        Done();
    }
};

// The dialog and its controls are widgets, so this test needs a full application object.
QTEST_MAIN(tst_AgentStatement)
#include "tst_AgentStatement.moc"
