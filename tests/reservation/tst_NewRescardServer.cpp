/*
 * Checks how the server card module reads, saves and deletes a card, mostly by changing it in the
 * client module, applying the updates and then querying the tables with SQL. Seed wipes and
 * refills the tables at the start of a test, so tests do not depend on each other's rows. A
 * TSession then fixes the application type and authorization, and either Card loads a card through
 * the client or Module calls the server class directly. Rows of agency 2 are mixed in among those
 * of agency 1 to show that reads and deletes keep to one agency. Expected results are often
 * comma-joined column values, so their order counts as well.
 */
#include "../setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/QMUserPermissions.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "framework/server/ServerModuleFactory.h"
#include "reservation/client/TDMLocalNewResCard.h"
#include "reservation/server/TdmServerNewRescard.h"

// The reservation-card server module on a real database, mostly through
// the card's client module in-process: the card read with every nested
// part (the agency's rows only), travelers keyed before their reservation
// and provider travelers point at them, card numbers masked and enciphered,
// the rights of each kind of session, and the delete with its refusals.
class tst_NewRescardServer : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    static TClientDataSet &Nested(TClientDataSet &Ds, const char *Name)
    {
        return *static_cast<TDataSetField *>(Ds.FieldByName(QString::fromLatin1(Name)))->NestedDataSet();
    }
    // Joins one field over all rows in the dataset's current order. A null reads as empty text, so
    // a second row without a value still leaves its comma, as in 'Jane,'. The cursor ends on the
    // first row, which also resets the lists nested below it.
    static QString Column(TClientDataSet &Ds, const char *Name)
    {
        QStringList values;
        for (Ds.First(); !Ds.Eof(); Ds.Next())
            values << Ds.FieldByName(QString::fromLatin1(Name))->AsString();
        Ds.First();
        return values.join(QLatin1Char(','));
    }
    // The dataset must already be in edit or insert state. QVariantMap runs through its keys in
    // sorted order, not as written: of resCardNo, profile_LinkNo and tripTitle, profile_LinkNo is
    // set first. No field set here may rely on another being set before it.
    static void Set(TClientDataSet &Ds, const QVariantMap &Values)
    {
        for (auto it = Values.begin(); it != Values.end(); ++it)
            Ds.FieldByName(it.key())->SetValue(it.value());
    }
    // The posted row stays current, so rows appended to its nested lists right afterwards fall
    // under it. Tests that build a tree rely on this and append each parent just before its
    // children.
    static void Append(TClientDataSet &Ds, const QVariantMap &Values)
    {
        Ds.Append();
        Set(Ds, Values);
        Ds.Post();
    }

    // Card 1 of agency 1 with everything below it; card 2 of agency 2 and
    // rows of agency 2 hung under card 1, which agency 1 never sees.
    void Seed(TSqlEngine E)
    {
        // Segments go before providers, providers before reservations and reservations before
        // cards, so none of these rows is left pointing at a deleted one. Whole tables are
        // emptied, which also removes what an earlier test saved under new keys.
        for (const char *t : {"ResCardSegment", "ResProvPassengers", "ResCardProvider", "ResCardAmount",
                              "ResrvtnPassengers", "ResCardMoreField", "RESCARDRESERVATION", "ResCardPassengers",
                              "ResCardDestination", "AttachmentResCard", "Attachment", "Activity", "Booking", "ResCard",
                              "Passenger", "Profile", "TravelCategory"})
            m_dbs.Exec(E, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        // Parents are inserted before the rows that name them. Rows 12, 31 and 52 are agency 2's
        // rows under card 1, while card 2 with reservation 21 belongs wholly to agency 2.
        // Reservation 20 starts with payment method 1 and the check number 1001, with no
        // enciphered copy. Several tests name these keys directly, so a changed number here has to
        // be changed there too.
        m_dbs.ExecAll(E, {
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (100, 1, 'Client')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (200, 1, 'Sea Lines')"),
            QStringLiteral("insert into TravelCategory (TravelCategoryNo, TravelCategory) values (4, 'Cruise')"),
            QStringLiteral("insert into Passenger (PassengerNo, Agency_LinkNo, Name, FirstName, MiddleInit, LastName, "
                           "CourtesyTitle) values (60, 1, 'Doe/Jane', 'Jane', 'Q', 'Doe', 'Ms')"),
            QStringLiteral("insert into ResCard (ResCardNo, Agency_LinkNo, Profile_LinkNo, TripTitle) values (1, 1, 100, "
                           "'Caribbean')"),
            QStringLiteral("insert into ResCard (ResCardNo, Agency_LinkNo, Profile_LinkNo, TripTitle) values (2, 2, 100, "
                           "'Other agency')"),
            QStringLiteral("insert into ResCardPassengers (ResCardPassengerNo, Agency_LinkNo, ResCard_LinkNo, "
                           "Passenger_LinkNo, PassName, SortNo) values (10, 1, 1, 60, 'Doe/Jane', 1)"),
            QStringLiteral("insert into ResCardPassengers (ResCardPassengerNo, Agency_LinkNo, ResCard_LinkNo, PassName, "
                           "MiddleName, SortNo) values (11, 1, 1, 'Roe/Rick', 'R', 2)"),
            QStringLiteral("insert into ResCardPassengers (ResCardPassengerNo, Agency_LinkNo, ResCard_LinkNo, PassName) "
                           "values (12, 2, 1, 'Foreign/Traveler')"),
            QStringLiteral("insert into ResCardDestination (ResCardDestinationNo, Agency_LinkNo, ResCard_LinkNo, "
                           "Destination) values (15, 1, 1, 'Nassau')"),
            QStringLiteral("insert into RESCARDRESERVATION (ReservationNo, Agency_LinkNo, ResCard_LinkNo, Vendor_LinkNo, "
                           "TravelCategory_LinkNo, SortNo, Pay1PayMethod_LinkNo, Pay1CheckCCNo, CCDataMasked) values "
                           "(20, 1, 1, 200, 4, 1, 1, '1001', 'N')"),
            QStringLiteral("insert into RESCARDRESERVATION (ReservationNo, Agency_LinkNo, ResCard_LinkNo, Vendor_LinkNo, "
                           "TravelCategory_LinkNo) values (21, 2, 2, 200, 4)"),
            QStringLiteral("insert into ResCardAmount (AmountNo, Agency_LinkNo, Reservation_LinkNo, Description, "
                           "TravelCategory_LinkNo, Base) values (30, 1, 20, 'Port fee', 4, 12.5)"),
            QStringLiteral("insert into ResCardAmount (AmountNo, Agency_LinkNo, Reservation_LinkNo, Description) "
                           "values (31, 2, 20, 'Foreign')"),
            QStringLiteral("insert into ResCardProvider (ProviderNo, Agency_LinkNo, Reservation_LinkNo, "
                           "ServiceProviderName, Base) values (40, 1, 20, 'Sea Lines Ship', 90000)"),
            QStringLiteral("insert into ResCardSegment (ResCardSegmentNo, Agency_LinkNo, Provider_LinkNo, StartCity, "
                           "EndCity, SortNo) values (50, 1, 40, 'MIA', 'NAS', 2)"),
            QStringLiteral("insert into ResCardSegment (ResCardSegmentNo, Agency_LinkNo, Provider_LinkNo, StartCity, "
                           "EndCity, SortNo) values (51, 1, 40, 'NAS', 'MIA', 1)"),
            QStringLiteral("insert into ResCardSegment (ResCardSegmentNo, Agency_LinkNo, Provider_LinkNo, StartCity) "
                           "values (52, 2, 40, 'XXX')"),
            QStringLiteral("insert into ResProvPassengers (ProvPassengerNo, Agency_LinkNo, Provider_LinkNo, "
                           "ResCardPassenger_LinkNo, SeatNo) values (55, 1, 40, 11, '12A')"),
            QStringLiteral("insert into ResrvtnPassengers (ResrvtnPassengerNo, Agency_LinkNo, Reservation_LinkNo, "
                           "ResCardPassenger_LinkNo, Base) values (25, 1, 20, 10, 45000)"),
            QStringLiteral("insert into ResCardMoreField (ResCardMoreFieldNo, Agency_LinkNo, ResCard_LinkNo, "
                           "ResCardMoreFieldCat_LinkNo, FieldValue) values (70, 1, 1, 1, 'Card field')"),
            QStringLiteral("insert into ResCardMoreField (ResCardMoreFieldNo, Agency_LinkNo, ResCard_LinkNo, "
                           "Reservation_LinkNo, ResCardMoreFieldCat_LinkNo, FieldValue) values (71, 1, 1, 20, 2, "
                           "'Reservation field')"),
            QStringLiteral("insert into Attachment (AttachNo, Agency_LinkNo, Filename) values (80, 1, 'ticket.pdf')"),
            QStringLiteral("insert into AttachmentResCard (Attachment_LinkNo, Rescard_LinkNo, Agency_LinkNo) values (80, "
                           "1, 1)"),
        });
    }

    struct TSession : TSetupSession
    {
        // The defaults are the pair that rights_data lists as the back-office administrator, who
        // may read, save and delete. Tests that are not about rights can therefore leave both out.
        TSession(TTestDatabase &Db, int AppType = 1, int Authorization = 2) : TSetupSession(Db, 1)
        {
            Database->SetAppType(AppType);
            Database->SetUserAuthorization(Authorization);
        }
    };
    // The card works on the session's connection by plain pointer, so the session has to outlive
    // it. Called without a number it loads the seeded card 1.
    static std::unique_ptr<TDMLocalNewResCard> Card(TSession &S, qint64 RecNo = 1)
    {
        auto card = TDMBaseLocalDatasnap::Create<TDMLocalNewResCard>(S.Connection.get());
        card->LoadRecord(RecNo, QStringLiteral("recNo"), false);
        return card;
    }
    // The module on its own, for the server methods no client module calls.
    static std::unique_ptr<TdmServerNewRescard> Module(TSession &S)
    {
        auto m = std::make_unique<TdmServerNewRescard>();
        // The module only borrows the session's database, so it must not outlive the session.
        // Calls written as Module(s)->... use a temporary that lives to the end of the statement,
        // and the session outlives that.
        m->SetDatabaseDM(S.Database.get());
        return m;
    }

private slots:
    void initTestCase()
    {
        // The client module reaches the server class by this name. When initTestCase fails, Qt
        // Test runs none of the test functions, so a missing registration shows up once and here.
        QVERIFY(ServerModuleFactory::IsRegistered(QStringLiteral("TdmServerNewRescard")));
        m_dbs.Create(QStringLiteral("newrescardsrv"));
        // New rows get keys clear of the seeded ones.
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *g : {"RescardNo_Generator", "RESCARDPASSENGERNO_GENERATOR", "RESERVATIONNO_GENERATOR",
                                  "AMOUNTNO_GENERATOR", "PROVIDERNO_GENERATOR", "RESCARDSEGMENTNO_GENERATOR",
                                  "PROVPASSENGERNO_GENERATOR", "RESRVTNPASSENGERNO_GENERATOR", "RESCARDMOREFIELDNO_GEN",
                                  "RESCARDDESTINATIONNO_GEN", "AttachNo_gen"})
                m_dbs.Exec(e, QStringLiteral("alter sequence %1 restart with 1000").arg(QLatin1String(g)));
    }
    void cleanupTestCase() { m_dbs.Clear(); }

    // EngineRows supplies the engine column the test fetches. It is used wherever the engine is
    // the only thing that varies.
    void cardReadWithItsParts_data() { EngineRows(); }
    void cardReadWithItsParts()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSession s(m_dbs(engine));
        auto card = Card(s);
        TClientDataSet &main = *card->MainQueryDataset();
        QCOMPARE(main.RecordCount(), 1);
        QCOMPARE(main.FieldByName(QStringLiteral("tripTitle"))->AsString(), QStringLiteral("Caribbean"));
        // Travelers with their profile's names; another agency's row never.
        QCOMPARE(Column(card->cdsResPass(), "resCardPassengerNo"), QStringLiteral("10,11"));
        // Traveler 10 is linked to passenger 60, which has the first name. Traveler 11 has no
        // passenger link, so its value is empty and only the comma shows.
        QCOMPARE(Column(card->cdsResPass(), "firstName"), QStringLiteral("Jane,"));
        QCOMPARE(Column(card->cdsResPass(), "courtesyTitle"), QStringLiteral("Ms,"));
        QCOMPARE(Column(card->cdsDest(), "destination"), QStringLiteral("Nassau"));
        QCOMPARE(Column(card->cdsAttach(), "filename"), QStringLiteral("ticket.pdf"));
        // The card's own extra fields; the reservation's sit under it.
        QCOMPARE(Column(card->cdsMoreField(), "fieldValue"), QStringLiteral("Card field"));
        // Reservation 20 is the only one on card 1. It becomes the current row, and all the
        // reservation lists read below are its own.
        QCOMPARE(Column(card->cdsResvtn(), "reservationNo"), QStringLiteral("20"));
        QCOMPARE(Column(card->cdsResvtn(), "vendorName"), QStringLiteral("Sea Lines"));
        QCOMPARE(Column(card->cdsResvtnMF(), "fieldValue"), QStringLiteral("Reservation field"));
        QCOMPARE(Column(card->cdsResvtnAmt(), "description"), QStringLiteral("Port fee"));
        QCOMPARE(Column(card->cdsResvtnAmt(), "travelCategory"), QStringLiteral("Cruise"));
        // Column has put the cursor back on the first amount, so the field can be read directly.
        QCOMPARE(card->cdsResvtnAmt().FieldByName(QStringLiteral("base"))->AsFloat(), 12.5);
        // Reservation travelers take the profile's name when there is one.
        QCOMPARE(Column(card->cdsResvtnPass(), "passName"), QStringLiteral("Doe/Jane"));
        // Row 25 stores only the link to card traveler 10; passenger 60 is reached through that
        // traveler.
        QCOMPARE(Column(card->cdsResvtnPass(), "passenger_LinkNo"), QStringLiteral("60"));
        QCOMPARE(Column(card->cdsResvtnProv(), "serviceProviderName"), QStringLiteral("Sea Lines Ship"));
        // Segment 51 starts in NAS and has sort number 1, segment 50 starts in MIA and has 2, so
        // the order is by sort number and not by key.
        QCOMPARE(Column(card->cdsProvItin(), "startCity"), QStringLiteral("NAS,MIA"));
        // The seeded provider traveler holds a link to traveler 11 and a seat but no name, so the
        // name shown is taken from the card's traveler.
        QCOMPARE(Column(card->cdsProvPass(), "passName"), QStringLiteral("Roe/Rick"));
        // The enciphered number never travels to the client.
        QVERIFY(card->cdsResvtn().FieldByName(QStringLiteral("pay1CheckCCNoEncrypt"))->IsNull());
    }

    // The same record as JSON text for the customer-relationship program.
    void cardReadAsJSON_data() { EngineRows(); }
    void cardReadAsJSON()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        // For application type 2000 the right to read comes from ResCardAccessRights and not from
        // the authorization, so the next line has to set it before the module is called.
        TSession s(m_dbs(engine), 2000, 1);
        s.Database->QMUserPermissions().ResCardAccessRights = TSecAccessType::atRead;
        // Calls the server class without a client module. The parameter recNo arrives as JSON text
        // instead of being set by name.
        const QString json = Module(s)->GetDataJSON(QStringLiteral(R"({"recNo":1})"));
        for (const char *shown : {"Caribbean", "Roe/Rick", "Doe/Jane", "Port fee", "Sea Lines Ship", "NAS", "ticket.pdf"})
            QVERIFY2(json.contains(QLatin1String(shown)), shown);
        // Another agency's rows under the card.
        for (const char *hidden : {"Foreign/Traveler", "\"Foreign\"", "\"XXX\""})
            QVERIFY2(!json.contains(QLatin1String(hidden)), hidden);
    }

    void noCardRead_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("recNo");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Here -1 is only a mark for the test: the parameter is then not set at all, which
            // differs from asking for a card that does not exist.
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(" without RecNo"))) << e << qint64(-1);
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(" another agency's card")))
                << e << qint64(2);
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(" no such card"))) << e << qint64(99);
        }
    }
    void noCardRead()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, recNo);
        Seed(engine);
        TSession s(m_dbs(engine));
        auto card = TDMBaseLocalDatasnap::Create<TDMLocalNewResCard>(s.Connection.get());
        // Takes the steps one by one instead of calling LoadRecord, because one row has to run the
        // query with recNo left unset. The query must be prepared before its parameter can be
        // reached.
        card->PrepareQuery();
        if (recNo >= 0)
            card->ParamByName(QStringLiteral("recNo")).SetAsLargeInt(recNo);
        card->RunQuery();
        // All three cases end in an empty dataset and not in an exception, so a caller cannot tell
        // another agency's card from a missing one.
        QCOMPARE(card->MainQueryDataset()->RecordCount(), 0);
    }

    // A new card whose reservation and provider travelers point at the
    // temporary keys of new travelers.
    void newTravelersKeyedFirst_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // Chooses the way the same new card is saved: through the client's ApplyUpdates, or as
        // delta text in JSON handed straight to the server module. Every check after the save is
        // the same for both.
        QTest::addColumn<bool>("json");
        for (TSqlEngine e : TestDatabases::Engines()) {
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(" change log"))) << e << false;
            QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(" JSON"))) << e << true;
        }
    }
    void newTravelersKeyedFirst()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, json);
        Seed(engine);
        TSession s(m_dbs(engine));
        auto card = TDMBaseLocalDatasnap::Create<TDMLocalNewResCard>(s.Connection.get());
        // Loading number -1 starts a new card instead of reading one. The value returned is used
        // as the card's key until the save gives it a stored one.
        const qint64 cardKey = card->LoadRecord(-1, QStringLiteral("recNo"), false);
        TClientDataSet &main = *card->MainQueryDataset();
        Set(main, {{"resCardNo", cardKey}, {"profile_LinkNo", 100}, {"tripTitle", "Alaska"}});
        // The card row is posted before anything is appended to its lists, since those rows hang
        // under it.
        main.Post();
        // Both keys are taken before the travelers exist, so that rows further down can name them.
        // The two initializers run left to right.
        const qint64 first = card->RecNoIndex(), second = card->RecNoIndex();
        Append(card->cdsResPass(), {{"resCardPassengerNo", first}, {"passName", "First/Ann"}, {"sortNo", 1}});
        Append(card->cdsResPass(), {{"resCardPassengerNo", second}, {"passName", "Second/Bob"}, {"sortNo", 2}});
        // The reservation becomes the current row, so the traveler, provider and extra field
        // appended below belong to it. The provider then does the same for its own traveler and
        // segment.
        Append(card->cdsResvtn(), {{"reservationNo", card->RecNoIndex()}, {"vendor_LinkNo", 200},
                                   {"travelCategory_LinkNo", 4}, {"sortNo", 1}});
        // The links are crossed on purpose: the reservation traveler points at the second traveler
        // and the provider traveler at the first. If the server matched them by position, the
        // names read back would be swapped.
        Append(card->cdsResvtnPass(), {{"resrvtnPassengerNo", card->RecNoIndex()}, {"resCardPassenger_LinkNo", second}});
        Append(card->cdsResvtnProv(), {{"providerNo", card->RecNoIndex()}, {"serviceProviderName", "Glacier Line"}});
        Append(card->cdsProvPass(), {{"provPassengerNo", card->RecNoIndex()}, {"resCardPassenger_LinkNo", first}});
        Append(card->cdsProvItin(), {{"resCardSegmentNo", card->RecNoIndex()}, {"startCity", "SEA"}});
        Append(card->cdsResvtnMF(), {{"resCardMoreFieldNo", card->RecNoIndex()}, {"resCardMoreFieldCat_LinkNo", 3},
                                     {"fieldValue", "Deck 7"}});
        qint64 saved = 0;
        if (json) {
            // Turns the pending changes of the card and its nested lists into JSON. No
            // ApplyUpdates runs on the client in this branch, so the server sees only the text.
            const auto text = TDatasetJSONConverter::DeltaDatasetToJSON(main, QStringLiteral("ResCard"));
            QVERIFY(text.has_value());
            saved = Module(s)->ApplyUpdatesJSON(QString::fromUtf8(text->Value.ToJSON()));
        } else {
            saved = card->ApplyUpdates(QStringLiteral("ResCard"));
        }
        // Both ways of saving return the stored key of the card. It is the value bound to :C in
        // the queries below.
        QVERIFY(saved > 0);

        const QVariantMap key{{"C", saved}};
        // The pattern takes the table of linking rows as %1 and the joins that lead from it to the
        // card as %2. Both the traveler and the linking row must belong to the saved card. A link
        // left on a temporary key would match no traveler, and the text would come back empty
        // instead of as a name.
        const QString named = QStringLiteral(
            "select P.PassName from %1 X join ResCardPassengers P on P.ResCardPassengerNo=X.ResCardPassenger_LinkNo "
            "join %2 where P.ResCard_LinkNo=:C");
        QCOMPARE(m_dbs.Texts(engine, named.arg(QStringLiteral("ResrvtnPassengers"),
                                               QStringLiteral("RESCARDRESERVATION R on R.ReservationNo="
                                                              "X.Reservation_LinkNo and R.ResCard_LinkNo=:C")),
                             key),
                 QStringLiteral("Second/Bob"));
        QCOMPARE(m_dbs.Texts(engine, named.arg(QStringLiteral("ResProvPassengers"),
                                               QStringLiteral("ResCardProvider V on V.ProviderNo=X.Provider_LinkNo "
                                                              "join RESCARDRESERVATION R on R.ReservationNo="
                                                              "V.Reservation_LinkNo and R.ResCard_LinkNo=:C")),
                             key),
                 QStringLiteral("First/Ann"));
        // Children under their parents' keys, the reservation's extra field
        // also under the card, every row the agency's.
        QCOMPARE(m_dbs.Texts(engine,
                             QStringLiteral("select S.StartCity from ResCardSegment S join ResCardProvider V on "
                                            "V.ProviderNo=S.Provider_LinkNo join RESCARDRESERVATION R on "
                                            "R.ReservationNo=V.Reservation_LinkNo where R.ResCard_LinkNo=:C and "
                                            "S.Agency_LinkNo=1"),
                             key),
                 QStringLiteral("SEA"));
        QCOMPARE(m_dbs.Texts(engine,
                             QStringLiteral("select M.FieldValue from ResCardMoreField M join RESCARDRESERVATION R on "
                                            "R.ReservationNo=M.Reservation_LinkNo where M.ResCard_LinkNo=:C"),
                             key),
                 QStringLiteral("Deck 7"));
        // The test sets no confirmation status on the reservation, so the 2 is a default filled in
        // between the append and the stored row.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select ResConfStatus_LinkNo from RESCARDRESERVATION where "
                                                    "ResCard_LinkNo=:C"),
                             key),
                 QStringLiteral("2"));

        // Read back: the reservation traveler shows the traveler it points at.
        auto reread = Card(s, saved);
        QCOMPARE(Column(reread->cdsResvtnPass(), "passName"), QStringLiteral("Second/Bob"));
        QCOMPARE(Column(reread->cdsResvtnProv(), "serviceProviderName"), QStringLiteral("Glacier Line"));
        QCOMPARE(Column(reread->cdsProvPass(), "passName"), QStringLiteral("First/Ann"));
    }

    void cardNumberStored_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("payMethod");
        QTest::addColumn<QString>("typed");
        // For the two card methods the stored text keeps the first two and last four digits, so
        // 4111111111111111 becomes 41-XXXX-1111. For the ACH account only the last four digits
        // before the slash remain: 021000021/123456789 becomes XXXX-0021. A check number stays as
        // typed.
        QTest::addColumn<QString>("stored");
        // In these rows Y goes with a number that was already masked when typed, so that no full
        // number was ever received; there the enciphered column is empty too.
        QTest::addColumn<QString>("masked");
        QTest::addColumn<QString>("enciphered"); // what the stored copy deciphers to
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Returns a pointer because a lambda with a deduced return type would return QTestData
            // by value, and that class cannot be copied. Each use dereferences the pointer and
            // streams its columns into the row.
            auto row = [&](const char *Name) {
                return &QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QLatin1Char(' ') + QLatin1String(Name)));
            };
            *row("client card typed in full") << e << 3 << "4111111111111111" << "41-XXXX-1111" << "N"
                                              << "4111111111111111";
            *row("card merchant typed in full") << e << 5 << "4111111111111111" << "41-XXXX-1111" << "N"
                                                << "4111111111111111";
            *row("client card already masked") << e << 3 << "41-XXXX-1111" << "41-XXXX-1111" << "Y" << "";
            *row("ACH account") << e << 7 << "021000021/123456789" << "XXXX-0021" << "N" << "021000021/123456789";
            *row("check number kept as typed") << e << 1 << "1042" << "1042" << "N" << "1042";
        }
    }
    void cardNumberStored()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, payMethod);
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, masked);
        QFETCH(QString, enciphered);
        Seed(engine);
        TSession s(m_dbs(engine));
        auto card = Card(s);
        Append(card->cdsResvtn(), {{"reservationNo", card->RecNoIndex()}, {"vendor_LinkNo", 200},
                                   {"travelCategory_LinkNo", 4}, {"pay1PayMethod_LinkNo", payMethod},
                                   {"pay1CheckCCNo", typed}});
        card->ApplyUpdates(QStringLiteral("ResCard"));
        // The new reservation's key is not known in advance, so it is found as the one on card 1
        // that is not the seeded 20.
        const QString where = QStringLiteral(" from RESCARDRESERVATION where ResCard_LinkNo=1 and ReservationNo<>20");
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Pay1CheckCCNo") + where), stored);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select CCDataMasked") + where), masked);
        const QVariant blob = m_dbs.Value(engine, QStringLiteral("select Pay1CheckCCNoEncrypt") + where);
        // The blob is null for the number typed already masked, and null is turned into empty text
        // so that one comparison serves all rows.
        QCOMPARE(blob.isNull() ? QString() : s.Database->DecryptBytes(blob), enciphered);
    }

    // A stored full number stays enciphered while the row changes around it;
    // a new number replaces it, and a changed method to a card masks it.
    void storedNumberKept_data() { EngineRows(); }
    void storedNumberKept()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSession s(m_dbs(engine));
        const QString where = QStringLiteral(" from RESCARDRESERVATION where ReservationNo=20");
        // Each edit loads the card afresh, so the client starts from the stored row as the server
        // shows it. The enciphered copy does not come along, and keeping it through a save is
        // therefore the server's work.
        auto edit = [&](const QVariantMap &Values) {
            auto card = Card(s);
            card->cdsResvtn().Edit();
            Set(card->cdsResvtn(), Values);
            card->cdsResvtn().Post();
            card->ApplyUpdates(QStringLiteral("ResCard"));
        };
        // Reads the column straight from the table and deciphers it with the session's database,
        // without going through either card module.
        auto deciphered = [&] {
            const QVariant blob = m_dbs.Value(engine, QStringLiteral("select Pay1CheckCCNoEncrypt") + where);
            return blob.isNull() ? QString() : s.Database->DecryptBytes(blob);
        };
        // Changes the method from 1 to 3 and the number in one save, which replaces the check
        // number 1001 and gives the row its first enciphered copy.
        edit({{"pay1PayMethod_LinkNo", 3}, {"pay1CheckCCNo", "5500005555555559"}});
        QCOMPARE(deciphered(), QStringLiteral("5500005555555559"));
        // Touches a field that has nothing to do with payment. The full number has to survive
        // this, since the client could not have sent it back.
        edit({{"confirmationNumber", "CONF1"}});
        QCOMPARE(deciphered(), QStringLiteral("5500005555555559"));
        // The visible text and the flag are joined into one value, so a single comparison covers
        // both. N is expected because the full number was typed and is held enciphered.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Pay1CheckCCNo || '/' || CCDataMasked") + where),
                 QStringLiteral("55-XXXX-5559/N"));
        // The number as shown, typed over with the mask: still the full one kept.
        edit({{"pay1CheckCCNo", "55-XXXX-0000"}});
        QCOMPARE(deciphered(), QStringLiteral("5500005555555559"));
        // The typed mask is stored as it stands, with 0000 at its end, and the flag turns to Y.
        // The enciphered number checked above still ends in 5559.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Pay1CheckCCNo || '/' || CCDataMasked") + where),
                 QStringLiteral("55-XXXX-0000/Y"));

        // Puts reservation 20 back to method 1 with no enciphered copy, so the second half does
        // not build on the first.
        Seed(engine);
        // A number kept as typed under a check method is masked once the
        // method becomes a client card, its full form still enciphered.
        edit({{"pay1CheckCCNo", "4111111111111111"}});
        // Method 1 is a check method, so even sixteen digits are left unmasked in the visible
        // column.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Pay1CheckCCNo") + where), QStringLiteral("4111111111111111"));
        // The edit sets the method alone. The mask and the enciphered copy expected next must
        // therefore come from the number saved one step earlier.
        edit({{"pay1PayMethod_LinkNo", 3}});
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select Pay1CheckCCNo || '/' || CCDataMasked") + where),
                 QStringLiteral("41-XXXX-1111/N"));
        QCOMPARE(deciphered(), QStringLiteral("4111111111111111"));
    }

    void fullNumberShown_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<qint64>("reservation");
        // Holds the number when the session is allowed and the exception's text when it is not.
        // For reservation 21, which belongs to agency 2, an allowed session gets empty text.
        QTest::addColumn<QString>("shown");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + QStringLiteral(" allowed"))) << e << true << qint64(20)
                                                                      << QStringLiteral("4111111111111111");
            QTest::newRow(qPrintable(n + QStringLiteral(" not allowed")))
                << e << false << qint64(20) << QStringLiteral("No Permission To View Full CC Number");
            QTest::newRow(qPrintable(n + QStringLiteral(" another agency's reservation"))) << e << true << qint64(21)
                                                                                          << QString();
        }
    }
    void fullNumberShown()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, allowed);
        QFETCH(qint64, reservation);
        QFETCH(QString, shown);
        Seed(engine);
        TSession s(m_dbs(engine));
        auto card = Card(s);
        card->cdsResvtn().Edit();
        card->cdsResvtn().FieldByName(QStringLiteral("pay1PayMethod_LinkNo"))->SetAsInteger(3);
        card->cdsResvtn().FieldByName(QStringLiteral("pay1CheckCCNo"))->SetAsString(QStringLiteral("4111111111111111"));
        card->cdsResvtn().Post();
        // The full number is saved first, under reservation 20 in every row, so that there is an
        // enciphered copy to read.
        card->ApplyUpdates(QStringLiteral("ResCard"));
        // The permission is set on the session's database after the save and just before the call
        // it governs, so only DecryptCCNo runs under it.
        s.Database->KDVUserPermissions().EnableViewFullCCNo = allowed;
        QString result;
        // RaisedText runs the lambda and hands back the text of what it raises, or empty text when
        // nothing is raised. The result is therefore passed out through a captured variable.
        const QString raised = RaisedText([&] { result = card->DecryptCCNo(reservation, 1); });
        QCOMPARE(allowed ? result : raised, shown);
    }

    // An attachment added to the card is linked to it; one removed goes with its link.
    void attachmentsOfTheCard_data() { EngineRows(); }
    void attachmentsOfTheCard()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSession s(m_dbs(engine));
        auto card = Card(s);
        // Removes the seeded attachment 80 and leaves the change pending. The save below then
        // carries a delete and an insert together.
        card->cdsAttach().Delete();
        Append(card->cdsAttach(), {{"attachNo", card->RecNoIndex()}, {"filename", "visa.pdf"},
                                   {"data", QByteArray("visa data")}});
        card->ApplyUpdates(QStringLiteral("ResCard"));
        // The join finds the file only if the save also wrote a link row for card 1 and agency 1.
        // The owner is 1, the session's application type.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select A.Filename || '/' || cast(A.AppType_Owner as varchar(5)) "
                                                    "from Attachment A join AttachmentResCard R on "
                                                    "R.Attachment_LinkNo=A.AttachNo where R.Rescard_LinkNo=1 and "
                                                    "R.Agency_LinkNo=1 and A.Agency_LinkNo=1")),
                 QStringLiteral("visa.pdf/1"));
        // The content is compared as bytes, apart from the name, because it is stored in a binary
        // column.
        QCOMPARE(m_dbs.Value(engine, QStringLiteral("select Data from Attachment where Filename='visa.pdf'")).toByteArray(),
                 QByteArray("visa data"));
        // Counts the attachment row and its link row separately, so '0,0' means that neither was
        // left behind.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from Attachment where AttachNo=80 union all select "
                                                    "count(*) from AttachmentResCard where Attachment_LinkNo=80")),
                 QStringLiteral("0,0"));
        QCOMPARE(Column(Card(s)->cdsAttach(), "filename"), QStringLiteral("visa.pdf"));
    }

    void rights_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("appType");
        // By the row names, 0 is a manager, 1 a user and 2 an administrator. Application types 1
        // and 5 go by this number: the type 5 user is refused despite rights of 7, and the type 5
        // administrator passes with 0. Type 2000 goes by the rights instead, so a user with 7 may
        // do everything and an administrator with 0 nothing.
        QTest::addColumn<int>("authorization");
        QTest::addColumn<int>("resCardRights"); // 1 read, 2 write, 4 delete
        // Empty text in this column and the next two means that the call goes through; otherwise
        // it is the exact message raised.
        QTest::addColumn<QString>("read");
        QTest::addColumn<QString>("save");
        QTest::addColumn<QString>("remove");
        const QString noView = QStringLiteral("No permission to view res cards.");
        const QString noSave = QStringLiteral("No permission to insert/update res cards.");
        // Expected only when the session may save but not delete, as for the manager or for rights
        // of 3. A session that may not save gets the save message for a delete too.
        const QString noDelete = QStringLiteral("No permission to delete res cards.");
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto row = [&](const char *Name) {
                return &QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QLatin1Char(' ') + QLatin1String(Name)));
            };
            *row("back-office administrator") << e << 1 << 2 << 0 << "" << "" << "";
            *row("back-office manager") << e << 1 << 0 << 0 << "" << "" << noDelete;
            *row("back-office user") << e << 1 << 1 << 0 << "" << noSave << noSave;
            *row("other program's user") << e << 5 << 1 << 7 << noView << noSave << noSave;
            *row("other program's administrator") << e << 5 << 2 << 0 << "" << "" << "";
            *row("customer program, read only") << e << 2000 << 2 << 1 << "" << noSave << noSave;
            *row("customer program, read and write") << e << 2000 << 2 << 3 << "" << "" << noDelete;
            *row("customer program, every right") << e << 2000 << 1 << 7 << "" << "" << "";
            *row("customer program, no right") << e << 2000 << 2 << 0 << noView << noSave << noSave;
        }
    }
    void rights()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, appType);
        QFETCH(int, authorization);
        QFETCH(int, resCardRights);
        QFETCH(QString, read);
        QFETCH(QString, save);
        QFETCH(QString, remove);
        Seed(engine);
        TSession s(m_dbs(engine), appType, authorization);
        // Turns the number into a set of flags: 3 is read and write, 7 adds delete. The set has to
        // be in place before the module is first used.
        s.Database->QMUserPermissions().ResCardAccessRights = TSecAccessTypes::fromInt(resCardRights);
        auto m = Module(s);
        QCOMPARE(RaisedText([&] { m->LoadRecordData(1); }), read);
        const QString title = QStringLiteral("select TripTitle from ResCard where ResCardNo=1");
        // The change is made in a separate administrator session, because a session without the
        // right to read could not load the card to edit it.
        QCOMPARE(RaisedText([&] {
                     TSession admin(m_dbs(engine));
                     auto card = Card(admin);
                     TClientDataSet &main = *card->MainQueryDataset();
                     main.Edit();
                     main.FieldByName(QStringLiteral("tripTitle"))->SetAsString(QStringLiteral("Renamed"));
                     main.Post();
                     // The administrator's dataset is handed to the module of the session under
                     // test. The save is judged by that session's rights, and the administrator's
                     // card is never applied.
                     m->ApplyUpdates(main);
                 }),
                 save);
        // The message alone is not enough: after a refusal the old title must still be stored, and
        // after a save the new one.
        QCOMPARE(m_dbs.Texts(engine, title), save.isEmpty() ? QStringLiteral("Renamed") : QStringLiteral("Caribbean"));
        QCOMPARE(RaisedText([&] { m->DeleteRescard(1); }), remove);
        // The title query gives empty text only once the card is gone, and that has to be the case
        // exactly when no message was expected.
        QCOMPARE(m_dbs.Texts(engine, title).isEmpty(), remove.isEmpty());
    }

    void deleteRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("seed");
        // Empty text means that the delete goes through despite the extra row.
        QTest::addColumn<QString>("message");
        const QString invoices = QStringLiteral("Invoices exist for this record. Cannot delete this record.");
        const QString inventory = QStringLiteral(
            "Inventory Reservations exist for this Res Card.  Delete the Reservations before deleting this Res Card.");
        // Takes the agency as %1 and the client's payment status as %2. A booking with status V
        // keeps the card just as an open one does, whereas IsReservationInvoiced leaves such a
        // booking out.
        const QString booking = QStringLiteral(
            "insert into Booking (BookingNo, Agency_LinkNo, Reservation_LinkNo, ClientPayStatus_LinkCode, TotalFare) "
            "values (90, %1, 20, '%2', 1000)");
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto row = [&](const char *Name) {
                return &QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QLatin1Char(' ') + QLatin1String(Name)));
            };
            *row("activity on the card")
                << e
                << "insert into Activity (ActivityNo, Agency_LinkNo, ResCard_LinkNo, Subject) values (91, 1, 1, 'Call')"
                << "Activities exist for this Res Card. Delete those Activities before deleting this Res Card.";
            *row("open booking") << e << booking.arg(1).arg(QLatin1Char('O')) << invoices;
            *row("voided booking") << e << booking.arg(1).arg(QLatin1Char('V')) << invoices;
            *row("inventory on the reservation")
                << e << "update RESCARDRESERVATION set InventoryInstance_LinkNo=5 where ReservationNo=20" << inventory;
            *row("inventory on a reservation traveler")
                << e << "update ResrvtnPassengers set InventoryInstance_LinkNo=5 where ResrvtnPassengerNo=25" << inventory;
            // Another agency's rows never keep this agency's card.
            *row("another agency's booking") << e << booking.arg(2).arg(QLatin1Char('O')) << "";
            *row("another agency's activity")
                << e
                << "insert into Activity (ActivityNo, Agency_LinkNo, ResCard_LinkNo, Subject) values (91, 2, 1, 'Call')"
                << "";
        }
    }
    void deleteRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, seed);
        QFETCH(QString, message);
        // Both ways to delete must refuse alike: the direct call to DeleteRescard, and a card row
        // deleted in the client and then applied. The tables are seeded again for each, since the
        // first pass may have removed the card.
        for (bool throughDelta : {false, true}) {
            Seed(engine);
            m_dbs.Exec(engine, seed);
            TSession s(m_dbs(engine));
            if (throughDelta) {
                auto card = Card(s);
                // Only the card row is deleted in the client. What lies below it has to be removed
                // by the server when the change is applied.
                card->MainQueryDataset()->Delete();
                QCOMPARE(RaisedText([&] { card->ApplyUpdates(QStringLiteral("ResCard")); }), message);
            } else {
                QCOMPARE(RaisedText([&] { Module(s)->DeleteRescard(1); }), message);
            }
            // Refused: the card whole; deleted: nothing of it left.
            const QString rows = m_dbs.Texts(
                engine, QStringLiteral(
                            "select count(*) from ResCard where ResCardNo=1 union all select count(*) from "
                            "RESCARDRESERVATION where ReservationNo=20 union all select count(*) from ResCardProvider "
                            "union all select count(*) from ResCardSegment where Agency_LinkNo=1 union all select "
                            "count(*) from ResProvPassengers union all select count(*) from ResrvtnPassengers union all "
                            "select count(*) from ResCardAmount where Agency_LinkNo=1 union all select count(*) from "
                            "ResCardMoreField union all select count(*) from ResCardPassengers where Agency_LinkNo=1 "
                            "union all select count(*) from ResCardDestination union all select count(*) from "
                            "AttachmentResCard union all select count(*) from Attachment"));
            // The counts stand in the order of the selects above. In the whole card the 2s are
            // segments 50 and 51, extra fields 70 and 71, and travelers 10 and 11. Tables that
            // also hold agency 2 rows are counted for agency 1 only, so those rows do not disturb
            // the zeros.
            QCOMPARE(rows, message.isEmpty() ? QStringLiteral("0,0,0,0,0,0,0,0,0,0,0,0")
                                             : QStringLiteral("1,1,1,2,1,1,1,2,2,1,1,1"));
            // Another agency's card and its reservation stay.
            QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from RESCARDRESERVATION where ReservationNo=21")),
                     QStringLiteral("1"));
        }
    }

    void otherAgencysCardNotDeleted_data() { EngineRows(); }
    void otherAgencysCardNotDeleted()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSession s(m_dbs(engine));
        // Calls the module directly, because a session of agency 1 cannot load card 2 to delete it
        // in the client. No message is expected, only that nothing happens to the rows.
        Module(s)->DeleteRescard(2);
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from ResCard where ResCardNo=2 union all select "
                                                    "count(*) from RESCARDRESERVATION where ReservationNo=21")),
                 QStringLiteral("1,1"));
    }

    void reservationInvoiced_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // A part left empty stands for null: '1,N,,700,' is agency 1, status N, no fare, a GST of
        // 700 and no commission.
        QTest::addColumn<QStringList>("bookings"); // agency, status, fare, GST, commission
        // Bookings with status V and those of another agency are left out. Fares of 50000 and
        // -50000 add up to zero and give false. With 50000 open and -90000 voided the answer is
        // true, which it could not be if the voided one were added in. A commission or GST alone
        // is enough.
        QTest::addColumn<bool>("invoiced");
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto row = [&](const char *Name) {
                return &QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QLatin1Char(' ') + QLatin1String(Name)));
            };
            *row("no booking") << e << QStringList{} << false;
            *row("only a client-voided booking") << e << QStringList{"1,V,50000,0,0"} << false;
            *row("live bookings adding up to zero") << e << QStringList{"1,O,50000,0,0", "1,C,-50000,0,0"} << false;
            *row("positive sum") << e << QStringList{"1,O,50000,0,0", "1,V,-90000,0,0"} << true;
            *row("commission alone") << e << QStringList{"1,O,0,0,1500"} << true;
            *row("GST with nulls elsewhere") << e << QStringList{"1,N,,700,"} << true;
            *row("another agency's booking") << e << QStringList{"2,O,50000,0,0"} << false;
        }
    }
    void reservationInvoiced()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QStringList, bookings);
        QFETCH(bool, invoiced);
        Seed(engine);
        // Counts up with each booking inserted, so that two bookings in one row get different
        // keys.
        int no = 90;
        for (const QString &b : bookings) {
            const QStringList v = b.split(QLatin1Char(','));
            // Empty text becomes an invalid QVariant, which is bound as null and not as zero.
            // split() keeps empty parts, so v has five entries even when the last one is blank.
            auto number = [](const QString &T) { return T.isEmpty() ? QVariant() : QVariant(T.toLongLong()); };
            m_dbs.Exec(engine,
                       QStringLiteral("insert into Booking (BookingNo, Agency_LinkNo, Reservation_LinkNo, "
                                      "ClientPayStatus_LinkCode, TotalFare, ClientGSTAmt, CommAmt) values (:N, :A, 20, "
                                      ":S, :F, :G, :C)"),
                       {{"N", no++}, {"A", v[0].toInt()}, {"S", v[1]}, {"F", number(v[2])}, {"G", number(v[3])},
                        {"C", number(v[4])}});
        }
        TSession s(m_dbs(engine));
        QCOMPARE(Module(s)->IsReservationInvoiced(20), invoiced);
    }

    void cardOfReservation_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("reservation");
        QTest::addColumn<qint64>("card");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + QStringLiteral(" known"))) << e << qint64(20) << qint64(1);
            // An unknown reservation and one of another agency both give -1, so the answer does
            // not reveal that reservation 21 exists.
            QTest::newRow(qPrintable(n + QStringLiteral(" unknown"))) << e << qint64(999) << qint64(-1);
            QTest::newRow(qPrintable(n + QStringLiteral(" another agency's"))) << e << qint64(21) << qint64(-1);
        }
    }
    void cardOfReservation()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, reservation);
        QFETCH(qint64, card);
        Seed(engine);
        TSession s(m_dbs(engine));
        QCOMPARE(Module(s)->GetRescardLinkNoFromReservation(reservation), card);
    }

    void dummyUpdate_data() { EngineRows(); }
    void dummyUpdate()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSession s(m_dbs(engine));
        auto m = Module(s);
        m->DoDummyRescardUpdate(1);
        // Card 2 belongs to agency 2, so this call must change nothing, and it must not raise
        // either.
        m->DoDummyRescardUpdate(2);
        // The seed leaves the flag unset, and coalesce shows that as 0. In key order '1,0' means
        // that card 1 was marked and card 2 was not.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select coalesce(DateChangeFlag, 0) from ResCard order by ResCardNo")),
                 QStringLiteral("1,0"));
    }

    // A deleted reservation or provider takes the rows below it along.
    void childrenOfDeletedRows_data() { EngineRows(); }
    void childrenOfDeletedRows()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        TSession s(m_dbs(engine));
        auto card = Card(s);
        // Deletes provider 40, the current and only one, while reservation 20 stays.
        card->cdsResvtnProv().Delete();
        card->ApplyUpdates(QStringLiteral("ResCard"));
        // The provider's segments and travelers are gone, but amount 30 remains, because it hangs
        // under the reservation and not under the provider.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select count(*) from ResCardSegment where Agency_LinkNo=1 union all "
                                                    "select count(*) from ResProvPassengers union all select count(*) "
                                                    "from ResCardAmount where Agency_LinkNo=1")),
                 QStringLiteral("0,0,1"));
        // Loads the card again so that the second delete starts from what is stored now, with the
        // provider already removed.
        card = Card(s);
        card->cdsResvtn().Delete();
        card->ApplyUpdates(QStringLiteral("ResCard"));
        // The counts are cast to text because the last select gives text, and the branches of a
        // union need matching types. Extra field 71 went with its reservation; 70 is the card's
        // own and stays, which is why its value is read instead of a count.
        QCOMPARE(m_dbs.Texts(engine, QStringLiteral("select cast(count(*) as varchar(10)) from ResCardAmount where "
                                                    "Agency_LinkNo=1 union all select cast(count(*) as varchar(10)) "
                                                    "from ResrvtnPassengers union all select FieldValue from "
                                                    "ResCardMoreField")),
                 QStringLiteral("0,0,Card field"));
    }
};

QTEST_GUILESS_MAIN(tst_NewRescardServer)
#include "tst_NewRescardServer.moc"
