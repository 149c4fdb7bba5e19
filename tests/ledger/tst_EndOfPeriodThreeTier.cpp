/*
 * Drives TDMLocalEndOfPeriod over a client connection to a running TThreeTierServer on each
 * engine. One fixture database per engine holds a single agency whose books are closed to
 * 2026-05-31, and one server reaches them through aliases. Each test logs a client in, creates the
 * module on its connection and then reads the stored date past the server. Both tests must leave
 * that date at 2026-05-31, because the databases are filled once and shared.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "ledger/client/TDMLocalEndOfPeriod.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/Params.h"

#include <QTemporaryDir>
#include <QUuid>

// The end of period through the application server: the lines of a period
// come back as the provider's dataset, a pending pseudo entry refuses the
// move of the date with its text, and a client that drops away after
// moving the date leaves it where the latest saved end of period put it.
class tst_EndOfPeriodThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    // The engine's value is the index, so it must be 0 or 1, and the fixture exists only between
    // initTestCase and cleanupTestCase.
    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }
    // Reads the table through the fixture instead of the client, so a check sees what was stored
    // and not what the module remembers.
    QDate EOPDate(TSqlEngine e)
    {
        return Fixture(e).Value("select EOPDate from Vesko_Global where Agency_LinkNo=1").toDateTime().date();
    }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("EOP3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Ledger', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::Grant(*f, TThreeTierServer::AddUser(*f, QStringLiteral("EOPCLERK"), kRight, 1), {{5103, 2}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
            // Cleared first so that the agency has exactly one row, which EOPDate reads as a
            // single value.
            f->Exec("delete from Vesko_Global where Agency_LinkNo=1");
            f->Exec("insert into Vesko_Global (Agency_LinkNo, EOPDate) values (1, '2026-05-31')");
            // This saved entry ends on 2026-05-31, the day the dropped client's move to 2026-06-30
            // has to fall back to.
            f->Exec("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, Remarks) values "
                    "(1, 1, 2, '2026-05-31', '2026-05-31', 'EOP: 5/1/2026-5/31/2026')");
            f->Exec("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo) values (1, 1, 1, 4000)");
            f->Exec("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo) values (7, 1, 1, 1200)");
            f->Exec("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo) values (7, 3, 1, 2100)");
            // Issued on 2026-06-12, inside the June range clientDropsMidRun asks for; the fare of
            // 25000 on its booking is the credit expected there on account 4000.
            f->Exec("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceType_LinkCode, PayStatus_LinkCode, IssueDate) "
                    "values (10, 1, 'S', 'O', '2026-06-12')");
            f->Exec("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TravelType_LinkNo, SubmitTo_LinkCode, "
                    "ClientPayStatus_LinkCode, TotalFare, CommAmt) values (11, 1, 10, 1, 'A', 'O', 25000, 0)");
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server goes before the pools and the databases, since it works on both.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void clientDropsMidRun_data() { EngineRows(); }
    void clientDropsMidRun()
    {
        QFETCH(TSqlEngine, engine);
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("EOPCLERK"), kRight);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalEndOfPeriod>(&client->Connection);
        // Without a local server object the calls below have to travel over the connection, which
        // is the point of this test.
        QVERIFY(!dm->LocalAppServer());
        dm->UpdateEOPDate(QDateTime(QDate(2026, 6, 30), QTime()));
        QCOMPARE(EOPDate(engine), QDate(2026, 6, 30));
        dm->PrepareQuery();
        dm->GetParams().ParamByName(QStringLiteral("FromDate")).SetValue(QDateTime(QDate(2026, 6, 1), QTime()));
        dm->GetParams().ParamByName(QStringLiteral("ToDate")).SetValue(QDateTime(QDate(2026, 6, 30), QTime()));
        dm->GetParams().ParamByName(QStringLiteral("PseudoEOP")).SetAsBoolean(false);
        dm->RunQuery();
        TClientDataSet &lines = *dm->MainQueryDataset();
        QCOMPARE(lines.RecordCount(), 3);
        lines.First();
        QCOMPARE(lines.FieldByName(QStringLiteral("GL_LinkNo"))->AsInteger(), 4000);
        QCOMPARE(lines.FieldByName(QStringLiteral("CreditAmount"))->AsLargeInt(), qint64(25000));
        // The program ends here, without an entry saved and without a logout.
        dm.reset();
        // Released after the module, which was created on this client's connection.
        client.reset();
        // The server notices the lost client in its own time, so the date is read again and again
        // for up to ten seconds.
        QTRY_COMPARE_WITH_TIMEOUT(EOPDate(engine), QDate(2026, 5, 31), 10000);
    }

    void pseudoEntryRefuses_data() { EngineRows(); }
    void pseudoEntryRefuses()
    {
        QFETCH(TSqlEngine, engine);
        TLoginFixture &f = Fixture(engine);
        f.Exec("insert into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, Remarks) values "
               "(2, 1, 1, '2026-06-30', 'Pseudo EOP: 6/1/2026-6/30/2026')");
        auto client = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("EOPCLERK"), kRight);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalEndOfPeriod>(&client->Connection);
        QCOMPARE(RaisedText([&] { dm->UpdateEOPDate(QDateTime(QDate(2026, 6, 30), QTime())); }),
                 QStringLiteral("Pseudo EOP entries exist.  You must void these entries before running an Actual EOP."));
        // The refusal has to come before the date is written, not after.
        QCOMPARE(EOPDate(engine), QDate(2026, 5, 31));
        // Left in place, this entry would refuse the move made by clientDropsMidRun on the same
        // database.
        f.Exec("delete from JE where JERecordNo=2");
    }
};

QTEST_GUILESS_MAIN(tst_EndOfPeriodThreeTier)
#include "tst_EndOfPeriodThreeTier.moc"
