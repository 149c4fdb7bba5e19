/*
 * Queries settlement data through an application server, once for each engine row. initTestCase
 * starts the server and passes it the code that fills the books. remote then logs in and gives the
 * same ARCNo and dates to the report module, the reconciliation module and a direct amount call,
 * and compares row counts and a total. The books must be started before the first login and are
 * stopped once, after the last row.
 */
#include "SettlementFixture.h"
#include "support/TestPasswords.h"
#include "framework/ThreeTierBooks.h"

#include "platform/dataset/ClientDataSet.h"
#include "proxy/TdmServerARCBSPReportClient.h"
#include "statements/ui/TDMLocalARCBSPReconciliation.h"
#include "statements/ui/TDMLocalARCBSPReport.h"

#include <QtTest>

// The settlement report's rows, the reconciliation's documents and the
// authorized amount through the application server.
class tst_SettlementThreeTier : public QObject
{
    Q_OBJECT

    TThreeTierBooks m_books;

private slots:
    void initTestCase()
    {
        m_books.Start(QStringLiteral("STL3"), QStringLiteral("ARCLERK"), kRight,
                      [](const TThreeTierBooks::TExec &Exec) { TSettlementFixture::FillBooks(Exec); });
    }
    void cleanupTestCase() { m_books.Stop(); }

    void remote_data() { EngineRows(); }
    void remote()
    {
        QFETCH(TSqlEngine, engine);
        // The modules and the amount client below work over this login's connection, so it is
        // declared first and destroyed last.
        auto login = m_books.Server().LogIn(m_books.Alias(engine), QStringLiteral("ARCLERK"), kRight);
        auto report = TDMBaseLocalDatasnap::Create<TDMLocalARCBSPReport>(&login->Connection);
        // An in-process module could return the same rows, so this makes sure the query really
        // goes to the server.
        QVERIFY(!report->LocalAppServer());
        report->PrepareQuery();
        TParams &p = report->GetParams();
        p.ParamByName(QStringLiteral("ARCNo")).SetAsInteger(TSettlementFixture::ARCNo);
        p.ParamByName(QStringLiteral("FromDate")).SetAsDateTime(TSettlementFixture::From.startOfDay());
        // ToDate is the midnight that opens the last day, not its end.
        p.ParamByName(QStringLiteral("ToDate")).SetAsDateTime(TSettlementFixture::To.startOfDay());
        report->RunQuery();
        TClientDataSet &rows = *report->GetMainQueryDataset();
        QCOMPARE(rows.RecordCount(), 13);
        rows.First();
        // Compared as text, so the leading zeros count.
        QCOMPARE(rows.FieldByName(QStringLiteral("StartingTicketNo"))->AsString(), QStringLiteral("0011000100"));

        auto recon = TDMBaseLocalDatasnap::Create<TDMLocalARCBSPReconciliation>(&login->Connection);
        recon->PrepareQuery();
        TParams &r = recon->GetParams();
        r.ParamByName(QStringLiteral("ARCNo")).SetAsInteger(TSettlementFixture::ARCNo);
        r.ParamByName(QStringLiteral("FromDate")).SetAsDateTime(TSettlementFixture::From.startOfDay());
        r.ParamByName(QStringLiteral("ToDate")).SetAsDateTime(TSettlementFixture::To.startOfDay());
        r.ParamByName(QStringLiteral("IncVoids")).SetAsInteger(2);
        recon->RunQuery();
        QCOMPARE(recon->GetMainQueryDataset()->RecordCount(), 13);

        // This call goes over the login's transport without a data module.
        TdmServerARCBSPReportClient amounts(login->Connection.TransportClient(), false);
        QCOMPARE(amounts.GetAuthorizedAmount(TSettlementFixture::ARCNo, TSettlementFixture::From.startOfDay(),
                                             TSettlementFixture::To.startOfDay()),
                 qint64(39900));
    }
};

QTEST_MAIN(tst_SettlementThreeTier)
#include "tst_SettlementThreeTier.moc"
