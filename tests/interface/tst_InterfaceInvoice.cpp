/*
 * Runs the interface converter against a test database on each engine and compares what it
 * returns, changes in the record and stores with texts written out by hand. The data functions
 * supply an engine and the inputs; a test then writes its settings, opens a session, creates a
 * converter and calls it. The databases are shared by the whole run, so rows and settings outlive
 * the test that wrote them, and tests clear tables or put a setting back where later ones depend
 * on it. Settings have to be in place before a converter first reads its defaults, because it then
 * keeps them. The static helpers for fares, itineraries, ticket texts and payment classes are
 * checked without a database.
 */
#include "../setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "framework/client/TSessionValues.h"
#include "interface/client/TDMLocalInterface.h"
#include "invoices/client/TDMLocalInvoice.h"
#include "platform/Exception.h"
#include "platform/dataset/Field.h"

#include <QTemporaryFile>

// The interface converter on both engines: the import defaults, the
// form-of-payment classes, the travel-type lookup, the branch of a record,
// the pieces of a booking row (fare split, itinerary, ticket text) and the
// invoice written from a record in one save, or not at all.
class tst_InterfaceInvoice : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // The caller owns the converter, while the connection stays with the session that lends it as
    // a raw pointer. The tests therefore declare the session first, so that it is destroyed after
    // the converter.
    static std::unique_ptr<TDMLocalInterface> Converter(TSetupSession &S)
    {
        return TDMBaseLocalDatasnap::Create<TDMLocalInterface>(S.Connection.get());
    }

    // Replaces one setting by deleting its row and inserting a new one, so a number never ends up
    // with two rows from here. A null Value leaves the setting missing, which is how a test asks
    // for the converter's own default. An empty but non-null text would still be inserted.
    void Setting(TSqlEngine E, int No, const QString &Value)
    {
        // The delete runs for a null Value too; without it a row from an earlier test would still
        // answer for the missing setting.
        m_dbs.Exec(E, QStringLiteral("delete from Vesko_Settings where FieldNo=%1").arg(No));
        if (!Value.isNull())
            m_dbs.Exec(E,
                       QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, "
                                      "AppType_LinkNo) values (:No, 1, :Name, :Value, 1)"),
                       {{QStringLiteral("No"), No},
                        {QStringLiteral("Name"), QStringLiteral("S%1").arg(No)},
                        {QStringLiteral("Value"), Value}});
    }

    // The list is built on the first call and then shared. RowCounts walks it in this order, so
    // two count texts can be compared as plain strings.
    static const QStringList &InvoiceTables()
    {
        static const QStringList tables{QStringLiteral("Invoice"),  QStringLiteral("Booking"),
                                        QStringLiteral("Segments"), QStringLiteral("AgentBkg"),
                                        QStringLiteral("UDIDS"),    QStringLiteral("TaxDetail"),
                                        QStringLiteral("PayDtl"),   QStringLiteral("Payment"),
                                        QStringLiteral("CityPair")};
        return tables;
    }
    void ClearInvoices(TSqlEngine E)
    {
        // Rows that point to others go first: PayDtl names a Payment, AgentBkg, Segments and UDIDS
        // name a Booking, and a Booking names its Invoice. Keep this order when adding a table, or
        // a delete may meet rows that still refer to it.
        for (const QString &t : {QStringLiteral("CityPair"), QStringLiteral("TaxDetail"), QStringLiteral("UDIDS"),
                                 QStringLiteral("AgentBkg"), QStringLiteral("Segments"), QStringLiteral("PayDtl"),
                                 QStringLiteral("Payment"), QStringLiteral("Booking"), QStringLiteral("Invoice")})
            m_dbs.Exec(E, QStringLiteral("delete from ") + t);
    }
    // Rows of every table an invoice writes, "Table=n" joined by spaces.
    QString RowCounts(TSqlEngine E)
    {
        // On emptied tables the text starts "Invoice=0 Booking=0". A single row left behind in one
        // of the nine tables changes it, so comparing the text before and after a failed save
        // shows a half-written invoice.
        QStringList counts;
        for (const QString &t : InvoiceTables())
            counts << t + QLatin1Char('=') + m_dbs.Texts(E, QStringLiteral("select count(*) from ") + t);
        return counts.join(QLatin1Char(' '));
    }

    // Builds a leg with what the fare split and the itinerary need. Without further arguments the
    // leg has a null connection mark and no mileage, so the split falls back to even shares. Dates
    // and the fare keep the defaults of the record unless a test sets them.
    static TSegmentRec Segment(const QString &From, const QString &To, const QString &Connection = QString(),
                               qint32 Mileage = 0)
    {
        TSegmentRec s;
        s.DepartCity = From;
        s.ArriveCity = To;
        s.Connection = Connection;
        s.Mileage = Mileage;
        s.Airline = QStringLiteral("DL");
        return s;
    }

    // A sale to client 100 with an ARC air booking (two segments, a UDID,
    // an agent and a tax detail) and a hotel booking without segments.
    static void FillRecord(TDMLocalInterface &C)
    {
        // Bookings and header are both reset, so the helper can be called again on a converter
        // that has just written or refused an invoice. Whatever the last run left there, such as
        // the stored key or a form of payment, is gone.
        C.Bookings().clear();
        TransHdrRec &h = C.TransHdr;
        h = TransHdrRec();
        h.TCliTp = Com;
        h.TCliNm = 100;
        // Dates are day numbers with 1 for 1980-01-01, so 16954 is 16953 days later. The client
        // agent whose term ended on 2026-01-01 is already out of date on this day.
        h.TIsuDt = 16954; // 2026-06-01
        h.TBranch = 1;
        h.TPNRId = QStringLiteral("abc123xyz");
        h.TGroup = QStringLiteral("golf");
        h.TRemark = QStringLiteral("From the GDS");
        h.TARCNo = -1;
        TBookingRec air;
        TransDtlRec &a = air.TransDtl;
        a.DDtlNm = 1;
        a.DHowPy = ARC;
        a.DVAcNm = 200;
        // The fare includes the tax: 110000 less the 10000 below leaves 100000 to spread over the
        // segments.
        a.DTFare = 110000;
        a.DTaxAmt[0] = 10000;
        // The commission is the base for the client agent's share: 25 % of 5000 gives the 1250
        // expected in generatedInvoice. The hotel booking sets no commission, so the same agent is
        // expected there with 0.
        a.DCmAmt = 5000;
        // Thirteen digits, of which the last ten are stored: 4567890123. With one conjunction
        // ticket the range ends one higher, at 4567890124.
        a.DTicNo = 1234567890123LL;
        a.DConjs = 1;
        a.DIntlInd = QStringLiteral("X");
        a.DPasNm = QStringLiteral("SMITH/ANN");
        a.DUDIDs.insert(4, QStringLiteral("DEPT9"));
        a.DConfirmNo = QStringLiteral("conf1");
        a.RecLoc = QStringLiteral("ABC123");
        // The city codes are partly in lower case on purpose, since the stored itinerary and
        // segments are expected in upper case. The "O" makes the second leg a fare group of its
        // own, so 700 and 300 miles split 100000 into 70000 and 30000.
        air.SegmentList << Segment(QStringLiteral("atl"), QStringLiteral("dfw"), QString(), 700)
                        << Segment(QStringLiteral("DFW"), QStringLiteral("LAX"), QStringLiteral("O"), 300);
        // The departure of the first leg and the arrival of the last one are set after the list is
        // built, because Segment takes no dates.
        air.SegmentList[0].DepartDate = 16960;
        air.SegmentList[1].ArriveDate = 16965;
        TAgentBkgRec agent;
        agent.AgentNo = 300;
        agent.Amount = 700;
        agent.Status = true;
        air.AgentBkgList << agent;
        air.TaxDetailList << TTaxDetailItem{QStringLiteral("US"), 10000};
        TBookingRec hotel;
        TransDtlRec &ho = hotel.TransDtl;
        ho.DDtlNm = 2;
        ho.DHowPy = Supplier;
        ho.DTrTyp = Tr_Hotel;
        ho.DVAcNm = 201;
        ho.DTFare = 30000;
        ho.DPath = QStringLiteral("lax");
        ho.DStrtD = 16961;
        ho.DEndD = 16963;
        // The bookings are appended once both are complete, since the list takes copies and later
        // changes to the locals would not reach it. The order matters as well: tests change the
        // air booking as Bookings()[0].
        C.Bookings() << air << hotel;
    }

private slots:
    // Qt Test runs this once before the first test. The rows set up here are the base data that
    // the expected texts of the later tests refer to.
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("ifinvoice"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The rows are chosen for their differences. Two travel types share category 3, so
            // "first of the category" has a meaning. Branch 1 has an ARC number and tax rates but
            // no merchant bank, branch 2 is inactive, and branch 3 has both banks but neither ARC
            // number nor rates.
            m_dbs.ExecAll(
                e,
                {QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, "
                                "TravelType) values (1, 1, 1, 'Air')"),
                 QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, "
                                "TravelType) values (2, 1, 2, 'Hotel')"),
                 QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, "
                                "TravelType) values (3, 1, 3, 'Car Rental')"),
                 QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, "
                                "TravelType) values (4, 1, 6, 'Rail')"),
                 QStringLiteral("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelCategory_LinkNo, "
                                "TravelType) values (5, 1, 3, 'Car Other')"),
                 QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, ARCNo, BranchID, Bank_LinkNo, "
                                "GSTRate, QSTRate, IsActive) values (1, 1, 'Main', 111, 'MAIN', 3, 13, 9.975, 'Y')"),
                 QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, ARCNo, BranchID, IsActive) "
                                "values (2, 1, 'Old', 222, 'OLD', 'N')"),
                 QStringLiteral("insert into Branch (BranchNo, Agency_LinkNo, Name, Bank_LinkNo, "
                                "BankCCMerchant_LinkNo, IsActive) values (3, 1, 'East', 4, 5, 'Y')"),
                 // A branch is listed with its print defaults.
                 QStringLiteral("insert into ItinInvDefaults (ItinInvDefNo, Branch_LinkNo, Agency_LinkNo) values (1, 1, "
                                "1)"),
                 QStringLiteral("insert into ItinInvDefaults (ItinInvDefNo, Branch_LinkNo, Agency_LinkNo) values (2, 2, "
                                "1)"),
                 QStringLiteral("insert into ItinInvDefaults (ItinInvDefNo, Branch_LinkNo, Agency_LinkNo) values (3, 3, "
                                "1)"),
                 QStringLiteral("insert into ARCBranch (ARCNo, Agency_LinkNo, Name) values (111, 1, 'Main ARC')"),
                 QStringLiteral("insert into ARCBranch (ARCNo, Agency_LinkNo, Name) values (222, 1, 'Old ARC')"),
                 QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, IsActive) "
                                "values (100, 1, 'C', 'Acme', 'Y')"),
                 QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, IsActive) "
                                "values (200, 1, 'V', 'Delta', 'Y')"),
                 QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, IsActive) "
                                "values (201, 1, 'V', 'Bay Hotel', 'Y')"),
                 QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, IsActive) "
                                "values (300, 1, 'A', 'Outside Agent', 'Y')"),
                 QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, IsActive) "
                                "values (301, 1, 'A', 'House Agent', 'Y')"),
                 // A client agent at 25 % of the commission, and one whose term ended before the issue date.
                 QStringLiteral("insert into ClientAgent (RecNo, Agency_LinkNo, Client_LinkNo, Agent_LinkNo, "
                                "AgentStatus_LinkCode, Remarks, Amount, Rate) values (1, 1, 100, 301, 'I', 'house', "
                                "999, 2500)"),
                 QStringLiteral("insert into ClientAgent (RecNo, Agency_LinkNo, Client_LinkNo, Agent_LinkNo, "
                                "EndDate, AgentStatus_LinkCode, Amount, Rate) values (2, 1, 100, 300, "
                                "'2026-01-01 00:00:00', 'O', 100, 0)")});
            // Option 1 turns on the branch lookup that branchOfRecord switches off with 0.
            Setting(e, 29, QStringLiteral("1"));
            // Branch 3 is the one the lookups fall back to when a record names no usable branch.
            Setting(e, 38, QStringLiteral("3"));
            // The agency's tax rates, taken for a branch that has none. "5.00" is read as 500,
            // while the second rate has three decimals and is stored without a point, 9975
            // standing for 9.975 %.
            Setting(e, 22, QStringLiteral("5.00"));
            Setting(e, 23, QStringLiteral("9975"));
        }
    }
    // Qt Test calls this after the last test function, so the databases live as long as the run.
    void cleanupTestCase() { m_dbs.Clear(); }

    // Qt Test pairs a function ending in _data with the test of the same name and runs the test
    // once per row. The column names and types must match the QFETCH lines there.
    void formOfPaymentClasses_data()
    {
        QTest::addColumn<QString>("fop");
        QTest::addColumn<int>("method");
        // Blanks and the carriage return are removed before the text is compared, so " CASH\r"
        // counts as CASH.
        QTest::newRow("blanks around cash are dropped") << " CASH\r" << int(Cash);
        // The comparison is case-sensitive. A text that is not empty and matches none of the known
        // words ends up as a card, which is also what happens to "AR" below.
        QTest::newRow("lower-case cash is a card text") << "cash" << int(CreditCd);
        QTest::newRow("CK with a number") << "CK1234" << int(Check);
        QTest::newRow("CHECK") << "CHECK 55" << int(Check);
        QTest::newRow("EFT prefix") << "EFTPS" << int(EFT);
        QTest::newRow("AR is a card text") << "AR" << int(CreditCd);
        QTest::newRow("card") << "VI4111111111111111" << int(CreditCd);
        QTest::newRow("empty") << "" << int(Other);
        // After trimming nothing is left, so this is the same case as the empty text.
        QTest::newRow("blanks only") << "  " << int(Other);
    }
    void formOfPaymentClasses()
    {
        QFETCH(QString, fop);
        QFETCH(int, method);
        QCOMPARE(int(TDMLocalInterface::GetFOPValue(fop)), method);
    }

    void dayNumbersAndTimes()
    {
        QCOMPARE(WordToDate(1), QDate(1980, 1, 1));
        QVERIFY(WordToDate(0).isNull());
        // The time is a number of the form hhmm: 1430 is hour 14 and minute 30, and 905 below is
        // 09:05. 2460 has neither a valid hour nor a valid minute.
        QCOMPARE(WordToTime(1430), QTime(14, 30));
        // No valid time: midnight.
        QCOMPARE(WordToTime(2460), QTime(0, 0));
        // Day 0 means no date, and a time alone does not make a valid date and time.
        QVERIFY(!WordToDateTime(0, 1430).isValid());
        QCOMPARE(WordToDateTime(16954, 905), QDateTime(QDate(2026, 6, 1), QTime(9, 5)));
    }

    void travelTypes_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("categoryIn");
        QTest::addColumn<int>("typeOut");
        QTest::addColumn<int>("categoryOut");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // The enumeration counts from 0 and the table from 1. Text "3" therefore means
            // TravelTypeNo 4, which is Rail, and the category passed in is replaced by the one of
            // that row.
            QTest::newRow(n + " number below 50 is the type less one") << e << "3" << int(TC_Air) << 3 << int(TC_Rail);
            // The text is matched against the start of the type name: "hot" finds Hotel, number 2,
            // and returns 1.
            QTest::newRow(n + " name prefix, any case") << e << "hot" << int(TC_Air) << 1 << int(TC_Hotel);
            // Category 3 has the types 3 and 5; the lower number wins, so the result is 2.
            QTest::newRow(n + " empty: first type of the category") << e << "" << int(TC_Car) << 2 << int(TC_Car);
            // From 50 on, digits are not taken as a type number. No type name starts with "55", so
            // the category decides, as for an empty text.
            QTest::newRow(n + " 55 is searched as a name, then the category")
                << e << "55" << int(TC_Car) << 2 << int(TC_Car);
            // Text "30" would be TravelTypeNo 31, which has no row, so the lookup goes on to the
            // category and finds Hotel.
            QTest::newRow(n + " unknown number falls back to the category")
                << e << "30" << int(TC_Hotel) << 1 << int(TC_Hotel);
            // No type name starts with "zzz" and no travel type belongs to this category, so both
            // arguments come back as they went in.
            QTest::newRow(n + " nothing at all leaves the values")
                << e << "zzz" << int(TC_Group) << int(Tr_Misc) << int(TC_Group);
            // Twelve digits do not fit a 32-bit integer. The text has to pass through as a name
            // without an error, and the category Air then gives type 1, returned as 0.
            QTest::newRow(n + " a long number is a name") << e << "123456789012" << int(TC_Air) << 0 << int(TC_Air);
        }
    }
    void travelTypes()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, text);
        QFETCH(int, categoryIn);
        QFETCH(int, typeOut);
        QFETCH(int, categoryOut);
        TSetupSession session(m_dbs(engine), 1);
        auto c = Converter(session);
        // Type and category are passed by reference and are input as well as output. Tr_Misc is
        // the starting value that must survive when nothing is found.
        TrvlTypes type = Tr_Misc;
        TrvlCategories category = TrvlCategories(categoryIn);
        c->FindTrvlType(text, type, category);
        QCOMPARE(int(type), typeOut);
        QCOMPARE(int(category), categoryOut);
    }

    void conversionRate_data() { EngineRows(); }
    void conversionRate()
    {
        QFETCH(TSqlEngine, engine);
        // Earlier rates are removed, so the one pair inserted below is the whole table.
        m_dbs.Exec(engine, QStringLiteral("delete from ConvRate"));
        m_dbs.Exec(engine, QStringLiteral("insert into ConvRate (ConvRateNo, Agency_LinkNo, RateValue, FromCurr, ToCurr) "
                                          "values (1, 1, 13512, 'USD', 'CAD')"));
        TSetupSession session(m_dbs(engine), 1);
        auto c = Converter(session);
        QCOMPARE(c->GetConversionRate(QStringLiteral("USD"), QStringLiteral("CAD")), 13512.0);
        // The rate is returned as stored, 13512, and just for the direction in which it was
        // entered. The opposite direction is not derived from it; a missing pair gives 0.
        QCOMPARE(c->GetConversionRate(QStringLiteral("CAD"), QStringLiteral("USD")), 0.0);
    }

    void defaultsFromSettings_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("voids");
        QTest::addColumn<QString>("merchant");
        // The five values are joined into one text, so a row reads like a record:
        // "0/9/1250/true/false" means void mode 0, merchant bank 9, commission 1250, cash allowed
        // and no branch id.
        QTest::addColumn<QString>("read"); // void mode/merchant bank/commission/cash/branch id
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Y, N, P and M map to the void modes 0, 1, 2 and 3. A missing setting counts as N.
            QTest::newRow(n + " Y allows voids, merchant bank kept") << e << "Y" << "9" << "0/9/1250/true/false";
            QTest::newRow(n + " N disables voids, merchant 0 is the receipt bank")
                << e << "N" << "0" << "1/7/1250/true/false";
            // The null text makes Setting delete the row. A missing merchant bank and a merchant
            // bank of 0 both end at the receipt bank 7.
            QTest::newRow(n + " P and no merchant setting") << e << "P" << QString() << "2/7/1250/true/false";
            QTest::newRow(n + " M") << e << "M" << "9" << "3/9/1250/true/false";
            QTest::newRow(n + " missing void setting disables") << e << QString() << "9" << "1/9/1250/true/false";
        }
    }
    void defaultsFromSettings()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, voids);
        QFETCH(QString, merchant);
        QFETCH(QString, read);
        // The settings are written before the converter exists, since it reads them with the first
        // GetDefaults call and keeps the result.
        Setting(engine, 35, QStringLiteral("7"));
        Setting(engine, 37, merchant);
        Setting(engine, 1012, voids);
        // Percentages are held as whole numbers with two decimals implied, so "12.50" has to come
        // back as 1250.
        Setting(engine, 24, QStringLiteral("12.50"));
        Setting(engine, 1010, QStringLiteral("Y"));
        TSetupSession session(m_dbs(engine), 1);
        auto c = Converter(session);
        const DefaultsRec &d = c->GetDefaults();
        QCOMPARE(QStringLiteral("%1/%2/%3/%4/%5")
                     .arg(d.AllowIFVoid)
                     .arg(d.CCMerchBankAcct)
                     .arg(d.CommPct)
                     .arg(d.AllowIfCash ? "true" : "false")
                     .arg(d.AllowBranchId ? "true" : "false"),
                 read);
        QCOMPARE(d.RecBankAcct, 7);
        // This value comes from setting 29, written once in initTestCase, so it also shows that an
        // earlier test has left that setting alone.
        QCOMPARE(d.AllowBranch, quint8(1));
        // Read once: the same object for the module's life.
        QCOMPARE(&c->GetDefaults(), &d);
    }

    // A setting that does not read keeps nothing half filled: every call
    // reads again and fails the same way until the setting is mended.
    void unreadableSettingKeepsNoDefaults_data() { EngineRows(); }
    void unreadableSettingKeepsNoDefaults()
    {
        QFETCH(TSqlEngine, engine);
        // 99999999999 is beyond the largest 32-bit integer, 2147483647, so converting it raises an
        // error instead of yielding a number.
        Setting(engine, 36, QStringLiteral("99999999999"));
        TSetupSession session(m_dbs(engine), 1);
        auto c = Converter(session);
        const QString expected = QStringLiteral("Invalid Integer Format: 99999999999");
        QCOMPARE(RaisedText([&] { c->GetDefaults(); }), expected);
        // The second call must fail like the first. If the failed read had left a defaults object
        // behind, this call would hand it out without an error and later invoices would be written
        // with incomplete values.
        QCOMPARE(RaisedText([&] { c->GetDefaults(); }), expected);
        // A readable number goes back in, since later tests load their defaults from the same
        // database and would otherwise all stop at this setting.
        Setting(engine, 36, QStringLiteral("8"));
    }

    // A segment marked "X" continues the current group, while "O" or a blank starts a new one. The
    // share of a group is written on its last segment and the others in it stay at 0.
    void segmentFares_data()
    {
        QTest::addColumn<QStringList>("connections");
        QTest::addColumn<QList<qint32>>("miles");
        QTest::addColumn<qint64>("totalFare");
        QTest::addColumn<int>("ticketType");
        QTest::addColumn<QList<qint64>>("fares");
        // The first two legs form a group of 800 miles out of 1000 and get 80000, placed on the
        // second leg. The third leg gets the remaining 20000.
        QTest::newRow("by mileage: a connection joins the first group")
            << QStringList{"", "X", "O"} << QList<qint32>{500, 300, 200} << qint64(100000) << int(Tkt_Normal)
            << QList<qint64>{0, 80000, 20000};
        // Without mileage the groups share evenly: the first gets 50000 of 100001, and the last
        // takes what is left, 50001. Giving the rest to the last group keeps the sum equal to the
        // fare.
        QTest::newRow("no mileage: even shares, the last takes the odd cent")
            << QStringList{"", "O"} << QList<qint32>{0, 0} << qint64(100001) << int(Tkt_Normal)
            << QList<qint64>{50000, 50001};
        // The blank opens a second group, which the "X" then continues. The groups have 100 and
        // 200 miles, so 90000 splits into 30000 and 60000, the latter on the third leg.
        QTest::newRow("a blank connection is a stopover")
            << QStringList{"", " ", "X"} << QList<qint32>{100, 100, 100} << qint64(90000) << int(Tkt_Normal)
            << QList<qint64>{30000, 0, 60000};
        // A third of 100 is 33.33, rounded to 33 for the first two groups. The last is not rounded
        // but gets 100 less 66, which is 34.
        QTest::newRow("shares rounded half away, the rest to the last group")
            << QStringList{"", "O", "O"} << QList<qint32>{1, 1, 1} << qint64(100) << int(Tkt_Normal)
            << QList<qint64>{33, 33, 34};
        // The sign is dropped before the split: 300 of 400 miles give 30000 and the rest is 10000,
        // both positive although the fare is negative.
        QTest::newRow("a refund splits its absolute value")
            << QStringList{"", "O"} << QList<qint32>{300, 100} << qint64(-40000) << int(Tkt_Normal)
            << QList<qint64>{30000, 10000};
        // For this ticket type the split leaves the segments untouched, so the fares stay at the 0
        // they started with.
        QTest::newRow("an exchange keeps its fares")
            << QStringList{"", "O"} << QList<qint32>{300, 100} << qint64(40000) << int(Tkt_ExAddColl)
            << QList<qint64>{0, 0};
        // Any number of stopovers: forty groups, each with its share.
        QStringList many(40, QStringLiteral("O"));
        // The parentheses matter: they build forty entries of 100, while braces would build a list
        // of the two values 40 and 100. The fare of 4000 over forty groups gives 100 each. The "O"
        // on the first leg does not open an empty group before it.
        QList<qint64> shares(40, 100);
        QTest::newRow("forty stopover groups") << many << QList<qint32>(40, 0) << qint64(4000) << int(Tkt_Normal)
                                               << shares;
    }
    void segmentFares()
    {
        QFETCH(QStringList, connections);
        QFETCH(QList<qint32>, miles);
        QFETCH(qint64, totalFare);
        QFETCH(int, ticketType);
        QFETCH(QList<qint64>, fares);
        TBookingRec b;
        // No taxes are set here, so the full amount is available for the split.
        b.TransDtl.DTFare = totalFare;
        b.TransDtl.DTktInd = TicketTypes(ticketType);
        for (qsizetype i = 0; i < connections.size(); ++i)
            b.SegmentList << Segment(QStringLiteral("AAA"), QStringLiteral("BBB"), connections.at(i), miles.at(i));
        // The split is static and works in place: it reads the booking's fare and ticket type and
        // writes the result into its segments.
        TDMLocalInterface::SplitSegmentFares(b);
        QList<qint64> got;
        for (const TSegmentRec &s : b.SegmentList)
            got << s.Fare;
        QCOMPARE(got, fares);
    }

    void segmentFaresLessTaxes()
    {
        TBookingRec b;
        // 125000 less the taxes 10000 and 5000 and the client GST of 10000 leaves 100000. Tax slot
        // 3 is filled while 1 and 2 stay empty, so a sum that stops at the first zero would be
        // noticed. The one segment takes the whole amount.
        b.TransDtl.DTFare = 125000;
        b.TransDtl.DTaxAmt[0] = 10000;
        b.TransDtl.DTaxAmt[3] = 5000;
        b.TransDtl.ClientGSTAmt = 10000;
        b.SegmentList << Segment(QStringLiteral("AAA"), QStringLiteral("BBB"));
        TDMLocalInterface::SplitSegmentFares(b);
        QCOMPARE(b.SegmentList.at(0).Fare, qint64(100000));
        // A fare already given: nothing is split again.
        b.SegmentList << Segment(QStringLiteral("BBB"), QStringLiteral("CCC"));
        // The first segment already has a fare, which makes the second call leave the booking as
        // it is. Without that rule fares delivered with a record would be overwritten.
        TDMLocalInterface::SplitSegmentFares(b);
        QCOMPARE(b.SegmentList.at(1).Fare, qint64(0));
    }

    void itinerary_data()
    {
        QTest::addColumn<QStringList>("legs");
        QTest::addColumn<QString>("itinerary");
        // A city where one leg ends and the next begins is written once. The text is a plain run
        // of three-letter codes without separators.
        QTest::newRow("connected") << QStringList{"ATL-DFW", "DFW-LAX"} << "ATLDFWLAX";
        // The second leg does not start where the first one ended, so both DFW and IAH appear.
        QTest::newRow("surface break repeats the city") << QStringList{"ATL-DFW", "IAH-LAX"} << "ATLDFWIAHLAX";
        // Each code takes three places, so "xy" becomes "XY" and a blank. Without the padding the
        // codes after a short one could no longer be told apart by position.
        QTest::newRow("upper-cased, a short code padded") << QStringList{"atl-dfw", "dfw-xy"} << "ATLDFWXY ";
        QTest::newRow("one leg") << QStringList{"YUL-CDG"} << "YULCDG";
    }
    void itinerary()
    {
        QFETCH(QStringList, legs);
        QFETCH(QString, itinerary);
        TSegmentRecList segments;
        // Each leg takes two consecutive days, so no date occurs twice and a date taken from the
        // wrong leg is noticed.
        quint16 day = 100;
        for (const QString &leg : legs) {
            TSegmentRec s = Segment(leg.section(QLatin1Char('-'), 0, 0), leg.section(QLatin1Char('-'), 1, 1));
            s.DepartDate = day++;
            s.ArriveDate = day++;
            segments << s;
        }
        // Both are filled by the call: the departure of the first leg and the arrival of the last.
        quint16 depart = 0, ret = 0;
        QCOMPARE(TDMLocalInterface::SegmentItinerary(segments, depart, ret), itinerary);
        QCOMPARE(depart, quint16(100));
        // With two legs the days run 100, 101, 102 and 103, and 99 + 2 * 2 gives 103. One leg ends
        // on 101.
        QCOMPARE(ret, quint16(99 + 2 * legs.size()));
    }

    void ticketText_data()
    {
        QTest::addColumn<qint64>("number");
        QTest::addColumn<QString>("text");
        // The text always has ten digits when there is a number: longer numbers lose digits on the
        // left, shorter ones gain zeros there.
        QTest::newRow("twelve digits keep the last ten") << qint64(123456789012LL) << "3456789012";
        QTest::newRow("short numbers get leading zeros") << qint64(12345) << "0000012345";
        // Number 0 means no ticket and gives an empty text, not ten zeros.
        QTest::newRow("none") << qint64(0) << "";
    }
    void ticketText()
    {
        QFETCH(qint64, number);
        QFETCH(QString, text);
        QCOMPARE(TDMLocalInterface::TicketText(number), text);
    }

    void branchOfRecord_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("option"); // setting 29
        QTest::addColumn<int>("branchIn");
        QTest::addColumn<int>("arcIn");
        QTest::addColumn<QString>("idIn");
        // found/branch/ARC/id/branch invalid/ARC invalid/bank/merchant bank
        QTest::addColumn<QString>("result");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // Nothing is found, yet neither error flag is set. A caller that looks at the flags
            // alone would miss this case and has to check the return value too.
            QTest::newRow(n + " 1001 is out of range, not invalid")
                << e << "1" << 1001 << -1 << "" << "0/-1/-1//0/0/-1/-1";
            // With the option off the call succeeds with branch 0 and leaves ARC number and id as
            // given. No branch is read, so the branch banks stay at -1.
            QTest::newRow(n + " branch option 0 gives branch 0")
                << e << "0" << 1 << 111 << "MAIN" << "1/0/111/MAIN/0/0/-1/-1";
            // On failure the branch is reset to -1 and the id is emptied, so the "OLD" that came
            // in is not returned.
            QTest::newRow(n + " inactive branch is invalid") << e << "1" << 2 << -1 << "OLD" << "0/-1/-1//1/0/-1/-1";
            // The id is matched regardless of case but handed back as typed. The ARC number stays
            // -1, since it is filled from the branch when it comes in as 0.
            QTest::newRow(n + " by branch id, any case") << e << "1" << -1 << -1 << "main" << "1/1/-1/main/0/0/3/-1";
            QTest::newRow(n + " by ARC number") << e << "1" << -1 << 111 << "" << "1/1/111//0/0/3/-1";
            // The ARC number itself exists, so it is no error. Its one branch is inactive, which
            // leaves the default branch 3 while the number 222 is kept.
            QTest::newRow(n + " ARC of an inactive branch: the default branch")
                << e << "1" << -1 << 222 << "" << "1/3/222//0/0/4/5";
            QTest::newRow(n + " unknown ARC number") << e << "1" << -1 << 999 << "X" << "0/-1/999//0/1/-1/-1";
            // A good branch does not make up for an unknown ARC number: the lookup fails and the
            // branch is reset to -1.
            QTest::newRow(n + " known branch, unknown ARC number")
                << e << "1" << 1 << 999 << "" << "0/-1/999//0/1/-1/-1";
            QTest::newRow(n + " ARC 0 taken from the branch") << e << "1" << 1 << 0 << "" << "1/1/111//0/0/3/-1";
            // Branch 3 has no ARC number to offer, so the 0 that came in is turned into -1, the
            // value for none.
            QTest::newRow(n + " ARC 0, branch without one") << e << "1" << 3 << 0 << "" << "1/3/-1//0/0/4/5";
            QTest::newRow(n + " nothing given: the default branch") << e << "1" << -1 << 0 << "" << "1/3/-1//0/0/4/5";
            QTest::newRow(n + " no ARC number at all: the default branch, no ARC error")
                << e << "1" << -1 << -1 << "" << "1/3/-1//0/0/4/5";
        }
    }
    void branchOfRecord()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, option);
        QFETCH(int, branchIn);
        QFETCH(int, arcIn);
        QFETCH(QString, idIn);
        QFETCH(QString, result);
        Setting(engine, 29, option);
        TSetupSession session(m_dbs(engine), 1);
        auto c = Converter(session);
        qint32 branch = branchIn, arc = arcIn;
        QString id = idIn;
        // Both flags start as true, so the expected zeros prove that the lookup sets them itself
        // and does not rely on the caller.
        bool branchInvalid = true, arcInvalid = true;
        const bool found = c->Find_Branch(branch, arc, id, branchInvalid, arcInvalid);
        // Find_Branch also stores the banks of the branch it found in the defaults, and they are
        // read from there: 3 and -1 for branch 1, 4 and 5 for branch 3.
        const DefaultsRec &d = c->GetDefaults();
        QCOMPARE(QStringLiteral("%1/%2/%3/%4/%5/%6/%7/%8")
                     .arg(int(found))
                     .arg(branch)
                     .arg(arc)
                     .arg(id)
                     .arg(int(branchInvalid))
                     .arg(int(arcInvalid))
                     .arg(d.BranchBankAcct)
                     .arg(d.BranchCCMerchBankAcct),
                 result);
        // Later tests expect the branch lookup to be on.
        Setting(engine, 29, QStringLiteral("1"));
    }

    // In the country version with provincial taxes each branch brings its
    // GST and QST, read when the branch changes and not for the next record
    // of the same branch; a branch without rates takes the agency's.
    void branchTaxRatesOncePerBranch_data() { EngineRows(); }
    void branchTaxRatesOncePerBranch()
    {
        QFETCH(TSqlEngine, engine);
        TSessionValues &values = TSessionValues::Current();
        // The country version belongs to the session values shared with the other tests, so the
        // old number is kept and put back at the end.
        const int version = values.CountryVersionNo;
        values.CountryVersionNo = 2;
        TSetupSession session(m_dbs(engine), 1);
        auto c = Converter(session);
        DefaultsRec &d = c->GetDefaults();
        qint32 branch = 1, arc = 0;
        QString id;
        bool branchInvalid = false, arcInvalid = false;
        QVERIFY(c->Find_Branch(branch, arc, id, branchInvalid, arcInvalid));
        // The branch row holds 13 and 9.975. GST is kept with two implied decimals and QST with
        // three, hence 1300 and 9975.
        QCOMPARE(d.GSTPct, quint16(1300));
        QCOMPARE(d.QSTPct, quint16(9975));
        // A planted value that no branch or setting holds. If the next call read the rates again,
        // 1300 would replace it, so a surviving 7 shows that nothing was read.
        d.GSTPct = 7;
        branch = 1;
        QVERIFY(c->Find_Branch(branch, arc, id, branchInvalid, arcInvalid));
        QCOMPARE(d.GSTPct, quint16(7));
        branch = 3;
        // The first lookup may fill the ARC number from branch 1, so it is set back to 0;
        // otherwise the number of one branch would be looked up together with another branch.
        arc = 0;
        QVERIFY(c->Find_Branch(branch, arc, id, branchInvalid, arcInvalid));
        // Branch 3 has no rates, so the agency's 500 and 9975 apply. The planted 7 must be gone,
        // because the branch has changed.
        QCOMPARE(d.GSTPct, quint16(500));
        QCOMPARE(d.QSTPct, quint16(9975));
        values.CountryVersionNo = version;
    }

    void generatedInvoice_data() { EngineRows(); }
    void generatedInvoice()
    {
        QFETCH(TSqlEngine, engine);
        ClearInvoices(engine);
        // A known next number makes the drawn numbers predictable: 41 for the first invoice and 42
        // for the second.
        m_dbs.Exec(engine, QStringLiteral("update Branch set SalesInvoiceNextNo=41 where BranchNo=1"));
        Setting(engine, 35, QStringLiteral("7"));
        // Allows cash from the interface, which the record below uses as its form of payment.
        Setting(engine, 1010, QStringLiteral("Y"));
        TSetupSession session(m_dbs(engine), 1);
        auto c = Converter(session);
        FillRecord(*c);
        // Cash for the invoice pays the ARC booking; the supplier booking stays open.
        c->TransHdr.TInvoiceFOP = QStringLiteral("CASH");
        c->Generate_Invoice();

        QCOMPARE(c->InvoiceNumber(), qint64(41));
        // The payment names the number drawn for the invoice.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select p.Remarks || '/' || p.Amount || '/' || p.Bank_LinkNo || "
                                                    "'/' || d.Amount from Payment p join PayDtl d on "
                                                    "d.Payment_LinkNo=p.PaymentNo")),
                 QStringLiteral("Pymt For Inv #41/110000/7/110000"));
        // The record keeps asking for a drawn number.
        QCOMPARE(c->TransHdr.TInvNm, qint64(-1));
        // The save writes the key of the new invoice row into the header. It is a different number
        // from the invoice number 41, and the queries below select by it.
        const qint64 invoice = c->TransHdr.TRecNm;
        QVERIFY(invoice > 0);
        // The group arrives as "golf" and is stored in upper case. The invoice is still open
        // because just one of its two bookings is paid.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select InvoiceNumber || '/' || InvoiceType_LinkCode || '/' || "
                                                    "RecordLocator || '/' || InvoiceGroup || '/' || Client_LinkNo || "
                                                    "'/' || Branch_LinkNo || '/' || PayStatus_LinkCode from Invoice where "
                                                    "InvoiceNo=%1")
                                         .arg(invoice)),
                 QStringLiteral("41/S/ABC123/GOLF/100/1/O"));
        // The rows come back joined by commas, air booking first. The coalesce calls are needed
        // because joining a null column would make the whole text null, and the hotel has no
        // ticket numbers. Its itinerary comes from the path "lax", its travel type 2 from the
        // hotel type.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select IndexNo || '/' || SubmitTo_LinkCode || '/' || "
                                                    "coalesce(StartingTicketNo, '-') || '/' || "
                                                    "coalesce(EndingTicketNo, '-') || '/' || Itinerary || '/' || "
                                                    "Inter_LinkCode || '/' || ClientPayStatus_LinkCode || '/' || "
                                                    "coalesce(ConfirmNo, '') || '/' || TravelType_LinkNo from Booking where "
                                                    "Invoice_LinkNo=%1 order by IndexNo")
                                         .arg(invoice)),
                 QStringLiteral("1/A/4567890123/4567890124/ATLDFWLAX/I/C/CONF1/1,2/S/-/-/LAX/D/O//2"));
        // The segments were given no locator of their own and are stored with the booking's
        // ABC123. The fares are the split of 100000 by 700 and 300 miles.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select s.DepartCity || s.ArriveCity || '/' || s.Fare || '/' || "
                                                    "coalesce(s.RecLoc, '-') from Segments s join Booking b on "
                                                    "b.BookingNo=s.Booking_LinkNo where b.Invoice_LinkNo=%1 order by "
                                                    "s.IndexNo")
                                         .arg(invoice)),
                 QStringLiteral("ATLDFW/70000/ABC123,DFWLAX/30000/ABC123"));
        // The record's agent, then the client's current agent at a quarter of the commission.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select a.Agent_LinkNo || '/' || a.Amount || '/' || "
                                                    "a.AgentStatus_LinkCode from AgentBkg a join Booking b on "
                                                    "b.BookingNo=a.Booking_LinkNo where b.Invoice_LinkNo=%1 order by "
                                                    "b.IndexNo, a.IndexNo")
                                         .arg(invoice)),
                 QStringLiteral("300/700/O,301/1250/I,301/0/I"));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select u.UDIDNo || '/' || u.UDID from UDIDS u join Booking b on "
                                                    "b.BookingNo=u.Booking_LinkNo where b.Invoice_LinkNo=%1")
                                         .arg(invoice)),
                 QStringLiteral("4/DEPT9"));
        // The count has no condition because ClearInvoices emptied the table at the start of the
        // test.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from TaxDetail")), QStringLiteral("1"));
        // No host agency given: none linked.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Booking where HomeHost_LinkNo is not null")),
                 QStringLiteral("0"));

        // The next record of the same module: its own invoice and number.
        FillRecord(*c);
        // The record was filled anew, so it no longer carries the cash payment or the key of the
        // first invoice. What the converter keeps between records, such as its defaults, stays in
        // use.
        c->Generate_Invoice();
        QCOMPARE(c->InvoiceNumber(), qint64(42));
        QVERIFY(c->TransHdr.TRecNm > invoice);
        // Two invoices with two bookings each; a booking written twice or moved to the new invoice
        // would change the count.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Booking")), QStringLiteral("4"));

        // A client without agents after one with them: none of the first
        // client's agents come along.
        m_dbs.ExecAll(engine, {QStringLiteral("delete from Profile where ProfileNo=102"),
                               QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, "
                                              "Name, IsActive) values (102, 1, 'C', 'Plain', 'Y')")});
        // Lists the agents of one invoice in booking order. It is written as a function because
        // the same query is run for two clients and the results must be comparable.
        auto agentsOf = [&](qint64 Invoice) {
            return m_dbs.Texts(engine, QStringLiteral("select a.Agent_LinkNo || '/' || a.Amount || '/' || "
                                                      "a.AgentStatus_LinkCode from AgentBkg a join Booking b on "
                                                      "b.BookingNo=a.Booking_LinkNo where b.Invoice_LinkNo=:I order by "
                                                      "b.IndexNo, a.IndexNo"),
                               {{QStringLiteral("I"), Invoice}});
        };
        FillRecord(*c);
        // The client is changed after FillRecord, which sets it back to 100. Client 102 has no
        // rows in ClientAgent, so the agent on the record itself is the one left.
        c->TransHdr.TCliNm = 102;
        c->Generate_Invoice();
        QCOMPARE(agentsOf(c->TransHdr.TRecNm),
                 QStringLiteral("300/700/O"));
        // And the first client again: its agents as before.
        FillRecord(*c);
        c->Generate_Invoice();
        QCOMPARE(agentsOf(c->TransHdr.TRecNm),
                 QStringLiteral("300/700/O,301/1250/I,301/0/I"));
    }

    // The pending records as the processing window lists them, the result
    // written back onto the listed row and the stored record, and the
    // stored records reached through the converter.
    void pendingRecords_data() { EngineRows(); }
    void pendingRecords()
    {
        QFETCH(TSqlEngine, engine);
        // The messages refer to the records through Interface_LinkNo and are deleted before them.
        m_dbs.ExecAll(engine, {QStringLiteral("delete from Interface_Msg"), QStringLiteral("delete from Interface_Text")});
        TSetupSession session(m_dbs(engine), 1);
        // The permissions belong to the session's database object and are set before the converter
        // lists anything.
        session.Database->KDVUserPermissions().EnableViewFullCCNo = true;
        session.Database->KDVUserPermissions().EnableCCReportGenerator = true;
        auto c = Converter(session);
        QTemporaryFile file;
        QVERIFY(file.open());
        for (const char *name : {"ImportRecord0.txt", "ImportRecord1.txt"}) {
            // The sample records are found through an environment variable naming the source
            // directory. If it is not set, the path is wrong and the open on the next line fails
            // the test.
            QFile golden(qEnvironmentVariable("VESKO_SOURCE_DIR") + QStringLiteral("/tests/interface/golden/") + QLatin1String(name));
            QVERIFY(golden.open(QIODevice::ReadOnly));
            file.write(golden.readAll());
        }
        // Closing writes out what is still buffered, so the import can read the file by name. The
        // file itself stays on disk until the object is destroyed.
        file.close();
        QCOMPARE(c->ImportFromFile(file.fileName()), 2);

        c->RunImportQuery(QDateTime(), 0, true, true);
        // The reference is kept for the rest of the test and shows the result of each later query,
        // since the converter refills the same dataset.
        TClientDataSet &rows = *c->MainQueryDataset();
        QCOMPARE(rows.RecordCount(), 2);
        QVERIFY(c->InvoiceCDS() && c->BookingCDS() && c->AgentCDS() && c->SegmentCDS() && c->TaxDetailCDS() &&
                c->UDIDCDS());
        // Records with an invoice number first.
        rows.First();
        QCOMPARE(rows.FieldByName(QStringLiteral("InvoiceNo"))->AsLargeInt(), qint64(1001));
        QVERIFY(c->InvoiceCDS()->RecordCount() > 0);
        const qint64 first = rows.FieldByName(QStringLiteral("RecNo"))->AsLargeInt();
        rows.Next();
        const qint64 second = rows.FieldByName(QStringLiteral("RecNo"))->AsLargeInt();
        // The field checks further down read the current row, so the cursor has to return to the
        // first record.
        rows.First();

        QString text;
        // Loading makes this the converter's current record. SaveInterfaceRecord and
        // DeleteImportRec take no number and work on whatever was loaded last.
        QVERIFY(c->LoadInterfaceRecord(first, QDateTime(), text));
        QVERIFY(!text.isEmpty());
        c->Log_Interface_Msg(QStringLiteral("Client Not Found"), 1, 0, 2, first);
        // The result goes to two places: the listed row shows it at once, while the table is
        // checked after SaveInterfaceRecord below.
        c->UpdateImportRec(first, QStringLiteral("Client Not Found"));
        QVERIFY(!rows.FieldByName(QStringLiteral("Process_TimeStamp"))->IsNull());
        QCOMPARE(rows.FieldByName(QStringLiteral("Process_ErrorMsg"))->AsString(), QStringLiteral("Client Not Found"));
        c->SaveInterfaceRecord();
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select RecNo from Interface_Text where Process_TimeStamp is not "
                                                    "null")),
                 QString::number(first));
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Interface_LinkNo || '/' || Msg from Interface_Msg")),
                 QStringLiteral("%1/Client Not Found").arg(first));

        // Processed records are left out; a settlement number picks its records.
        c->RunImportQuery(QDateTime(), 0, true, false);
        // The processed record has dropped out, which leaves the second one.
        QCOMPARE(rows.RecordCount(), 1);
        // The third argument is now false, so the record already processed above is listed again
        // by its settlement number.
        c->RunImportQuery(QDateTime(), 12345678, false, false);
        QCOMPARE(rows.RecordCount(), 1);
        QCOMPARE(rows.FieldByName(QStringLiteral("RecNo"))->AsLargeInt(), first);

        // The list still shows the first record at this point. The deletion must follow the loaded
        // record, not the listed row, so the first one has to remain in the table.
        QVERIFY(c->LoadInterfaceRecord(second, QDateTime(), text));
        c->DeleteImportRec();
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select RecNo from Interface_Text")), QString::number(first));
    }

    // Whatever fails, nothing of the invoice is stored and the module is
    // ready for the next record.
    void failureLeavesNoRow_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("branch");
        QTest::addColumn<QString>("taxCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("receiptBank");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            // There is no branch 9, so no number can be drawn and the save stops there.
            QTest::newRow(n + " no number for the branch")
                << e << 9 << "US" << "Unable To Retrieve Next Invoice Number" << "7";
            // The message is compared by its beginning, because the text that follows comes from
            // the server and differs between engines.
            QTest::newRow(n + " the server refuses a row") << e << 1 << "XXXX" << "Error Saving Invoice: " << "7";
            // A receipt bank of -1 stands for none, and the card payment needs one.
            QTest::newRow(n + " no bank for the card payment")
                << e << 1 << "US" << "No Default Bank Account Specified" << "-1";
        }
    }
    void failureLeavesNoRow()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, branch);
        QFETCH(QString, taxCode);
        QFETCH(QString, message);
        QFETCH(QString, receiptBank);
        ClearInvoices(engine);
        Setting(engine, 35, receiptBank);
        // Taken after the tables were emptied and before the converter runs, so any difference
        // later comes from the failed save.
        const QString before = RowCounts(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto c = Converter(session);
        FillRecord(*c);
        c->TransHdr.TBranch = branch;
        // Each row runs through the same changes; the values that are not the subject of the row
        // are ones the save accepts.
        c->Bookings()[0].TaxDetailList[0].Code = taxCode;
        c->Bookings()[0].TransDtl.ClientFOP = QStringLiteral("VI4111111111111111");
        const QString failure = RaisedText([&] { c->Generate_Invoice(); });
        QVERIFY2(failure.startsWith(message), qPrintable(failure));
        QCOMPARE(RowCounts(engine), before);
        // An open transaction would keep the next save from starting cleanly, so the failed one
        // must have been ended.
        QVERIFY(!c->DMInvoice().InTransaction());
        // The next record goes through.
        FillRecord(*c);
        // The refilled record is back on branch 1 with tax code US and has no form of payment. It
        // therefore needs no bank and goes through even in the row where the receipt bank is -1,
        // on the same converter that has just failed.
        c->Generate_Invoice();
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Invoice")), QStringLiteral("1"));
        // Puts the receipt bank back for the tests that follow.
        Setting(engine, 35, QStringLiteral("7"));
    }

    // A segment's record locator has at most 6 characters: a longer one is
    // refused in words and nothing of the invoice is stored.
    void longSegmentLocatorIsRefused_data() { EngineRows(); }
    void longSegmentLocatorIsRefused()
    {
        QFETCH(TSqlEngine, engine);
        ClearInvoices(engine);
        Setting(engine, 35, QStringLiteral("7"));
        const QString before = RowCounts(engine);
        TSetupSession session(m_dbs(engine), 1);
        auto c = Converter(session);
        FillRecord(*c);
        // Eight characters on the second segment; the first one still has no locator of its own
        // and would take the booking's. One bad segment is enough to refuse the whole invoice.
        c->Bookings()[0].SegmentList[1].RecLoc = QStringLiteral("QWERTY12");
        QCOMPARE(RaisedText([&] { c->Generate_Invoice(); }),
                 QStringLiteral("Record Locator QWERTY12 Is Longer Than 6 Characters"));
        QCOMPARE(RowCounts(engine), before);
        QVERIFY(!c->DMInvoice().InTransaction());
    }

    // A listed record without a locator gets a single blank with its result.
    void resultOnRecordWithoutLocator_data() { EngineRows(); }
    void resultOnRecordWithoutLocator()
    {
        QFETCH(TSqlEngine, engine);
        // The insert names no RecLoc, so the column stays null, which is the case under test.
        m_dbs.ExecAll(engine, {QStringLiteral("delete from Interface_Msg"), QStringLiteral("delete from Interface_Text"),
                               QStringLiteral("insert into Interface_Text (RecNo, Agency_LinkNo, IF_Type, Time_Stamp, "
                                              "IndexNo) values (900, 1, 1, '2026-01-01 10:00:00', 0)")});
        TSetupSession session(m_dbs(engine), 1);
        auto c = Converter(session);
        // The date is a lower limit: the record of 2026-01-01 lies after 2025-01-01 and is listed.
        // An invalid time with a valid date counts as midnight in Qt.
        c->RunImportQuery(QDateTime(QDate(2025, 1, 1), QTime()), 0, true, false);
        TClientDataSet &rows = *c->MainQueryDataset();
        QCOMPARE(rows.RecordCount(), 1);
        // The record has not been loaded here, so this checks the result on the listed row alone;
        // nothing is saved to the table.
        c->UpdateImportRec(900, QStringLiteral("Vendor Not Found"));
        QCOMPARE(rows.FieldByName(QStringLiteral("RecLoc"))->AsString(), QStringLiteral(" "));
        QCOMPARE(rows.FieldByName(QStringLiteral("Process_ErrorMsg"))->AsString(), QStringLiteral("Vendor Not Found"));
        QVERIFY(!rows.FieldByName(QStringLiteral("Process_TimeStamp"))->IsNull());
    }

    void duplicateInvoiceNumbers_data() { EngineRows(); }
    void duplicateInvoiceNumbers()
    {
        QFETCH(TSqlEngine, engine);
        ClearInvoices(engine);
        // The 1 is the key of the row and the 5 its invoice number. The checks below must compare
        // the number.
        m_dbs.Exec(engine, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Branch_LinkNo, InvoiceNumber, "
                                          "InvoiceType_LinkCode, PayStatus_LinkCode) values (1, 1, 1, 5, 'S', 'O')"));
        TSetupSession session(m_dbs(engine), 1);
        auto c = Converter(session);
        QVERIFY(c->CheckDupeInvoiceNo(5, 1, Sales_Tran));
        // An adjustment is stored as a sale: the sale with its number is its duplicate.
        QVERIFY(c->CheckDupeInvoiceNo(5, 1, Adjust_Tran));
        // A return has its own type, so the same number in the same branch is no duplicate of the
        // sale.
        QVERIFY(!c->CheckDupeInvoiceNo(5, 1, Return_Tran));
        QVERIFY(!c->CheckDupeInvoiceNo(6, 1, Sales_Tran));
        // The confirmation number is read without blanks and carriage returns.
        m_dbs.Exec(engine, QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, Vendor_LinkNo, "
                                          "ConfirmNo, SubmitTo_LinkCode, ClientPayStatus_LinkCode) values (11, 1, 1, "
                                          "201, 'CONF9', 'S', 'O')"));
        QVERIFY(c->CheckDupeConfirmNo(QStringLiteral(" CONF9\r"), 201, QStringLiteral("S")));
        // Confirmation number, vendor and submit-to code must all agree. This line changes the
        // vendor and the next one the code, and each change is enough to make it no duplicate.
        QVERIFY(!c->CheckDupeConfirmNo(QStringLiteral("CONF9"), 200, QStringLiteral("S")));
        QVERIFY(!c->CheckDupeConfirmNo(QStringLiteral("CONF9"), 201, QStringLiteral("A")));
        // A ticket already on an ARC booking of the record.
        FillRecord(*c);
        // The stored booking has no ticket number, so the match comes from the record held in the
        // converter, whose air booking carries this ticket.
        QVERIFY(c->CheckDupeTicketNo(Adjust_Tran, 1234567890123LL));
        QVERIFY(!c->CheckDupeTicketNo(Adjust_Tran, 77));
        QVERIFY(!c->CheckDupeTicketNo(Sales_Tran, 77));
    }
};

// The main function runs without a GUI application, so no display is needed. The generated moc
// file is included below because the class with Q_OBJECT is declared in a source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_InterfaceInvoice)
#include "tst_InterfaceInvoice.moc"
