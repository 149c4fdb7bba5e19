/*
 * Drives the commission reconciliation client module through a login to an application server and
 * checks the outcome in the database itself. Setup builds one database per engine with a clerk and
 * an alias, then starts a single server that the data rows share. A data row resets the items,
 * logs in, runs the query, marks and modifies rows in the client dataset, and reads the tables
 * back through the fixture instead of the module, so the comparison is with what was stored.
 */
#include "framework/ThreeTierServer.h"
#include "AgentRecItems.h"

#include "platform/Exception.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TDMLocalAgentRec.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

namespace
{
const QString kAgentRecPassword = QStringLiteral("Right#Pass7");
} // namespace

// Agent commission reconciliation through the application server, over the
// items of AgentRecItems.h: the list, paid marks and Global Modify saved,
// and a save touching a vanished item failing as a whole.
class tst_AgentRecThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // This array and m_aliases are indexed by int(engine), so the enum values have to stay 0 and
    // 1.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

private slots:
    void initTestCase()
    {
        // The registry is pointed at the temporary directory before an alias is added or the
        // server is created.
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("AGENTREC3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Head Office', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::AddAgency(*f, 2);
            TThreeTierServer::AddClerk(*f, QStringLiteral("ARCLERK"), kAgentRecPassword, 1, 2);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            TReportFixture::FillBooks([&](const QString &Sql, const QVariantMap &P) { f->Exec(Sql, P); });
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The order matters: the server goes first, then the connection pools, and the databases
        // they served last.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void reconcile_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void reconcile()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = *m_engines[int(engine)];
        // The items are written anew for the data row, since the test changes and deletes some of
        // them.
        AgentRecItems::Reset([&](const QString &Sql) { f.Exec(Sql, {}); });
        auto c = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("ARCLERK"), kAgentRecPassword);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalAgentRec>(&c->Connection);
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        p.ParamByName(QStringLiteral("ARCNonCC")).SetAsInteger(1);
        p.ParamByName(QStringLiteral("SuppNonCC")).SetAsInteger(1);
        p.ParamByName(QStringLiteral("FromDate")).SetAsDateTime(QDateTime(QDate(2024, 1, 1), QTime(0, 0)));
        p.ParamByName(QStringLiteral("ToDate")).SetAsDateTime(QDateTime(QDate(2024, 3, 31), QTime(0, 0)));
        p.ParamByName(QStringLiteral("Adjustment")).SetAsBoolean(true);
        dm->RunQuery();
        TClientDataSet &rows = *dm->MainQueryDataset();
        // Here i3 is AgentBkgNo 3 and 8007 its Payment_LinkNo, which is checked again after the
        // save.
        QCOMPARE(AgentRecItems::Rows(rows), QStringLiteral("a1=2500 a2=-5000*@8001 i1=2500 i2=1000* i3=700*@8007"));

        // Paid marks on a date, then 10 % of the commission: saved at once.
        qint64 paid = 0;
        QVERIFY(rows.Locate(QStringLiteral("AgentBkgNo"), 1));
        dm->InvertRecord(QDateTime(QDate(2024, 3, 15), QTime(0, 0)), paid);
        QVERIFY(rows.Locate(QStringLiteral("AgentAdjNo"), 1));
        dm->InvertRecord(QDateTime(QDate(2024, 3, 15), QTime(0, 0)), paid);
        dm->GlobalModify(0, 1000, {});
        // The text is cut to 15 characters, four for 1235, one for the colon and ten for the date,
        // which drops the time part whatever its format on the engine.
        QCOMPARE(f.Value(QStringLiteral("select cast(Amount as varchar(20)) || ':' || cast(DatePaid as varchar(30)) "
                                        "from AgentBkg where AgentBkgNo=1"))
                     .toString()
                     .left(15),
                 QStringLiteral("1235:2024-03-15"));
        QCOMPARE(f.Value(QStringLiteral("select count(*) from AgentAdjustment where AgentAdjNo=1 and DatePaid is not "
                                        "null"))
                     .toInt(),
                 1);
        QCOMPARE(f.Value(QStringLiteral("select cast(Payment_LinkNo as varchar(20)) from AgentBkg where AgentBkgNo=3"))
                     .toString(),
                 QStringLiteral("8007"));

        // A vanished item fails the whole save.
        QVERIFY(rows.Locate(QStringLiteral("AgentBkgNo"), 2));
        dm->InvertRecord(QDateTime(QDate(2024, 3, 15), QTime(0, 0)), paid);
        QVERIFY(rows.Locate(QStringLiteral("AgentAdjNo"), 1));
        // Adjustment 1 was stored as paid above, so this second inversion takes the mark off
        // again, in the client only.
        dm->InvertRecord(QDateTime(QDate(2024, 3, 15), QTime(0, 0)), paid);
        f.Exec(QStringLiteral("delete from AgentBkg where AgentBkgNo=2"), {});
        // Stays empty if nothing is thrown, and then the check of the ending fails.
        QString error;
        try {
            dm->ApplyUpdates(TDMLocalAgentRec::FormName());
        } catch (const Exception &e) {
            error = e.Message();
        }
        // Only the end is compared, so text put in front of the message does not matter.
        QVERIFY2(error.endsWith(QStringLiteral("Error Updating Agent Commission")), qPrintable(error));
        // Still 1: the removed mark of the adjustment was not stored, although that row itself
        // exists.
        QCOMPARE(f.Value(QStringLiteral("select count(*) from AgentAdjustment where AgentAdjNo=1 and DatePaid is not "
                                        "null"))
                     .toInt(),
                 1);
    }
};

QTEST_GUILESS_MAIN(tst_AgentRecThreeTier)
#include "tst_AgentRecThreeTier.moc"
