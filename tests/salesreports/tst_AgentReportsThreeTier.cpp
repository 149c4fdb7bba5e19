/*
 * Runs the agent activity and agent statement modules against an application server and checks a
 * few totals and nested row counts for one agent on each engine. The books are filled once for
 * both reports; each module is then created on the logged-in connection, given its parameters, run
 * and read through its client datasets.
 */
#include "AgentReportBooks.h"
#include "support/TestPasswords.h"
#include "framework/ThreeTierBooks.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "salesreports/reports/TDMLocalAgentActivity.h"
#include "salesreports/reports/TDMLocalAgentStatement.h"

#include <QtTest>

// The agent activity and agent statement through the application server:
// the modules made there by name give the same agents, totals and nested
// rows as in process.
class tst_AgentReportsThreeTier : public QObject
{
    Q_OBJECT

    TThreeTierBooks m_books;

private slots:
    void initTestCase()
    {
        m_books.Start(QStringLiteral("AGENTREP3"), QStringLiteral("AGENTCLERK"), kRight,
                      [](const TThreeTierBooks::TExec &Exec) {
                          // Agency 2 is added before the fills, which take it as their second
                          // agency.
                          Exec(QStringLiteral("insert into Agency (AgencyNo, Name) values (2, 'Far')"), {});
                          AgentReportBooks::FillActivity(Exec, 1, 2);
                          AgentReportBooks::FillStatement(Exec, 1, 2);
                      });
    }
    void cleanupTestCase() { m_books.Stop(); }

    void remote_data() { EngineRows(); }
    void remote()
    {
        QFETCH(TSqlEngine, engine);
        auto login = m_books.Server().LogIn(m_books.Alias(engine), QStringLiteral("AGENTCLERK"), kRight);
        auto run = [&](TDMBaseLocalDatasnap &Dm, const QVariantMap &Params) {
            // Makes sure the module really goes through the server; run in process, the same
            // figures would prove nothing about the remote path.
            QVERIFY(!Dm.LocalAppServer());
            Dm.PrepareQuery();
            for (const char *name : {"ARCNonCC", "ARCCC", "ARCAdj", "SuppNonCC", "SuppCC", "SuppCCNoRemit", "Quorvel"})
                Dm.GetParams().ParamByName(QString::fromLatin1(name)).SetAsInteger(1);
            Dm.GetParams().ParamByName(QStringLiteral("FromDate")).SetAsDateTime(QDate(2026, 5, 1).startOfDay());
            Dm.GetParams().ParamByName(QStringLiteral("ToDate")).SetAsDateTime(QDate(2026, 5, 31).startOfDay());
            // Applied after the common categories and dates, so a report's own parameters win, and
            // before RunQuery, which has to see them.
            for (auto it = Params.cbegin(); it != Params.cend(); ++it)
                Dm.GetParams().ParamByName(it.key()).SetValue(it.value());
            Dm.RunQuery();
        };
        auto text = [](TDataSet &D, const char *Name) { return D.FieldByName(QString::fromLatin1(Name))->AsString(); };

        auto activity = TDMBaseLocalDatasnap::Create<TDMLocalAgentActivity>(&login->Connection);
        run(*activity, {{"AgentNo", qint64(8103)}});
        TClientDataSet &agents = *activity->GetMainQueryDataset();
        QCOMPARE(agents.RecordCount(), 1);
        QCOMPARE(text(agents, "Name"), QStringLiteral("Agent Adams"));
        // Currency values are whole hundredths, so 30001 is 300.01.
        QCOMPARE(agents.FieldByName(QStringLiteral("TotalFare"))->AsCurrency(), qint64(30001));
        QCOMPARE(agents.FieldByName(QStringLiteral("FareProd"))->AsCurrency(), qint64(30001));
        QCOMPARE(activity->InvoiceCDS().RecordCount(), 1);

        // Declared after login, as activity is, so both modules are destroyed before the
        // connection they use.
        auto statement = TDMBaseLocalDatasnap::Create<TDMLocalAgentStatement>(&login->Connection);
        run(*statement, {{"AgentNo", qint64(8203)}, {"Adjustment", true}});
        TClientDataSet &stmt = *statement->GetMainQueryDataset();
        QCOMPARE(stmt.RecordCount(), 1);
        QCOMPARE(text(stmt, "InterfaceID"), QStringLiteral("ADAMS"));
        QCOMPARE(statement->InvoiceCDS().RecordCount(), 1);
        // The agent's 1.50 and 3.00 on the two bookings of the invoice, 150 + 300 = 450.
        QCOMPARE(text(statement->InvoiceCDS(), "InvoiceAgentAmt"), QStringLiteral("450"));
        QCOMPARE(statement->BookingCDS().RecordCount(), 2);
        QCOMPARE(statement->AgentAdjCDS().RecordCount(), 3);
    }
};

QTEST_MAIN(tst_AgentReportsThreeTier)
#include "tst_AgentReportsThreeTier.moc"
