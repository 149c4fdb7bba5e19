/*
 * Checks the rate, amount and message that TCommissionTaxRates gives for seeded vendors, clients
 * and cities, on each database engine. initTestCase writes the rows once; the two rate tables feed
 * Check, which builds a new set of objects through Rates for each row and compares all three
 * results. The last two tests change shared rows themselves and put them back before comparing,
 * because m_dbs serves the whole run. Rates are integers on two scales: 1300 is 13% for HST, while
 * 9975 is 9.975% for QST.
 */
#include "InterfaceConverterFixture.h"

#include "interface/client/TCommissionTaxRates.h"
#include "setup/client/TdmLocalGlobal.h"

// The GST/HST and QST on a vendor's commission for imported bookings: by
// category and international indicator, then by the province of the car's
// city, the client or the vendor, with the sentence shown to the user.
class tst_InterfaceCommissionTaxes : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Each member uses the one before it, so the declaration order matters: destruction runs
    // backwards and Taxes goes before the Global it calls and the Session whose connection it
    // uses.
    struct TRates
    {
        std::unique_ptr<TSetupSession> Session;
        std::unique_ptr<TdmLocalGlobal> Global;
        std::unique_ptr<TCommissionTaxRates> Taxes;
    };
    TRates Rates(TSqlEngine E)
    {
        TRates r;
        r.Session = std::make_unique<TSetupSession>(m_dbs(E), 1);
        r.Global = std::make_unique<TdmLocalGlobal>(r.Session->Connection.get());
        // Loads the region rates at this point; qstWithoutQuebecRow relies on later changes to the
        // table not being seen.
        r.Global->RefreshRegionTaxCodeCDS();
        // The lambda captures the object's address, not r, since r is a local that is returned.
        // Moving TRates moves the unique_ptrs and leaves the object where it is.
        TdmLocalGlobal *global = r.Global.get();
        r.Taxes = std::make_unique<TCommissionTaxRates>(*r.Session->Connection,
                                                        [global]() -> TdmLocalGlobal & { return *global; });
        return r;
    }

    // No also serves as the key of the address and its instance, so one number ties the three rows
    // together and must not be repeated within an engine. A null State stops after the profile,
    // giving a vendor or client without an address.
    void Profile(TSqlEngine E, qint64 No, const char *Name, const char *State)
    {
        m_dbs.Exec(E,
                   QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, IsActive) "
                                  "values (:N, 1, 'V', :Name, 'Y')"),
                   {{QStringLiteral("N"), No}, {QStringLiteral("Name"), QString::fromLatin1(Name)}});
        if (!State)
            return;
        m_dbs.Exec(E,
                   QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, Profile_LinkNo, State) values "
                                  "(:N, 1, :N, :S)"),
                   {{QStringLiteral("N"), No}, {QStringLiteral("S"), QString::fromLatin1(State)}});
        m_dbs.Exec(E, QStringLiteral("insert into AddrInstance (AddrInstanceNo, Agency_LinkNo, Profile_LinkNo, "
                                     "Address_LinkNo, AddrType_LinkNo) values (:N, 1, :N, :N, 1)"),
                   {{QStringLiteral("N"), No}});
    }
    // A null Province is stored as SQL null, which is a different case from a province that has no
    // rate.
    void City(TSqlEngine E, qint64 No, const char *Code, const char *Province)
    {
        m_dbs.Exec(E,
                   QStringLiteral("insert into city (cityNo, city, cityName, stateCountry, countryCode, Agency_LinkNo) "
                                  "values (:N, :C, 'x', :P, 'CA', 1)"),
                   {{QStringLiteral("N"), No},
                    {QStringLiteral("C"), QString::fromLatin1(Code)},
                    {QStringLiteral("P"), Province ? QVariant(QString::fromLatin1(Province)) : QVariant()}});
    }

    // The order here must match the order in which both row lambdas stream their values. The
    // category travels as int and is cast back in Check.
    static void Columns()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("intl");
        QTest::addColumn<qint64>("client");
        QTest::addColumn<qint64>("vendor");
        QTest::addColumn<QString>("itin");
        QTest::addColumn<int>("rateIn");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("message");
    }

    // QST rows keep the rate passed in where Quebec applies; HST rows start from 0.
    void Check(bool Qst)
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, category);
        QFETCH(QString, intl);
        QFETCH(qint64, client);
        QFETCH(qint64, vendor);
        QFETCH(QString, itin);
        QFETCH(int, rateIn);
        QFETCH(int, rate);
        QFETCH(QString, message);
        TRates r = Rates(engine);
        // Starts away from zero so that the comparison below proves the call cleared it. For the
        // same reason the HST rows pass 99 as the incoming rate: an expected 0 must have been
        // written.
        qint64 amount = 77;
        qint32 got = rateIn;
        QString msg;
        if (Qst)
            r.Taxes->GetQSTRate(TrvlCategories(category), intl, client, vendor, itin, amount, got, msg);
        else
            r.Taxes->GetHSTRate(TrvlCategories(category), intl, client, vendor, itin, amount, got, msg);
        QCOMPARE(got, rate);
        QCOMPARE(amount, qint64(0));
        QCOMPARE(msg, message);
    }

private slots:
    void initTestCase()
    {
        m_dbs.Create(QStringLiteral("iftaxes"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            int n = 0;
            // HST rates are in hundredths of a percent, so 1300 is Ontario's 13%. Quebec's 500 is
            // the HST part; its QST rate is not in this table.
            for (auto [code, rate] : {std::pair{"ON", 1300}, std::pair{"QC", 500}, std::pair{"BC", 500}})
                m_dbs.Exec(e,
                           QStringLiteral("insert into RegionTaxRate (RegionTaxRateNo, Agency_LinkNo, RegionCode, "
                                          "CountryCode, TaxCode, Rate) values (:N, 1, :C, 'CA', 'HST', :R)"),
                           {{QStringLiteral("N"), ++n}, {QStringLiteral("C"), QString::fromLatin1(code)},
                            {QStringLiteral("R"), double(rate)}});
            // The same code of another country never answers for Canada.
            m_dbs.Exec(e, QStringLiteral("insert into RegionTaxRate (RegionTaxRateNo, Agency_LinkNo, RegionCode, "
                                         "CountryCode, TaxCode, Rate) values (9, 1, 'NY', 'US', 'ST', 888)"));
            // The spellings are the point: "Ontario" and "O.N." both resolve to ON, "Quebec" does
            // not resolve to QC, and NY exists only as a US row. Numbers 14 and 23 have no
            // address. Those used as clients, 21 to 23, are stored with type V as well.
            Profile(e, 11, "Lakeside Hotels", "Ontario");
            Profile(e, 12, "North Tours", "O.N.");
            Profile(e, 13, "Harbour Cruises", "BC");
            Profile(e, 14, "Nowhere Inc", nullptr);
            Profile(e, 15, "Big Apple Tours", "NY");
            Profile(e, 16, "Montreal Rail", "QC");
            Profile(e, 21, "Jean Tremblay", "QC");
            Profile(e, 22, "Marie Roy", "Quebec");
            Profile(e, 23, "Paul Smith", nullptr);
            City(e, 1, "YYZ", "ON");
            City(e, 2, "YXX", nullptr);
            City(e, 3, "YZF", "NT");
        }
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    void hstRate_data()
    {
        Columns();
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The engine name keeps row names distinct when the same cases run on several engines.
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            auto row = [&](const char *Name, TrvlCategories Cat, const char *Intl, qint64 Client, qint64 Vendor,
                           const char *Itin, int Rate, const QString &Msg) {
                QTest::newRow(qPrintable(n + QLatin1String(Name)))
                    << e << int(Cat) << QString::fromLatin1(Intl) << Client << Vendor << QString::fromLatin1(Itin) << 99
                    << Rate << Msg;
            };
            // Insurance is decided before the indicator: "T" would otherwise give 5%, as the
            // transborder row shows.
            row("insurance", TC_Insurance, "T", 21, 11, "", 0, QStringLiteral("HST Not Applicable For Insurance"));
            row("international", TC_Air, "X", 21, 11, "", 0, QStringLiteral("HST Not Applicable For International"));
            // A flat 500 although vendor 11 is in Ontario, so the province is not consulted here.
            row("transborder", TC_Air, "T", 21, 11, "", 500, QStringLiteral("HST Set To 5% For TransBorder"));
            // The first city counts, with the leading space dropped and case ignored, though the
            // message keeps "yyz" as typed. Vendor 13 in BC would have given 500, so 1300 shows
            // that the city decided.
            row("car city", TC_Car, "D", 21, 13, " yyz LAX", 1300,
                QStringLiteral("HST Set to 13% for Car Booking Based on City=yyz, Province=ON"));
            // A city without a province ends in 0 and no message; the Ontario vendor is not used
            // as a fallback. The next row has a province but no rate for it, and that is reported.
            row("car city without province", TC_Car, "D", 21, 11, "YXX", 0, QString());
            row("car city of an unknown province", TC_Car, "D", 21, 11, "YZF", 0,
                QStringLiteral("HST Province Lookup for Car City Failed; City=YZF, Province=NT"));
            // Both the city and the vendor lead to 1300 here, so it is the message that shows the
            // vendor was used.
            row("vendor Ontario", TC_Hotel, "D", 21, 11, "YYZ", 1300,
                QStringLiteral("HST Set to 13% for Booking Based On Vendor Lakeside Hotels, Province=Ontario"));
            row("vendor O.N.", TC_Tour, "", 21, 12, "", 1300,
                QStringLiteral("HST Set to 13% for Booking Based On Vendor North Tours, Province=O.N."));
            row("vendor of another country's code", TC_Tour, "", 21, 15, "", 0,
                QStringLiteral("HST Province Lookup for Vendor Big Apple Tours Failed; Province=NY"));
            // The double space is expected: without an address the vendor's name comes back empty
            // too, although the profile has one.
            row("vendor without address", TC_Air, "D", 21, 14, "", 0,
                QStringLiteral("HST Province Lookup for Vendor  Failed; Province="));
            // Service fees follow the client: QC gives 500 where the vendor's Ontario would give
            // 1300.
            row("service fee", TC_ServFee, "D", 21, 11, "", 500,
                QStringLiteral("HST Set to 5% for Service Fee Booking Based On Client Jean Tremblay, Province=QC"));
            row("service fee of an unknown province", TC_ServFee, "D", 22, 11, "", 0,
                QStringLiteral("HST Province Lookup for Service Fee Booking for Client Marie Roy Failed; "
                               "Province=Quebec"));
            // Unlike a vendor without an address, such a client produces no message.
            row("service fee client without address", TC_ServFee, "D", 23, 11, "", 0, QString());
        }
    }
    void hstRate() { Check(false); }

    void qstRate_data()
    {
        Columns();
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + QLatin1Char(' ');
            auto row = [&](const char *Name, TrvlCategories Cat, qint64 Client, qint64 Vendor, int Rate,
                           const QString &Msg) {
                // Every row is international, yet the Quebec rows keep their rate, so "X" does not
                // rule out QST as it does HST.
                QTest::newRow(qPrintable(n + QLatin1String(Name)))
                    << e << int(Cat) << QStringLiteral("X") << Client << Vendor << QStringLiteral("YUL") << 9975
                    << Rate << Msg;
            };
            row("insurance", TC_Insurance, 21, 16, 0, QStringLiteral("QST Not Applicable For Insurance"));
            row("car", TC_Car, 21, 16, 0, QStringLiteral("QST Not Applicable For Car"));
            // The result is the 9975 passed in, not the 500 of the QC row: the table only decides
            // whether the province is Quebec.
            row("service fee in QC", TC_ServFee, 21, 13, 9975,
                QStringLiteral("QST Set to 9.975% for Service Fee Booking Based On Client Jean Tremblay, Province=QC"));
            // The vendor in QC does not help, because a service fee looks at the client alone. The
            // wording also differs from the HST message for this same client.
            row("service fee in Quebec", TC_ServFee, 22, 16, 0,
                QStringLiteral("QST for Service Fee Booking Ignored Because Province is not Quebec: Client Marie Roy, "
                               "Province=Quebec"));
            row("vendor in QC", TC_Rail, 23, 16, 9975,
                QStringLiteral("QST Set to 9.975% for Booking Based On Vendor Montreal Rail, Province=QC"));
            // BC has a rate row, but for QST a vendor outside Quebec is still reported as a failed
            // lookup.
            row("vendor in BC", TC_Hotel, 21, 13, 0,
                QStringLiteral("QST Province Lookup for Vendor Harbour Cruises Failed; Province=BC"));
        }
    }
    void qstRate() { Check(true); }

    // Without a Quebec row Quebec is not known: no QST, the lookup failed.
    void qstWithoutQuebecRow_data() { EngineRows(); }
    void qstWithoutQuebecRow()
    {
        QFETCH(TSqlEngine, engine);
        m_dbs.Exec(engine, QStringLiteral("update RegionTaxRate set CountryCode='XX' where RegionCode='QC'"));
        TRates r = Rates(engine);
        // Restored as soon as Rates has loaded its copy and before any comparison, since a failing
        // QCOMPARE returns at once and would leave the row changed for later tests.
        m_dbs.Exec(engine, QStringLiteral("update RegionTaxRate set CountryCode='CA' where RegionCode='QC'"));
        qint64 amount = 0;
        qint32 rate = 9975;
        QString msg;
        r.Taxes->GetQSTRate(TC_ServFee, QString(), 21, 16, QString(), amount, rate, msg);
        QCOMPARE(rate, 0);
        QCOMPARE(msg, QStringLiteral("QST Province Lookup for Service Fee Booking for Client Jean Tremblay Failed; "
                                     "Province=QC"));
        // Starting from -1 shows that a failed lookup sets the rate to 0 as well as returning
        // false.
        qint32 hst = -1;
        QVERIFY(!r.Taxes->FindProvinceRate(QStringLiteral("Quebec"), hst));
        QCOMPARE(hst, 0);
        // Spaces, the comma and case are ignored, so " on, " finds ON and its 1300.
        QVERIFY(r.Taxes->FindProvinceRate(QStringLiteral(" on, "), hst));
        QCOMPARE(hst, 1300);
    }

    // The agency's one GST rate overrides every rule, insurance too, silently.
    void globalGST_data() { EngineRows(); }
    void globalGST()
    {
        QFETCH(TSqlEngine, engine);
        SetGlobalSetting(m_dbs, engine, 54, QStringLiteral("Y"));
        // The text is a percentage and comes back in hundredths: "7.00" becomes 700.
        SetGlobalSetting(m_dbs, engine, 22, QStringLiteral("7.00"));
        TRates r = Rates(engine);
        qint64 amount = 5;
        qint32 rate = 0;
        QString msg = QStringLiteral("untouched");
        r.Taxes->GetHSTRate(TC_Insurance, QStringLiteral("X"), 21, 11, QString(), amount, rate, msg);
        // The null strings delete both settings. This waits until after the lookup, which needs
        // them, but precedes the comparisons so that a failure cannot leave the override on.
        SetGlobalSetting(m_dbs, engine, 54, QString());
        SetGlobalSetting(m_dbs, engine, 22, QString());
        QCOMPARE(rate, 700);
        QCOMPARE(amount, qint64(0));
        QCOMPARE(msg, QStringLiteral("untouched"));
    }
};

QTEST_MAIN(tst_InterfaceCommissionTaxes)
#include "tst_InterfaceCommissionTaxes.moc"
