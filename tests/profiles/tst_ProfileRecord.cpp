/*
 * Drives TdmServerProfile against real tables, one database engine per data row, and checks what
 * it stores, refuses and reads back. Each test clears the tables of its engine first, so no test
 * relies on rows another one left. A test of the module then opens a session, hands it over with
 * SetDatabaseDM, edits a record obtained from Read with its nested row sets, and saves it through
 * Apply or ApplyUpdates. The outcome is checked mostly with plain SQL through Texts, so a fault in
 * the module's reading cannot hide one in its writing. The databases in m_dbs are shared by the
 * whole class: they must be created before the first test and are dropped after the last.
 */
#include "ProfileRecordFixture.h"

using namespace ProfileRecordFixture;
using NestedRows::Column;
using NestedRows::Nested;

// The profile record of the first-generation module: the tables behind it,
// a profile with its travelers, cards and communications read and saved row
// by row in one transaction, and deletes refused while anything refers to
// the profile.
class tst_ProfileRecord : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Several rows come back joined by commas in query order, as in "10,11", so a query that
    // expects more than one row needs an order by. Counts come back as text too, hence comparisons
    // with "0" and "1".
    QString Texts(TSqlEngine E, const QString &Sql) { return m_dbs.Texts(E, Sql); }

    // Applies the record's changes; the module's message when it fails.
    static QString Apply(TdmServerProfile &M, TClientDataSet &Record)
    {
        // ApplyUpdates hands the key of the saved profile back through this argument. It is
        // dropped here; tests that need the key call ApplyUpdates themselves.
        QVariant owner;
        // Zero means that no change failed. An empty result therefore stands for success, and the
        // tests compare with QString() when they expect the save to go through.
        return M.ApplyUpdates(Record, owner) == 0 ? QString() : M.GetExceptionMsg();
    }

    // A new client with a new traveler (own address), a credit card and a
    // loyalty card of the traveler, and a profile phone.
    static std::unique_ptr<TClientDataSet> NewClient(TdmServerProfile &M)
    {
        // No stored profile has the key -1, so the record comes back without rows but with its
        // nested row sets in place, ready to take a new profile.
        auto record = Read(M, -1);
        // Negative keys are placeholders for rows not yet stored. The link fields of the child
        // rows repeat the placeholder of their parent, here -1, and the save replaces both sides
        // with the generated key. Each new row needs its own number.
        AddRow(*record, {{"ProfileNo", -1}, {"ProfileType_LinkCode", "I"}, {"Name", "Smith, Jo"},
                         {"WebPassword", "s3cret!"}});
        // Nested rows hang on the current row of their parent, so the profile row has to be added
        // before its travelers, and the traveler before its cards.
        TClientDataSet &travelers = Nested(*record, "PassengerQuery");
        // The ADDR_ fields carry the traveler's address inside the traveler row. The save splits
        // them off into a row of Address, with -5 replaced by a generated key.
        AddRow(travelers, {{"PassengerNo", -2}, {"Profile_LinkNo", -1}, {"Name", "Jo Smith"}, {"FirstName", "Jo"},
                           {"LastName", "Smith"}, {"IsPrimary", "Y"}, {"ADDR_AddressNo", -5},
                           {"ADDR_Address1", "9 Quay Rd"}, {"ADDR_City", "Oslo"}});
        // Card type 0 is the credit card, whose number must end up masked in CCNumber.
        AddRow(Nested(travelers, "PassengerCardQuery"),
               {{"CCNo", -3}, {"Passenger_LinkNo", -2}, {"CardType_LinkNo", 0}, {"CCNumber", "4111111111111111"}});
        // Card type 3 is the loyalty card, whose number stays readable in CCNumber. The pair lets
        // one save show both treatments.
        AddRow(Nested(travelers, "PassengerCardQuery"),
               {{"CCNo", -6}, {"Passenger_LinkNo", -2}, {"CardType_LinkNo", 3}, {"CCNumber", "FF123456"}});
        // This row hangs on the profile itself and not on the traveler, so it is stored with an
        // empty Passenger_LinkNo.
        AddRow(Nested(*record, "CommQuery"),
               {{"CommNo", -4}, {"Profile_LinkNo", -1}, {"CommType_LinkNo", 2}, {"CommValue", "555-0100"},
                {"IsPrimary", "Y"}});
        return record;
    }

private slots:
    // Runs once for the class. The tables are emptied by each test and not here, because every
    // test runs again for each engine.
    void initTestCase() { m_dbs.Create(QStringLiteral("profilerecord")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    // The database keeps the upper-case columns, refuses repeated link rows,
    // takes a profile's rows with it and keeps a still-linked traveler.
    void schema_data() { EngineRows(); }
    void schema()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        // Later checks rest on these rows: profiles 10 and 11, traveler 20 linked to both, and
        // traveler 21 linked to profile 10 alone. That makes three link rows in ProfilePassenger.
        SeedTravelers(m_dbs, engine);
        // Puts one row that belongs to profile 10 into each of four tables, so that the delete
        // further down has something to take along. The two updates come last to show that the
        // upper-case columns follow an update of the row.
        m_dbs.ExecAll(engine, {
            QStringLiteral("insert into Communication (CommNo, Agency_LinkNo, Profile_LinkNo, CommType_LinkNo, CommValue) "
                           "values (40, 1, 10, 3, 'jo@acme.example')"),
            QStringLiteral("insert into CC (CCNo, Agency_LinkNo, Profile_LinkNo, CardType_LinkNo, CCNumber) values (41, 1, 10, 3, 'X1')"),
            QStringLiteral("insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, MarketingType_LinkNo, "
                           "MarketingValue) values (42, 1, 10, 1, 'GOLF')"),
            QStringLiteral("insert into ProfileMarketing (Agency_LinkNo, Profile_LinkNo, Code_LinkNo, Checked) values (1, 10, 7, 'Y')"),
            QStringLiteral("update Profile set Name='Acme Travel Co' where ProfileNo=10"),
            QStringLiteral("update Passenger set FirstName='ann', LastName='lee' where PassengerNo=20"),
        });
        // The test never writes NameUpper, so its value can only come from the database following
        // the update of Name.
        QCOMPARE(Texts(engine, QStringLiteral("select NameUpper from Profile where ProfileNo=10")), QStringLiteral("ACME TRAVEL CO"));
        // The two name parts were updated to lower case above and come back in upper case.
        // NameUpper still follows the seeded Name, which that update left alone.
        QCOMPARE(Texts(engine, QStringLiteral("select NameUpper || '/' || FirstNameUpper || '/' || LastNameUpper from "
                                              "Passenger where PassengerNo=20")),
                 QStringLiteral("ANN LEE/ANN/LEE"));
        // CommunicationNo was not given in the insert, yet it repeats CommNo, here 40.
        QCOMPARE(Texts(engine, QStringLiteral("select CommValueUpper || '/' || CommunicationNo from Communication")),
                 QStringLiteral("JO@ACME.EXAMPLE/40"));
        // No insert in this test supplies these card types; they have to be present even after the
        // tables were cleared.
        QCOMPARE(Texts(engine, QStringLiteral("select Description from CARDTYPE order by CardTypeNo")),
                 QStringLiteral("Credit Card,Bank Account"));
        // Repeated link rows are refused.
        for (const char *again : {"insert into ProfilePassenger (Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo) values (1, 10, 21)",
                                  "insert into Marketing (MarketingNo, Agency_LinkNo, Profile_LinkNo, MarketingType_LinkNo, "
                                  "MarketingValue) values (43, 1, 10, 1, 'GOLF')",
                                  "insert into ProfileMarketing (Agency_LinkNo, Profile_LinkNo, Code_LinkNo, Checked) "
                                  "values (1, 10, 7, 'N')"})
            QVERIFY2(!RaisedText([&] { m_dbs.Exec(engine, QLatin1String(again)); }).isEmpty(), again);
        // A traveler still linked to a profile stays.
        QVERIFY(!RaisedText([&] { m_dbs.Exec(engine, QStringLiteral("delete from Passenger where PassengerNo=21")); }).isEmpty());
        // Goes straight to the database without the module, so whatever disappears with the
        // profile is removed by the schema's own rules.
        m_dbs.Exec(engine, QStringLiteral("delete from Profile where ProfileNo=10"));
        // Each of these tables held exactly one row, for profile 10, so a count of 0 shows that
        // the row went with its profile.
        for (const char *t : {"Communication", "CC", "Marketing", "ProfileMarketing"})
            QCOMPARE(Texts(engine, QStringLiteral("select count(*) from %1").arg(QLatin1String(t))), QStringLiteral("0"));
        // Of the three links, the two of profile 10 are gone. The one between profile 11 and the
        // shared traveler 20 must survive.
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo from ProfilePassenger")), QStringLiteral("11"));
        // Profile keys start past the spoiled-ticket profiles.
        QVERIFY(m_dbs.Value(engine, QStringLiteral("select ProfileNo from Profile where ProfileNo=11")).isValid());
    }

    // What clients owe: bookings of their invoices less client payments and
    // credit not yet applied; voided bookings and vendors do not count.
    void clientBalances_data() { EngineRows(); }
    void clientBalances()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        // Invoice 50 of client 10 carries booking 51 with 10000 + 1300 = 11300, and booking 52
        // with 7000, which is voided and left out. Of the payments, 3000 is the client's and
        // counts, while the 900 marked 'V' does not. Profile 12 is a vendor without any invoice.
        m_dbs.ExecAll(engine, {
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, UnappliedBalance) values (10, 1, 'I', 1500)"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode) values (12, 1, 'V')"),
            QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, Client_LinkNo, PayStatus_LinkCode) values (50, 1, 10, 'O')"),
            QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TotalFare, Tax1Amt, "
                           "ClientPayStatus_LinkCode) values (51, 1, 50, 10000, 1300, 'O')"),
            QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, TotalFare, "
                           "ClientPayStatus_LinkCode) values (52, 1, 50, 7000, 'V')"),
            QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Invoice_LinkNo, ProfileType_LinkCode, Amount) "
                           "values (53, 1, 50, 'I', 3000)"),
            QStringLiteral("insert into PayDtl (PayDtlNo, Agency_LinkNo, Invoice_LinkNo, ProfileType_LinkCode, Amount) "
                           "values (54, 1, 50, 'V', 900)"),
        });
        // A null argument asks for no particular client, so the result lists every client. Just
        // one row for profile 10 is expected, because the vendor 12 must not appear.
        QCOMPARE(Texts(engine, QStringLiteral("select profileno || ':' || InvoiceAmt || ':' || UnappliedBalance || ':' || "
                                              "AppExCr from clientbalances(null)")),
                 QStringLiteral("10:11300:1500:3000"));
        auto session = Session(m_dbs, engine);
        TdmServerProfile m;
        m.SetDatabaseDM(session.get());
        // 11300 booked less 1500 unapplied and 3000 paid leaves 6800. The cast is needed because
        // QCOMPARE wants the same type on both sides.
        QCOMPARE(m.GetProfileOpenBalance(10), qint64(11300 - 1500 - 3000));
        // A profile without a row in the balances owes 0; it is not an error.
        QCOMPARE(m.GetProfileOpenBalance(12), qint64(0));
    }

    // A new profile, traveler, traveler cards and communication get keys
    // from their generators and point at their new parents.
    void newProfileKeys_data() { EngineRows(); }
    void newProfileKeys()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        auto session = Session(m_dbs, engine);
        TdmServerProfile m;
        m.SetDatabaseDM(session.get());
        // The record holds only placeholder keys at this point, from -1 to -6.
        auto record = NewClient(m);
        QVariant owner;
        // Calls ApplyUpdates directly, because the key handed back in owner is needed for all the
        // checks that follow.
        QCOMPARE(m.ApplyUpdates(*record, owner), 0);
        const qint64 profile = owner.toLongLong();
        // A key above 3 also rules out the placeholder -1 and the 0 that an unset QVariant would
        // convert to.
        QVERIFY(profile > 3);
        // The key reported to the caller has to be the one stored, and the table holds no second
        // profile.
        QCOMPARE(Texts(engine, QStringLiteral("select ProfileNo from Profile")), QString::number(profile));
        // Whether a traveler is the primary one is stored in the link row and not in Passenger.
        // Finding the link by the new profile key shows that Profile_LinkNo no longer holds -1.
        const QString traveler = Texts(engine, QStringLiteral("select Passenger_LinkNo from ProfilePassenger where "
                                                              "Profile_LinkNo=%1 and IsPrimary='Y'").arg(profile));
        QVERIFY(traveler.toLongLong() > 0);
        // Both cards must have followed their traveler from -2 to the generated key, and have
        // received keys of their own in place of -3 and -6.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from CC where CCNo>0 and Passenger_LinkNo=%1").arg(traveler)),
                 QStringLiteral("2"));
        // The empty Passenger_LinkNo shows that the communication was stored for the profile and
        // not for its traveler.
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo from Communication where CommNo>0 and "
                                              "Passenger_LinkNo is null")),
                 QString::number(profile));
        // The record never set Passenger.Address_LinkNo. The join succeeds only if the save stored
        // the address under a new key and wrote that key into the traveler.
        QCOMPARE(Texts(engine, QStringLiteral("select a.City from Address a join Passenger p on p.Address_LinkNo=a.AddressNo "
                                              "where p.PassengerNo=%1 and a.AddressNo>0").arg(traveler)),
                 QStringLiteral("Oslo"));
        // An insert fills both stamps, with the name of the session's user.
        QCOMPARE(Texts(engine, QStringLiteral("select CreateBy || '/' || ModifyBy from Profile")), QStringLiteral("TESTER/TESTER"));
        // A credit card is stored masked beside its enciphered number; a
        // loyalty card as typed.
        const QString card = Texts(engine, QStringLiteral("select CCNumber from CC where CardType_LinkNo=0"));
        // The last four digits stay readable in the masked number.
        QVERIFY(card.endsWith(QStringLiteral("1111")));
        // These are the first eight digits of the number, and its only 4 is the leading one, so
        // this fails if the beginning is kept in the clear.
        QVERIFY(!card.contains(QStringLiteral("41111111")));
        // The loyalty card has an enciphered number as well, although its CCNumber is readable.
        // That is why the count is 2 and not 1.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from CC where NumberEncrypt is not null")), QStringLiteral("2"));
        QCOMPARE(Texts(engine, QStringLiteral("select CCNumber from CC where CardType_LinkNo=3")), QStringLiteral("FF123456"));
        // The web password is kept enciphered only.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Profile where WebPassword is null and "
                                              "WebPasswordEncrypt is not null")),
                 QStringLiteral("1"));
        // A fresh read shows what was stored, while the record above still holds what was typed.
        auto back = Read(m, profile);
        // The password does not come back in readable form, not even to the session that has just
        // saved it.
        QVERIFY(back->FieldByName(QStringLiteral("WebPassword"))->IsNull());
        // There is one traveler, so the nested row set already stands on it and no Locate is
        // needed.
        QCOMPARE(Nested(*back, "PassengerQuery").FieldByName(QStringLiteral("ADDR_City"))->AsString(), QStringLiteral("Oslo"));
        QCOMPARE(Nested(*back, "CommQuery").FieldByName(QStringLiteral("CommValue"))->AsString(), QStringLiteral("555-0100"));
    }

    // Full numbers are read only with the right, and each one shown is logged.
    void fullNumbers_data()
    {
        // The noCCData column is a QVariant because the argument is optional: an invalid value
        // means that the caller said nothing, which counts as false.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QVariant>("noCCData");
        QTest::addColumn<bool>("shown");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Of the three cases per engine, this is the one that shows the number. It takes both
            // the right and a caller who did not ask to leave card data out.
            QTest::newRow(qPrintable(n + " allowed")) << e << true << QVariant() << true;
            QTest::newRow(qPrintable(n + " not allowed")) << e << false << QVariant() << false;
            QTest::newRow(qPrintable(n + " allowed, no card data")) << e << true << QVariant(true) << false;
        }
    }
    void fullNumbers()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, allowed);
        QFETCH(QVariant, noCCData);
        QFETCH(bool, shown);
        Clear(m_dbs, engine);
        // The record is written by one session and read by another, so the reader's rights cannot
        // affect how the cards were stored.
        auto writer = Session(m_dbs, engine);
        TdmServerProfile w;
        w.SetDatabaseDM(writer.get());
        auto record = NewClient(w);
        QVariant owner;
        QCOMPARE(w.ApplyUpdates(*record, owner), 0);

        // The fourth argument is the right to see full numbers; the third is the profile access
        // level, kept at 2 so that only the right varies.
        auto reader = Session(m_dbs, engine, 2, allowed);
        TdmServerProfile m;
        m.SetDatabaseDM(reader.get());
        auto back = Read(m, owner.toLongLong(), noCCData);
        // The cards lie two levels down, under the current traveler of the record.
        TClientDataSet &cards = Nested(Nested(*back, "PassengerQuery"), "PassengerCardQuery");
        // The traveler has two cards, so the row set must be moved to the credit card before its
        // fields are read.
        QVERIFY(Locate(cards, "CardType_LinkNo", 0));
        // A number that may not be shown leaves the field empty and raises no error.
        QCOMPARE(cards.FieldByName(QStringLiteral("NumberDecrypt"))->AsString(),
                 shown ? QStringLiteral("4111111111111111") : QString());
        // The enciphered number is held back only when the caller asked for no card data. A reader
        // without the right still receives it, but gets no deciphered one.
        QCOMPARE(cards.FieldByName(QStringLiteral("NumberEncrypt"))->IsNull(), noCCData.toBool());
        // Reading the record deciphers both of the traveler's cards, so two entries are logged.
        // The 0 in the other cases also shows that the writer's save logged no view.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from ChangeLog where LogAction='View Encrypted Field'")),
                 shown ? QStringLiteral("2") : QStringLiteral("0"));
    }

    // An existing traveler of another profile, inserted as a new traveler
    // row, is updated and linked.
    void existingTravelerLinked_data() { EngineRows(); }
    void existingTravelerLinked()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        SeedTravelers(m_dbs, engine);
        // The new client starts without travelers, so every link of profile 12 checked below comes
        // from the save.
        m_dbs.Exec(engine, QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) values (12, 1, 'I', 'Cy')"));
        auto session = Session(m_dbs, engine);
        TdmServerProfile m;
        m.SetDatabaseDM(session.get());
        auto record = Read(m, 12);
        // The row is an insert in the change set, but its key 21 is positive and already stored.
        // The save must therefore update that traveler and add a link, where a negative key would
        // have created a new one.
        AddRow(Nested(*record, "PassengerQuery"),
               {{"PassengerNo", 21}, {"Profile_LinkNo", 12}, {"Name", "Bo Ray Jr"}, {"Relationship", "Son"}});
        QCOMPARE(Apply(m, *record), QString());
        QCOMPARE(Texts(engine, QStringLiteral("select Name from Passenger where PassengerNo=21")), QStringLiteral("Bo Ray Jr"));
        // Relationship belongs to the link: profile 12 gets "Son", while the older link of profile
        // 10 keeps none. The coalesce is needed because joining a null with || would turn the
        // whole text into null.
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo || ':' || coalesce(Relationship, '') from "
                                              "ProfilePassenger where Passenger_LinkNo=21 order by Profile_LinkNo")),
                 QStringLiteral("10:,12:Son"));
        auto back = Read(m, 12);
        // The count covers the links of traveler 21 to profiles 10 and 12.
        QCOMPARE(Nested(*back, "PassengerQuery").FieldByName(QStringLiteral("LinkedProfileCount"))->AsInteger(), 2);
    }

    // A second primary traveler clears the first within this profile only.
    void secondPrimary_data() { EngineRows(); }
    void secondPrimary()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        SeedTravelers(m_dbs, engine);
        auto session = Session(m_dbs, engine);
        TdmServerProfile m;
        m.SetDatabaseDM(session.get());
        auto record = Read(m, 10);
        TClientDataSet &travelers = Nested(*record, "PassengerQuery");
        QVERIFY(Locate(travelers, "PassengerNo", 21));
        // Only traveler 21 is edited. The row of traveler 20, primary until now, is not touched in
        // the record.
        EditRow(travelers, {{"IsPrimary", "Y"}});
        QCOMPARE(Apply(m, *record), QString());
        // The save itself turned 10:20 to N. Traveler 20 stays primary in profile 11, because the
        // flag sits in the link row of each profile and not in the traveler.
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo || ':' || Passenger_LinkNo || ':' || IsPrimary from "
                                              "ProfilePassenger order by Profile_LinkNo, Passenger_LinkNo")),
                 QStringLiteral("10:20:N,10:21:Y,11:20:Y"));
    }

    // Clearing every address text of a traveler deletes its address.
    void clearedAddress_data() { EngineRows(); }
    void clearedAddress()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        SeedTravelers(m_dbs, engine);
        auto session = Session(m_dbs, engine);
        TdmServerProfile m;
        m.SetDatabaseDM(session.get());
        auto record = Read(m, 10);
        TClientDataSet &travelers = Nested(*record, "PassengerQuery");
        QVERIFY(Locate(travelers, "PassengerNo", 20));
        // Makes sure that there is an address to lose; without it the count of 0 below would prove
        // nothing.
        QCOMPARE(travelers.FieldByName(QStringLiteral("ADDR_Address1"))->AsString(), QStringLiteral("1 Main St"));
        // A default QVariant sets a field to null. The address key is emptied together with the
        // texts, so the save cannot rely on the new value of the key to find the row to delete.
        EditRow(travelers, {{"ADDR_AddressNo", QVariant()}, {"ADDR_Address1", QVariant()}, {"ADDR_City", QVariant()}});
        QCOMPARE(Apply(m, *record), QString());
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Address")), QStringLiteral("0"));
        // The traveler itself stays, and its link to the deleted address is emptied.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Passenger where PassengerNo=20 and Address_LinkNo is null")),
                 QStringLiteral("1"));
    }

    // A card number changed later is enciphered again and masked; the card
    // update touching no row fails the save.
    void changedCard_data() { EngineRows(); }
    void changedCard()
    {
        QFETCH(TSqlEngine, engine);
        Clear(m_dbs, engine);
        m_dbs.Exec(engine, QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) values (10, 1, 'C', 'Acme')"));
        // The right to see full numbers is needed here, since NumberDecrypt would otherwise be
        // empty and could not show what was enciphered.
        auto session = Session(m_dbs, engine, 2, true);
        TdmServerProfile m;
        m.SetDatabaseDM(session.get());
        auto record = Read(m, 10);
        // This card belongs to the profile and not to a traveler, so it goes into CardQuery of the
        // record itself.
        AddRow(Nested(*record, "CardQuery"), {{"CCNo", -2}, {"Profile_LinkNo", 10}, {"CardType_LinkNo", 6},
                                              {"CCNumber", "000123456789"}, {"CardDescription", "021000021"}});
        QCOMPARE(Apply(m, *record), QString());
        // Read anew so that the checks below see the stored card, with its generated key, and not
        // the values typed above.
        record = Read(m, 10);
        TClientDataSet &cards = Nested(*record, "CardQuery");
        QCOMPARE(cards.FieldByName(QStringLiteral("NumberDecrypt"))->AsString(), QStringLiteral("000123456789"));
        // CardTypeDesc was never entered; the read supplies it from the card type 6.
        QCOMPARE(cards.FieldByName(QStringLiteral("CardTypeDesc"))->AsString(), QStringLiteral("Bank Account"));
        // Number and name change in one update, so the save has to encipher the number and still
        // carry the ordinary field through.
        EditRow(cards, {{"CCNumber", "000987654321"}, {"NameOnAcct", "Acme Ltd"}});
        QCOMPARE(Apply(m, *record), QString());
        // Assigning record destroys the data set that cards refers to. From here on only the new
        // reference below may be used.
        record = Read(m, 10);
        TClientDataSet &again = Nested(*record, "CardQuery");
        QCOMPARE(again.FieldByName(QStringLiteral("NumberDecrypt"))->AsString(), QStringLiteral("000987654321"));
        // The text looked for is the beginning of the new number, which the mask must cover after
        // an update just as after an insert.
        QVERIFY(!again.FieldByName(QStringLiteral("CCNumber"))->AsString().contains(QStringLiteral("0009876")));
        QCOMPARE(again.FieldByName(QStringLiteral("NameOnAcct"))->AsString(), QStringLiteral("Acme Ltd"));
        // Deleted meanwhile: the update finds no row.
        m_dbs.Exec(engine, QStringLiteral("delete from CC"));
        // The record was read before the delete and still holds the card, so its update matches no
        // row. The module reports that as an error, because the change would otherwise be lost
        // without notice.
        EditRow(again, {{"NameOnAcct", "Gone"}});
        QCOMPARE(Apply(m, *record), QStringLiteral("Error Updating Credit Card"));
    }

    // Saving needs the right to write profiles; nothing is kept without it.
    void savePermission_data()
    {
        // The levels are codes and not a scale: 1 and 4 may save, while 0 and 3 may not. A test
        // such as "at least 1" would wrongly let 3 through.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("saved");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " read only")) << e << 0 << false;
            QTest::newRow(qPrintable(n + " none")) << e << 3 << false;
            QTest::newRow(qPrintable(n + " read/write")) << e << 1 << true;
            QTest::newRow(qPrintable(n + " create")) << e << 4 << true;
        }
    }
    void savePermission()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, level);
        QFETCH(bool, saved);
        Clear(m_dbs, engine);
        auto session = Session(m_dbs, engine, level);
        TdmServerProfile m;
        m.SetDatabaseDM(session.get());
        // Reading an empty record works at every level listed; the right to write is checked when
        // the changes are applied.
        auto record = NewClient(m);
        QCOMPARE(Apply(m, *record), saved ? QString() : QStringLiteral("No permission to insert/update profiles."));
        // Profile and traveler are counted separately to show that a refused save leaves neither
        // of them behind.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Profile")), saved ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Passenger")), saved ? QStringLiteral("1") : QStringLiteral("0"));
    }

    // A profile is deleted only while nothing refers to it, whether through
    // DeleteRecord or as a deleted row of a change set.
    void deleteRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("changeSet");
        QTest::addColumn<QString>("reference");
        QTest::addColumn<QString>("message");
        // Each pair is a statement that makes one row refer to profile 10, and the message
        // expected from it. The message for UserProfile includes the login name of the referring
        // row, AGENTJO.
        const QList<QPair<QString, QString>> refs{
            {QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Vendor_LinkNo) values (70, 1, 10)"),
             QStringLiteral("Invoice Bookings exist for this Vendor Profile. Delete those Invoice Bookings before deleting "
                            "this Vendor Profile.")},
            {QStringLiteral("insert into Payment (PaymentNo, Agency_LinkNo, Profile_LinkNo) values (71, 1, 10)"),
             QStringLiteral("Payments exist for this Profile. Delete those Payments before deleting this Profile.")},
            {QStringLiteral("update Profile set PrimaryAgent_LinkNo=10 where ProfileNo=11"),
             QStringLiteral("Cannot delete Agent because it is listed as the Primary Agent in some client profiles.")},
            {QStringLiteral("insert into VIRTPUB (VirtPubNo, Agency_LinkNo, Agent_LinkNo) values (72, 1, 10)"),
             QStringLiteral("Cannot delete Agent profile because Virtuoso Publication references it.")},
            {QStringLiteral("insert into UserProfile (UserProfileNo, Agency_LinkNo, LoginName, QMPDefAgentProfile_LinkNo) "
                            "values (90, 1, 'AGENTJO', 10)"),
             QStringLiteral("You must clear the Primary Agent field for USER PROFILE AGENTJO in order to delete this agent profile")},
            {QStringLiteral("insert into Inventory (InventoryNo, Agency_LinkNo, Vendor_LinkNo) values (73, 1, 10)"),
             QStringLiteral("Inventories exist for this Vendor Profile. Delete those Inventories before deleting this "
                            "Vendor Profile.")},
        };
        // Crosses six references with two ways of deleting, which gives 12 rows per engine. The
        // first 24 characters of the message are enough to keep the row names apart: the two that
        // start alike differ in their last four, "beca" against "prof".
        for (TSqlEngine e : TestDatabases::Engines())
            for (bool changeSet : {false, true})
                for (const auto &r : refs)
                    QTest::newRow(qPrintable(QStringLiteral("%1 %2 %3").arg(TestDatabases::EngineName(e),
                                                                            changeSet ? QStringLiteral("change set")
                                                                                      : QStringLiteral("DeleteRecord"),
                                                                            r.second.left(24))))
                        << e << changeSet << r.first << r.second;
    }
    void deleteRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, changeSet);
        QFETCH(QString, reference);
        QFETCH(QString, message);
        Clear(m_dbs, engine);
        SeedTravelers(m_dbs, engine);
        // Must run after the seeding, since one of the references is an update of the seeded
        // profile 11.
        m_dbs.Exec(engine, reference);
        auto session = Session(m_dbs, engine);
        TdmServerProfile m;
        m.SetDatabaseDM(session.get());
        if (changeSet) {
            auto record = Read(m, 10);
            // Only marks the profile as deleted in the change set. The database is not asked until
            // the set is applied.
            record->Delete();
            QCOMPARE(Apply(m, *record), message);
        } else {
            // DeleteRecord reports a refusal by raising, where ApplyUpdates returns a count and
            // keeps the message. RaisedText brings both ways to the same text.
            QCOMPARE(RaisedText([&] { m.DeleteRecord(10); }), message);
        }
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Profile where ProfileNo=10")), QStringLiteral("1"));
        // All three links are still there, so the refused delete did not remove the travelers'
        // links on its way.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from ProfilePassenger")), QStringLiteral("3"));
    }

    // Deleting needs level 2; a deleted profile takes its own travelers, the
    // shared one stays with the other profile.
    void deleteProfile_data()
    {
        // An empty message means that the delete is expected to succeed; the checks on the tables
        // are chosen by it.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("changeSet");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines())
            for (bool changeSet : {false, true}) {
                const QString n = TestDatabases::EngineName(e) + (changeSet ? QStringLiteral(" change set") : QString());
                QTest::newRow(qPrintable(n + " deleted")) << e << changeSet << 2 << QString();
                QTest::newRow(qPrintable(n + " read/write only")) << e << changeSet << 1
                                                                  << QStringLiteral("No permission to delete profiles");
            }
    }
    void deleteProfile()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, changeSet);
        QFETCH(int, level);
        QFETCH(QString, message);
        Clear(m_dbs, engine);
        SeedTravelers(m_dbs, engine);
        // An agent assigned to the client does not hold up the delete, unlike the references in
        // deleteRefused. The row has to go with the profile.
        m_dbs.Exec(engine, QStringLiteral("insert into ClientAgent (RecNo, Agency_LinkNo, Client_LinkNo, Agent_LinkNo) values (80, 1, 10, 11)"));
        auto session = Session(m_dbs, engine, level);
        TdmServerProfile m;
        m.SetDatabaseDM(session.get());
        if (changeSet) {
            auto record = Read(m, 10);
            record->Delete();
            QCOMPARE(Apply(m, *record), message);
        } else {
            QCOMPARE(RaisedText([&] { m.DeleteRecord(10); }), message);
        }
        // From here on the same queries serve both outcomes; a refused delete must leave every
        // table as it was seeded.
        const bool deleted = message.isEmpty();
        QCOMPARE(Texts(engine, QStringLiteral("select ProfileNo from Profile order by ProfileNo")),
                 deleted ? QStringLiteral("11") : QStringLiteral("10,11"));
        // Traveler 21 was linked to profile 10 alone and goes with it. Traveler 20 is still linked
        // to profile 11 and stays.
        QCOMPARE(Texts(engine, QStringLiteral("select PassengerNo from Passenger order by PassengerNo")),
                 deleted ? QStringLiteral("20") : QStringLiteral("20,21"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from ClientAgent")), deleted ? QStringLiteral("0") : QStringLiteral("1"));
    }

    // Other applications: the customer-relationship side by the rights of
    // the profile's kind, any other only for administrators.
    void deleteByOtherApplications_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("appType");
        QTest::addColumn<int>("authorization");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            // Application type 2000 is refused although the authorization is 2, the value that
            // suffices for type 3 below. The message names the kind of profile 10, Corporate,
            // because the right is looked up by kind.
            QTest::newRow(qPrintable(n + " relationship, no right")) << e << 2000 << 2
                                                                     << QStringLiteral("No permission to delete Corporate profiles");
            // For type 3 the authorization alone decides: 1 is refused and 2 may delete.
            QTest::newRow(qPrintable(n + " other, user")) << e << 3 << 1 << QStringLiteral("No permission to delete profiles");
            QTest::newRow(qPrintable(n + " other, administrator")) << e << 3 << 2 << QString();
        }
    }
    void deleteByOtherApplications()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, appType);
        QFETCH(int, authorization);
        QFETCH(QString, message);
        Clear(m_dbs, engine);
        SeedTravelers(m_dbs, engine);
        auto session = Session(m_dbs, engine);
        // Both values have to be set before the delete, which takes its decision from the session.
        session->SetAppType(appType);
        session->SetUserAuthorization(authorization);
        TdmServerProfile m;
        m.SetDatabaseDM(session.get());
        QCOMPARE(RaisedText([&] { m.DeleteRecord(10); }), message);
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from Profile where ProfileNo=10")),
                 message.isEmpty() ? QStringLiteral("0") : QStringLiteral("1"));
    }
};

// Supplies the main function without a GUI application, so the tests also run where there is no
// display. The moc file is included after the class because a Q_OBJECT class defined in a source
// file needs it there.
QTEST_GUILESS_MAIN(tst_ProfileRecord)
#include "tst_ProfileRecord.moc"
