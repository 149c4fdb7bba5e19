/*
 * Sends invoice work through a logged-in server client and checks the outcome with SQL run
 * directly on the engine's database. Setup builds one fixture per engine with a user for each
 * level, adds an alias for it, and then makes the one server that all tests share. Each test
 * clears the invoices of its engine first, logs a clerk in and puts a data module on that clerk's
 * connection.
 */
#include "../setup/SetupFixture.h"
#include "support/TestPasswords.h"
#include "InvoiceThreeTierDatabases.h"
#include "NewInvoiceSale.h"

// server module: a new invoice saved as JSON and read back with its amounts,
// what each invoice permission level lets through with the server's text,
// a booking changed meanwhile failing the save, and the void.
class tst_NewInvoiceServerThreeTier : public QObject
{
    Q_OBJECT

    TInvoiceThreeTierDatabases m_tt;

    static QString UserOf(int Level) { return QStringLiteral("INVLEVEL%1").arg(Level); }

    // A clerk with the invoice permission level.
    std::unique_ptr<TThreeTierServer::TClient> Clerk(TSqlEngine e, int Level)
    {
        return m_tt.Server->LogIn(m_tt.Aliases[int(e)], UserOf(Level), kRight);
    }
    // The module is handed a pointer to the client's connection, so callers hold the client in a
    // local that outlives the module.
    static std::unique_ptr<TDMLocalNewInvoice> Module(TThreeTierServer::TClient &C)
    {
        return TDMBaseLocalDatasnap::Create<TDMLocalNewInvoice>(&C.Connection);
    }
    static TField *F(TDataSet &Ds, const char *Name) { return Ds.FieldByName(QString::fromLatin1(Name)); }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_tt.Dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_tt.Engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("NEWINV3"));
            TThreeTierServer::AddAgency(*f, 1);
            // Item 5100 carries the level under test while 5101 stays at 2, so level 3 gives the
            // rows (5100, 3) and (5101, 2). Clerks therefore differ only in 5100.
            for (int level : {0, 1, 2, 3, 4}) {
                const qint64 user = TThreeTierServer::AddUser(*f, UserOf(level), kRight, 1);
                for (auto [item, value] : {std::pair{5100, level}, std::pair{5101, 2}})
                    f->Exec(QStringLiteral("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, "
                                           "FieldIntValue, Agency_LinkNo) values (:U, :F, 0, :V, 1)"),
                            {{"U", user}, {"F", item}, {"V", value}});
            }
            f->Exec(QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, 1, 'Main')"));
            m_tt.Aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        // Made after the loop, when the alias of each engine is already in place.
        m_tt.Server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase() { m_tt.Release(); }

    void newInvoiceSavedAndReadBack_data() { EngineRows(); }
    void newInvoiceSavedAndReadBack()
    {
        QFETCH(TSqlEngine, engine);
        m_tt.ClearInvoices(engine);
        auto clerk = Clerk(engine, 1);
        auto inv = Module(*clerk);
        const qint64 key = SaveNewInvoiceSale(*inv, 501);
        QVERIFY(key > 0);
        // The second amount is a tenth of the first in whole numbers: 5000 gives 500, and 7525
        // gives 752.5, stored as 753.
        QCOMPARE(m_tt.Texts(engine, QStringLiteral("select TotalFare || '/' || CommAmt || '/' || IndexNo from Booking order by "
                                              "IndexNo")),
                 QStringLiteral("5000/500/1,7525/753/2"));
        QCOMPARE(m_tt.Texts(engine, QStringLiteral("select DepartCity || '-' || ArriveCity from CityPair")),
                 QStringLiteral("YUL-LHR"));

        // A second module starts without the first one's datasets, so the values compared below
        // come from the load.
        auto again = Module(*clerk);
        QCOMPARE(again->LoadInvoice(key, false), key);
        QCOMPARE(NewInvoiceBookings(*again), QStringLiteral("5000/500/1111111111/2 7525/753/2222222222/0"));
        QCOMPARE(F(*again->GetMainQueryDataset(), "invoiceNumber")->AsInteger(), 501);
    }

    void clerkCases_data() { NewInvoiceCaseRows(true); }
    void clerkCases()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(QString, action);
        QFETCH(QString, message);
        m_tt.ClearInvoices(engine);
        qint64 key = 0;
        {
            // The invoice is always saved by a level 2 clerk, so its setup doesn't depend on the
            // level under test. The block ends that client before the next login.
            auto owner = Clerk(engine, 2);
            key = SaveNewInvoiceSale(*Module(*owner), 601);
        }
        auto clerk = Clerk(engine, level);
        // The callback updates the booking straight in the database, bypassing the clerk's module.
        const QString raised = RunNewInvoiceCase(*Module(*clerk), action, key, [&] {
            m_tt.Fixture(engine).Exec(QStringLiteral("update Booking set ClientPayStatus_LinkCode='C' where IndexNo=1"));
        });
        if (message.isEmpty())
            QCOMPARE(raised, QString());
        else
            QVERIFY2(raised.contains(message), qPrintable(raised));
        // Only a void that raised nothing may turn 601O into 601V; a refused void leaves the
        // status as it was.
        QCOMPARE(m_tt.Texts(engine, QStringLiteral("select InvoiceNumber || PayStatus_LinkCode from Invoice")),
                 action == u"void" && message.isEmpty() ? QStringLiteral("601V") : QStringLiteral("601O"));
        QCOMPARE(m_tt.Texts(engine, QStringLiteral("select count(*) from Booking where ClientRemarks='changed'")),
                 QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(tst_NewInvoiceServerThreeTier)
#include "tst_NewInvoiceServerThreeTier.moc"
