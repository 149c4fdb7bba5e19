/*
 * Runs the server's vendor balances over the fixture's books on each test engine and compares the
 * results with fixed figures. Every test builds a TRun, which opens a new session for one agency
 * and hands back the dataset for a given set of parameters. Lines folds such a dataset into a
 * single string, so a whole result is one comparison. Amounts are whole hundredths: 18000 is
 * 180.00. The tests share one fixture, created before the first of them and cleared after the
 * last.
 */
#include "support/ReportFixture.h"

#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "statements/server/TBalanceAging.h"
#include "statements/server/TdmServerVendorBalances.h"

#include <QtTest>

// The vendor balances of the server module over the report books: buckets
// today and as of a past day, one row per booking, branch and vendor
// selections, the agency-wide totals.
class tst_VendorBalancesServer : public QObject
{
    Q_OBJECT

    TReportFixture m_books;

    struct TRun
    {
        // Declared before the module and so destroyed after it: members go in reverse order, and M
        // is given a bare pointer to this session.
        std::unique_ptr<TBaseDatabaseDataModule> Db;
        TdmServerVendorBalances M;
        TRun(TReportFixture &Books, TSqlEngine E, int Agency = TReportFixture::Agency)
        {
            // One counter for all runs, whatever the engine, gives each session a name of its own:
            // VNBAL1, VNBAL2 and so on.
            static int aliasNo = 0;
            Db = Books.Dbs(E).NewSession(QStringLiteral("VNBAL%1").arg(++aliasNo), Agency);
            M.SetDatabaseDM(Db.get());
            M.CreateMainDataset();
        }
        TClientDataSet &Get(const QVariantMap &Params)
        {
            // Cleared first, so a parameter missing from the map does not carry over its value
            // from an earlier call on the same run.
            M.ParamDefs().ResetValues(true);
            for (auto it = Params.cbegin(); it != Params.cend(); ++it)
                M.ParamDefs().Params.ParamByName(it.key()).SetValue(it.value());
            return M.GetData(&M.ParamDefs().Params);
        }
    };

    // "VendorNo b1/b2/b3/b4 unapplied [booking:amount ...]" per vendor.
    static QString Lines(TClientDataSet &Ds)
    {
        QStringList lines;
        for (Ds.First(); !Ds.Eof(); Ds.Next()) {
            QStringList buckets;
            for (const char *f : {"BookingTotal", "BookingTotal2", "BookingTotal3", "BookingTotal4"})
                buckets << QString::number(Ds.FieldByName(QString::fromLatin1(f))->AsCurrency());
            QStringList bookings;
            TClientDataSet &b = *static_cast<TDataSetField *>(Ds.FieldByName(QStringLiteral("Booking")))->NestedDataSet();
            // Sorting here makes the booking order independent of the server's. The vendors are
            // taken as they come, so their order is part of the expected text.
            b.SetIndexFieldNames(QStringLiteral("BookingNo"));
            for (b.First(); !b.Eof(); b.Next())
                bookings << b.FieldByName(QStringLiteral("BookingNo"))->AsString() + QLatin1Char(':') +
                                QString::number(b.FieldByName(QStringLiteral("RemitAmount"))->AsCurrency());
            lines << QStringLiteral("%1 %2 %3 [%4]")
                         .arg(Ds.FieldByName(QStringLiteral("VendorNo"))->AsLargeInt())
                         .arg(buckets.join(QLatin1Char('/')))
                         .arg(Ds.FieldByName(QStringLiteral("UnappliedBalance"))->AsCurrency())
                         .arg(bookings.join(QLatin1Char(' ')));
        }
        return lines.join(QStringLiteral("; "));
    }

private slots:
    void initTestCase()
    {
        m_books.Create(QStringLiteral("vnbal"));
        // The aging takes its day from the fixture's clock, which keeps the buckets of the "today"
        // rows the same whenever the test runs.
        TBalanceAging::SetClock(&m_books.Clock);
    }
    void cleanupTestCase()
    {
        // The clock belongs to the fixture, so the aging lets go of the pointer before the books
        // are taken down.
        TBalanceAging::SetClock(nullptr);
        m_books.Dbs.Clear();
    }

    void balances_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        const QVariant asOf10 = QDate(2024, 3, 10);
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // For vendor 202 the first bucket is 1980 + 2700 + 9000 = 13680 and the third 36000 +
            // 3960 = 39960. As of 10 March booking 20011 adds its 1980 to the first, giving 15660.
            QTest::newRow(qPrintable(n + "today, 30/60/90"))
                << e << QVariantMap{{"Aging", 1}}
                << "201 0/18000/0/0 2500 [10021:18000]; "
                   "202 13680/0/39960/0 0 [10031:36000 20021:1980 20041:3960 40012:2700 40021:9000]";
            // Paid twice after the day: open again, on one row.
            QTest::newRow(qPrintable(n + "as of 10 March"))
                << e << QVariantMap{{"Aging", 1}, {"AsOfDate", asOf10}}
                << "201 18000/0/0/0 2500 [10021:18000]; "
                   "202 15660/0/39960/0 0 [10031:36000 20011:1980 20021:1980 20041:3960 40012:2700 40021:9000]";
            // Run without Aging, and both bookings stand in the first bucket: 1980 + 3960 = 5940.
            QTest::newRow(qPrintable(n + "branch 2"))
                << e << QVariantMap{{"BranchList", "2"}} << "202 5940/0/0/0 0 [20021:1980 20041:3960]";
            // Without Aging the 18000 stands in the first bucket; the aged run for today has it in
            // the second.
            QTest::newRow(qPrintable(n + "one vendor")) << e << QVariantMap{{"VendorNo", 201}}
                                                        << "201 18000/0/0/0 2500 [10021:18000]";
        }
    }
    void balances()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        TRun run(m_books, engine);
        QString lines;
        // An exception must not leave the slot, so its text is caught and becomes the reason for
        // the failure.
        const QString error = RaisedText([&] { lines = Lines(run.Get(params)); });
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(lines, expected);
    }

    // An unrestricted run adds up to the agency-wide totals.
    void totals_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QDate>("asOf");
        QTest::addColumn<qint64>("open");
        QTest::addColumn<qint64>("unapplied");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // 71640 is the 18000 of vendor 201 plus the 53640 of vendor 202. The past day adds the
            // 1980 of booking 20011, giving 73620. An invalid date stands for today.
            QTest::newRow(qPrintable(n + "today")) << e << QDate() << qint64(71640) << qint64(2500);
            QTest::newRow(qPrintable(n + "as of 10 March")) << e << QDate(2024, 3, 10) << qint64(73620) << qint64(2500);
        }
    }
    void totals()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QDate, asOf);
        QFETCH(qint64, open);
        QFETCH(qint64, unapplied);
        TRun run(m_books, engine);
        QVariantMap params{{"Aging", 1}};
        if (asOf.isValid())
            params.insert(QStringLiteral("AsOfDate"), asOf);
        TClientDataSet &ds = run.Get(params);
        qint64 runOpen = 0, runUnapplied = 0;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            for (const char *f : {"BookingTotal", "BookingTotal2", "BookingTotal3", "BookingTotal4"})
                runOpen += ds.FieldByName(QString::fromLatin1(f))->AsCurrency();
            runUnapplied += ds.FieldByName(QStringLiteral("UnappliedBalance"))->AsCurrency();
        }
        // Starting at -1, which no row expects, totals that the call leaves unset cannot pass.
        qint64 totalOpen = -1, totalUnapplied = -1;
        // The past day is passed as its midnight, today as a null date-time.
        run.M.GetVendorBalanceTotals(asOf.isValid() ? QDateTime(asOf, QTime()) : QDateTime(), totalOpen, totalUnapplied);
        QCOMPARE(totalOpen, open);
        QCOMPARE(totalUnapplied, unapplied);
        QCOMPARE(runOpen, open);
        QCOMPARE(runUnapplied, unapplied);
        // Asked after both the dataset and the totals have been fetched, so neither call may leave
        // a connection counted.
        QCOMPARE(run.M.DatabaseConnectionCount(), 0);
    }

    void otherAgency_data() { EngineRows(); }
    void otherAgency()
    {
        QFETCH(TSqlEngine, engine);
        TRun run(m_books, engine, TReportFixture::OtherAgency);
        // Same books, another agency, no parameters: an empty text means that not one vendor row
        // came back.
        QCOMPARE(Lines(run.Get({})), QString());
    }

    void listRefused_data() { EngineRows(); }
    void listRefused()
    {
        QFETCH(TSqlEngine, engine);
        TRun run(m_books, engine);
        // The value would close the list's bracket and add a condition that always holds. It must
        // be refused with a message naming the parameter, not answered with rows.
        QCOMPARE(RaisedText([&] { run.Get({{"BranchList", "1) or (1=1"}}); }),
                 QStringLiteral("Invalid List Parameter: BranchList"));
    }
};

// No widget is used, so a core application is enough. The moc include has to follow because the
// Q_OBJECT class is declared in a source file.
QTEST_GUILESS_MAIN(tst_VendorBalancesServer)
#include "tst_VendorBalancesServer.moc"
