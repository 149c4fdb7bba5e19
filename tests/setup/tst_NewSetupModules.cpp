/*
 * Drives the scenario functions of NewSetupChecks through direct database sessions. The databases
 * are made once before the first test and cleared after the last. A typical test takes its engine
 * from a data row, opens a session with wide rights, and hands the scenario two things: a raw SQL
 * accessor for writing and reading rows, and the session's connection, through which the modules
 * work. Tests about rights change the session's permissions after it is opened and before the
 * module uses them. The databases are shared, so rows that one test writes can still be there for
 * the next.
 */
#include "NewSetupChecks.h"
#include "SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "framework/server/ServerModuleFactory.h"
#include "reconciliation/server/TdmServerNewPegasusNPCRec.h"

#include <QtTest>

using namespace NewSetupChecks;

namespace
{
// The payment module as far as the hotel-commission module holds one.
class TPaymentStandIn : public TdmServerBaseUpdateDataset
{
public:
    // The same name is used to register the class below, which is how the module under test asks
    // for it.
    QString ClassName() const override { return QStringLiteral("TdmServerNewPayment"); }
};
} // namespace

// The newer setup modules two-tier on each engine: bank reconciliation,
// saved settings and batches, branches, card processors, G/L accounts, G/L
// setup and groups.
class tst_NewSetupModules : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    TDb Db(TSqlEngine e)
    {
        // The first function runs a statement, the second returns a single value. Both hold this
        // object's pointer and a copy of the engine, so they must not outlive the test object.
        return {[this, e](const QString &Sql, const QVariantMap &P) { m_dbs.Exec(e, Sql, P); },
                [this, e](const QString &Sql, const QVariantMap &P) { return m_dbs.Value(e, Sql, P); }};
    }
    // A fresh session (its own alias: no cached rows of another test) of a
    // user who may see card data and every bank, branch and G/L branch.
    std::unique_ptr<TSetupSession> Session(TSqlEngine e)
    {
        // The second argument is the agency number the session works for.
        auto s = std::make_unique<TSetupSession>(m_dbs(e), 1);
        TKDVUserPermissions &rights = s->Database->KDVUserPermissions();
        // The rights are set on the live session and not written to the database, so a test can
        // narrow them on the session it gets back without affecting another test.
        rights.EnableViewFullCCNo = true;
        rights.AllowBankList = rights.AllowBranchList = rights.AllowGLBranchList = QStringLiteral("*");
        return s;
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("newsetup")); }

    // The hotel-commission module makes the payment module by name when the
    // program has one, hands it its session, and does nothing else.
    void hotelCommissionModule()
    {
        // A factory that yields null stands for a program without a payment module, and the
        // hotel-commission module must then hold none. The registration two lines down uses the
        // same name and takes over from this one, so the order of the two halves matters.
        ServerModuleFactory::Register(QStringLiteral("TdmServerNewPayment"), [] { return nullptr; });
        QVERIFY(!TdmServerNewPegasusNPCRec().DMServerPayment());
        ServerModuleFactory::Register<TPaymentStandIn>(QStringLiteral("TdmServerNewPayment"));
        TdmServerNewPegasusNPCRec rec;
        QVERIFY(rec.DMServerPayment());
        auto session = m_dbs(TSqlEngine::Firebird).NewSession(QStringLiteral("NPCREC"), 1);
        // Passing the session to the outer module must pass it on to the payment module too, which
        // the next check reads back.
        rec.SetDatabaseDM(session.get());
        QVERIFY(rec.DMServerPayment()->HasDatabaseDM());
        // Both strings start with text, so a call that cleared or filled either of them would
        // change the joined result.
        QString desc = QStringLiteral("kept"), list = QStringLiteral("kept");
        rec.BuildExistReconList(desc, list);
        QCOMPARE(desc + list, QStringLiteral("keptkept"));
        QCOMPARE(rec.PaymentReconRecNo(), qint64(0));
        rec.CreateMainDataset();
        QVERIFY(rec.MainCDSQuery().FindField(QStringLiteral("PaymentRecon")));
        // The local session is declared after rec and is therefore destroyed before it. Detaching
        // it here keeps rec from holding a pointer to a session that has already gone.
        rec.SetDatabaseDM(nullptr);
    }
    // Qt Test runs this slot after all the tests, wherever it stands among them.
    void cleanupTestCase() { m_dbs.Clear(); }

    // Qt Test calls the slot with the _data suffix first and then runs the test once per row.
    // QFETCH needs a column named engine, so the rows must supply it.
    void bankReconciliation_data() { EngineRows(); }
    void bankReconciliation()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Session(engine);
        BankRec(Db(engine), *s->Connection);
    }

    void savedSettingsAndBatches_data() { EngineRows(); }
    void savedSettingsAndBatches()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Session(engine);
        SavedDialogs(Db(engine), *s->Connection);
    }

    // The expected number is the lowest one not in use, counting from 0. With 0, 1, 2 and 4 taken
    // it is 3, and with 1 and 2 taken it is 0, not 3.
    void newBranchNumber_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QList<int>>("branches");
        QTest::addColumn<int>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " gap before 4") << e << QList<int>{0, 1, 2, 4} << 3;
            QTest::newRow(n + " 0 free") << e << QList<int>{1, 2} << 0;
            QTest::newRow(n + " no branches") << e << QList<int>{} << 0;
        }
    }
    void newBranchNumber()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QList<int>, branches);
        QFETCH(int, expected);
        auto s = Session(engine);
        // No row expects -1, so a scenario that left the number unset would fail the comparison.
        int no = -1;
        NewBranch(Db(engine), *s->Connection, branches, no);
        QCOMPARE(no, expected);
    }

    void branchInUse_data() { EngineRows(); }
    void branchInUse()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Session(engine);
        LinkedBranches(Db(engine), *s->Connection);
    }

    void cardProcessors_data() { EngineRows(); }
    void cardProcessors()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Session(engine);
        CardProcessors(Db(engine), *s->Connection);
    }

    // The credentials need the right to see card data in clear.
    void cardCredentialsNeedTheRight_data() { EngineRows(); }
    void cardCredentialsNeedTheRight()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Session(engine);
        // Session() has just granted this right, so it is withdrawn here before the module is
        // asked for the credentials.
        s->Database->KDVUserPermissions().EnableViewFullCCNo = false;
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalNewCCProcessor>(s->Connection.get());
        QString user, pwd;
        QCOMPARE(Raised([&] { dm->GetDecyrptedUserNamePassword(1, 2, 3, user, pwd); }),
                 QStringLiteral("No Permission To View Card Processor Credentials"));
    }

    void glAccounts_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantList>("criteria"); // recNo, number, name, type, min, max, active only
        QTest::addColumn<QList<qint64>>("expected");
        // An invalid variant marks a criterion that is not given, which differs from a given 0 or
        // false.
        const QVariant none;
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Account 1200 is missing from the row for type A and active below, yet asking for it
            // by number must return it whatever else is set.
            QTest::newRow(n + " recNo 1200 ignores type and active")
                << e << QVariantList{1200, none, none, QStringLiteral("I"), none, none, true} << QList<qint64>{1200};
            // The prefix 12 finds 1200 and 1210. The name is given as well but must neither narrow
            // nor widen that result.
            QTest::newRow(n + " number prefix beats a name")
                << e << QVariantList{none, QStringLiteral("12"), QStringLiteral("Sales"), none, none, none, none}
                << QList<qint64>{1200, 1210};
            QTest::newRow(n + " name prefix without case")
                << e << QVariantList{none, none, QStringLiteral("cash"), none, none, none, none} << QList<qint64>{1200, 1210};
            // A maximum of 0 counts as no upper limit. Taken literally, the range 1300 to 0 would
            // be empty, whereas 1300, 4000 and 5000 are expected.
            QTest::newRow(n + " minimum without maximum")
                << e << QVariantList{none, none, none, none, 1300, 0, none} << QList<qint64>{1300, 4000, 5000};
            QTest::newRow(n + " type and active")
                << e << QVariantList{none, none, none, QStringLiteral("A"), none, none, true}
                << QList<qint64>{1000, 1210, 1300};
            QTest::newRow(n + " no criteria") << e << QVariantList{none, none, none, none, none, none, none}
                                              << QList<qint64>{1000, 1200, 1210, 1300, 4000, 5000};
        }
    }
    void glAccounts()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantList, criteria);
        QFETCH(QList<qint64>, expected);
        // The accounts are written for each data row before the session opens, so the search does
        // not depend on what an earlier test left behind.
        WriteGLRows(Db(engine));
        auto s = Session(engine);
        // The values are passed by position, so a data row needs seven entries in the order noted
        // at the criteria column.
        const TGLCriteria k{criteria[0], criteria[1], criteria[2], criteria[3], criteria[4], criteria[5], criteria[6]};
        QCOMPARE(GLAccounts(*s->Connection, k), expected);
    }

    void glSetup_data() { EngineRows(); }
    void glSetup()
    {
        QFETCH(TSqlEngine, engine);
        auto s = Session(engine);
        GLSetup(Db(engine), *s->Connection);
    }

    void groupsByAllowedBanks_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("allowBankList");
        QTest::addColumn<QList<qint64>>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // An empty list means no bank is allowed, not that there is no restriction. Only the
            // star lifts the limit.
            QTest::newRow(n + " empty list: no bank members") << e << QString() << QList<qint64>{};
            QTest::newRow(n + " star: all") << e << QStringLiteral("*") << QList<qint64>{1, 2, 3};
            QTest::newRow(n + " 1,3") << e << QStringLiteral("1,3") << QList<qint64>{1, 3};
        }
    }
    void groupsByAllowedBanks()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, allowBankList);
        QFETCH(QList<qint64>, expected);
        auto s = Session(engine);
        // Replaces the star that Session() set, before the scenario runs its query.
        s->Database->KDVUserPermissions().AllowBankList = allowBankList;
        Groups(Db(engine), *s->Connection, expected);
    }

    // A list that is not numbers never reaches the statement.
    void groupsRefuseAListThatIsNotNumbers_data() { EngineRows(); }
    void groupsRefuseAListThatIsNotNumbers()
    {
        QFETCH(TSqlEngine, engine);
        WriteGroups(Db(engine));
        auto s = Session(engine);
        s->Database->KDVUserPermissions().AllowBankList = QStringLiteral("1) or (1=1");
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalNewGroup>(s->Connection.get());
        // Preparing stays outside the capture because the refusal is expected from RunQuery, where
        // the bank list is put to use. An error raised here would fail the test.
        dm->PrepareQuery();
        QVERIFY(Raised([&] { dm->RunQuery(); }).contains(QStringLiteral("Not a number")));
    }
};

// No widgets are used, so an application object without a GUI is enough. The moc file is included
// below because the Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(tst_NewSetupModules)
#include "tst_NewSetupModules.moc"
