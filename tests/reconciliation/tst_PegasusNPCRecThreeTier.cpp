/*
 * Drives the reconciliation data module over logged-in connections to an application server, while
 * one fixture per engine writes the starting rows and reads the tables back with plain SQL.
 * initTestCase prepares databases, users and aliases before it creates the server; a test then
 * resets its rows, logs in through the engine's alias and works on the client datasets. Fixtures
 * and aliases are shared by all tests and indexed by the integer value of the engine. One test
 * carries a payment file from import to payment, the other checks who may look up which booking.
 */
#include "framework/ThreeTierServer.h"
#include "support/SqlEngineMetaType.h"
#include "PaymentImportData.h"

#include "platform/Exception.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "reconciliation/client/TDMLocalPegasusNPCRec.h"
#include "reconciliation/client/TPaymentImportFile.h"
#include "support/TestDatabases.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

using namespace PaymentImportData;

namespace
{
const QString kPegasusNPCRecPassword = QStringLiteral("Right#Pass7");
} // namespace

// A hotel-commission payment file imported, saved, matched and paid through
// the application server, and the booking lookup of a match by hand.
class tst_PegasusNPCRecThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(engine), so the engine values have to be 0 and 1. An engine that
    // TestDatabases does not list keeps a null fixture and an empty alias.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    // Both lambdas hold a plain pointer to the engine's fixture, so the result must not be used
    // after cleanupTestCase or for an engine without a fixture.
    TDb Db(TSqlEngine e)
    {
        TLoginFixture *f = m_engines[int(e)].get();
        return {[f](const QString &Sql, const QVariantMap &P) { f->Exec(Sql, P); },
                [f](const QString &Sql, const QVariantMap &P) { return f->Value(Sql, P); }};
    }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("PAYIMP3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Hotels', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::AddClerk(*f, QStringLiteral("CLERK61"), kPegasusNPCRecPassword, 1);
            TThreeTierServer::AddUser(*f, QStringLiteral("NOLEVEL61"), kPegasusNPCRecPassword, 1);
            // AddUser returns the user that Grant works on. This grant is what separates
            // PAYCLERK61 from NOLEVEL61, and lookupByHand depends on it: the first finds the
            // booking, the second is refused.
            TThreeTierServer::Grant(
                *f, TThreeTierServer::AddUser(*f, QStringLiteral("PAYCLERK61"), kPegasusNPCRecPassword, 1),
                {{5101, 1}});
            // A second agency is needed for booking 82 in lookupByHand, which a session of agency
            // 1 must not find.
            TThreeTierServer::AddAgency(*f, 2);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server and the pools are released first, while the fixtures of the databases they
        // work on still exist.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void importAndPay_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void importAndPay()
    {
        QFETCH(TSqlEngine, engine);
        const TDb db = Db(engine);
        AddBase(db);
        Reset(db);
        AddBooking(db, {71, "Q123"});
        AddBooking(db, {72, "Q124"});
        // Two stays the file names by booking: one paid, one to match again.
        TPaymentImportFile file(TPaymentImportFile::psQuorvel, {});
        // The second field is the booking number and Q123 or Q124 repeats the text given to
        // AddBooking. The amounts 1500 and 800 are in cents and add up to the 2300 paid below.
        file.ReadText("GREEN/AMY,71,,,,20260310,20260312,Q123,,,HOLIDAY INN,,,,,,,,1,,1500,15000\r\n"
                      "GREEN/AMY,72,,,,20260310,20260312,Q124,,,HOLIDAY INN,,,,,,,,1,,800,9000\r\n");

        auto c = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("CLERK61"), kPegasusNPCRecPassword);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPegasusNPCRec>(&c->Connection);
        // With -1 the data module starts a reconciliation that has no number yet; ApplyUpdates
        // gives it one, which is why PaymentReconRecno is read after saving.
        dm->LoadRecon(-1);
        TClientDataSet &header = *dm->GetMainQueryDataset();
        header.Edit();
        header.FieldByName(QStringLiteral("Description"))->SetAsString(QStringLiteral("quorvel.csv"));
        header.Post();
        dm->AppendImportedLines(file);
        dm->ApplyUpdates(QStringLiteral("Reconciliation"));
        const qint64 recNo = dm->PaymentReconRecno();
        QVERIFY(recNo > 0);
        // Loading again by number shows that both lines reached the database and are not merely
        // left over in the client dataset.
        dm->LoadRecon(recNo);
        QCOMPARE(dm->ReconDetailCDS()->RecordCount(), 2);
        // Matching is split into passes, and each call runs the one named by its last argument, so
        // the loop has to go through them in order.
        for (int pass = 1; pass <= 6; ++pass)
            dm->PerformReconciliation(QDateTime(QDate(2026, 3, 31), QTime(0, 0)), 0, 0, 5, true, true, true, true,
                                      pass);
        QString desc, keys;
        // Fills two parallel texts, one line per stored reconciliation, each ended by CR LF: the
        // description in one and the number in the same line of the other.
        dm->BuildExistReconList(desc, keys);
        QCOMPARE(desc, QStringLiteral("quorvel.csv\r\n"));
        QCOMPARE(keys, QString::number(recNo) + QStringLiteral("\r\n"));

        dm->ApplyPayment(QDateTime(QDate(2026, 3, 31), QTime(0, 0)), 200, 1, 2300, 6, QStringLiteral("4411"), {}, -1,
                         0, -1, -1, -1, -1, {}, 0, 0, 0, {});
        QCOMPARE(db.Value(QStringLiteral("select sum(Amount) from PayDtl")).toLongLong(), qint64(2300));
        QCOMPARE(db.Value(QStringLiteral("select count(*) from Booking where VendorPayStatus_LinkCode='C'")).toInt(),
                 2);
        // Paying removes the reconciliation. The list built next must also overwrite the two
        // strings, which still hold quorvel.csv and its number from the call above.
        QCOMPARE(db.Value(QStringLiteral("select count(*) from PaymentRecon")).toInt(), 0);
        dm->BuildExistReconList(desc, keys);
        QCOMPARE(desc, QString());
        QCOMPARE(keys, QString());
    }

    // Matching by hand looks the booking up through the server: only a
    // booking of the session's agency, and only for a user who may view
    // payments.
    void lookupByHand_data() { importAndPay_data(); }
    void lookupByHand()
    {
        QFETCH(TSqlEngine, engine);
        const TDb db = Db(engine);
        AddBase(db);
        Reset(db);
        AddHeader(db, 1, QStringLiteral("by hand"));
        AddBooking(db, {81, "H81"});
        AddBooking(db, {82, "H82", 1000, QDate(2026, 3, 10), 2, QDate(2026, 3, 1), 2});
        AddLine(db, 1, {4, "H81", 1000, "R", 81});

        auto c = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("PAYCLERK61"), kPegasusNPCRecPassword);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalPegasusNPCRec>(&c->Connection);
        dm->LoadRecon(1);
        TClientDataSet &found = *dm->OpenBookingDataset(1, 81, {}, 1);
        QCOMPARE(found.RecordCount(), 1);
        QCOMPARE(found.FieldByName(QStringLiteral("BookingNo"))->AsLargeInt(), qint64(81));
        QCOMPARE(found.FieldByName(QStringLiteral("IndexNo"))->AsInteger(), 4);
        QCOMPARE(found.FieldByName(QStringLiteral("Name"))->AsString(), QStringLiteral("Holiday Inn"));
        // The lookup's parameters stay with the dataset for the next ask.
        QCOMPARE(found.Params().ParamByName(QStringLiteral("BookingNo")).AsLargeInt(), qint64(81));
        // Another agency's booking is not found.
        QCOMPARE(dm->OpenBookingDataset(1, 82, {}, 1)->RecordCount(), 0);

        auto clerk = m_server->LogIn(m_aliases[int(engine)], QStringLiteral("NOLEVEL61"), kPegasusNPCRecPassword);
        auto refused = TDMBaseLocalDatasnap::Create<TDMLocalPegasusNPCRec>(&clerk->Connection);
        // QFAIL records a failure and returns from the test, so success leads through the catch,
        // where the message shows that the refusal came from the permission and not from some
        // other error.
        try {
            refused->OpenBookingDataset(1, 81, {}, 1);
            QFAIL("a user who may not view payments looked a booking up");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().contains(QStringLiteral("You Do Not Have Permission To View Payments")),
                     qPrintable(e.Message()));
        }
    }
};

// No widgets are used, so an application object without a GUI is enough. The moc include below is
// needed because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_PegasusNPCRecThreeTier)
#include "tst_PegasusNPCRecThreeTier.moc"
