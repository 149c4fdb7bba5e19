/*
 * Runs the city pair module against seeded trip databases, once per database engine, and compares
 * the results with fixed text. A data function feeds engine, parameters and expected text to the
 * test of the same name, which opens a session, fetches a module for those parameters and flattens
 * its datasets into one string. Reports and mail-merge files are compared with golden files
 * instead, and two tests drive the real dialog through its widgets. The databases are built once
 * and shared, so figures expected in different tests describe the same trips and have to agree
 * with each other.
 */
#include "TripFixture.h"

#include "../support/GoldenFile.h"
#include "platform/Exception.h"
#include "platform/dataset/Field.h"
#include "statements/ui/TDMLocalCityPair.h"
#include "statements/ui/TrmCityPair.h"
#include "statements/ui/TrmMarketShareAnalysis.h"
#include "statements/ui/TfmCityPairDlg.h"
#include "controls/TDateEdit.h"
#include "controls/TVKComboCheckList.h"
#include "controls/TVKProfileEdit.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/client/TGlobalLookupLists.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include <QTemporaryDir>
#include <QtTest>

// The city pairs of the trips sold: per direction with their trips, sorted
// by city, count or fare; per route with the validating airline's share of
// its segments; the filters, the refused condition lists, the exports and
// nothing of another agency.
class tst_CityPair : public QObject
{
    Q_OBJECT

    TTripFixture m_trips;

    // "JFK/LAX New York/Los Angeles 4 63000 | ..." in the current order.
    static QString Pairs(TDMLocalCityPair &Dm)
    {
        // Flattens the summary into one string in the dataset's own order, so a wrong sort fails
        // the comparison just as a wrong figure does.
        QStringList out;
        TClientDataSet &s = Dm.SummaryDataset;
        // The dataset is captured by reference because the lambda has to read whichever record the
        // loop below stands on.
        auto text = [&s](const char *Name) { return s.FieldByName(QString::fromLatin1(Name))->AsString(); };
        // Starts from the first record wherever the cursor was, and leaves it at the end. Fares
        // print in hundredths: the 10000 of LAX/JFK is the 100.00 that the detail row shows as
        // text.
        for (s.First(); !s.Eof(); s.Next())
            out << QStringLiteral("%1/%2 %3/%4 %5 %6")
                       .arg(text("DepartCity"), text("ArriveCity"), text("DepartCityName"), text("ArriveCityName"))
                       .arg(s.FieldByName(QStringLiteral("SegCount"))->AsInteger())
                       .arg(s.FieldByName(QStringLiteral("Fare"))->AsCurrency());
        return out.join(QStringLiteral(" | "));
    }
    // "JFK/LAX 5 3 60.0% 43000 73000 | ..."
    static QString Shares(TDMLocalCityPair &Dm)
    {
        // After the pair and its city names come four figures and the share between them: segments
        // on the route, segments of the airline, share, the airline's amount, the route's amount.
        QStringList out;
        TClientDataSet &m = Dm.MarketShareDataset;
        for (m.First(); !m.Eof(); m.Next()) {
            // The share is read as the text the module supplies for display, not as a number, so
            // its rounding is tested as well: 1 of 3 segments has to read 33.3%.
            QString share;
            Dm.GetFieldText(m, QStringLiteral("ALMKTSHARE"), share, ftUnknown);
            // The share ends in a percent sign, which the later arg calls leave alone: a place
            // marker needs a digit after the sign, and here a blank follows.
            out << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                       .arg(m.FieldByName(QStringLiteral("CityPair"))->AsString(),
                            m.FieldByName(QStringLiteral("CityNames"))->AsString())
                       .arg(m.FieldByName(QStringLiteral("CityPairSegCount"))->AsInteger())
                       .arg(m.FieldByName(QStringLiteral("ALSegCount"))->AsInteger())
                       .arg(share)
                       .arg(m.FieldByName(QStringLiteral("ALAmount"))->AsCurrency())
                       .arg(m.FieldByName(QStringLiteral("CityPairAmount"))->AsCurrency());
        }
        return out.join(QStringLiteral(" | "));
    }
    // Builds the issue date range and adds the other parameters. Both days count: Issued(2, 2) has
    // the same value at both ends and still finds the tickets of that day.
    static QVariantMap Issued(int From, int To, const QVariantMap &More = {})
    {
        // The range goes in first, so if More holds one of the two date keys as well, its value
        // replaces the one set here.
        QVariantMap p{{"IssueDateFrom", TTripFixture::At(From, 0)}, {"IssueDateTo", TTripFixture::At(To, 0)}};
        p.insert(More);
        return p;
    }

private slots:
    // Runs once before the first test. The databases and the branch setting made here serve the
    // whole run, so a test that changed either would change the outcome of those after it.
    void initTestCase()
    {
        m_trips.Create(QStringLiteral("citypair"));
        // The lookup lists are a process-wide singleton, so the tests below need not set the
        // branches again for their own sessions.
        TGlobalLookupLists::Instance().AllowedBranchList = QStringLiteral("*");
    }
    void cleanupTestCase() { m_trips.Dbs.Clear(); }

    // The rows share one set of trips: without filters agency 1 has 7 segments worth 82000, and a
    // filter row expects the part of them that its parameter leaves over.
    void pairs_data()
    {
        // The column names and types have to match the QFETCH lines of pairs(), as a mismatch
        // shows up when the test runs and not when it is built.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("agency");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        // These three texts are reused wherever a filter leaves a pair whole. Where it takes trips
        // away, the row spells out the smaller count and fare.
        const QString lax = QStringLiteral("JFK/LAX New York/Los Angeles 4 63000");
        const QString ord = QStringLiteral("JFK/ORD New York/Chicago 2 9000");
        const QString back = QStringLiteral("LAX/JFK Los Angeles/New York 1 10000");
        auto join = [](const QStringList &L) { return L.join(QStringLiteral(" | ")); };
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The engine name leads each row name, which keeps the names distinct across engines
            // and shows in a failure which database gave the wrong result.
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "each direction its own pair")) << e << 1 << QVariantMap{} << join({lax, ord, back});
            // The counts 4, 2, 1 fall in the same order as the cities, so the expected text equals
            // that of the row above.
            QTest::newRow(qPrintable(n + "busiest first")) << e << 1 << QVariantMap{{"SortBy", 1}} << join({lax, ord, back});
            // By fare LAX/JFK with 10000 moves ahead of JFK/ORD with 9000, although it has fewer
            // segments.
            QTest::newRow(qPrintable(n + "highest fare first")) << e << 1 << QVariantMap{{"SortBy", 2}} << join({lax, back, ord});
            // Lower case on purpose: the code has to be found however it is typed. The 20000 here
            // and the 43000 that AA has in marketShare_data make up the full 63000 of JFK/LAX.
            QTest::newRow(qPrintable(n + "validating carrier"))
                << e << 1 << QVariantMap{{"ValidatingCarrier", "ua"}}
                << QStringLiteral("JFK/LAX New York/Los Angeles 1 20000 | JFK/ORD New York/Chicago 1 4000");
            // The upper limit is the midnight after the day wanted, which is also what the dialog
            // sends when both of its date edits hold 10 March.
            QTest::newRow(qPrintable(n + "departing 10 March"))
                << e << 1 << QVariantMap{{"DepartDateFrom", TTripFixture::At(10, 0)}, {"DepartDateTo", TTripFixture::At(11, 0)}}
                << QStringLiteral("JFK/LAX New York/Los Angeles 2 50000 | ") + ord;
            QTest::newRow(qPrintable(n + "issued 3 to 4 March")) << e << 1 << Issued(3, 4)
                << QStringLiteral("JFK/LAX New York/Los Angeles 2 13000 | ") + back;
            // Origin and destination together pick one direction. JFK/LAX must not appear,
            // although it joins the same two cities.
            QTest::newRow(qPrintable(n + "origin and destination"))
                << e << 1 << QVariantMap{{"DepartCity", "LAX"}, {"DestCity", "JFK"}} << back;
            QTest::newRow(qPrintable(n + "flown carrier")) << e << 1 << QVariantMap{{"FlownCarrier", "DL"}} << back;
            // The text is matched as the start of the fare basis and without regard to case: "yo"
            // finds YOW.
            QTest::newRow(qPrintable(n + "fare basis start")) << e << 1 << QVariantMap{{"FareBasis", "yo"}} << join({lax, ord, back});
            // The percent sign has to be taken literally. If it reached a pattern match as a
            // wildcard, this row would return the three pairs instead of nothing.
            QTest::newRow(qPrintable(n + "fare basis wildcard")) << e << 1 << QVariantMap{{"FareBasis", "%"}} << QString();
            // Client 701 and the group in the next row lead to the same single trip, the one of
            // 4000 out of the 9000 for JFK/ORD.
            QTest::newRow(qPrintable(n + "client")) << e << 1 << QVariantMap{{"ClientNo", 701}}
                                                    << QStringLiteral("JFK/ORD New York/Chicago 1 4000");
            QTest::newRow(qPrintable(n + "client group")) << e << 1 << QVariantMap{{"ClientGroup", "vip"}}
                                                          << QStringLiteral("JFK/ORD New York/Chicago 1 4000");
            QTest::newRow(qPrintable(n + "branch")) << e << 1 << QVariantMap{{"BranchNo", 2}} << QString();
            // The parameter holds the operator and the brackets as well as the numbers, which is
            // how "Not In" can travel through the same parameter two rows further down.
            QTest::newRow(qPrintable(n + "travel types")) << e << 1 << QVariantMap{{"TravelTypeList", "In (1,3)"}}
                                                          << join({lax, ord, back});
            QTest::newRow(qPrintable(n + "other travel type")) << e << 1 << QVariantMap{{"TravelTypeList", "In (2)"}} << QString();
            // The opposite of the list that matches: the trips here are of travel type 1, so
            // excluding it leaves nothing.
            QTest::newRow(qPrintable(n + "not the travel type")) << e << 1 << QVariantMap{{"TravelTypeList", "Not In (1)"}} << QString();
            QTest::newRow(qPrintable(n + "submitted to the plan"))
                << e << 1 << QVariantMap{{"SubmitToList", "In ('A')"}} << join({lax, ord, back});
            QTest::newRow(qPrintable(n + "submitted elsewhere")) << e << 1 << QVariantMap{{"SubmitToList", "In ('S','C')"}} << QString();
            // Unlike the two lists above, this one is just the quoted letters, without "In" or
            // brackets.
            QTest::newRow(qPrintable(n + "domestic")) << e << 1 << QVariantMap{{"DestIndList", "'D'"}} << join({lax, ord, back});
            QTest::newRow(qPrintable(n + "international")) << e << 1 << QVariantMap{{"DestIndList", "'I','T'"}} << QString();
            // Agency 2 has the same city codes under other names. Its 9900 must not enter the
            // figures of agency 1, nor may the names of one agency show up in the other.
            QTest::newRow(qPrintable(n + "other agency"))
                << e << 2 << QVariantMap{} << QStringLiteral("JFK/LAX Elsewhere/Nowhere 1 9900");
        }
    }
    void pairs()
    {
        // QFETCH looks the value up by the variable's name, so renaming a variable here means
        // renaming its column in pairs_data() too.
        QFETCH(TSqlEngine, engine);
        QFETCH(int, agency);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        // Declared before the module, so it is destroyed after it: locals go in reverse order, and
        // the module was fetched through this session.
        TSetupSession session(m_trips.Dbs(engine), agency);
        // Fetch hands back a module that has already run, which is why no RunQuery call follows.
        auto dm = TTripFixture::Fetch<TDMLocalCityPair>(session, params);
        QCOMPARE(Pairs(*dm), expected);
    }

    // The detail rows under a pair; a trip without a validating airline
    // counts for its first flight's airline.
    void detail_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    // Narrows the query to departures from LAX, which leaves the single pair LAX/JFK with its one
    // trip, and then compares that trip field by field.
    void detail()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_trips.Dbs(engine), TTripFixture::Agency);
        auto dm = TTripFixture::Fetch<TDMLocalCityPair>(session, {{"Format", 1}, {"DepartCity", "LAX"}});
        // The counts are checked first, because the field values below are read from the current
        // record and mean little if more than one row came back.
        QCOMPARE(dm->SummaryDataset.RecordCount(), 1);
        TClientDataSet &d = dm->DetailDataset;
        QCOMPARE(d.RecordCount(), 1);
        QStringList row;
        // The order of the names is the order of the expected text, so a field added here needs
        // its value at the same place below.
        for (const char *name : {"InvoiceNumber", "InvoiceType", "TicketNumber", "Airline", "PassengerName", "Fare",
                                 "FareBasis", "BranchNo", "ClientNo", "TravelTypeNo", "IntlInd"})
            row << d.FieldByName(QString::fromLatin1(name))->AsString();
        QCOMPARE(row.join(QLatin1Char(' ')), QStringLiteral("2109 S 0011100009 DL BACK/BEA 100.00 YOW 1 700 1 D"));
    }

    // Format 2 counts per route and adds up both directions, format 3 counts per segment. In both
    // cases the validating carrier is the airline whose share is measured, not a filter on the
    // trips.
    void marketShare_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // Two segments JFK/LAX worth 13000 and one LAX/JFK worth 10000 become one route with 3
            // segments and 23000. The one of DL is a third of them, hence 33.3%.
            QTest::newRow(qPrintable(n + "both directions one route"))
                << e << Issued(3, 4, {{"Format", 2}, {"ValidatingCarrier", "DL"}})
                << QStringLiteral("JFK/LAX New York/Los Angeles 3 1 33.3% 10000 23000");
            // The origin must not drop the way back. The DL segment is the one from LAX, so
            // without the reverse direction the route would show 0 of 2 instead of 1 of 3.
            QTest::newRow(qPrintable(n + "with an origin through the reverse query"))
                << e << Issued(3, 4, {{"Format", 2}, {"ValidatingCarrier", "DL"}, {"DepartCity", "JFK"}})
                << QStringLiteral("JFK/LAX New York/Los Angeles 3 1 33.3% 10000 23000");
            // The totals are those of pairs_data with directions joined: 4 and 1 segments make 5,
            // and 63000 and 10000 make 73000. AA has 3 of the 5, which is 60.0%.
            QTest::newRow(qPrintable(n + "every route"))
                << e << QVariantMap{{"Format", 2}, {"ValidatingCarrier", "AA"}}
                << QStringLiteral("JFK/LAX New York/Los Angeles 5 3 60.0% 43000 73000 | "
                                  "JFK/ORD New York/Chicago 2 1 50.0% 5000 9000");
            // A route on which the airline sold nothing stays in the result with a zero share,
            // while its total of 5000 is still reported.
            QTest::newRow(qPrintable(n + "no segment of the airline"))
                << e << Issued(2, 2, {{"Format", 2}, {"ValidatingCarrier", "UA"}})
                << QStringLiteral("JFK/ORD New York/Chicago 1 0 0.0% 0 5000");
            // Each departing segment with itself and every later segment of
            // its own trip; no amounts.
            QTest::newRow(qPrintable(n + "by segment"))
                << e << Issued(1, 1, {{"Format", 3}, {"ValidatingCarrier", "AA"}})
                << QStringLiteral("DFW/JFK Dallas/New York 1 1 100.0% 0 0 | DFW/LAX Dallas/Los Angeles 1 1 100.0% 0 0 | "
                                  "JFK/LAX New York/Los Angeles 1 1 100.0% 0 0 | JFK/ORD New York/Chicago 1 0 0.0% 0 0");
            // Here the origin applies to where a pair begins: DFW/JFK and DFW/LAX stay, while
            // JFK/LAX from the row above goes.
            QTest::newRow(qPrintable(n + "by segment from DFW"))
                << e << Issued(1, 1, {{"Format", 3}, {"ValidatingCarrier", "AA"}, {"DepartCity", "DFW"}})
                << QStringLiteral("DFW/JFK Dallas/New York 1 1 100.0% 0 0 | DFW/LAX Dallas/Los Angeles 1 1 100.0% 0 0");
        }
    }
    // Same steps as pairs(), but it reads the market share dataset, which these formats fill.
    void marketShare()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        TSetupSession session(m_trips.Dbs(engine), TTripFixture::Agency);
        auto dm = TTripFixture::Fetch<TDMLocalCityPair>(session, params);
        QCOMPARE(Shares(*dm), expected);
    }

    // Segments of two passengers of one invoice interleave: a trip's later
    // segments are its own booking's, never the other passenger's.
    void interleavedSegments_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    // Agency 3 holds the interleaved bookings. Its cities have no names, so the name column
    // shrinks to a bare slash.
    void interleavedSegments()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_trips.Dbs(engine), 3);
        auto dm = TTripFixture::Fetch<TDMLocalCityPair>(session, {{"Format", 3}, {"ValidatingCarrier", "AA"}});
        // DFW/JFK may be continued by JFK/LAX but not by the JFK/ORD of the other passenger.
        // Mixing them up would add a pair DFW/ORD, or raise one of the counts above 1.
        QCOMPARE(Shares(*dm), QStringLiteral("DFW/JFK / 1 1 100.0% 0 0 | DFW/LAX / 1 1 100.0% 0 0 | "
                                             "JFK/LAX / 1 1 100.0% 0 0 | JFK/ORD / 1 0 0.0% 0 0"));
    }

    // Condition lists carry values only; anything else is refused before a
    // statement runs.
    void refusedLists_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("param");
        QTest::addColumn<QString>("value");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // This and the next row begin with a valid list and carry on with a condition, so
            // checking the beginning of the text alone would let them through.
            QTest::newRow(qPrintable(n + "travel type text")) << e << "TravelTypeList" << "In (1) or 1=1";
            QTest::newRow(qPrintable(n + "submit to")) << e << "SubmitToList" << "In ('A') or 'x'='x'";
            // The form is right here. It is the letter X that has to be refused, since 'D' by
            // itself is accepted in pairs_data.
            QTest::newRow(qPrintable(n + "destination indicator")) << e << "DestIndList" << "'D','X'";
        }
    }
    // The error has to come out of Fetch itself and name the parameter, for example "Invalid
    // TravelTypeList", so that a failure for some other reason does not pass as a refusal.
    void refusedLists()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, param);
        QFETCH(QString, value);
        TSetupSession session(m_trips.Dbs(engine), TTripFixture::Agency);
        try {
            TTripFixture::Fetch<TDMLocalCityPair>(session, {{param, value}});
            // Reached if the list was accepted. QFAIL records the failure and returns, so the
            // handler below is not involved.
            QFAIL("no error");
        } catch (const Exception &e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("Invalid ") + param), qPrintable(e.Message()));
        }
    }

    // The printed pairs with the fare grand total and the number of pairs;
    // the market shares with their values except by segment.
    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        // The golden file is the same for each engine, so the databases have to agree on figures
        // and order down to the printed text.
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // 820.00 is the sum of the three pairs: 63000, 9000 and 10000 hundredths.
            QTest::newRow(qPrintable(n + "summary")) << e << QVariantMap{} << "CityPair.txt"
                                                      << QStringList{"Fare Grand Total", "Number of City Pairs", "820.00"};
            QTest::newRow(qPrintable(n + "detail")) << e << QVariantMap{{"Format", 1}} << "CityPair.detail.txt"
                                                     << QStringList{"Fare Grand Total", "BACK/BEA", "Basis"};
            QTest::newRow(qPrintable(n + "market share"))
                << e << Issued(3, 4, {{"Format", 2}, {"ValidatingCarrier", "DL"}}) << "MarketShare.txt"
                << QStringList{"33.3%", "AL Total Value", "Tktd Sgmts"};
            QTest::newRow(qPrintable(n + "market share by segment"))
                << e << Issued(1, 1, {{"Format", 3}, {"ValidatingCarrier", "AA"}}) << "MarketShare.segments.txt"
                << QStringList{"100.0%", "Mkt Share"};
        }
    }
    // Prints the fetched data through the report that belongs to the format. CheckReport gets a
    // function that builds the report, and returns an empty text when everything matched.
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        TSetupSession session(m_trips.Dbs(engine), TTripFixture::Agency);
        auto dm = TTripFixture::Fetch<TDMLocalCityPair>(session, params);
        // The summary row sends no format. A missing key gives an invalid variant, which toInt
        // turns into 0, the summary.
        const int format = params.value(QStringLiteral("Format")).toInt();
        // The return type has to be written out, because the two branches return pointers to
        // different report classes.
        const QString failed = GoldenFile::CheckReport(QStringLiteral("statements"), golden, [&]() -> std::unique_ptr<TrmBaseReport> {
            if (format >= 2) {
                auto r = std::make_unique<TrmMarketShareAnalysis>();
                // The report gets a bare pointer and does not own the module, so dm has to live
                // until CheckReport has returned.
                r->LocalCityPairDM = dm.get();
                r->ReportTitle = QStringLiteral("Market Share Analysis");
                return r;
            }
            auto r = std::make_unique<TrmCityPair>();
            r->LocalCityPairDM = dm.get();
            r->Format = format;
            r->ReportTitle = QStringLiteral("City Pair Summary");
            return r;
        }, inPdf);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // The dialog's checks before any query, its format rules, the request
    // it sends and the criteria and subtitle it prints.
    void dialogChecks_data()
    {
        // An empty message means that the dialog accepts the entries.
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("carrier");
        QTest::addColumn<QString>("client");
        QTest::addColumn<QString>("message");
        QTest::newRow("market share without carrier") << 2 << "" << "" << "Market Share Analysis requires a Validating Airline.";
        QTest::newRow("by segment without carrier") << 3 << "" << "" << "Market Share Analysis requires a Validating Airline.";
        QTest::newRow("market share with carrier") << 2 << "AA" << "" << "";
        QTest::newRow("summary without carrier") << 0 << "" << "" << "";
        QTest::newRow("client not resolved") << 0 << "" << "NOBODY AT ALL" << "Client Name Is Incomplete.";
    }
    // Fills in the form, calls Validate directly and compares the text of the error, or an empty
    // text if none was raised.
    void dialogChecks()
    {
        QFETCH(int, format);
        QFETCH(QString, carrier);
        QFETCH(QString, client);
        QFETCH(QString, message);
        // One engine is enough, as the entries are judged before a query runs.
        TSetupSession session(m_trips.Dbs(TestDatabases::Engines().front()), TTripFixture::Agency);
        // The dialog takes no connection as an argument and depends on this process-wide one, so
        // it is set before the dialog is created. The inner block destroys the dialog before the
        // pointer is cleared and the session ends.
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            TfmCityPairDlg dlg;
            dlg.ComboBoxFormat->setCurrentIndex(format);
            dlg.EditValidAL->setText(carrier);
            if (!client.isEmpty())
                dlg.EditClientName->setText(client);
            QString got;
            try {
                dlg.Validate();
            } catch (const Exception &e) {
                got = e.Message();
            }
            QCOMPARE(got, message);
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void dialog_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    // Walks one dialog through its life: initial state, the rules that tie the format to other
    // fields, the city buttons, a real query, the printed criteria. The steps build on each other,
    // since entries made early stay in the form.
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_trips.Dbs(engine), TTripFixture::Agency);
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        // The subtitle prints dates in the current short format, so the format is fixed here and
        // not left to the machine's settings.
        TFormatSettings us = TFormatSettings::Current();
        us.ShortDateFormat = QStringLiteral("MM/dd/yyyy");
        TFormatSettings::SetCurrent(us);
        {
            TfmCityPairDlg dlg;
            QCOMPARE(dlg.windowTitle(), QStringLiteral("City Pair Query"));
            QVERIFY(dlg.ListBoxSubmitTo->AllChecked());
            QVERIFY(dlg.cbDomestic->isChecked() && dlg.cbInternational->isChecked() && dlg.cbTransborder->isChecked());
            // A sort order is chosen first so that the reset can be seen: going to detail has to
            // put it back to 0 as well as disable the box.
            dlg.ComboBoxSort->setCurrentIndex(2);
            dlg.ComboBoxFormat->setCurrentIndex(1);
            QVERIFY(!dlg.ComboBoxSort->isEnabled());
            QCOMPARE(dlg.ComboBoxSort->currentIndex(), 0);
            QVERIFY(dlg.EditFlownCarrier->isEnabled());
            // Same idea as with the sort order: the edit needs a text so that the switch to market
            // share can be seen to clear it.
            dlg.EditFlownCarrier->setText(QStringLiteral("DL"));
            dlg.ComboBoxFormat->setCurrentIndex(2);
            QVERIFY(!dlg.EditFlownCarrier->isEnabled() && dlg.EditFlownCarrier->text().isEmpty());
            dlg.ComboBoxFormat->setCurrentIndex(0);
            QVERIFY(dlg.ComboBoxSort->isEnabled() && dlg.EditFlownCarrier->isEnabled());

            // The city button puts the picked code into its own edit.
            TfmCityPairDlg::PickCity = [](QWidget *, const QString &Code) {
                return Code == QLatin1String("JF") ? QStringLiteral("JFK") : QString();
            };
            dlg.EditDepartCity->setText(QStringLiteral("JF"));
            dlg.BtnDepartCity->click();
            QCOMPARE(dlg.EditDepartCity->text(), QStringLiteral("JFK"));
            // The destination edit is empty and has to remain so, which shows that the code picked
            // for the departure went into its own edit alone.
            dlg.BtnDestCity->click();
            QCOMPARE(dlg.EditDestinationCity->text(), QString());
            // Emptied again, because the query further down would otherwise be limited to
            // departures from JFK.
            dlg.EditDepartCity->clear();

            // Departing 10 March, domestic and international only.
            dlg.EditDepartDate1->SetValue(TTripFixture::FlightDay);
            dlg.EditDepartDate2->SetValue(TTripFixture::FlightDay);
            dlg.cbTransborder->setChecked(false);
            dlg.ListBoxSubmitTo->SetChecked(2, false);
            dlg.EditFareBasis->setText(QStringLiteral("YOW"));
            dlg.EditProfileGroup->setEditText(QStringLiteral("VIP"));
            dlg.PrepareQuery();
            // A reference to the module's own parameters, not a copy, so it also shows what the
            // second PrepareQuery call sets further down.
            TParams &p = dlg.CityPairDM().GetParams();
            // Both edits hold 10 March. The request ends at the following midnight so that
            // departures during that day are included.
            QCOMPARE(p.ParamByName(QStringLiteral("DepartDateTo")).AsDateTime(), TTripFixture::At(11, 0));
            QCOMPARE(p.ParamByName(QStringLiteral("DestIndList")).AsString(), QStringLiteral("'D','I'"));
            QCOMPARE(p.ParamByName(QStringLiteral("InvoiceType")).AsInteger(), 0);
            dlg.CityPairDM().RunQuery();
            // VIP brings the 2 segments and 9000 of JFK/ORD down to one trip of 4000, as the
            // client group row in pairs_data does.
            QCOMPARE(Pairs(dlg.CityPairDM()), QStringLiteral("JFK/ORD New York/Chicago 1 4000"));

            // Caption and value are parted by a tab. The blank before the tab in the fare basis
            // line belongs to the caption and counts in the comparison.
            const QStringList criteria = dlg.Criteria();
            QCOMPARE(criteria.size(), 17);
            QVERIFY(criteria.contains(QStringLiteral("Fare Basis \tYOW")));
            QVERIFY(criteria.contains(QStringLiteral("Client Group\tVIP")));
            // Set after the query and without preparing it again, so the subtitle has to come from
            // the edits. It prints the days as entered, with 03/10 as the end and not the midnight
            // after it.
            dlg.EditValidAL->setText(QStringLiteral("AA"));
            QCOMPARE(dlg.SubTitle(), QStringLiteral("Depart Date:03/10/2024-03/10/2024 Validating Carrier:AA "));

            // No indicator ticked selects every destination, like all three.
            for (QCheckBox *b : {dlg.cbDomestic, dlg.cbInternational, dlg.cbTransborder})
                b->setChecked(false);
            dlg.PrepareQuery();
            // The parameter has to be null rather than an empty text: no indicator means no
            // restriction, not a list that nothing can match.
            QVERIFY(p.ParamByName(QStringLiteral("DestIndList")).IsNull());
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    void mailmerge_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("golden");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "summary")) << e << QVariantMap{} << "CityPair.mm.csv";
            QTest::newRow(qPrintable(n + "detail")) << e << QVariantMap{{"Format", 1}} << "CityPair.detail.mm.csv";
            QTest::newRow(qPrintable(n + "market share"))
                << e << QVariantMap{{"Format", 2}, {"ValidatingCarrier", "AA"}} << "MarketShare.mm.csv";
        }
    }
    // Writes the file into a temporary directory and compares its content with the golden file.
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariantMap, params);
        QFETCH(QString, golden);
        TSetupSession session(m_trips.Dbs(engine), TTripFixture::Agency);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("mm.csv"));
        // The module is a temporary that lives to the end of this statement, so the file is
        // written before the next line reads it.
        TTripFixture::Fetch<TDMLocalCityPair>(session, params)->GenerateMailmerge(file);
        const QString diff = GoldenFile::Compare(QStringLiteral("statements"), golden, GoldenFile::Read(file));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
};

// Supplies main with the application object that the dialog tests need for their widgets. The moc
// file is included below because the class with Q_OBJECT is defined in this source file.
QTEST_MAIN(tst_CityPair)
#include "tst_CityPair.moc"
