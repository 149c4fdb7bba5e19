/*
 * Runs the server's invoice search directly, without a screen, against databases filled once for
 * all tests. A typical test takes a session for its engine, creates the main dataset, sets the
 * parameters and then inspects the SQL from PrepareQuery(), the rows from GetData() or the keys
 * from GetRecNoList(). SetParams() clears earlier values first, so each call describes the whole
 * search. Sessions are kept per engine and shared between tests; the permission test makes its own
 * because it needs one without the invoice right.
 */
#include "InvoiceSearchData.h"

#include "database/permissions/KDVUserPermissions.h"
#include "invoices/server/TdmServerInvoiceQuery.h"

#include "support/SortedColumn.h"

// The invoice search on each engine: which side drives the join, the
// ticket-or-confirmation search, DISTINCT, the permission refusal, and
// booking-number lists longer than one run.
class tst_InvoiceQuery : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;
    // Filled on first use by Session() and keyed by the engine's number. It has to be cleared
    // before m_dbs, whose databases the sessions are connected to.
    std::map<int, std::unique_ptr<TBaseDatabaseDataModule>> m_sessions;

    // Returns a session that may view invoices, made at the first call for an engine and reused
    // after that. A change to its permissions would therefore reach the later tests.
    TBaseDatabaseDataModule &Session(TSqlEngine E)
    {
        auto &s = m_sessions[int(E)];
        if (!s) {
            s = m_dbs(E).NewSession(QStringLiteral("INVQ%1").arg(int(E)), 1);
            s->KDVUserPermissions().InvoicePermissions = 1;
        }
        return *s;
    }
    static void SetParams(TdmServerBaseQuery &M, const QVariantMap &Params)
    {
        // Values of an earlier call are dropped first; otherwise a criterion left from the last
        // search would narrow this one.
        M.ParamDefs().ResetValues(true);
        for (auto it = Params.cbegin(); it != Params.cend(); ++it)
            M.ParamDefs().Params.ParamByName(it.key()).SetValue(it.value());
    }
    // Runs of blanks and line breaks become one blank, so the expected fragments match however the
    // statement is laid out.
    static QString Compact(QString Sql) { return Sql.simplified(); }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("invoicequery"));
        for (TSqlEngine e : TestDatabases::Engines())
            FillInvoiceSearchData(m_dbs, e);
    }
    void cleanupTestCase()
    {
        m_sessions.clear();
        m_dbs.Clear();
    }

    void drivingTable_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QStringList>("contains");
        QTest::addColumn<QStringList>("absent");
        QTest::addColumn<QList<qint64>>("invoices");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Client 100 has invoices 1001 and 1003, yet 1002 is expected and 1003 is not: the
            // payment number alone decides, and the client and ticket conditions must not even
            // appear in the text.
            QTest::newRow(qPrintable(n + " payment alone, others ignored"))
                << e << QVariantMap{{"paymentNo", 700}, {"clientNo", 100}, {"ticketNo", "999"}}
                << "from PayDtl PD"
                << QStringList{"Left Join Invoice I On PD.Invoice_LinkNo=I.InvoiceNo", "PD.Payment_LinkNo=:paymentNo",
                               "PD.Agency_LinkNo=:Agency_LinkNo"}
                << QStringList{"clientNo", "ticketNo", "Left Join Booking"} << QList<qint64>{1001, 1002};
            // The agency condition belongs on the driving table only. With Invoice driving,
            // B.Agency_LinkNo must be absent; the next case, driven by Booking, checks the
            // reverse.
            QTest::newRow(qPrintable(n + " client and ticket: invoice drives"))
                << e << QVariantMap{{"clientNo", 100}, {"ticketNo", "0141"}} << "from Invoice I"
                << QStringList{"Left Join Booking B On B.Invoice_LinkNo=I.InvoiceNo", "I.Agency_LinkNo=:Agency_LinkNo"}
                << QStringList{"B.Agency_LinkNo"} << QList<qint64>{1001};
            QTest::newRow(qPrintable(n + " ticket and confirmation: booking drives"))
                << e << QVariantMap{{"ticketNo", "0141"}, {"confirmNo", "ab"}} << "from Booking B"
                << QStringList{"Left Join Invoice I On B.Invoice_LinkNo=I.InvoiceNo", "B.Agency_LinkNo=:Agency_LinkNo"}
                << QStringList{"I.Agency_LinkNo"} << QList<qint64>{1001};
            // The invoice number range and the ticket balance each other, so neither table has to
            // keep unmatched rows. The text must have a plain Join, which is why "Left Join
            // Booking" is listed as absent.
            QTest::newRow(qPrintable(n + " equal weights: inner join"))
                << e << QVariantMap{{"invoiceNumberFrom", 5001}, {"invoiceNumberTo", 5002}, {"ticketNo", "0141"}}
                << "from Invoice I" << QStringList{"Join Booking B On B.Invoice_LinkNo=I.InvoiceNo"}
                << QStringList{"Left Join Booking"} << QList<qint64>{1001, 1002};
            // Without a booking criterion the booking table is not joined, so an invoice cannot
            // come up twice and DISTINCT is not needed.
            QTest::newRow(qPrintable(n + " invoice criteria only"))
                << e << QVariantMap{{"clientNo", 100}} << "from Invoice I" << QStringList{"I.Client_LinkNo=:clientNo"}
                << QStringList{"Booking B", "DISTINCT"} << QList<qint64>{1001, 1003};
            // The status codes are given in lower case and still have to find their invoices.
            QTest::newRow(qPrintable(n + " status list"))
                << e << QVariantMap{{"invoiceStatus", "o,v"}} << "from Invoice I" << QStringList{}
                << QStringList{} << QList<qint64>{1001, 1003, 1004, 1005};
            QTest::newRow(qPrintable(n + " invoice number list"))
                << e << QVariantMap{{"invoiceRecNo", "1001,1003"}} << "from Invoice I" << QStringList{}
                << QStringList{} << QList<qint64>{1001, 1003};
            QTest::newRow(qPrintable(n + " agent"))
                << e << QVariantMap{{"agentNo", 201}} << "from Booking B"
                << QStringList{"JOIN AGENTBKG QMWAB ON QMWAB.BOOKING_LINKNO=B.BOOKINGNO"} << QStringList{}
                << QList<qint64>{1001};
        }
    }
    void drivingTable()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, from);
        QFETCH(QStringList, contains);
        QFETCH(QStringList, absent);
        QFETCH(QList<qint64>, invoices);
        TdmServerInvoiceQuery m;
        m.SetDatabaseDM(&Session(engine));
        m.CreateMainDataset();
        SetParams(m, params);
        QString sql;
        // An exception from PrepareQuery() is turned into a test failure that carries its message,
        // which says more than a missing fragment would.
        try {
            sql = Compact(m.PrepareQuery());
        } catch (const std::exception &e) {
            QFAIL(e.what());
        }
        // The driving table is matched without regard to case, while the fragments below have to
        // match exactly.
        QVERIFY2(sql.contains(from, Qt::CaseInsensitive), qPrintable(sql));
        for (const QString &c : contains)
            QVERIFY2(sql.contains(c), qPrintable(c + QStringLiteral(" missing: ") + sql));
        for (const QString &a : absent)
            QVERIFY2(!sql.contains(a), qPrintable(a + QStringLiteral(" present: ") + sql));
        // The criteria are set again so that GetData() starts from the same values as
        // PrepareQuery() did, whatever the first call left in the parameters.
        SetParams(m, params);
        // The numbers are sorted before the comparison, so this test says nothing about the order
        // of the rows.
        QCOMPARE(SortedColumn(m.GetData(&m.ParamDefs().Params), QStringLiteral("invoiceNo")), invoices);
    }

    void ticketConfirmNo_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("combo");
        QTest::addColumn<bool>("fourColumns");
        QTest::addColumn<QList<qint64>>("invoices");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " letters only: confirmation")) << e << "xyz" << 5 << false << QList<qint64>{1002};
            // Length and content choose the columns. "0141234567" has ten characters with digits
            // and searches the ticket columns too; one character more, as in the next row, leaves
            // only the confirmation number, and so do letters without a digit, as in "xyz".
            QTest::newRow(qPrintable(n + " ten characters with digits")) << e << "0141234567" << 1 << true << QList<qint64>{1001};
            QTest::newRow(qPrintable(n + " eleven characters with digits")) << e << "0141234567X" << 5 << false << QList<qint64>{};
            QTest::newRow(qPrintable(n + " confirmation with digits")) << e << "ABD7" << 5 << true << QList<qint64>{1001};
        }
    }
    void ticketConfirmNo()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, value);
        QFETCH(int, combo);
        QFETCH(bool, fourColumns);
        QFETCH(QList<qint64>, invoices);
        TdmServerInvoiceQuery m;
        m.SetDatabaseDM(&Session(engine));
        m.CreateMainDataset();
        const QVariantMap params{{"ticketConfirmNo", value}, {"ticketConfirmNoCombo", combo}};
        SetParams(m, params);
        const QString sql = m.PrepareQuery();
        // B.EndingTicketNo stands for the wider search, as it appears only when the ticket columns
        // are included. B.ConfirmNo has to be there either way.
        QCOMPARE(sql.contains(QStringLiteral("B.EndingTicketNo")), fourColumns);
        QVERIFY(sql.contains(QStringLiteral("B.ConfirmNo")));
        QVERIFY(!sql.contains(value, Qt::CaseInsensitive)); // bound, never in the text
        SetParams(m, params);
        QCOMPARE(SortedColumn(m.GetData(&m.ParamDefs().Params), QStringLiteral("invoiceNo")), invoices);
    }

    void distinctByRowCount_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariant>("rowCount");
        QTest::addColumn<bool>("distinct");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // A ticket search joins the bookings, so an invoice can repeat. DISTINCT is left out
            // only when a single row is asked for; ten rows or no limit need it.
            QTest::newRow(qPrintable(n + " one row")) << e << QVariant(1) << false;
            QTest::newRow(qPrintable(n + " ten rows")) << e << QVariant(10) << true;
            QTest::newRow(qPrintable(n + " all rows")) << e << QVariant() << true;
        }
    }
    void distinctByRowCount()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariant, rowCount);
        QFETCH(bool, distinct);
        TdmServerInvoiceQuery m;
        m.SetDatabaseDM(&Session(engine));
        m.CreateMainDataset();
        SetParams(m, {{"ticketNo", "0141"}, {"RowCount", rowCount}});
        QCOMPARE(m.PrepareQuery().contains(QStringLiteral("DISTINCT")), distinct);
    }

    void permissionRefused_data() { EngineRows(); }
    void permissionRefused()
    {
        QFETCH(TSqlEngine, engine);
        // A new session without InvoicePermissions set, since the one from Session() already has
        // the right. The refusal must come from GetData() even though CreateMainDataset() was not
        // called.
        auto s = m_dbs(engine).NewSession(QStringLiteral("INVQNOPERM%1").arg(int(engine)), 1);
        TdmServerInvoiceQuery m;
        m.SetDatabaseDM(s.get());
        SetParams(m, {{"clientNo", 100}});
        QCOMPARE(RaisedText([&] { m.GetData(&m.ParamDefs().Params); }),
                 QStringLiteral("You Do Not Have Permission To View Invoices"));
    }

    // 2500 numbers give three runs; the page is cut from the merged rows.
    void bookingNumberRuns_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariant>("startingRow");
        QTest::addColumn<QVariant>("rowCount");
        QTest::addColumn<QList<qint64>>("invoices");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " all")) << e << QVariant() << QVariant() << QList<qint64>{1001, 1002, 1004, 1005};
            // StartingRow counts from 1: of 1001, 1002, 1004, 1005, starting at 3 with two rows
            // gives 1004 and 1005. Paging each run by itself would give other rows.
            QTest::newRow(qPrintable(n + " second page of two")) << e << QVariant(3) << QVariant(2) << QList<qint64>{1004, 1005};
            QTest::newRow(qPrintable(n + " rows 2 and 3")) << e << QVariant(2) << QVariant(2) << QList<qint64>{1002, 1004};
        }
    }
    void bookingNumberRuns()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariant, startingRow);
        QFETCH(QVariant, rowCount);
        QFETCH(QList<qint64>, invoices);
        QStringList numbers;
        for (int i = 1; i <= 2500; ++i)
            numbers << QString::number(i);
        // 5000000000 is above the 32-bit limit of 4294967295, so a narrower conversion would fail
        // or change it. It brings the list to 2501 numbers.
        numbers << QStringLiteral("5000000000"); // keys are 64-bit
        TdmServerInvoiceQuery m;
        m.SetDatabaseDM(&Session(engine));
        m.CreateMainDataset();
        SetParams(m, {{"bookingNo", numbers.join(QLatin1Char(','))}, {"StartingRow", startingRow},
                      {"RowCount", rowCount}, {"SortBy", "invoiceNumber"}});
        TClientDataSet &ds = m.GetData(&m.ParamDefs().Params);
        QList<qint64> got;
        for (ds.First(); !ds.Eof(); ds.Next())
            got << ds.FieldByName(QStringLiteral("invoiceNo"))->AsLargeInt();
        QCOMPARE(got, invoices); // in the requested order, each invoice once
        // After the runs the full list has to be back in place, not just the part used by the last
        // run.
        QCOMPARE(m.BookingRecNos.List.size(), size_t(2501));
        // The caller's StartingRow must come back unchanged, though the paging is done after the
        // runs are merged.
        QCOMPARE(m.ParamDefs().Params.ParamByName(QStringLiteral("StartingRow")).Value(), startingRow);
    }

    void bookingNumberKeyList_data() { EngineRows(); }
    void bookingNumberKeyList()
    {
        QFETCH(TSqlEngine, engine);
        QStringList numbers;
        for (int i = 1; i <= 2500; ++i)
            numbers << QString::number(i);
        TdmServerInvoiceQuery m;
        m.SetDatabaseDM(&Session(engine));
        m.CreateMainDataset();
        TVeskoParamDefs &defs = m.ParamDefs();
        defs.ResetValues(true);
        // The definitions are passed to GetRecNoList() themselves, so the values are set on them
        // directly.
        defs.Params.ParamByName(QStringLiteral("bookingNo")).SetAsString(numbers.join(QLatin1Char(',')));
        // A parent search's key list is one statement over the whole list.
        const RecNoArray keys = m.GetRecNoList(&defs, QString(), QStringLiteral("invoiceNo"));
        // The keys are compared without sorting, so they must come back in ascending order.
        QCOMPARE(QList<qint64>(keys.begin(), keys.end()), (QList<qint64>{1001, 1002, 1004, 1005}));
    }

    void badBookingNumber_data() { EngineRows(); }
    void badBookingNumber()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerInvoiceQuery m;
        m.SetDatabaseDM(&Session(engine));
        m.CreateMainDataset();
        // 11 is a valid number, so the message has to name only the part that is not, 1x.
        SetParams(m, {{"bookingNo", "11,1x"}});
        QCOMPARE(RaisedText([&] { m.GetData(&m.ParamDefs().Params); }), QStringLiteral("Invalid Integer Format: 1x"));
    }

    void travelCategoryChecked_data() { EngineRows(); }
    void travelCategoryChecked()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerInvoiceQuery m;
        m.SetDatabaseDM(&Session(engine));
        m.CreateMainDataset();
        // The value closes the list's bracket and adds a condition that is true for every row. The
        // test asks for an error of some kind and leaves its wording open.
        SetParams(m, {{"travelCategory", "1,2) or (1=1"}});
        QVERIFY(!RaisedText([&] { m.GetData(&m.ParamDefs().Params); }).isEmpty());
    }

    void clientKeyList_data() { EngineRows(); }
    void clientKeyList()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerInvoiceQuery m;
        m.SetDatabaseDM(&Session(engine));
        m.CreateMainDataset();
        TVeskoParamDefs &defs = m.ParamDefs();
        defs.ResetValues(true);
        defs.Params.ParamByName(QStringLiteral("clientNo")).SetAsLargeInt(100);
        // Two criteria at once: client 100 has invoices 1001 and 1003, and both are open.
        defs.Params.ParamByName(QStringLiteral("invoiceStatus")).SetAsString(QStringLiteral("O"));
        const RecNoArray keys = m.GetRecNoList(&defs, QString(), QStringLiteral("invoiceNo"));
        QCOMPARE(QList<qint64>(keys.begin(), keys.end()), (QList<qint64>{1001, 1003}));
    }
};

// These tests need no widgets, so they run on QCoreApplication without a display.
QTEST_GUILESS_MAIN(tst_InvoiceQuery)
#include "tst_InvoiceQuery.moc"
