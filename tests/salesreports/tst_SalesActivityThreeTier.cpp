/*
 * Runs two activity reports over a client login to an application server, where the in-process
 * tests use a local session. The server and its databases start once; each engine row logs in,
 * creates both data modules on that login's connection, sets their parameters and reads the
 * datasets that come back. The books are filled from the same fixture as the in-process tests, so
 * the figures can be compared with theirs.
 */
#include "ActivityFixture.h"
#include "support/TestPasswords.h"
#include "framework/ThreeTierBooks.h"

#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "salesreports/reports/TDMLocalClientActivity.h"
#include "salesreports/reports/TDMLocalSalesActivity.h"

#include <QtTest>

// The activity reports through the application server: the sales' invoices
// with their booking lines and totals, and the clients with their ranges and
// the cross-reference written for the signed-in clerk.
class tst_SalesActivityThreeTier : public QObject
{
    Q_OBJECT

    TThreeTierBooks m_books;

private slots:
    void initTestCase()
    {
        m_books.Start(QStringLiteral("ACTIVITY3"), QStringLiteral("SALESCLERK"), kRight,
                      [](const TThreeTierBooks::TExec &Exec) { TActivityFixture::Fill(Exec); });
    }
    void cleanupTestCase() { m_books.Stop(); }

    void remote_data() { EngineRows(); }
    void remote()
    {
        QFETCH(TSqlEngine, engine);
        auto login = m_books.Server().LogIn(m_books.Alias(engine), QStringLiteral("SALESCLERK"), kRight);
        auto run = [&](TDMBaseLocalDatasnap &Dm, const QVariantMap &Params) {
            // A local application server would let the test pass without going through the remote
            // one, so that is ruled out first. The parameters are set after PrepareQuery, so that
            // the test's values are the ones RunQuery uses.
            QVERIFY(!Dm.LocalAppServer());
            Dm.PrepareQuery();
            for (auto it = Params.cbegin(); it != Params.cend(); ++it)
                Dm.GetParams().ParamByName(it.key()).SetValue(it.value());
            Dm.RunQuery();
        };
        auto sales = TDMBaseLocalDatasnap::Create<TDMLocalSalesActivity>(&login->Connection);
        run(*sales, TActivityFixture::March({{"InvoiceStatus", 3}, {"SubmitToQuorvel", false}}));
        QStringList lines;
        for (sales->InvoiceCDS.First(); !sales->InvoiceCDS.Eof(); sales->InvoiceCDS.Next())
            for (sales->BookingCDS.First(); !sales->BookingCDS.Eof(); sales->BookingCDS.Next())
                lines << sales->InvoiceCDS.FieldByName(QStringLiteral("InvoiceNumber"))->AsString() + QLatin1Char(':') +
                             sales->BookingCDS.FieldByName(QStringLiteral("TotalFare"))->AsString();
        QCOMPARE(lines.join(QLatin1Char(',')), QStringLiteral("5001:100000,5001:100000,5002:20000"));
        // ARC is kind 1, and its booking paid in two parts counts twice: 2 x 100000.
        QCOMPARE(sales->SubmitToTotals[1].TotalFare, qint64(200000));
        QCOMPARE(sales->TravelTypeCDS.RecordCount(), 2);

        auto clients = TDMBaseLocalDatasnap::Create<TDMLocalClientActivity>(&login->Connection);
        run(*clients, TActivityFixture::March({{"FromDate2", TActivityFixture::Day(2, 1)},
                                               {"ToDate2", TActivityFixture::Day(2, 29)},
                                               {"SortBy", 1},
                                               {"GenXRef", true}}));
        TClientDataSet &p = clients->Profiles();
        QStringList rows;
        for (p.First(); !p.Eof(); p.Next())
            rows << p.FieldByName(QStringLiteral("Name"))->AsString() + QLatin1Char(' ') +
                        p.FieldByName(QStringLiteral("SumTotalFare1"))->AsString() + QLatin1Char(' ') +
                        p.FieldByName(QStringLiteral("SumTotalFare2"))->AsString();
        // The first sum is for March, the second for February. 150000 + 51000 + 12000 gives
        // 213000, the grand total that the in-process test expects for March.
        QCOMPARE(rows.join(QStringLiteral(" | ")),
                 QStringLiteral("Acme Corp 150000 60000 | Baker, Anna 51000 0 | Cole, Carl 12000 0"));
    }
};

QTEST_MAIN(tst_SalesActivityThreeTier)
#include "tst_SalesActivityThreeTier.moc"
