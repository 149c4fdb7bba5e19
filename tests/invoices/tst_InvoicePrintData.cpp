/*
 * Drives invoice printing end to end through a shared fixture, once per database engine, and
 * compares what comes back with literal text. Each test opens a session for an engine, runs the
 * print module with a map of criteria, then walks the returned datasets and flattens them into
 * strings. The fixture's databases are set up once before the first test and cleared after the
 * last, so the tests share the same rows and the reprint log keeps growing while they run.
 * Expected values depend on that fixture data: record numbers 1001 to 1004 carry the invoice
 * numbers 5001 to 5004.
 */
#include "InvoicePrintFixture.h"

#include "invoices/ui/reports/TDMLocalKDVInvoicePrint.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"

#include <QtTest>

namespace
{
// A null field reads as "-" and an empty string stays empty, so the expected strings can tell the
// two apart. A booking whose HSTTaxAmount is null prints "hst -", while a zero tax prints "tax 0".
QString Text(TDataSet &D, const char *Name)
{
    TField *f = D.FieldByName(QString::fromLatin1(Name));
    return f->IsNull() ? QStringLiteral("-") : f->AsString();
}
} // namespace

// The invoices printing selects: every criterion on its own, a list of
// invoices that wins over the others, the nested bookings (voided ones on
// request), segments, UDIDs and payments, the reprint logged per invoice,
// and nothing of another agency, through the client module and its
// in-process server on each engine.
class tst_InvoicePrintData : public QObject
{
    Q_OBJECT

    TInvoicePrintFixture m_fx;

    // Joins the invoice numbers in dataset order without sorting, so callers check the order of
    // the result as well as its content. An empty result gives an empty string. The walk moves the
    // main cursor and leaves it at the end.
    static QString Numbers(TDMLocalKDVInvoicePrint &Dm)
    {
        QStringList n;
        TClientDataSet &d = *Dm.GetMainQueryDataset();
        for (d.First(); !d.Eof(); d.Next())
            n << Text(d, "InvoiceNumber");
        return n.join(u',');
    }

private slots:
    void initTestCase()
    {
        m_fx.Create(QStringLiteral("invprint"));
    }
    void cleanupTestCase() { m_fx.Dbs.Clear(); }

    void criteria_data()
    {
        // QFETCH finds columns by name and type, and the values streamed into a row must follow
        // the order declared here. Qt Test stops on a type mismatch, which is why the row helper
        // turns its char literals into QString first.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("branches");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The engine name goes in front of every tag, so the same case on two engines can be
            // told apart in the results. Branches defaults to "*", under which the rows see the
            // invoices of both branch 0 and branch 1; only the last two rows narrow it.
            auto row = [&](const char *Name, const QVariantMap &P, const char *Expected, const char *Branches = "*") {
                QTest::newRow(qPrintable(TestDatabases::EngineName(e) + u' ' + QLatin1String(Name)))
                    << e << P << QString::fromLatin1(Branches) << QString::fromLatin1(Expected);
            };
            row("no criteria", {}, "5001,5002,5003,5004");
            // Asking for UDIDs, here or together with voided bookings in the next row, changes the
            // nested data only. The set of invoices must stay the same as with no criteria.
            row("no criteria, UDIDs", {{"UDIDList", "1,2"}}, "5001,5002,5003,5004");
            row("voided bookings and UDIDs", {{"UDIDList", "1,2"}, {"PrintVoids", true}}, "5001,5002,5003,5004");
            // Zero means "no bound" for the number ranges, the client and ValidVoided, but not for
            // the branch: 0 is a real branch, as a later row shows, so "no branch" is sent as -1.
            row("empty bounds sent as 0", {{"InvoiceRecNoMin", 0}, {"InvoiceRecNoMax", 0}, {"InvoiceNoMin", 0},
                                           {"InvoiceNoMax", 0}, {"BranchNo", -1}, {"ClientNo", 0}, {"ValidVoided", 0}},
                "5001,5002,5003,5004");
            // Invoice 5002 falls outside the 2025 dates and is not voided, so either of those
            // criteria alone would drop it. It can only come back if the list switches them off.
            // The list holds record numbers, hence 1002 for 5002.
            row("a list of one wins over the dates",
                {{"InvoiceNoList", "1002"}, {"IssueDateFrom", QDate(2025, 1, 1)}, {"IssueDateTo", QDate(2025, 1, 2)},
                 {"ValidVoided", 2}},
                "5002");
            // The list is given backwards and with a space after the comma. The space is accepted,
            // and the result follows the invoice number rather than the order of the list.
            row("a list in number order", {{"InvoiceNoList", "1004, 1001"}}, "5001,5004");
            // The foreign number is dropped silently; it neither fails the run nor spoils the rest
            // of the list.
            row("another agency's invoice in the list", {{"InvoiceNoList", "9001,1002"}}, "5002");
            row("issue dates", {{"IssueDateFrom", QDate(2026, 2, 1)}, {"IssueDateTo", QDate(2026, 3, 1)}}, "5002,5003");
            // Both ends are inclusive, and these bounds compare record numbers, whereas
            // InvoiceNoMin and InvoiceNoMax further down compare the printed invoice numbers.
            row("record numbers", {{"InvoiceRecNoMin", 1002}, {"InvoiceRecNoMax", 1003}}, "5002,5003");
            row("record number min alone", {{"InvoiceRecNoMin", 1003}}, "5003,5004");
            row("invoice numbers", {{"InvoiceNoMin", 5003}, {"InvoiceNoMax", 5004}}, "5003,5004");
            // 9999999999 does not fit in 32 bits, so the bound has to stay a 64-bit value all the
            // way to the query. Cut to 32 bits it would become a different number.
            row("invoice numbers up to ten digits", {{"InvoiceNoMin", 5004}, {"InvoiceNoMax", Q_INT64_C(9999999999)}},
                "5004");
            row("types", {{"InvoiceTypeList", "S,R"}}, "5001,5002,5004");
            row("a type list in any spacing", {{"InvoiceTypeList", " V , A"}}, "5003");
            row("valid only", {{"ValidVoided", 1}}, "5001,5002,5004");
            row("voided only", {{"ValidVoided", 2}}, "5003");
            row("branch", {{"BranchNo", 1}}, "5002");
            // Guards against treating 0 as "not set": that mistake would also return 5002, which
            // belongs to branch 1.
            row("branch 0", {{"BranchNo", 0}}, "5001,5003,5004");
            row("invoice group in any case", {{"InvoiceGroup", "corp"}}, "5001,5004");
            row("client", {{"ClientNo", 101}}, "5002,5003");
            row("client group of this agency only", {{"ClientGroup", "vip"}}, "5002,5003");
            // Client 100 owns 5001 and 5004, while the VIP group gives 5002 and 5003. Applying
            // both criteria would leave nothing, so this result proves that the group is ignored
            // once a client is given.
            row("a client wins over the group", {{"ClientNo", 100}, {"ClientGroup", "VIP"}}, "5001,5004");
            row("open only", {{"OpenOnly", true}}, "5001,5004");
            row("the user's branches", {}, "5002", "1");
            // Unlike the other criteria, the session's branch limit is not overridden by a list:
            // 1001 is in branch 0 and drops out although it was asked for by number.
            row("the user's branches and a list", {{"InvoiceNoList", "1001,1002"}}, "5002", "1");
        }
    }
    void criteria()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, branches);
        QFETCH(QString, expected);
        // The session is declared before the module that runs on it, so the module is destroyed
        // first when the test returns.
        auto s = m_fx.Session(engine, 1, branches);
        auto dm = m_fx.Run(*s, params);
        QCOMPARE(Numbers(*dm), expected);
    }

    // Lists that must be numbers never reach the statement as text.
    void listsChecked_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("branches");
        // Each text closes a bracket or a quote and adds a condition that is always true, which
        // would widen the selection if it were pasted into the SQL. The last row has no parameters
        // because its text comes in through the session's branch list.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + "invoice list")) << e << QVariantMap{{"InvoiceNoList", "1001) or (1=1"}}
                                                          << QStringLiteral("*");
            QTest::newRow(qPrintable(n + "UDID list")) << e << QVariantMap{{"UDIDList", "1) or (1=1"}}
                                                       << QStringLiteral("*");
            QTest::newRow(qPrintable(n + "type list")) << e << QVariantMap{{"InvoiceTypeList", "S') or ('1'='1"}}
                                                       << QStringLiteral("*");
            QTest::newRow(qPrintable(n + "allowed branches")) << e << QVariantMap{} << QStringLiteral("0) or (1=1");
        }
    }
    void listsChecked()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, branches);
        auto s = m_fx.Session(engine, 1, branches);
        // Passes on any non-empty error text, so the wording of these errors can change without
        // touching the test.
        QVERIFY(!RaisedText([&] { m_fx.Run(*s, params); }).isEmpty());
    }

    // EngineRows supplies the engine column that the test fetches, for tests that vary by nothing
    // else.
    void noInvoiceRights_data() { EngineRows(); }
    void noInvoiceRights()
    {
        QFETCH(TSqlEngine, engine);
        auto s = m_fx.Session(engine, TKDVUserPermissions::NoLevel);
        // The whole message is compared, so rewording it in the module means changing it here too.
        // No criteria are passed, which leaves the missing right as the reason for the refusal.
        QCOMPARE(RaisedText([&] { m_fx.Run(*s, {}); }), QStringLiteral("You Do Not Have Permission To View Invoices"));
    }

    // The nested levels of one invoice: header with client, address,
    // communications, first inside agent and branch; bookings in departure
    // order (voided ones only on request) with their segments and the asked
    // UDIDs; one payment row for two details, with its charge.
    void levels_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("printVoids");
        QTest::addColumn<QString>("udids");
        QTest::addColumn<QString>("bookings");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            QTest::newRow(qPrintable(n + "without voided bookings"))
                << e << false << QStringLiteral("1")
                << QStringLiteral("11 Air SKY AIR tax 1500 hst 250 [YUL Montreal/Montreal Central-YYZ Toronto/- AC100; "
                                  "YYZ Toronto/--YUL Montreal/Montreal Central AC101] {Project: PROJECT X}; "
                                  "12 Hotel GRAND HOTEL 9 BEACH RD MIAMI FL 33101 555-0300 tax 0 hst - [] {}; "
                                  "14 Air SKY AIR tax 800 hst - [] {}");
            // Two things change against the first row: booking 13 appears between 12 and 14, at
            // its place in departure order, and booking 11 gains its second UDID. Booking 13
            // brings its own segment and UDID, so nested rows must load for voided bookings as
            // well.
            QTest::newRow(qPrintable(n + "with voided bookings, two UDIDs"))
                << e << true << QStringLiteral("1,2")
                << QStringLiteral("11 Air SKY AIR tax 1500 hst 250 [YUL Montreal/Montreal Central-YYZ Toronto/- AC100; "
                                  "YYZ Toronto/--YUL Montreal/Montreal Central AC101] {Project: PROJECT X, Cost Centre: "
                                  "CC-42}; 12 Hotel GRAND HOTEL 9 BEACH RD MIAMI FL 33101 555-0300 tax 0 hst - [] {}; "
                                  "13 Air SKY AIR tax 300 hst - [YUL Montreal/Montreal Central-YYZ Toronto/- AC300] "
                                  "{Project: ON A VOID}; 14 Air SKY AIR tax 800 hst - [] {}");
            QTest::newRow(qPrintable(n + "no UDIDs asked"))
                << e << false << QString()
                << QStringLiteral("11 Air SKY AIR tax 1500 hst 250 [YUL Montreal/Montreal Central-YYZ Toronto/- AC100; "
                                  "YYZ Toronto/--YUL Montreal/Montreal Central AC101] {}; "
                                  "12 Hotel GRAND HOTEL 9 BEACH RD MIAMI FL 33101 555-0300 tax 0 hst - [] {}; "
                                  "14 Air SKY AIR tax 800 hst - [] {}");
        }
    }
    void levels()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, printVoids);
        QFETCH(QString, udids);
        QFETCH(QString, bookings);
        auto s = m_fx.Session(engine);
        QVariantMap params{{"InvoiceNoList", "1001"}, {"PrintVoids", printVoids}};
        // With no UDIDs asked the parameter is left out altogether instead of being sent empty,
        // and every booking is then expected to show empty braces.
        if (!udids.isEmpty())
            params.insert(QStringLiteral("UDIDList"), udids);
        auto dm = m_fx.Run(*s, params);
        TClientDataSet &inv = *dm->GetMainQueryDataset();
        QCOMPARE(inv.RecordCount(), 1);
        QStringList header;
        // The fields are read without moving the cursor first, relying on the run leaving the
        // dataset on its single record. Their order has to match the expected text below, value
        // for value.
        for (const char *f : {"InvoiceNumber", "ClientName", "ProfileType_LinkCode", "CourtesyTitle", "FirstName",
                              "LastName", "ClientID", "ProfileMisc1", "Address1", "Address2", "AptSuite", "City",
                              "State", "Zip", "Country", "Phone", "CFax", "CEMail", "AgentName", "AgentId",
                              "BranchName", "BranchAddr", "BranchCityStZip", "BranchMisc1", "RecordLocator",
                              "InvoiceGroup", "Remarks"})
            header << Text(inv, f);
        QCOMPARE(header.join(u'|'),
                 QStringLiteral("5001|ACME CORP|C|MS|JANE|DOE|ACME01|VAT-77|1 MAIN ST|FLOOR 2|5B|SPRINGFIELD|IL|62701|"
                                "USA|555-0100|555-0101|jane@acme.test|AGENT ONE|AG1|Main Office|1 Agency Way|"
                                "Springfield IL 62701|BR-VAT|ABC123|CORP|Thank you for your business"));
        QStringList rows;
        TClientDataSet &b = dm->BookingCDS();
        for (b.First(); !b.Eof(); b.Next()) {
            // Declared inside the loop so that each booking starts with empty lists. The segment
            // and UDID datasets show the rows of the current booking, so both must be read before
            // the booking cursor moves on.
            QStringList segments, ids;
            TClientDataSet &sg = dm->SegmentCDS();
            // A missing rail name makes the output look odd but correct: "YYZ Toronto/--YUL" is
            // the null marker "-" followed by the dash between the two cities.
            for (sg.First(); !sg.Eof(); sg.Next())
                segments << QStringLiteral("%1 %2/%3-%4 %5/%6 %7%8")
                                .arg(Text(sg, "DepartCity"), Text(sg, "DepartCityName"), Text(sg, "DepartCityNameRail"),
                                     Text(sg, "ArriveCity"), Text(sg, "ArriveCityName"), Text(sg, "ArriveCityNameRail"),
                                     Text(sg, "Airline"), Text(sg, "FlightNo"));
            TClientDataSet &u = dm->UDIDCDS();
            for (u.First(); !u.Eof(); u.Next())
                ids << Text(u, "Description") + QStringLiteral(": ") + Text(u, "UDID");
            QString vendor = Text(b, "VendorName");
            // The address is added only when the vendor has a city. The hotel prints its street,
            // city and phone, while an airline prints its name alone rather than a run of "-"
            // markers.
            if (b.FieldByName(QStringLiteral("VCity"))->AsString() != QString())
                vendor += QStringLiteral(" %1 %2 %3 %4 %5")
                              .arg(Text(b, "VAddress1"), Text(b, "VCity"), Text(b, "VState"), Text(b, "VZip"),
                                   Text(b, "VPhone"));
            rows << QStringLiteral("%1 %2 %3 tax %4 hst %5 [%6] {%7}")
                        .arg(Text(b, "BookingNo"), Text(b, "TravelType"), vendor, Text(b, "Tax1234Amt"),
                             Text(b, "HSTTaxAmount"), segments.join(QStringLiteral("; ")), ids.join(QStringLiteral(", ")));
        }
        QCOMPARE(rows.join(QStringLiteral("; ")), bookings);

        QStringList payments;
        TClientDataSet &p = dm->PaymentCDS();
        for (p.First(); !p.Eof(); p.Next()) {
            QStringList charges;
            TClientDataSet &cl = dm->ChangeLogCDS();
            // The charges belong to the current payment, so they are read inside the payment loop.
            // The fixed 24-hour pattern drops the seconds and keeps the text the same on every
            // engine and locale.
            for (cl.First(); !cl.Eof(); cl.Next())
                charges << Text(cl, "CCApprovalCode") + u'@' +
                               cl.FieldByName(QStringLiteral("Time_Stamp"))->AsDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm"));
            payments << QStringLiteral("%1 %2 %3 %4 %5 %6")
                            .arg(Text(p, "PaymentNo"), Text(p, "PayAmount"), Text(p, "CurrCode"), Text(p, "PayMethod_LinkNo"),
                                 Text(p, "Remarks"), charges.join(u','));
        }
        // If the payment were repeated for each of its details, "700 -6000" would appear twice,
        // joined by "; ".
        QCOMPARE(payments.join(QStringLiteral("; ")),
                 QStringLiteral("700 -6000 USD 3 Deposit APPROVED 123@2026-01-15 10:30"));
    }

    // A voided invoice keeps its place while its voided bookings stay out.
    void voidedInvoiceWithoutVoidedBookings_data() { EngineRows(); }
    void voidedInvoiceWithoutVoidedBookings()
    {
        QFETCH(TSqlEngine, engine);
        auto s = m_fx.Session(engine);
        auto dm = m_fx.Run(*s, {{"ValidVoided", 2}});
        QCOMPARE(Numbers(*dm), QStringLiteral("5003"));
        // The counts are those of the nested datasets under the one invoice found. The second run
        // below differs only in PrintVoids, so the booking it finds shows that the zero here comes
        // from leaving voided bookings out, not from missing data.
        QCOMPARE(dm->BookingCDS().RecordCount(), 0);
        QCOMPARE(dm->PaymentCDS().RecordCount(), 0);
        auto all = m_fx.Run(*s, {{"ValidVoided", 2}, {"PrintVoids", true}});
        QCOMPARE(all->BookingCDS().RecordCount(), 1);
    }

    // Every invoice a run returns is logged once as reprinted.
    void reprintLogged_data() { EngineRows(); }
    void reprintLogged()
    {
        QFETCH(TSqlEngine, engine);
        // Counts are taken before the run and compared as differences, because earlier tests print
        // the same invoices in the same databases. Fixed totals would depend on which tests ran
        // first.
        const int before1002 = m_fx.Reprints(engine, 1002), before1003 = m_fx.Reprints(engine, 1003),
                  before1001 = m_fx.Reprints(engine, 1001);
        auto s = m_fx.Session(engine);
        m_fx.Run(*s, {{"ClientNo", 101}});
        QCOMPARE(m_fx.Reprints(engine, 1002), before1002 + 1);
        QCOMPARE(m_fx.Reprints(engine, 1003), before1003 + 1);
        // 1001 belongs to client 100, so a run for client 101 must leave its count alone.
        QCOMPARE(m_fx.Reprints(engine, 1001), before1001);
        // Nothing found, nothing logged.
        m_fx.Run(*s, {{"ClientNo", 101}, {"OpenOnly", true}});
        // The open invoices are 5001 and 5004, neither of them from client 101, so the second run
        // selects nothing and the count stays one above the start instead of two.
        QCOMPARE(m_fx.Reprints(engine, 1002), before1002 + 1);
    }
};

// Generates main for this one class. The moc output is included after it because a Q_OBJECT class
// defined in a source file needs its meta-object code compiled in the same file.
QTEST_MAIN(tst_InvoicePrintData)
#include "tst_InvoicePrintData.moc"
