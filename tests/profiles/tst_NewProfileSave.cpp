/*
 * Saves and reads profiles through TdmServerNewProfile on each engine and checks the outcome in
 * the tables with plain SQL. A test starts with Seeded, which refills the shared database and puts
 * a module on a new session. Record then supplies a client dataset with an empty change log, the
 * test edits its rows and nested lists, and ApplyUpdates writes the logged changes. RaisedText
 * turns an exception into text, so a failed save can be compared or reported. Since the databases
 * are shared, a test relies on Seeded alone and not on what another test left behind.
 */
#include "ProfileRecordFixture.h"

#include "profiles/server/TdmServerNewProfile.h"

using namespace ProfileRecordFixture;
using NestedRows::Column;
using NestedRows::Nested;

// The newer profile module's record: a new profile with its address, card,
// phone and a traveler with a card saved and read back; numbers stored
// enciphered with only the masked text readable, handed out one at a time
// to a user allowed to see them; the primary flags, a shared traveler, a
// traveler whose link vanished, and the lists each kind of profile reads.
class tst_NewProfileSave : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // The rows come back as one string joined by commas, as in "N555-0100,Y555-0177". Queries
    // therefore glue several columns together with || and sort where more than one row is
    // expected.
    QString Texts(TSqlEngine E, const QString &Sql) { return m_dbs.Texts(E, Sql); }

    // Runs at the start of each test on the same database, so fixed keys such as 12 or 40 must be
    // free again before they are inserted.
    void Seed(TSqlEngine E)
    {
        Clear(m_dbs, E);
        SeedTravelers(m_dbs, E);
        // Several rows refer to profile 10, which is not inserted here but comes from the two
        // helpers above, so they have to run first. Profiles 12, 13 and 15 are of the kinds V, O
        // and A, which listsByKind uses to tell their lists apart.
        m_dbs.ExecAll(E, {
            QStringLiteral("delete from ONDREVIAPROVIDER"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) values (12, 1, 'V', 'Sky Air')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) values (13, 1, 'O', 'Plain One')"),
            QStringLiteral("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) values (15, 1, 'A', 'Agent Al')"),
            QStringLiteral("insert into CC (CCNo, Agency_LinkNo, Profile_LinkNo, CardType_LinkNo, CCNumber) values (40, 1, 10, 0, 'XXXX1111')"),
            QStringLiteral("insert into Communication (CommNo, Agency_LinkNo, Profile_LinkNo, CommType_LinkNo, CommValue, IsPrimary) "
                           "values (42, 1, 10, 1, '555-0100', 'Y')"),
            QStringLiteral("insert into ClientAgent (RecNo, Agency_LinkNo, Client_LinkNo, Agent_LinkNo) values (70, 1, 10, 15)"),
            QStringLiteral("insert into ONDREVIAPROVIDER (OndreviaNo, ProviderName) values (3, 'Ondrevia Three')"),
            QStringLiteral("insert into VendorOndrevia (Profile_LinkNo, Ondrevia_LinkNo, Agency_LinkNo, VendorCode) values (12, 3, 1, 'SKY')"),
            QStringLiteral("insert into ProfProvLink (Profile_LinkNo, Provider_LinkNo, Agency_LinkNo) values (12, 13, 1)"),
            QStringLiteral("insert into ProfAgentRateByTT (Profile_LinkNo, TravelType_LinkNo, Agency_LinkNo, InsideRate) values (15, 2, 1, 1500)"),
        });
    }

    // A session and the module on it, the database seeded afresh.
    struct TOnSession
    {
        // Declared before M so that it is destroyed after it: the module is given only a raw
        // pointer to this session.
        std::unique_ptr<TBaseDatabaseDataModule> Session;
        TdmServerNewProfile M;
    };
    // The caller has to keep the returned object for as long as it uses a reference to its M,
    // because the object owns both the module and the session.
    std::unique_ptr<TOnSession> Seeded(TSqlEngine E)
    {
        Seed(E);
        auto on = std::make_unique<TOnSession>();
        on->Session = Session(m_dbs, E);
        on->M.SetDatabaseDM(on->Session.get());
        return on;
    }

    // The module's record: empty for a new profile, else as read.
    static std::unique_ptr<TClientDataSet> Record(TdmServerNewProfile &M, qint64 RecNo = -1)
    {
        auto record = std::make_unique<TClientDataSet>();
        if (RecNo < 0) {
            // Yields the structure without a profile row; FillNewProfile adds that row itself.
            record->CopyDataFrom(M.GetData(nullptr));
        } else {
            // Has to come before MainCDSQuery is copied, since it is what loads the requested
            // profile into it.
            M.LoadRecordData(RecNo);
            record->CopyDataFrom(M.MainCDSQuery());
        }
        // Folds the copied rows into the base data before logging is switched on. The change log
        // then holds only what the test edits, and ApplyUpdates does not take the rows just read
        // for new ones.
        record->MergeChangeLog();
        record->SetLogChanges(true);
        return record;
    }

    // A company with an address used for billing, a credit card, a primary
    // phone and a primary traveler with a card of his own.
    static void FillNewProfile(TClientDataSet &P)
    {
        // Negative numbers are temporary keys, and the nested rows repeat them to point at their
        // parent: -2 is the profile, -3 the address, -6 the traveler. The save has to replace each
        // of them by a real key wherever it is used as a link.
        AddRow(P, {{"profileNo", -2}, {"profileType_LinkCode", "C"}, {"name", "Nova Ltd"}});
        TClientDataSet &address = Nested(P, "address");
        AddRow(address, {{"addressNo", -3}, {"profile_LinkNo", -2}, {"address1", "9 Quay"}, {"city", "Oslo"}});
        // A nested list belongs to the current row of its parent, so this follows directly on
        // adding the address. The row links address -3 to profile -2, which makes two temporary
        // keys to be replaced in one row.
        AddRow(Nested(address, "addressInstance"), {{"profile_LinkNo", -2}, {"addrType_LinkNo", 1}, {"address_LinkNo", -3}});
        AddRow(Nested(P, "card"),
               {{"CCNo", -4}, {"profile_LinkNo", -2}, {"cardType_LinkNo", 0}, {"CCNumber", "4111111111111111"}});
        AddRow(Nested(P, "comm"), {{"commNo", -5},
                                   {"profile_LinkNo", -2},
                                   {"commType_LinkNo", 1},
                                   {"commValue", "555-0199"},
                                   {"isPrimary", "Y"}});
        TClientDataSet &travelers = Nested(P, "passenger");
        AddRow(travelers, {{"passengerNo", -6}, {"profile_LinkNo", -2}, {"name", "Kai Berg"}, {"isPrimary", "Y"}});
        // This card names only the traveler and no profile. Checks on it therefore have to go
        // through ProfilePassenger or test for a null Profile_LinkNo.
        AddRow(Nested(travelers, "passengerCard"),
               {{"CCNo", -7}, {"passenger_LinkNo", -6}, {"cardType_LinkNo", 0}, {"CCNumber", "5500000000000004"}});
    }

    static bool MaskedFrom(const QString &Stored, const QString &Number)
    {
        // The stored text must differ from the number, contain a run of XXXX and keep the last
        // four digits: 4111111111111111 has to end in 1111. How many digits are hidden in front is
        // left open.
        return Stored != Number && Stored.contains(QLatin1String("XXXX")) && Stored.endsWith(Number.right(4));
    }

    // Returns the new profile's key, or 0 when the save raised an exception, whose text is then
    // printed as a warning. Callers check for a key above 0 before they go on.
    qint64 SaveNewProfile(TSqlEngine E, TdmServerNewProfile &M)
    {
        auto record = Record(M);
        FillNewProfile(*record);
        qint64 key = 0;
        const QString raised = RaisedText([&] { key = M.ApplyUpdates(*record); });
        if (!raised.isEmpty())
            qWarning("%s", qPrintable(raised));
        Q_UNUSED(E);
        return key;
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("newprofilesave")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    void saveNewProfile_data() { EngineRows(); }
    void saveNewProfile()
    {
        QFETCH(TSqlEngine, engine);
        auto on = Seeded(engine);
        TdmServerNewProfile &m = on->M;
        const qint64 key = SaveNewProfile(engine, m);
        QVERIFY(key > 0);
        const QString k = QString::number(key);

        // The join compares both the address and the profile number, so it finds a row only if
        // both temporary links, -3 and -2, were replaced consistently.
        QCOMPARE(Texts(engine, QStringLiteral("select a.City || '/' || ai.AddrType_LinkNo from Address a join AddrInstance ai "
                                              "on ai.Address_LinkNo=a.AddressNo and ai.Profile_LinkNo=a.Profile_LinkNo where "
                                              "a.Profile_LinkNo=%1")
                                   .arg(k)),
                 QStringLiteral("Oslo/1"));
        QCOMPARE(Texts(engine, QStringLiteral("select IsPrimary || CommValue from Communication where Profile_LinkNo=%1").arg(k)),
                 QStringLiteral("Y555-0199"));
        // The primary flag is read from the link row and the name from the traveler row, so the
        // result proves that both were written and point at each other.
        QCOMPARE(Texts(engine, QStringLiteral("select pp.IsPrimary || p.Name from ProfilePassenger pp join Passenger p on "
                                              "p.PassengerNo=pp.Passenger_LinkNo where pp.Profile_LinkNo=%1")
                                   .arg(k)),
                 QStringLiteral("YKai Berg"));
        // Both numbers: masked where they can be read, enciphered beside it, the flag telling so.
        const QString profileCard = Texts(engine, QStringLiteral("select CCNumber from CC where Profile_LinkNo=%1").arg(k));
        QVERIFY2(MaskedFrom(profileCard, QStringLiteral("4111111111111111")), qPrintable(profileCard));
        const QString travelerCard = Texts(engine, QStringLiteral("select c.CCNumber from CC c join ProfilePassenger pp on "
                                                                  "pp.Passenger_LinkNo=c.Passenger_LinkNo where "
                                                                  "pp.Profile_LinkNo=%1 and c.Profile_LinkNo is null")
                                                       .arg(k));
        QVERIFY2(MaskedFrom(travelerCard, QStringLiteral("5500000000000004")), qPrintable(travelerCard));
        // Counts over the whole table: the two new cards have an enciphered number, while the
        // seeded card 40 was inserted without one. The two patterns also make sure that neither
        // full number is left in the readable column.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from CC where CCDataMasked='N' and NumberEncrypt is not null "
                                              "and CCNumber not like '%4111111111111111%' and CCNumber not like "
                                              "'%5500000000000004%'")),
                 QStringLiteral("2"));

        // Read back: every list in place, the traveler's card under the traveler only.
        auto read = Record(m, key);
        QCOMPARE(read->FieldByName(QStringLiteral("name"))->AsString(), QStringLiteral("Nova Ltd"));
        QCOMPARE(Column(Nested(*read, "address"), "city"), QStringLiteral("Oslo"));
        QCOMPARE(Column(Nested(Nested(*read, "address"), "addressInstance"), "addrType_LinkNo"), QStringLiteral("1"));
        // The record carries the same masked text as the table, not the number.
        QCOMPARE(Column(Nested(*read, "card"), "CCNumber"), profileCard);
        // The column is filled in the table, as counted above, but the record handed to the client
        // leaves it null.
        QVERIFY(Nested(*read, "card").FieldByName(QStringLiteral("numberEncrypt"))->IsNull());
        QCOMPARE(Column(Nested(*read, "comm"), "commValue"), QStringLiteral("555-0199"));
        TClientDataSet &travelers = Nested(*read, "passenger");
        QCOMPARE(Column(travelers, "name"), QStringLiteral("Kai Berg"));
        QCOMPARE(Column(Nested(travelers, "passengerCard"), "CCNumber"), travelerCard);

        // The lines of numbers on file: masked, each with the key that serves its number.
        const QString profileCardNo = Texts(engine, QStringLiteral("select CCNo from CC where Profile_LinkNo=%1").arg(k));
        const QString travelerCardNo = Texts(engine, QStringLiteral("select c.CCNo from CC c join ProfilePassenger pp on "
                                                                    "pp.Passenger_LinkNo=c.Passenger_LinkNo where "
                                                                    "pp.Profile_LinkNo=%1")
                                                         .arg(k));
        // Lines are separated by a carriage return and fields by tabs: an empty field, the masked
        // number, the traveler's name, the card's key and an empty field. The name stays empty for
        // the profile's own card, hence the two tabs in a row in the first line.
        QCOMPARE(m.GetCCNumbers(key, 0), QStringLiteral("\t%1\t\t%2\t\r\t%3\tKai Berg\t%4\t")
                                             .arg(profileCard, profileCardNo, travelerCard, travelerCardNo));
        // No bank account was saved, and an empty list is an empty string without any separators.
        QCOMPARE(m.GetBankNumbers(key, 0), QString());
    }

    // Another program than the back office gets no card lines.
    void cardLinesBackOfficeOnly_data() { EngineRows(); }
    void cardLinesBackOfficeOnly()
    {
        QFETCH(TSqlEngine, engine);
        auto on = Seeded(engine);
        // Puts card 40 into a known state without an enciphered number. It is still listed, with
        // its CCNumber exactly as stored.
        m_dbs.Exec(engine, QStringLiteral("update CC set NumberEncrypt=null, CCDataMasked='N' where CCNo=40"));
        QCOMPARE(on->M.GetCCNumbers(10, 0), QStringLiteral("\tXXXX1111\t\t40\t"));
        // A second session on the same data that differs in its application type, set before the
        // module is attached. The card listed above is still there, so the empty result can only
        // come from the type.
        auto other = Session(m_dbs, engine);
        other->SetAppType(2000);
        TdmServerNewProfile o;
        o.SetDatabaseDM(other.get());
        QCOMPARE(o.GetCCNumbers(10, 0), QString());
    }

    void decryptCCNo_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("right");
        QTest::addColumn<bool>("traveler");
        // Holds the full number where the right is given, otherwise the text of the exception.
        QTest::addColumn<QString>("result");
        // The tables named in ChangeLog after the call, sorted and joined by commas; empty if
        // nothing may be logged.
        QTest::addColumn<QString>("logged");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray name = TestDatabases::EngineName(e).toUtf8();
            // Points into name, which therefore has to live until the rows of this engine are
            // added.
            const char *n = name.constData();
            // A refused request leaves no entry in the log.
            QTest::addRow("%s refused", n) << e << false << false << QStringLiteral("No Permission To View Full CC Number")
                                           << QString();
            QTest::addRow("%s profile card", n) << e << true << false << QStringLiteral("4111111111111111")
                                                << QStringLiteral("CC");
            // Showing a traveler's number is logged twice, once for the card and once for the
            // traveler, against a single entry for a profile's card.
            QTest::addRow("%s traveler card", n) << e << true << true << QStringLiteral("5500000000000004")
                                                 << QStringLiteral("CC,PASSENGER");
        }
    }
    void decryptCCNo()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, right);
        QFETCH(bool, traveler);
        QFETCH(QString, result);
        QFETCH(QString, logged);
        // The temporary from Seeded lasts until the end of this statement, so the saving module
        // and its session are gone before the reading session is opened.
        const qint64 key = SaveNewProfile(engine, Seeded(engine)->M);
        QVERIFY(key > 0);
        // Each condition matches exactly one card of the new profile, so the query for CCNo
        // returns a single number that toLongLong can parse. A list joined by commas would turn
        // into 0.
        const QString where = traveler ? QStringLiteral("Passenger_LinkNo in (select Passenger_LinkNo from ProfilePassenger "
                                                        "where Profile_LinkNo=%1)")
                                       : QStringLiteral("Profile_LinkNo=%1");
        const qint64 card = Texts(engine, QStringLiteral("select CCNo from CC where ") + where.arg(key)).toLongLong();
        const QString masked = Texts(engine, QStringLiteral("select CCNumber from CC where CCNo=%1").arg(card));
        // Drops what the save itself may have logged, so that only entries made by DecryptCCNo are
        // compared.
        m_dbs.Exec(engine, QStringLiteral("delete from ChangeLog"));

        // The last argument decides whether this user may see full numbers.
        auto session = Session(m_dbs, engine, 2, right);
        TdmServerNewProfile m;
        m.SetDatabaseDM(session.get());
        QString number;
        const QString raised = RaisedText([&] { number = m.DecryptCCNo(card, key); });
        // With the right, an unexpected exception leaves number empty and fails the comparison;
        // without it, a number handed out leaves raised empty and fails it too.
        QCOMPARE(right ? number : raised, result);
        QCOMPARE(Texts(engine, QStringLiteral("select TableName from ChangeLog order by TableName")), logged);
        // The distinct folds the two entries for a traveler's card into one, so both have to agree
        // in action, field and old value. That value is the masked text: the log must not hold the
        // full number.
        if (right)
            QCOMPARE(Texts(engine, QStringLiteral("select distinct LogAction || '/' || FieldName || '/' || OldValue from ChangeLog")),
                     QStringLiteral("View Encrypted Field/CC No/") + masked);
    }

    // Changes to a stored profile: a new card number is enciphered again, a
    // new primary phone and a new primary traveler take the flag from the
    // old ones of this profile only.
    void editStoredProfile_data() { EngineRows(); }
    void editStoredProfile()
    {
        QFETCH(TSqlEngine, engine);
        auto on = Seeded(engine);
        TdmServerNewProfile &m = on->M;
        auto record = Record(m, 10);
        TClientDataSet &cards = Nested(*record, "card");
        // Locate makes card 40 the current row, which is the one EditRow changes.
        QVERIFY(Locate(cards, "CCNo", 40));
        EditRow(cards, {{"CCNumber", "4000000000000002"}});
        // The new phone has the temporary key -2 but links to the real key 10, as the profile is
        // already stored.
        AddRow(Nested(*record, "comm"), {{"commNo", -2},
                                         {"profile_LinkNo", 10},
                                         {"commType_LinkNo", 1},
                                         {"commValue", "555-0177"},
                                         {"isPrimary", "Y"}});
        TClientDataSet &travelers = Nested(*record, "passenger");
        QVERIFY(Locate(travelers, "passengerNo", 21));
        // isPrimary and dept are both columns of ProfilePassenger, so this edit has to reach the
        // link row. The current holder of the flag, traveler 20, is not touched in the record.
        EditRow(travelers, {{"isPrimary", "Y"}, {"dept", "Sales"}});
        const QString raised = RaisedText([&] { m.ApplyUpdates(*record); });
        QVERIFY2(raised.isEmpty(), qPrintable(raised));

        const QString stored = Texts(engine, QStringLiteral("select CCNumber from CC where CCNo=40"));
        QVERIFY2(MaskedFrom(stored, QStringLiteral("4000000000000002")), qPrintable(stored));
        // The expected N+ stands for a CCDataMasked of N with an enciphered number present.
        QCOMPARE(Texts(engine, QStringLiteral("select CCDataMasked || case when NumberEncrypt is null then '-' else '+' end "
                                              "from CC where CCNo=40")),
                 QStringLiteral("N+"));
        // A mask alone would not show that the enciphered number was renewed along with it.
        // Reading it back through a user with the right proves that it is the new number.
        auto allowed = Session(m_dbs, engine, 2, true);
        TdmServerNewProfile reader;
        reader.SetDatabaseDM(allowed.get());
        QCOMPARE(reader.DecryptCCNo(40, 10), QStringLiteral("4000000000000002"));
        // The seeded phone 555-0100 was primary and has lost the flag although the record did not
        // change it, so the save itself clears the older one.
        QCOMPARE(Texts(engine, QStringLiteral("select IsPrimary || CommValue from Communication where Profile_LinkNo=10 "
                                              "order by CommValue")),
                 QStringLiteral("N555-0100,Y555-0177"));
        // Traveler 20 loses the flag under profile 10 but keeps it under profile 11. Clearing by
        // traveler number alone, without the profile, would break the last entry.
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo || ':' || Passenger_LinkNo || IsPrimary || "
                                              "coalesce(Dept, '') from ProfilePassenger order by 1")),
                 QStringLiteral("10:20N,10:21YSales,11:20Y"));
    }

    // A traveler another profile already holds, added here: the traveler
    // row exists, so it is updated, and the link is made.
    void linkStoredTraveler_data() { EngineRows(); }
    void linkStoredTraveler()
    {
        QFETCH(TSqlEngine, engine);
        auto on = Seeded(engine);
        TdmServerNewProfile &m = on->M;
        auto record = Record(m, 13);
        // The record logs this as an added row, yet its key is the real number 20 and not a
        // negative one. The changed name shows whether the stored traveler was updated.
        AddRow(Nested(*record, "passenger"), {{"passengerNo", 20}, {"profile_LinkNo", 13}, {"name", "Ann Lee-Berg"}});
        const QString raised = RaisedText([&] { m.ApplyUpdates(*record); });
        QVERIFY2(raised.isEmpty(), qPrintable(raised));
        QCOMPARE(Texts(engine, QStringLiteral("select Name from Passenger where PassengerNo=20")), QStringLiteral("Ann Lee-Berg"));
        // The links of profiles 10 and 11 must survive next to the new one.
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo from ProfilePassenger where Passenger_LinkNo=20 order by 1")),
                 QStringLiteral("10,11,13"));
    }

    // Travelers taken off a profile: the link goes; the traveler and its
    // address go too unless another profile still holds them.
    void removeTravelers_data() { EngineRows(); }
    void removeTravelers()
    {
        QFETCH(TSqlEngine, engine);
        auto on = Seeded(engine);
        TdmServerNewProfile &m = on->M;
        // Gives traveler 21 an address that no other traveler in the test uses, so that the
        // removal of an address can be seen.
        m_dbs.ExecAll(engine, {QStringLiteral("insert into Address (AddressNo, Agency_LinkNo, City) values (31, 1, 'Bergen')"),
                               QStringLiteral("update Passenger set Address_LinkNo=31 where PassengerNo=21")});
        auto record = Record(m, 10);
        TClientDataSet &travelers = Nested(*record, "passenger");
        // Makes sure that the traveler's address was loaded into the nested list before the
        // travelers are deleted.
        QCOMPARE(Column(Nested(travelers, "passengerAddr"), "city"), QStringLiteral("Lyon"));
        // Delete moves the cursor to another row, so each traveler is looked up again by number.
        for (qint64 traveler : {20, 21}) {
            QVERIFY(Locate(travelers, "passengerNo", traveler));
            travelers.Delete();
        }
        const QString raised = RaisedText([&] { m.ApplyUpdates(*record); });
        QVERIFY2(raised.isEmpty(), qPrintable(raised));
        // Profile 11 still holds traveler 20, so that traveler and address 30 stay, while traveler
        // 21 and address 31 disappear with their last link.
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo || ':' || Passenger_LinkNo from ProfilePassenger")),
                 QStringLiteral("11:20"));
        QCOMPARE(Texts(engine, QStringLiteral("select PassengerNo from Passenger order by 1")), QStringLiteral("20"));
        QCOMPARE(Texts(engine, QStringLiteral("select AddressNo from Address order by 1")), QStringLiteral("30"));
    }

    // The traveler's link was removed meanwhile: the save fails as a whole.
    void travelerLinkGone_data() { EngineRows(); }
    void travelerLinkGone()
    {
        QFETCH(TSqlEngine, engine);
        auto on = Seeded(engine);
        TdmServerNewProfile &m = on->M;
        auto record = Record(m, 10);
        // The profile's own change is valid by itself; it is made so that the rollback can be
        // checked on a second table.
        EditRow(*record, {{"name", "Acme Renamed"}});
        TClientDataSet &travelers = Nested(*record, "passenger");
        QVERIFY(Locate(travelers, "passengerNo", 21));
        EditRow(travelers, {{"name", "Bo Ray-Lund"}});
        // Done with plain SQL after the record was read, as another user might do it. The record
        // still believes in the link, and the update of ProfilePassenger finds no row.
        m_dbs.Exec(engine, QStringLiteral("delete from ProfilePassenger where Profile_LinkNo=10 and Passenger_LinkNo=21"));
        QCOMPARE(RaisedText([&] { m.ApplyUpdates(*record); }), QStringLiteral("Error Updating ProfilePassenger"));
        // Both names are the old ones, so the changes to the traveler and to the profile were
        // undone together with the failed link.
        QCOMPARE(Texts(engine, QStringLiteral("select Name from Passenger where PassengerNo=21")), QStringLiteral("Bo Ray"));
        QCOMPARE(Texts(engine, QStringLiteral("select Name from Profile where ProfileNo=10")), QStringLiteral("Acme"));
    }

    // An attachment added to a profile is stored by the attachment module
    // and linked to the profile.
    void attachmentLinked_data() { EngineRows(); }
    void attachmentLinked()
    {
        QFETCH(TSqlEngine, engine);
        auto on = Seeded(engine);
        auto record = Record(on->M, 10);
        // The attachment's content travels in the nested row as bytes, together with its temporary
        // key and the link to profile 10.
        AddRow(Nested(*record, "attachment"), {{"attachNo", -2},
                                               {"profile_LinkNo", 10},
                                               {"filename", "scan.pdf"},
                                               {"isCompressed", "N"},
                                               {"data", QByteArray("%PDF-1.4 tiny")}});
        const QString raised = RaisedText([&] { on->M.ApplyUpdates(*record); });
        QVERIFY2(raised.isEmpty(), qPrintable(raised));
        // The join goes through AttachmentProfile, so it returns a row only if the link carries
        // the attachment's real key instead of -2.
        QCOMPARE(Texts(engine, QStringLiteral("select ap.Profile_LinkNo || ':' || a.Filename from AttachmentProfile ap join "
                                              "Attachment a on a.AttachNo=ap.Attachment_LinkNo")),
                 QStringLiteral("10:scan.pdf"));
        // Read again from the database; the temporary record lives until the comparison is
        // finished, which the reference from Nested needs.
        QCOMPARE(Column(Nested(*Record(on->M, 10), "attachment"), "filename"), QStringLiteral("scan.pdf"));
    }

    // The Parlo Profiles time is a column of the PostgreSQL database only.
    void parloTimeOnPostgres_data() { EngineRows(); }
    void parloTimeOnPostgres()
    {
        QFETCH(TSqlEngine, engine);
        auto on = Seeded(engine);
        const bool postgres = engine == TSqlEngine::PostgreSQL;
        // The other engines do not have these columns, so the updates would fail there.
        if (postgres)
            m_dbs.ExecAll(engine, {QStringLiteral("update Profile set YPModDateTime='2026-03-04 05:06:07' where ProfileNo=10"),
                                   QStringLiteral("update Passenger set YPModDateTime='2026-03-05 00:00:00' where PassengerNo=21")});
        auto record = Record(on->M, 10);
        TClientDataSet &travelers = Nested(*record, "passenger");
        // FindField returns null for an unknown field where FieldByName would raise, so it can be
        // used on each engine. The field has to be present exactly when the column is, in the
        // profile as well as in the list of travelers.
        QCOMPARE(record->FindField(QStringLiteral("YPModDateTime")) != nullptr, postgres);
        QCOMPARE(travelers.FindField(QStringLiteral("YPModDateTime")) != nullptr, postgres);
        if (!postgres)
            return;
        QCOMPARE(record->FieldByName(QStringLiteral("YPModDateTime"))->AsDateTime(), QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        QVERIFY(Locate(travelers, "passengerNo", 21));
        QCOMPARE(travelers.FieldByName(QStringLiteral("YPModDateTime"))->AsDateTime().date(), QDate(2026, 3, 5));
    }

    // Each kind reads its own lists.
    void listsByKind_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("profileNo");
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("column");
        // An empty string means that the list exists in the record but has no rows.
        QTest::addColumn<QString>("values");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray name = TestDatabases::EngineName(e).toUtf8();
            const char *n = name.constData();
            // The name shown is that of profile 15, reached through the ClientAgent row that links
            // client 10 to it.
            QTest::addRow("%s client's agents", n) << e << qint64(10) << "agent" << "name" << "Agent Al";
            QTest::addRow("%s vendor's links", n) << e << qint64(12) << "vendorOndrevia" << "ondreviaProviderName"
                                                  << "Ondrevia Three";
            // The provider is itself a profile, number 13, and its name is looked up through
            // ProfProvLink.
            QTest::addRow("%s vendor's providers", n) << e << qint64(12) << "profProvLink" << "name" << "Plain One";
            QTest::addRow("%s agent's rates", n) << e << qint64(15) << "agentRate" << "insideRate" << "1500";
            // The same ClientAgent row seen from the agent's side: it must not make the agent a
            // client of his own.
            QTest::addRow("%s agent has no client agents", n) << e << qint64(15) << "agent" << "name" << "";
            QTest::addRow("%s client has no rates", n) << e << qint64(10) << "agentRate" << "insideRate" << "";
        }
    }
    void listsByKind()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, profileNo);
        QFETCH(QString, list);
        QFETCH(QString, column);
        QFETCH(QString, values);
        auto on = Seeded(engine);
        TdmServerNewProfile &m = on->M;
        auto record = Record(m, profileNo);
        QCOMPARE(record->RecordCount(), 1);
        // The nested list is also opened for kinds that do not fill it, so each of these lists has
        // to be part of the record whatever the profile's kind.
        QCOMPARE(Column(Nested(*record, qPrintable(list)), qPrintable(column)), values);
    }
};

QTEST_GUILESS_MAIN(tst_NewProfileSave)
#include "tst_NewProfileSave.moc"
