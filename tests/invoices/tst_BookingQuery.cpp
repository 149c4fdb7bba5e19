/*
 * Runs the booking search against prepared invoices on each engine and compares the booking
 * numbers it finds. One group of tests talks to the server module directly and also looks into the
 * SQL it builds; the other goes through the local client module, running a query first and then
 * adding up the totals from its rows. The data is filled once in initTestCase() and the tests just
 * read it, so they share it and need no cleaning in between.
 */
#include "InvoiceSearchData.h"

#include "database/permissions/KDVUserPermissions.h"
#include "invoices/client/TDMLocalBookingQuery.h"
#include "invoices/server/TdmServerBookingQuery.h"

#include "support/SortedColumn.h"

// The booking search on each engine: rows per agent booking, the driving
// table, the status texts of the travel history, booking totals and the
// has-travel-history test, through the client module two-tier.
class tst_BookingQuery : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // A two-tier session whose user may use the invoices. It is declared first in each test, as
    // the client module works on its connection and has to go before it.
    struct TSession : TSetupSession
    {
        explicit TSession(TTestDatabase &Db) : TSetupSession(Db, 1)
        {
            Database->KDVUserPermissions().InvoicePermissions = 1;
        }
    };

private slots:
    // The search data is the same on each engine, so one list of expected booking numbers serves
    // them all.
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("bookingquery"));
        for (TSqlEngine e : TestDatabases::Engines())
            FillInvoiceSearchData(m_dbs, e);
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void criteria_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        // Pieces the statement must contain. They are compared without regard to case and after
        // runs of white space have become single blanks.
        QTest::addColumn<QStringList>("sqlHas");
        QTest::addColumn<QList<qint64>>("bookings");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Booking 11 has two agent bookings and so comes twice. Without criteria the search
            // starts from the Booking table and joins the agents.
            QTest::newRow(qPrintable(n + " no criteria: one row per agent booking"))
                << e << QVariantMap{} << QStringList{"from Booking B", "LEFT JOIN AGENTBKG QMWAB"}
                << QList<qint64>{11, 11, 12, 21, 1500, 2400};
            // Without an agent column among those asked for, booking 11 comes once.
            QTest::newRow(qPrintable(n + " no agent column: one row per booking"))
                << e << QVariantMap{{"includeCols", "bookingNo,invoiceNo"}} << QStringList{"from Booking B"}
                << QList<qint64>{11, 12, 21, 1500, 2400};
            // A client alone makes the Invoice table the driving one. The left join would also
            // bring invoices without a booking, and the not-null condition on BookingNo drops
            // those rows.
            QTest::newRow(qPrintable(n + " client alone"))
                << e << QVariantMap{{"clientNo", 100}, {"includeCols", "bookingNo"}}
                << QStringList{"from Invoice I", "Left Join Booking B", "B.BookingNo Is Not Null"}
                << QList<qint64>{11, 12};
            QTest::newRow(qPrintable(n + " client and ticket"))
                << e << QVariantMap{{"clientNo", 101}, {"ticketNo", "0141"}, {"includeCols", "bookingNo"}}
                << QStringList{"Join Booking B On B.Invoice_LinkNo=I.InvoiceNo", "I.Agency_LinkNo=:Agency_LinkNo",
                               "B.Agency_LinkNo=:Agency_LinkNo"}
                << QList<qint64>{21};
            // A ticket without a client keeps Booking as the driving table, with the agency
            // condition on that table. The text 055 finds two bookings.
            QTest::newRow(qPrintable(n + " ticket alone"))
                << e << QVariantMap{{"ticketNo", "055"}, {"includeCols", "bookingNo"}}
                << QStringList{"from Booking B", "B.Agency_LinkNo=:Agency_LinkNo"} << QList<qint64>{1500, 2400};
            QTest::newRow(qPrintable(n + " open on both levels"))
                << e << QVariantMap{{"invoiceStatus", "O"}, {"includeCols", "bookingNo"}}
                << QStringList{"B.ClientPayStatus_LinkCode"} << QList<qint64>{11, 12, 1500};
        }
    }
    void criteria()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QStringList, sqlHas);
        QFETCH(QList<qint64>, bookings);
        // The session is held by the unique_ptr on the next line. That owner is declared before
        // the server module, so the module, which uses the database, is destroyed first.
        TBaseDatabaseDataModule &db = *m_dbs(engine).NewSession(QStringLiteral("BKQ"), 1).release();
        std::unique_ptr<TBaseDatabaseDataModule> owner(&db);
        db.KDVUserPermissions().InvoicePermissions = 1;
        TdmServerBookingQuery m;
        m.SetDatabaseDM(&db);
        m.CreateMainDataset();
        // Clears the parameters and fills in the row's criteria. It runs before PrepareQuery() and
        // again before GetData(), so the second call does not depend on what the first left in the
        // parameters.
        auto set = [&] {
            m.ParamDefs().ResetValues(true);
            for (auto it = params.cbegin(); it != params.cend(); ++it)
                m.ParamDefs().Params.ParamByName(it.key()).SetValue(it.value());
        };
        set();
        const QString sql = m.PrepareQuery().simplified();
        for (const QString &s : sqlHas)
            QVERIFY2(sql.contains(s, Qt::CaseInsensitive), qPrintable(s + QStringLiteral(" missing: ") + sql));
        set();
        // The values are sorted before the comparison, so the order in which an engine returns its
        // rows does not matter, but a booking that comes twice still counts twice.
        QCOMPARE(SortedColumn(m.GetData(&m.ParamDefs().Params), QStringLiteral("bookingNo")), bookings);
    }

    void statusTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("list");
        // Negation with V gives an empty list, which means no restriction by status, voided ones
        // included.
        QTest::newRow("not voided, with V") << "!V" << "";
        // The exclamation mark alone stands for the statuses O, C and N, so V is left out.
        QTest::newRow("not voided") << "!" << "O,C,N";
        QTest::newRow("characters") << "OC" << "O,C";
        QTest::newRow("with blanks and commas") << "S, R" << "S,R";
    }
    void statusTexts()
    {
        QFETCH(QString, text);
        QFETCH(QString, list);
        QCOMPARE(TDMLocalBookingQuery::StatusList(text), list);
    }

    void travelHistory_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("invoiceStatuses");
        QTest::addColumn<QList<qint64>>("bookings");
        QTest::addColumn<int>("count");
        // Sales in hundredths. Both cases expect 3000, since the voided invoice adds a booking to
        // the count but no money.
        QTest::addColumn<qint64>("sales");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // 2400 sits on a voided invoice: counted, not summed.
            QTest::newRow(qPrintable(n + " every status")) << e << "!V" << QList<qint64>{1500, 2400} << 2 << qint64(3000);
            QTest::newRow(qPrintable(n + " not voided")) << e << "!" << QList<qint64>{1500} << 1 << qint64(3000);
        }
    }
    void travelHistory()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, invoiceStatuses);
        QFETCH(QList<qint64>, bookings);
        QFETCH(int, count);
        QFETCH(qint64, sales);
        TSession session(m_dbs(engine));
        // The invoice statuses are the one argument that changes between the rows; the others stay
        // the same so that a difference in the result comes from the status text.
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBookingQuery>(session.Connection.get());
        dm->RunQMTravHistQuery(101, 0, 0, 0, true, QString(), QString(), QStringLiteral("055"), 0, 0, {}, {}, 0,
                               QString(), invoiceStatuses, QString(), QString(), {}, {}, QString(), QString());
        QCOMPARE(SortedColumn(*dm->MainQueryDataset(), QStringLiteral("bookingNo")), bookings);
        int n = 0;
        qint64 s = 0, c = 0;
        // The totals are worked out from the rows of the query just run, so this has to come after
        // it.
        dm->CalcTotalsFromResults(n, s, c);
        QCOMPARE(n, count);
        QCOMPARE(s, sales);
        // The commission expected is a tenth of the sales, 300 for 3000.
        QCOMPARE(c, sales / 10);
    }

    // Booking 11 comes once per agent booking; the totals count it once.
    void totalsCountEachBookingOnce_data() { EngineRows(); }
    void totalsCountEachBookingOnce()
    {
        QFETCH(TSqlEngine, engine);
        TSession session(m_dbs(engine));
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBookingQuery>(session.Connection.get());
        dm->PrepareQuery();
        // The criterion is set between PrepareQuery() and RunQuery(), so that it is in place when
        // the query runs.
        dm->ParamByName(QStringLiteral("clientNo")).SetValue(100);
        dm->RunQuery();
        // Three rows for client 100: booking 11 twice and booking 12 once. The totals below must
        // still give two bookings, with the fare of 11 added a single time.
        QCOMPARE(dm->MainQueryDataset()->RecordCount(), 3);
        int n = 0;
        qint64 s = 0, c = 0;
        dm->CalcTotalsFromResults(n, s, c);
        QCOMPARE(n, 2);
        QCOMPARE(s, qint64(15000));
    }

    void hasTravelHistory_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("profile");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " client")) << e << qint64(100) << "C" << true;
            QTest::newRow(qPrintable(n + " agent")) << e << qint64(201) << "A" << true;
            // The same number 100 has history as a client and none as an agent: the type decides
            // where the profile is looked for.
            QTest::newRow(qPrintable(n + " agent without bookings")) << e << qint64(100) << "A" << false;
            QTest::newRow(qPrintable(n + " vendor without bookings")) << e << qint64(300) << "V" << false;
        }
    }
    void hasTravelHistory()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, profile);
        QFETCH(QString, type);
        QFETCH(bool, expected);
        TSession session(m_dbs(engine));
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBookingQuery>(session.Connection.get());
        QCOMPARE(dm->HasTravelHistory(profile, type), expected);
    }

    void hasTravelHistoryBadType_data() { EngineRows(); }
    void hasTravelHistoryBadType()
    {
        QFETCH(TSqlEngine, engine);
        TSession session(m_dbs(engine));
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalBookingQuery>(session.Connection.get());
        // An unknown profile type raises an exception with this text and does not simply answer
        // false. RaisedText() hands back the text of what the call raised.
        QCOMPARE(RaisedText([&] { dm->HasTravelHistory(100, QStringLiteral("X")); }),
                 QStringLiteral("Invalid Parameter value ProfileType for function HasTravelHistory"));
    }
};

// No widget is used here, so the tests run without a GUI application.
QTEST_GUILESS_MAIN(tst_BookingQuery)
#include "tst_BookingQuery.moc"
