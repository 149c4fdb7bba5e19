/*
 * Runs a bank reconciliation client against an application server, once per database engine.
 * initTestCase builds one login fixture and one alias per engine and then a single server they
 * share; each run of reconcile logs in through its engine's alias, lists payments, marks one
 * cleared, saves and reads the result back from the database. The run ends by deleting a listed
 * payment behind the client's back to see the save refused. Teardown goes in reverse, with the
 * server first, then pooled connections, then the fixtures.
 */
#include "framework/ThreeTierServer.h"
#include "support/SqlEngineMetaType.h"
#include "../setup/NewSetupData.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "platform/Exception.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "reconciliation/client/TDMLocalBankRec.h"
#include "support/TestDatabases.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace NewSetupData;

namespace
{
const QString kBankRecPassword = QStringLiteral("Right#Pass7");
} // namespace

// Bank reconciliation through the application server: the list, the
// starting balance as a server method, and a save of clearing dates.
class tst_BankRecThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(engine), so an engine value must be 0 or 1; the slot of an engine that is not
    // under test stays null.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    // The returned pair holds a bare pointer to the fixture, so it must not be used after
    // cleanupTestCase has reset m_engines.
    TDb Db(TSqlEngine e)
    {
        TLoginFixture *f = m_engines[int(e)].get();
        return {[f](const QString &Sql, const QVariantMap &P) { f->Exec(Sql, P); },
                [f](const QString &Sql, const QVariantMap &P) { return f->Value(Sql, P); }};
    }

private slots:
    void initTestCase()
    {
        // Both registry roots go to files in the temporary directory before any fixture, alias or
        // server is created, which keeps their settings out of the machine's own.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("BANKREC3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Bank', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::AddClerk(*f, QStringLiteral("CLERK59"), kBankRecPassword, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        m_server.reset();
        // The count is taken once per pool, so the loop ends after that many releases whatever
        // each one does.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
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
        const TDb db = Db(engine);
        Clear(db, {QStringLiteral("PAYMENT"), QStringLiteral("Bank")});
        AddBankRecCodes(db);
        AddBank(db, 1, 0);
        // Payment 501 was cleared on February 10, so it is left out of the March list but makes up
        // the starting balance of 100000; 502 and 503 are uncleared and are the two rows listed.
        AddPayment(db, 501, 1, 1, 100000, Day(2, 1), Day(2, 10));
        AddPayment(db, 502, 1, 1, 10000, Day(3, 3), {});
        AddPayment(db, 503, 1, 2, -4000, Day(3, 4), {});
        auto c = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("CLERK59"), kBankRecPassword);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBankRec>(&c->Connection);
        // The parameters are filled in between PrepareQuery and RunQuery.
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        p.ParamByName(QStringLiteral("DateCleared1")).SetAsDateTime(Day(3, 1));
        p.ParamByName(QStringLiteral("DateCleared2")).SetAsDateTime(Day(3, 31));
        p.ParamByName(QStringLiteral("DateCleared3")).SetAsDateTime(Day(3, 31));
        p.ParamByName(QStringLiteral("Bank_LinkNo")).SetAsInteger(1);
        dm->RunQuery();
        TClientDataSet &rows = *dm->MainQueryDataset();
        QCOMPARE(rows.RecordCount(), 2);
        QCOMPARE(dm->GetStartingBalance(Day(3, 1), 1), qint64(100000));
        QVERIFY(rows.Locate(QStringLiteral("PaymentNo"), 502));
        qint64 d = 0, ud = 0, w = 0, uw = 0;
        // Works on the current row, hence the Locate before it; the first total comes back as
        // 502's 10000.
        dm->InvertRecord(Day(3, 31), d, ud, w, uw);
        QCOMPARE(d, qint64(10000));
        dm->ApplyUpdates(QStringLiteral("Bank Rec"));
        QCOMPARE(db.Value(QStringLiteral("select DateCleared from PAYMENT where PaymentNo=502")).toDateTime(),
                 Day(3, 31));
        // 100000 from 501 plus the 10000 just cleared; 503 is still uncleared, so its -4000 does
        // not count.
        QCOMPARE(dm->GetStartingBalance(Day(4, 1), 1), qint64(110000));
        // A row gone fails the whole save.
        QVERIFY(rows.Locate(QStringLiteral("PaymentNo"), 503));
        dm->InvertRecord(Day(3, 31), d, ud, w, uw);
        db.Exec(QStringLiteral("delete from PAYMENT where PaymentNo=503"));
        // Stays empty if nothing is raised, and the comparison below then fails.
        QString error;
        try {
            dm->ApplyUpdates(QStringLiteral("Bank Rec"));
        } catch (const Exception &e) {
            error = e.Message();
        }
        QCOMPARE(error, QStringLiteral("Error Saving Bank Rec: Error Updating Payment"));
    }
};

QTEST_GUILESS_MAIN(tst_BankRecThreeTier)
#include "tst_BankRecThreeTier.moc"
