#include "../setup/SetupFixture.h"
#include "framework/ThreeTierServer.h"

#include "NewInvoiceSale.h"

#include <QTemporaryDir>

namespace
{
const QString kRight = QStringLiteral("Right#Pass7");
}

// The newer invoice client module over the application server on the real
// server module: a new invoice saved as JSON and read back with its amounts,
// what each invoice permission level lets through with the server's text,
// a booking changed meanwhile failing the save, and the void.
class tst_NewInvoiceServerThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }
    QString Texts(TSqlEngine e, const QString &Sql)
    {
        auto c = Fixture(e).Db().Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        QStringList texts;
        for (const QVariantList &r : t->SelectRows(Sql))
            texts << r.value(0).toString();
        return texts.join(QLatin1Char(','));
    }
    void Reset(TSqlEngine e)
    {
        for (const char *t : {"CityPair", "TaxDetail", "UDIDS", "AgentBkg", "Segments", "PayDtl", "Payment", "Booking",
                              "Invoice"})
            Fixture(e).Exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
    }
    static QString UserOf(int Level) { return QStringLiteral("INVLEVEL%1").arg(Level); }

    // A clerk with the invoice permission level.
    std::unique_ptr<TThreeTierServer::TClient> Clerk(TSqlEngine e, int Level)
    {
        return m_server->LogIn(m_aliases[int(e)], UserOf(Level), kRight);
    }
    static std::unique_ptr<TDMLocalNewInvoice> Module(TThreeTierServer::TClient &C)
    {
        return TDMBaseLocalDatasnap::Create<TDMLocalNewInvoice>(&C.Connection);
    }
    static TField *F(TDataSet &Ds, const char *Name) { return Ds.FieldByName(QString::fromLatin1(Name)); }

private slots:
    void initTestCase()
    {
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("NEWINV3"));
            TThreeTierServer::AddAgency(*f, 1);
            for (int level : {0, 1, 2, 3, 4}) {
                const qint64 user = TThreeTierServer::AddUser(*f, UserOf(level), kRight, 1);
                for (auto [item, value] : {std::pair{5100, level}, std::pair{5101, 2}})
                    f->Exec(QStringLiteral("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, "
                                           "FieldIntValue, Agency_LinkNo) values (:U, :F, 0, :V, 1)"),
                            {{"U", user}, {"F", item}, {"V", value}});
            }
            f->Exec(QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name) values (1, 1, 'Main')"));
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }

    void newInvoiceSavedAndReadBack_data() { EngineRows(); }
    void newInvoiceSavedAndReadBack()
    {
        QFETCH(TSqlEngine, engine);
        Reset(engine);
        auto clerk = Clerk(engine, 1);
        auto inv = Module(*clerk);
        const qint64 key = SaveNewInvoiceSale(*inv, 501);
        QVERIFY(key > 0);
        QCOMPARE(Texts(engine, QStringLiteral("select TotalFare || '/' || CommAmt || '/' || IndexNo from Booking order by "
                                              "IndexNo")),
                 QStringLiteral("5000/500/1,7525/753/2"));
        QCOMPARE(Texts(engine, QStringLiteral("select DepartCity || '-' || ArriveCity from CityPair")),
                 QStringLiteral("YUL-LHR"));

        auto again = Module(*clerk);
        QCOMPARE(again->LoadInvoice(key, false), key);
        QCOMPARE(NewInvoiceBookings(*again), QStringLiteral("5000/500/1111111111/2 7525/753/2222222222/0"));
        QCOMPARE(F(*again->GetMainQueryDataset(), "invoiceNumber")->AsInteger(), 501);
    }

    void clerkCases_data() { NewInvoiceCaseRows(); }
    void clerkCases()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(QString, action);
        QFETCH(QString, message);
        Reset(engine);
        qint64 key = 0;
        {
            auto owner = Clerk(engine, 2);
            key = SaveNewInvoiceSale(*Module(*owner), 601);
        }
        auto clerk = Clerk(engine, level);
        const QString raised = RunNewInvoiceCase(*Module(*clerk), action, key, [&] {
            Fixture(engine).Exec(QStringLiteral("update Booking set ClientPayStatus_LinkCode='C' where IndexNo=1"));
        });
        if (message.isEmpty())
            QCOMPARE(raised, QString());
        else
            QVERIFY2(raised.contains(message), qPrintable(raised));
        QCOMPARE(Texts(engine, QStringLiteral("select InvoiceNumber || PayStatus_LinkCode from Invoice")),
                 action == u"void" && message.isEmpty() ? QStringLiteral("601V") : QStringLiteral("601O"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Booking where ClientRemarks='changed'")),
                 QStringLiteral("0"));
    }
};

QTEST_GUILESS_MAIN(tst_NewInvoiceServerThreeTier)
#include "tst_NewInvoiceServerThreeTier.moc"
