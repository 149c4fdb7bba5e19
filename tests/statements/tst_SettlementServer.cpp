/*
 * Checks which documents the settlement queries return, in what order and with what values, once
 * per database engine. Most tests open a session for an agency, let a local data module fetch the
 * week, and flatten the dataset into one string, so that a missing, extra or misplaced row fails
 * the comparison. conjunctionRows looks at single fields instead, and authorizedAmount calls the
 * server module directly. The books are built once and shared by all the tests, so the expected
 * strings depend on one another: a document added to the fixture may change several of them.
 */
#include "SettlementFixture.h"

#include "database/pools/TAgencySettingsPool.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "statements/server/TdmServerARCBSPReport.h"
#include "statements/ui/TDMLocalARCBSPReconciliation.h"
#include "statements/ui/TDMLocalARCBSPReport.h"

#include <QtTest>

// The settlement documents of a number and week as the settlement report
// and the reconciliation read them: the kind by the fare's sign, cash for a
// document of no value, conjunction tickets, the issue and resubmission
// choices, the UDID filter, the void selection, the airline groups, the
// authorized amount and nothing of another agency.
class tst_SettlementServer : public QObject
{
    Q_OBJECT

    TSettlementFixture m_books;

private slots:
    void initTestCase() { m_books.Create(QStringLiteral("settlesrv")); }
    void cleanupTestCase() { m_books.Dbs.Clear(); }

    // Rows in print order: card flag, kind, ticket and invoice; "+" marks an
    // added conjunction ticket.
    void reportRows_data()
    {
        // An expected entry such as "SY 0011000100 5101" reads as kind S, paid by card Y, ticket
        // and invoice. The pieces below are joined in print order, and each except the last ends
        // in a comma and a space so that they can be put together freely.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("agency");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        const QString card = QStringLiteral("SY 0011000100 5101, SY 0011000300 5106, SY 0011000301 5106+, "
                                            "SY 0011000302 5106+, ");
        const QString cashSales = QStringLiteral("SN 0011000103 5103, SN 0011000400 5107, ");
        const QString resubmitted = QStringLiteral("SN 0011000500 5108, ");
        // Ticket 0011000800 stands twice with the same invoice, because this report lists both of
        // its rows. The reconciliation folds them into one row with a count of 2.
        const QString rest = QStringLiteral("SN 0011000800 5113, SN 0011000800 5113, RN 0011000101 5102, "
                                            "RN 0011000104 5104, RN 0011000104 5112, AN 0011000200 5105");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Without IncTickets both issued and resubmitted documents come back, 13 rows in all.
            // The next two rows split that list: 1 leaves out ticket 0011000500 and 2 returns
            // nothing else.
            QTest::newRow(qPrintable(n + "issued and resubmitted"))
                << e << 1 << QVariantMap{} << card + cashSales + resubmitted + rest;
            QTest::newRow(qPrintable(n + "issued only"))
                << e << 1 << QVariantMap{{"IncTickets", 1}} << card + cashSales + rest;
            QTest::newRow(qPrintable(n + "resubmitted only"))
                << e << 1 << QVariantMap{{"IncTickets", 2}} << QStringLiteral("SN 0011000500 5108");
            // The value is given in lower case here and in upper case in the next row, and both
            // must find the same booking. IncExcItems 0 keeps the matching documents, and 1 keeps
            // the others.
            QTest::newRow(qPrintable(n + "with the UDID in lower case"))
                << e << 1 << QVariantMap{{"UDIDNo", 5}, {"UDIDVal", "corp"}, {"IncExcItems", 0}}
                << QStringLiteral("SY 0011000100 5101");
            // mid(20) drops the first entry: "SY 0011000100 5101" has 18 characters, and the comma
            // and space make 20. That is exactly the document the row above selects, so the two
            // rows together cover the full list.
            QTest::newRow(qPrintable(n + "without the UDID"))
                << e << 1 << QVariantMap{{"UDIDNo", 5}, {"UDIDVal", "CORP"}, {"IncExcItems", 1}}
                << card.mid(20) + cashSales + resubmitted + rest;
            // Agency 2 has the same ticket number 0011000100 under another invoice, 9901. A query
            // that forgot the agency would therefore show up in this row and in those of agency 1.
            QTest::newRow(qPrintable(n + "other agency")) << e << 2 << QVariantMap{} << QStringLiteral("SN 0011000100 9901");
            // With ticket stock the items filter issued and resubmitted
            // bookings alike.
            const QString stock[] = {
                QStringLiteral("SN 0022000005 3102, SN 0033000001 3101, SN 0033000003 3104, SN 0033000005 3106, "
                               "RN 0033000002 3103, AN 0033000004 3105"),
                QStringLiteral("SN 0033000001 3101, SN 0033000005 3106"),
                QStringLiteral("SN 0022000005 3102, SN 0033000003 3104, RN 0033000002 3103, AN 0033000004 3105"),
                QStringLiteral("SN 0033000001 3101, SN 0033000005 3106, RN 0033000002 3103"),
                QStringLiteral("SN 0022000005 3102, SN 0033000003 3104, AN 0033000004 3105")};
            // The option is both the IncTickets value and the index into stock, so the loop bound
            // has to follow the array. Options 1 and 2 divide the six documents of option 0
            // between them, and so do 3 and 4; the pairs differ only in the return 3103, which
            // moves from option 2 to option 3.
            for (int option = 0; option < 5; ++option)
                QTest::newRow(qPrintable(n + QStringLiteral("ticket stock %1").arg(option)))
                    << e << 3 << QVariantMap{{"IncTickets", option}} << stock[option];
        }
    }
    void reportRows()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, agency);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        TSetupSession session(m_books.Dbs(engine), agency);
        // The agency's settings as the session's pool holds them.
        TAgencySettingsRec settings;
        // Agency 3, the one with the ticket stock rows, runs as the second country version and the
        // others as the first. The record is placed in the pool under the session's tag and then
        // loaded, and both must happen before the fetch for the query to see it.
        settings.CountryVersionNo = agency == 3 ? 2 : 1;
        AgencySettingsPool().UpdateAgencySettings(session.Database->AgencySettingsTag(), settings);
        session.Database->LoadAgencySettings();
        auto dm = TSettlementFixture::Fetch<TDMLocalARCBSPReport>(session, TSettlementFixture::From, TSettlementFixture::To, params);
        TClientDataSet &ds = *dm->GetMainQueryDataset();
        QStringList rows;
        // The rows are joined in the order the dataset delivers them, without sorting, so the
        // comparison checks the print order too.
        for (ds.First(); !ds.Eof(); ds.Next())
            rows << ds.FieldByName(QStringLiteral("InvoiceType_LinkCode"))->AsString() +
                        ds.FieldByName(QStringLiteral("ClientPaidByCC"))->AsString() + QLatin1Char(' ') +
                        ds.FieldByName(QStringLiteral("StartingTicketNo"))->AsString() + QLatin1Char(' ') +
                        ds.FieldByName(QStringLiteral("InvoiceNumber"))->AsString() +
                        (ds.FieldByName(QStringLiteral("IsConj"))->AsBoolean() ? QStringLiteral("+") : QString());
        QCOMPARE(rows.join(QStringLiteral(", ")), expected);
    }

    // An added conjunction ticket carries its sort number and no amounts;
    // the booking's own row keeps its range.
    void conjunctionRows_data() { EngineRows(); }
    void conjunctionRows()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_books.Dbs(engine), TSettlementFixture::Agency);
        auto dm = TSettlementFixture::Fetch<TDMLocalARCBSPReport>(session);
        // A second run, as a second preview does, orders the rows the same way.
        dm->PrepareQuery();
        // PrepareQuery comes first, then the parameters, then RunQuery. The number and week are
        // set again for the second run, with both dates passed as the start of their day.
        TParams &p = dm->GetParams();
        p.ParamByName(QStringLiteral("ARCNo")).SetAsInteger(TSettlementFixture::ARCNo);
        p.ParamByName(QStringLiteral("FromDate")).SetAsDateTime(TSettlementFixture::From.startOfDay());
        p.ParamByName(QStringLiteral("ToDate")).SetAsDateTime(TSettlementFixture::To.startOfDay());
        dm->RunQuery();
        TClientDataSet &ds = *dm->GetMainQueryDataset();
        ds.First();
        // The card sale that leads the list in reportRows must lead here as well after the second
        // run.
        QCOMPARE(ds.FieldByName(QStringLiteral("StartingTicketNo"))->AsString(), QStringLiteral("0011000100"));
        int added = 0;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            const QString ticket = ds.FieldByName(QStringLiteral("StartingTicketNo"))->AsString();
            // The booking's own row covers 0011000300 to 0011000302 and carries the whole fare,
            // 300.00 held as 30000 hundredths.
            if (ticket == QLatin1String("0011000300")) {
                QCOMPARE(ds.FieldByName(QStringLiteral("EndingTicketNo"))->AsString(), QStringLiteral("0011000302"));
                QCOMPARE(ds.FieldByName(QStringLiteral("TotalFare"))->AsLargeInt(), 30000);
            }
            if (!ds.FieldByName(QStringLiteral("IsConj"))->AsBoolean())
                continue;
            ++added;
            // The sort number is the ticket without its first digit: 0011000301 gives 011000301.
            QCOMPARE(ds.FieldByName(QStringLiteral("SortTicketNo"))->AsString(), ticket.mid(1, 9));
            // The fields must be null and not zero or empty text, since the fare and commission
            // already stand on the booking's own row. The field name serves as the failure
            // message.
            for (const char *empty : {"TotalFare", "FaceValue", "CommAmt", "RemitAmount", "PassengerName", "EndingTicketNo"})
                QVERIFY2(ds.FieldByName(QString::fromLatin1(empty))->IsNull(), empty);
            QCOMPARE(ds.FieldByName(QStringLiteral("BookingStatus_LinkCode"))->AsString(), QStringLiteral("O"));
        }
        // 0011000400 to 0011000999 is too long a set to be real.
        QCOMPARE(added, 2);
    }

    // The authorized amount: cash sales 620.00, cash returns -200.00 and the
    // adjustment's 69.00, less 90.00 commission of cash and card.
    void authorizedAmount_data()
    {
        // Amounts are whole hundredths: 620.00 - 200.00 + 69.00 - 90.00 = 399.00, hence 39900. The
        // expected values are wrapped in qint64 because Qt Test wants the exact column type, and a
        // plain int would not match.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("agency");
        QTest::addColumn<qint64>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "agency")) << e << 1 << qint64(39900);
            QTest::newRow(qPrintable(n + "other agency")) << e << 2 << qint64(99900);
        }
    }
    void authorizedAmount()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, agency);
        QFETCH(qint64, expected);
        // The server module is used without a local one in between. It receives a bare pointer to
        // the database session, so db is declared first and outlives it, and the main dataset is
        // created before the amount is asked for.
        auto db = m_books.Dbs(engine).NewSession(QStringLiteral("SETTLEAUTH%1").arg(agency), agency);
        TdmServerARCBSPReport m;
        m.SetDatabaseDM(db.get());
        m.CreateMainDataset();
        QCOMPARE(m.GetAuthorizedAmount(TSettlementFixture::ARCNo, TSettlementFixture::From.startOfDay(),
                                       TSettlementFixture::To.startOfDay()),
                 expected);
    }

    // The procedure's documents by ticket: ticket, invoice, kind, folded
    // count and conjunction flag; by airline the airline number leads.
    void reconciliationRows_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("agency");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        // The list is cut between tickets 101 and 103 so that the voided ticket 102 can be put in
        // its place for the "all" row. Head and tail together are the 12 valid documents.
        const QString head = QStringLiteral("100 5101 S 1 N, 101 5102 S 1 N, ");
        const QString tail = QStringLiteral(
            "103 5103 R 1 N, 104 5104 R 1 N, 104 5112 R 1 N, 200 5105 A 1 N, 300 5106 S 1 N, 301 5106 S 1 Y, "
            "302 5106 S 1 Y, 400 5107 S 1 N, 500 5108 S 1 N, 800 5113 S 2 N");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "valid")) << e << 1 << QVariantMap{} << head + tail;
            QTest::newRow(qPrintable(n + "voided")) << e << 1 << QVariantMap{{"IncVoids", 1}}
                                                    << QStringLiteral("102 5110 S 1 N");
            QTest::newRow(qPrintable(n + "all")) << e << 1 << QVariantMap{{"IncVoids", 2}}
                                                 << head + QStringLiteral("102 5110 S 1 N, ") + tail;
            // The pattern removes the entries 300, 301 and 302 with their separators, whether the
            // conjunction flag is N or Y. It relies on none of them being last in the list, since
            // the last entry has no comma after it.
            QTest::newRow(qPrintable(n + "domestic")) << e << 1 << QVariantMap{{"IncItems", 1}}
                                                      << QString(head + tail).remove(QRegularExpression(
                                                             QStringLiteral("30[012] 5106 S 1 [NY], ")));
            QTest::newRow(qPrintable(n + "by airline, international"))
                << e << 1 << QVariantMap{{"ReportType", 1}, {"IncItems", 2}}
                << QStringLiteral("- 300 5106 S, - 301 5106 S, - 302 5106 S");
            // Documents with an airline number come first, ordered by ticket, and those without
            // one follow at the end, shown as "-". With IncItems 2 only this last group remains,
            // as the row above expects.
            QTest::newRow(qPrintable(n + "by airline"))
                << e << 1 << QVariantMap{{"ReportType", 1}}
                << QStringLiteral("1 100 5101 S, 1 101 5102 S, 1 103 5103 R, 1 104 5104 R, 1 104 5112 R, 1 200 5105 A, "
                                  "1 400 5107 S, 1 500 5108 S, 1 800 5113 S, - 300 5106 S, - 301 5106 S, "
                                  "- 302 5106 S");
            // IncVoids 2 is the widest choice, so a single row here shows that neither valid nor
            // voided documents of agency 1 get through.
            QTest::newRow(qPrintable(n + "other agency")) << e << 2 << QVariantMap{{"IncVoids", 2}}
                                                          << QStringLiteral("100 9901 S 1 N");
        }
    }
    void reconciliationRows()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, agency);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        TSetupSession session(m_books.Dbs(engine), agency);
        auto dm = TSettlementFixture::Fetch<TDMLocalARCBSPReconciliation>(session, TSettlementFixture::From, TSettlementFixture::To, params);
        TClientDataSet &ds = *dm->GetMainQueryDataset();
        // The flag must follow the same parameter as the query, because the two groupings are
        // written out differently. A missing ReportType gives 0 and so the form by ticket.
        const bool byAirline = params.value(QStringLiteral("ReportType")).toInt() == 1;
        QStringList rows;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            // Three digits are enough to tell the fixture's tickets apart and keep the expected
            // strings short: 0011000104 becomes 104. The invoice number still separates documents
            // that share a ticket, such as 5104 and 5112.
            QString row = ds.FieldByName(QStringLiteral("StartingTicketNo"))->AsString().right(3) + QLatin1Char(' ') +
                          ds.FieldByName(QStringLiteral("InvoiceNumber"))->AsString() + QLatin1Char(' ') +
                          ds.FieldByName(QStringLiteral("InvoiceType_LinkCode"))->AsString();
            if (byAirline) {
                // A null airline number is written as "-", which keeps it distinct from a real
                // number and from an empty string.
                const TField *airline = ds.FieldByName(QStringLiteral("AirlineNo"));
                row = (airline->IsNull() ? QStringLiteral("-") : airline->AsString()) + QLatin1Char(' ') + row;
            } else {
                // IsConj is read as text here and appears as Y or N, while reportRows reads the
                // report's field of that name as a boolean.
                row += QLatin1Char(' ') + ds.FieldByName(QStringLiteral("TktCount"))->AsString() + QLatin1Char(' ') +
                       ds.FieldByName(QStringLiteral("IsConj"))->AsString();
            }
            rows << row;
        }
        QCOMPARE(rows.join(QStringLiteral(", ")), expected);
    }
};

// Builds a test program of its own with its own main(), so nothing set up by the report tests
// carries over to these.
QTEST_MAIN(tst_SettlementServer)
#include "tst_SettlementServer.moc"
