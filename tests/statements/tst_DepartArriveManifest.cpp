/*
 * Checks the departure and arrival manifest from the query up to its outputs: the flights and
 * passengers found, the printed report, the dialog and the mail merge file. Most tests fetch
 * through TTripFixture with a parameter map and then read the module's main dataset of flights and
 * its DetailCDS of passengers, which follows the current flight. Flights turns both into one
 * string, while report and export are compared with golden files. The trips are created once and
 * shared, so the same few flights return in many expectations.
 */
#include "TripFixture.h"

#include "../support/GoldenFile.h"
#include "platform/dataset/Field.h"
#include "statements/ui/TDMLocalDepartArriveManifest.h"
#include "statements/ui/TrmDepartArrivalManifest.h"
#include "statements/ui/TfmDepartArrivalManifestDlg.h"
#include "controls/TDateEdit.h"
#include "framework/client/TDMAppServerClient.h"
#include "platform/Exception.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <QTemporaryDir>
#include <QtTest>

// The manifest's flights and passengers: only the latest live document of a
// trip, one flight for its passengers in name order, the flight-date bounds,
// connecting cities, the client, group and UDID filters, the export, and
// nothing of another agency.
class tst_DepartArriveManifest : public QObject
{
    Q_OBJECT

    TTripFixture m_trips;

    // "AA 100 JFK/LAX 10 08:00: ADAMS/AMY, ZED/ZOE | ..." in print order.
    static QString Flights(TDMLocalDepartArriveManifest &Dm)
    {
        // Both datasets are read as delivered, without sorting, so the result also checks print
        // order. The cursors are left at the end.
        QStringList out;
        TClientDataSet &flights = *Dm.GetMainQueryDataset();
        for (flights.First(); !flights.Eof(); flights.Next()) {
            QStringList names;
            // DetailCDS holds the passengers of the current flight, so it is rewound and read anew
            // for each one.
            for (Dm.DetailCDS.First(); !Dm.DetailCDS.Eof(); Dm.DetailCDS.Next())
                names << Dm.DetailCDS.FieldByName(QStringLiteral("PassengerName"))->AsString();
            // Passing the five texts to a single arg() call fills the places in one pass, so a
            // percent sign in a value is not taken for a place marker.
            out << QStringLiteral("%1 %2 %3 %4: %5")
                       .arg(flights.FieldByName(QStringLiteral("Airline"))->AsString(),
                            flights.FieldByName(QStringLiteral("FlightNo"))->AsString(),
                            flights.FieldByName(QStringLiteral("Itin"))->AsString(),
                            flights.FieldByName(QStringLiteral("FlightDateTime"))->AsDateTime().toString(QStringLiteral("dd HH:mm")),
                            names.join(QStringLiteral(", ")));
        }
        return out.join(QStringLiteral(" | "));
    }

private slots:
    void initTestCase() { m_trips.Create(QStringLiteral("manifest")); }
    void cleanupTestCase() { m_trips.Dbs.Clear(); }

    void flights_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("agency");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QString>("expected");
        // The dialog sends the day after the to date: flights of 10 March
        // up to midnight at its end.
        const QVariantMap tenth{{"FlightFromDate", TTripFixture::At(10, 0)}, {"FlightToDate", TTripFixture::At(11, 0)}};
        // Copies the bounds of the 10th and lays a row's own parameters over them; a name present
        // in both takes the row's value. The shared map itself stays unchanged.
        auto with = [&tenth](const QVariantMap &More) {
            QVariantMap p = tenth;
            p.insert(More);
            return p;
        };
        // Two passengers on one flight give a single entry with the names in alphabetical order.
        const QString adams = QStringLiteral("AA 100 JFK/LAX 10 08:00: ADAMS/AMY, ZED/ZOE");
        const QString ned = QStringLiteral("UA 400 JFK/ORD 10 12:00: NOTKT/NED");
        const QString exch = QStringLiteral("AA 200 JFK/ORD 10 23:00: EXCH/NEW");
        // A flight at exactly 00:00 on the 11th meets the upper bound sent by the dialog and
        // counts as inside it.
        const QString midnight = QStringLiteral("AA 300 JFK/LAX 11 00:00: MIDNIGHT/MAX");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // The four flights come in order of time. AA 301 at 00:01 on the 11th is one minute
            // past the bound and is missing here, though it turns up in the row that has only
            // issue dates.
            QTest::newRow(qPrintable(n + "departures of the 10th"))
                << e << 1 << with({{"Type", 1}}) << QStringList{adams, ned, exch, midnight}.join(QStringLiteral(" | "));
            // For arrivals the date and time are those of landing: the same AA 100 shows 11:00
            // here and 08:00 as a departure.
            QTest::newRow(qPrintable(n + "arrivals at LAX"))
                << e << 1 << with({{"Type", 0}, {"City", "LAX"}}) << QStringLiteral("AA 100 JFK/LAX 10 11:00: ADAMS/AMY, ZED/ZOE");
            QTest::newRow(qPrintable(n + "departure airline and flight"))
                << e << 1 << with({{"Type", 1}, {"AirlineCode", "AA"}, {"FlightNo", "200"}}) << exch;
            // No flight bounds are given, so flights of the 11th and 12th appear as well. AA 100
            // keeps only ADAMS/AMY: issue dates filter the passengers of a flight and not just
            // whole flights.
            QTest::newRow(qPrintable(n + "issued 2 to 5 March"))
                << e << 1
                << QVariantMap{{"Type", 1}, {"IssueFromDate", TTripFixture::At(2, 0)}, {"IssueToDate", TTripFixture::At(5, 0)}}
                << QStringLiteral("AA 100 JFK/LAX 10 08:00: ADAMS/AMY | AA 200 JFK/ORD 10 23:00: EXCH/NEW | %1 | "
                                  "AA 301 JFK/LAX 11 00:01: LATE/LEO | DL 500 LAX/JFK 12 09:00: BACK/BEA")
                       .arg(midnight);
            // Both kinds of bounds apply together. Setting the same day at both ends selects
            // documents issued on that day, so the issue range includes its ends.
            QTest::newRow(qPrintable(n + "issue and flight dates"))
                << e << 1 << with({{"Type", 1}, {"IssueFromDate", TTripFixture::At(5, 0)}, {"IssueToDate", TTripFixture::At(5, 0)}})
                << QStringLiteral("AA 100 JFK/LAX 10 08:00: ADAMS/AMY");
            // Elsewhere ZED/ZOE is listed on AA 100 from JFK to LAX. With IncStopover the search
            // by city finds the leg starting at DFW, and the line shows that leg's own flight
            // number and time.
            QTest::newRow(qPrintable(n + "connecting cities from DFW"))
                << e << 1 << with({{"Type", 1}, {"IncStopover", true}, {"City", "DFW"}})
                << QStringLiteral("AA 11 DFW/LAX 10 12:00: ZED/ZOE");
            // This filter and the two group filters below each lead to the same single passenger,
            // so a filter that was ignored would bring back all four flights.
            QTest::newRow(qPrintable(n + "client")) << e << 1 << with({{"Type", 1}, {"ClientNo", 701}}) << ned;
            QTest::newRow(qPrintable(n + "client group")) << e << 1 << with({{"Type", 1}, {"ClientGroup", "vip"}}) << ned;
            QTest::newRow(qPrintable(n + "invoice group")) << e << 1 << with({{"Type", 1}, {"InvoiceGroup", "TOURS"}}) << ned;
            // The stored value is "Sales", as the passenger test shows, so the comparison ignores
            // case. ADAMS/AMY drops out of the flight while the flight itself stays.
            QTest::newRow(qPrintable(n + "UDID value in lower case"))
                << e << 1 << with({{"Type", 1}, {"SelUDIDNo", 3}, {"SelUDIDValue", "sales"}})
                << QStringLiteral("AA 100 JFK/LAX 10 08:00: ZED/ZOE");
            // A UDID number alone does not filter: the result is the same as for all departures of
            // the 10th.
            QTest::newRow(qPrintable(n + "UDID without a value"))
                << e << 1 << with({{"Type", 1}, {"SelUDIDNo", 3}})
                << QStringList{adams, ned, exch, midnight}.join(QStringLiteral(" | "));
            // Agency 2 has a passenger on a flight with the same number, route and time. Only that
            // one may appear, and it is absent from the rows of agency 1.
            QTest::newRow(qPrintable(n + "other agency"))
                << e << 2 << with({{"Type", 1}}) << QStringLiteral("AA 100 JFK/LAX 10 08:00: OTHER/AGENCY");
        }
    }
    void flights()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, agency);
        QFETCH(QVariantMap, params);
        QFETCH(QString, expected);
        // The agency comes from the session and is not among the parameters.
        TSetupSession session(m_trips.Dbs(engine), agency);
        auto dm = TTripFixture::Fetch<TDMLocalDepartArriveManifest>(session, params);
        QCOMPARE(Flights(*dm), expected);
    }

    // The passenger row carries the trip's documents and the printed UDID.
    void passengerColumns_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    void passengerColumns()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_trips.Dbs(engine), TTripFixture::Agency);
        // Only a from date is given. The flight number narrows the result to AA 100, whose two
        // passengers are read below.
        auto dm = TTripFixture::Fetch<TDMLocalDepartArriveManifest>(
            session, {{"Type", 1}, {"FlightNo", "100"}, {"PrintUDID", 3}, {"FlightFromDate", TTripFixture::At(10, 0)}});
        // Passengers are in name order, so the last row is ZED/ZOE, who has a UDID with number 3.
        dm->DetailCDS.Last();
        // Looks the field up on each call, so it reads whichever passenger is current at that
        // moment.
        auto field = [&dm](const char *Name) { return dm->DetailCDS.FieldByName(QString::fromLatin1(Name)); };
        QCOMPARE(field("PassengerName")->AsString(), QStringLiteral("ZED/ZOE"));
        QCOMPARE(field("UDID")->AsString(), QStringLiteral("Sales"));
        QCOMPARE(field("RecordLocator")->AsString(), QStringLiteral("ZZZ111"));
        QCOMPARE(field("BookingRecordLocator")->AsString(), QStringLiteral("ZZZBKG"));
        // The key has to arrive as a 64-bit field; a narrower type could hold this small number
        // too, so the value alone would not show the difference.
        QCOMPARE(field("Booking_LinkNo")->DataType(), ftLargeint);
        QCOMPARE(field("Booking_LinkNo")->AsLargeInt(), 21011);
        QCOMPARE(field("Invoice_LinkNo")->AsLargeInt(), 2101);
        QCOMPARE(field("Client_LinkNo")->AsLargeInt(), 700);
        QCOMPARE(field("ClientRemarks")->AsString(), QStringLiteral("Remarks of ZED/ZOE"));
        dm->DetailCDS.First();
        // ADAMS/AMY has no UDID with that number. The passenger is still listed, and the column is
        // null.
        QVERIFY(field("UDID")->IsNull());
    }

    // The printed manifest: flights with their counts, or passengers under
    // their flight with the counts per flight and for the report.
    void report_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("detail");
        QTest::addColumn<QString>("golden");
        QTest::addColumn<QStringList>("inPdf");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            // The last column holds texts looked for in the PDF; the golden file covers the text
            // output.
            QTest::newRow(qPrintable(n + "summary")) << e << false << "DepartArrivalManifest.txt"
                                                      << QStringList{"Departure Date/Time", "Passengers", "JFK/LAX"};
            QTest::newRow(qPrintable(n + "detail"))
                << e << true << "DepartArrivalManifest.detail.txt"
                << QStringList{"Passengers On This Flight:", "Passengers On This Report:", "ZED/ZOE", "Sales"};
        }
    }
    void report()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, detail);
        QFETCH(QString, golden);
        QFETCH(QStringList, inPdf);
        TSetupSession session(m_trips.Dbs(engine), TTripFixture::Agency);
        // Format in the query and IsDetailFormat on the report are set from the same flag, so the
        // data fetched fits the layout printed.
        auto dm = TTripFixture::Fetch<TDMLocalDepartArriveManifest>(
            session, {{"Type", 1}, {"Format", detail ? 1 : 0}, {"PrintUDID", 3},
                      {"FlightFromDate", TTripFixture::At(10, 0)}, {"FlightToDate", TTripFixture::At(11, 0)}});
        // CheckReport is given a function that builds the report, not a finished one. The function
        // captures by reference, so dm and detail have to stay alive until CheckReport returns.
        const QString failed = GoldenFile::CheckReport(QStringLiteral("statements"), golden, [&]() -> std::unique_ptr<TrmBaseReport> {
            auto r = std::make_unique<TrmDepartArrivalManifest>();
            r->LocalManifestDM = dm.get();
            r->ReportTitle = QStringLiteral("Departure Manifest");
            r->FromDate = TTripFixture::At(10, 0);
            // The heading shows the 10th as the last day, while the query above was sent midnight
            // of the 11th as its bound.
            r->ToDate = TTripFixture::At(10, 0);
            r->IsDetailFormat = detail;
            r->PrintUDID = true;
            return r;
        }, inPdf);
        QVERIFY2(failed.isEmpty(), qPrintable(failed));
    }

    // The dialog: labels by manifest type, the day after the to date sent,
    // the connecting cities box, and an empty manifest refused.
    void dialog_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    // Drives the real dialog through its controls. Texts and dates are set first; PrepareQuery
    // then carries them into the parameters, and RunQuery fetches.
    void dialog()
    {
        QFETCH(TSqlEngine, engine);
        TSetupSession session(m_trips.Dbs(engine), TTripFixture::Agency);
        // The dialog is given no session, so the process-wide connection is set before it is
        // built. The inner block destroys the dialog before that connection is taken away again.
        TDMAppServerClient::SetProcessConnection(session.Connection.get());
        {
            TfmDepartArrivalManifestDlg dlg;
            QCOMPARE(dlg.windowTitle(), QStringLiteral("Depart/Arrival Manifest"));
            QCOMPARE(dlg.cbType->currentText(), QStringLiteral("Arrival Manifest"));
            QCOMPARE(dlg.lbFromDate->text(), QStringLiteral("Arrival Date From"));
            QCOMPARE(dlg.cbUDID->currentText(), QStringLiteral("None"));
            // Changing the type has to relabel the fields at once, without a query in between.
            dlg.cbType->setCurrentIndex(1);
            QCOMPARE(dlg.lbFromDate->text(), QStringLiteral("Departure Date From"));
            QCOMPARE(dlg.lbAirline->text(), QStringLiteral("Departure Airline"));
            QCOMPARE(dlg.lbCity->text(), QStringLiteral("Departure City"));
            QCOMPARE(dlg.lbFlightNo->text(), QStringLiteral("Departure Flight No"));
            dlg.edArrFromDate->SetValue(TTripFixture::FlightDay);
            dlg.edArrToDate->SetValue(TTripFixture::FlightDay);
            // Both dates are the 10th, so the upper bound sent has to be 00:00 on the 11th, or
            // flights later on the 10th would be cut off.
            dlg.PrepareQuery();
            QCOMPARE(dlg.ManifestDM().GetParams().ParamByName(QStringLiteral("FlightToDate")).AsDateTime(),
                     TTripFixture::At(11, 0));
            dlg.ManifestDM().RunQuery();
            // Three separators mean four flights, the same number as in the departures row of
            // flights_data.
            QCOMPARE(Flights(dlg.ManifestDM()).count(QLatin1Char('|')), 3);
            QVERIFY(Flights(dlg.ManifestDM()).endsWith(QStringLiteral("AA 300 JFK/LAX 11 00:00: MIDNIGHT/MAX")));

            // The dates and type set above remain, so only the connecting-cities box and the city
            // change, and the result equals the DFW row of flights_data.
            dlg.CheckBox1->setChecked(true);
            dlg.edCity->setText(QStringLiteral("DFW"));
            dlg.PrepareQuery();
            dlg.ManifestDM().RunQuery();
            QCOMPARE(Flights(dlg.ManifestDM()), QStringLiteral("AA 11 DFW/LAX 10 12:00: ZED/ZOE"));

            // No flight matches this city. The query itself runs without an error; the refusal
            // comes from TestAllowExecution.
            dlg.edCity->setText(QStringLiteral("SFO"));
            dlg.PrepareQuery();
            dlg.ManifestDM().RunQuery();
            try {
                dlg.TestAllowExecution();
                // Reached only if nothing was thrown; without it an accepted empty manifest would
                // pass unnoticed.
                QFAIL("no error");
            } catch (const Exception &e) {
                QCOMPARE(e.Message(), QStringLiteral("Record Not Found."));
            }
        }
        TDMAppServerClient::SetProcessConnection(nullptr);
    }

    // Format 0 and 1 select the summary and the detail export, each with its own golden file.
    void mailmerge_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("golden");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            QTest::newRow(qPrintable(n + "summary")) << e << 0 << "DepartArriveManifest.mm.csv";
            QTest::newRow(qPrintable(n + "detail")) << e << 1 << "DepartArriveManifest.detail.mm.csv";
        }
    }
    void mailmerge()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, format);
        QFETCH(QString, golden);
        TSetupSession session(m_trips.Dbs(engine), TTripFixture::Agency);
        // The directory is removed together with this object, so the file has to be read before
        // the function ends.
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("mm.csv"));
        // The module is a temporary that lives until the end of this statement, which is long
        // enough to write the file.
        TTripFixture::Fetch<TDMLocalDepartArriveManifest>(
            session, {{"Type", 1}, {"Format", format}, {"PrintUDID", 3}, {"FlightFromDate", TTripFixture::At(10, 0)},
                      {"FlightToDate", TTripFixture::At(11, 0)}})
            ->GenerateMailmerge(file);
        const QString diff = GoldenFile::Compare(QStringLiteral("statements"), golden, GoldenFile::Read(file));
        QVERIFY2(diff.isEmpty(), qPrintable(diff));
    }
};

// Unlike the server test, this one needs an application with widget support, as it opens the
// dialog.
QTEST_MAIN(tst_DepartArriveManifest)
#include "tst_DepartArriveManifest.moc"
