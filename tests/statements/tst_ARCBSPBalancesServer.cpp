/*
 * Runs the settlement balance module of the server directly, without client or report. TRun binds
 * a module to a fresh session, and its Rows method turns a run into one line of text that can be
 * compared. BranchRows and Balances do the same service for the totals, which the module adds into
 * a dataset owned by the caller. Both texts are sorted, so the expected values hold for each
 * engine whatever order it returns. Amounts are in hundredths throughout.
 */
#include "support/ReportFixture.h"

#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "statements/server/TdmServerARCBSPBalances.h"

#include <QtTest>

// The settlement balances of the server module over the report books:
// open settlement bookings today and as of a day, nothing before the first
// settlement payment, the totals per branch added into the caller's rows.
class tst_ARCBSPBalancesServer : public QObject
{
    Q_OBJECT

    TReportFixture m_books;

    // Db stands before M because members are destroyed in reverse order: the module holds a plain
    // pointer to the session and has to go first.
    struct TRun
    {
        std::unique_ptr<TBaseDatabaseDataModule> Db;
        TdmServerARCBSPBalances M;
        TRun(TReportFixture &Books, TSqlEngine E, int Agency = TReportFixture::Agency)
        {
            // Counts over all runs of the process, so each session gets a name of its own:
            // ARCBAL1, ARCBAL2 and so on.
            static int aliasNo = 0;
            Db = Books.Dbs(E).NewSession(QStringLiteral("ARCBAL%1").arg(++aliasNo), Agency);
            // The module needs its database before the main dataset is created.
            M.SetDatabaseDM(Db.get());
            M.CreateMainDataset();
        }
        QString Rows(const QVariantMap &Params)
        {
            // One run can be used several times, as noSettlement does, so values are reset before
            // the new ones are set.
            M.ParamDefs().ResetValues(true);
            for (auto it = Params.cbegin(); it != Params.cend(); ++it)
                M.ParamDefs().Params.ParamByName(it.key()).SetValue(it.value());
            TClientDataSet &ds = M.GetData(&M.ParamDefs().Params);
            // Each row reads as invoice number, branch and remit amount: 5001/1:9000 is invoice
            // 5001 of branch 1 with 90.00 open.
            QStringList rows;
            for (ds.First(); !ds.Eof(); ds.Next())
                rows << QStringLiteral("%1/%2:%3")
                            .arg(ds.FieldByName(QStringLiteral("InvoiceNumber"))->AsString(),
                                 ds.FieldByName(QStringLiteral("Branch_LinkNo"))->AsString(),
                                 ds.FieldByName(QStringLiteral("RemitAmount"))->AsString());
            rows.sort();
            return rows.join(QLatin1Char(' '));
        }
    };

    // Makes the empty dataset a caller would bring along. The type of the balance field is a
    // parameter because the totals have to add into a whole number field as well as a money field.
    static std::unique_ptr<TClientDataSet> BranchRows(TFieldType BalanceType)
    {
        auto ds = std::make_unique<TClientDataSet>();
        ds->FieldDefs().Add(QStringLiteral("Branch_LinkNo"), ftInteger);
        ds->FieldDefs().Add(QStringLiteral("BranchBalance"), BalanceType);
        ds->CreateDataSet();
        return ds;
    }
    static QString Balances(TClientDataSet &Ds)
    {
        QStringList rows;
        for (Ds.First(); !Ds.Eof(); Ds.Next()) {
            const TField *b = Ds.FieldByName(QStringLiteral("BranchBalance"));
            // Reads the field by its own type, yet gives the same figure for both: 4500 stands for
            // 45.00 either way.
            rows << Ds.FieldByName(QStringLiteral("Branch_LinkNo"))->AsString() + QLatin1Char(':') +
                        QString::number(b->DataType() == ftCurrency ? b->AsCurrency() : b->AsLargeInt());
        }
        // This is an order of text, not of numbers: 1000:4500 comes before 1:9900 because the
        // digit 0 sorts before the colon. Expected strings have to be written in that order.
        rows.sort();
        return rows.join(QLatin1Char(' '));
    }

private slots:
    void initTestCase() { m_books.Create(QStringLiteral("arcbal")); }
    void cleanupTestCase() { m_books.Dbs.Clear(); }

    void rows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // The booking of 15 Dec came before the first settlement payment.
            QTest::newRow(qPrintable(n + "today")) << e << QVariantMap{} << "5001/1:9000 5005/1:900 7001/1000:4500";
            // Settled on 12 Mar: still owed on 10 Mar.
            QTest::newRow(qPrintable(n + "as of 10 March"))
                << e << QVariantMap{{"AsOfDate", QDate(2024, 3, 10)}} << "5001/1:9000 6003/2:2970 7001/1000:4500";
            // Invoice 6003 is gone on the very day it was settled, so a settlement counts from the
            // as-of day itself.
            QTest::newRow(qPrintable(n + "as of 12 March"))
                << e << QVariantMap{{"AsOfDate", QDate(2024, 3, 12)}} << "5001/1:9000 7001/1000:4500";
        }
    }
    void rows()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        TRun run(m_books, engine);
        QString got;
        // Catches an exception as text, so a failing run shows its message instead of ending the
        // test without one.
        const QString error = RaisedText([&] { got = run.Rows(params); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(got, expected);
    }

    // The rows per branch agree with the totals, which add into the
    // caller's rows: a second call doubles them.
    void totals_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("asOf");
        QTest::addColumn<int>("balanceType");
        QTest::addColumn<QString>("once");
        QTest::addColumn<QString>("twice");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Branch 1 adds up the 9000 and 900 of the rows test to 9900, and the second call
            // makes it 19800. The field type travels as an int and is cast back in totals.
            QTest::newRow(qPrintable(n + "today")) << e << QDate() << int(ftLargeint) << "1000:4500 1:9900 7:100"
                                                   << "1000:9000 1:19800 7:100";
            QTest::newRow(qPrintable(n + "as of 10 March, money field"))
                << e << QDate(2024, 3, 10) << int(ftCurrency) << "1000:4500 1:9000 2:2970 7:100"
                << "1000:9000 1:18000 2:5940 7:100";
        }
    }
    void totals()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, asOf);
        QFETCH(int, balanceType);
        QFETCH(QString, once);
        QFETCH(QString, twice);
        TRun run(m_books, engine);
        auto ds = BranchRows(TFieldType(balanceType));
        // A branch the caller already holds keeps its amount.
        ds->Append();
        // No booking in the expected rows belongs to branch 7, so its 100 has to survive both
        // calls. That shows the totals neither clear the dataset nor touch branches without a
        // balance.
        ds->FieldByName(QStringLiteral("Branch_LinkNo"))->SetValue(7);
        if (balanceType == ftCurrency)
            ds->FieldByName(QStringLiteral("BranchBalance"))->SetAsCurrency(100);
        else
            ds->FieldByName(QStringLiteral("BranchBalance"))->SetAsLargeInt(100);
        ds->Post();
        // A valid date with an empty time becomes midnight of that day, and an invalid one becomes
        // a null value, which asks for the balances of today.
        const QDateTime day = asOf.isValid() ? QDateTime(asOf, QTime()) : QDateTime();
        run.M.GetARCBSPBalanceTotalsByBranch(day, *ds);
        QCOMPARE(Balances(*ds), once);
        run.M.GetARCBSPBalanceTotalsByBranch(day, *ds);
        QCOMPARE(Balances(*ds), twice);
        // The module has to give back each connection it took for the totals.
        QCOMPARE(run.M.DatabaseConnectionCount(), 0);
    }

    // No settlement payment at all: the run says so, the totals go on; the
    // other agency's settlement bookings never show.
    void noSettlement_data() { EngineRows(); }
    // Uses one module for all three steps, so it also has to stay usable after the first run has
    // raised.
    void noSettlement()
    {
        QFETCH(TSqlEngine, engine);
        TRun run(m_books, engine, TReportFixture::OtherAgency);
        QCOMPARE(RaisedText([&] { run.Rows({}); }), QStringLiteral("No ARC Settlements Found Prior To As Of Date."));
        // With the flag set the same run passes, but its list is empty.
        QCOMPARE(run.Rows({{"IgnoreNoARCSettlement", true}}), QString());
        auto ds = BranchRows(ftLargeint);
        run.M.GetARCBSPBalanceTotalsByBranch(QDateTime(), *ds);
        // The totals need no flag: they report 899.10 for branch 1 although the list above holds
        // no rows.
        QCOMPARE(Balances(*ds), QStringLiteral("1:89910"));
    }
};

// No window is opened here, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(tst_ARCBSPBalancesServer)
#include "tst_ARCBSPBalancesServer.moc"
