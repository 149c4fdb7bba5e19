/*
 * Seeds a small fixed set of profiles, invoices and activities on each database engine, anonymizes
 * profile 10 and compares the rows left behind by plain SQL. Most tests drive
 * TdmServerAnonymizeProfile directly on a session from Session(); run() goes through the client
 * module over a local connection instead. The databases are created once and shared by all tests,
 * so each test calls Seed() first and adds its own rows afterwards, since Seed() empties the
 * tables. Rights are read from the session, so a test sets them there before it hands the session
 * to the module.
 */
#include "setup/SetupFixture.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/QMUserPermissions.h"
#include "framework/client/TDMBaseLocalDatasnap.h"
#include "framework/server/TQueryStatusCallback.h"
#include "profiles/client/TDMLocalAnonymizeProfile.h"
#include "profiles/server/TdmServerAnonymizeProfile.h"

// Anonymizing a profile: who may, which profiles may, and a run that renames
// the profile, unlinks its travelers, masks the names and cards on its
// invoices and deletes its activities, logged per record, all in one
// transaction that a cancel leaves untouched.
class tst_AnonymizeProfile : public QObject
{
    Q_OBJECT

    TSetupDatabases m_dbs;

    // Values are bound by name, with the key written without its colon: {"N", 10} fills :N.
    void Exec(TSqlEngine e, const QString &Sql, const QVariantMap &P = {}) { m_dbs.Exec(e, Sql, P); }
    QString Text(TSqlEngine e, const QString &Sql) { return m_dbs.Texts(e, Sql); }

    // Rebuilds the starting state: leisure profile 10 with one traveler and two activities,
    // corporate profile 11 with an open invoice, and vendor profile 12. Profile 10 gets no invoice
    // here, so nothing but rights can refuse it; AddClosedInvoice() adds one where a test needs
    // it.
    void Seed(TSqlEngine e)
    {
        // Rows that point to others go before the rows they point to, such as ActDateTime before
        // Activity and Booking before Invoice, so the deletes also work where foreign keys are
        // enforced. A new table has to be put in at the right place. Interface_Text and
        // Interface_Msg are not in the list; pendingRecordsRemoved() clears them itself.
        for (const char *t : {"ChangeLog", "ActDateTime", "Activity", "Booking", "Invoice", "PayDtl", "Payment",
                              "RESCARDRESERVATION", "ResCardPassengers", "ResCard", "ProfilePassenger", "Passenger",
                              "Communication", "Profile"})
            Exec(e, QStringLiteral("delete from %1").arg(QLatin1String(t)));
        const QString profile = QStringLiteral(
            "insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name, NameUpper, LastName, FirstName, "
            "IsActive) values (:N, 1, :T, :W, :U, :L, :F, 'Y')");
        Exec(e, profile, {{"N", 10}, {"T", "I"}, {"W", "Adams, John"}, {"U", "ADAMS, JOHN"}, {"L", "Adams"}, {"F", "John"}});
        Exec(e, profile, {{"N", 11}, {"T", "C"}, {"W", "Baker Corp"}, {"U", "BAKER CORP"}, {"L", "Baker"}, {"F", QVariant()}});
        // An empty QVariant stores null: the vendor has neither last nor first name, and the
        // company above has no first name.
        Exec(e, profile, {{"N", 12}, {"T", "V"}, {"W", "Carter Air"}, {"U", "CARTER AIR"}, {"L", QVariant()}, {"F", QVariant()}});
        Exec(e, QStringLiteral("insert into Passenger (PassengerNo, Agency_LinkNo, Name, NameUpper) values (100, 1, "
                               "'John Adams', 'JOHN ADAMS')"));
        // This is the one link that State() counts; a run has to bring it from 1 to 0.
        Exec(e, QStringLiteral("insert into ProfilePassenger (ProfilePassengerNo, Agency_LinkNo, Profile_LinkNo, "
                               "Passenger_LinkNo, IsPrimary) values (100, 1, 10, 100, 'Y')"));
        for (int no : {801, 802}) {
            Exec(e, QStringLiteral("insert into Activity (ActivityNo, Profile_LinkNo, ActType_LinkNo, UserName, Subject, "
                                   "Agency_LinkNo) values (:N, 10, 0, 'MGR', 'Call John', 1)"),
                 {{"N", no}});
            // One :N fills both the row's own key and its link, so ActDateTime 801 belongs to
            // Activity 801.
            Exec(e, QStringLiteral("insert into ActDateTime (ActDateTimeNo, Activity_LinkNo, ActDateTime, Agency_LinkNo) "
                                   "values (:N, :N, :D, 1)"),
                 {{"N", no}, {"D", QDateTime(QDate(2026, 3, 1), QTime(9, 0))}});
        }
        // The pay status 'O' makes this the open invoice behind the "Open invoices exist"
        // refusals. It belongs to profile 11, so it never stands in the way of profile 10.
        Exec(e, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, "
                               "PayStatus_LinkCode) values (501, 1, 9501, 11, 'O')"));
    }
    // A closed invoice of profile 10 with a named, card-paid booking and one
    // without a name; a locator when given.
    void AddClosedInvoice(TSqlEngine e, const QVariant &Locator = QVariant())
    {
        // Status 'C' instead of the seeded invoice's 'O' lets profile 10 own this invoice and
        // still be anonymized. The invoice number 502 is also written into the booking statement
        // below, so the two must change together.
        Exec(e, QStringLiteral("insert into Invoice (InvoiceNo, Agency_LinkNo, InvoiceNumber, Client_LinkNo, "
                               "PayStatus_LinkCode, RecordLocator) values (502, 1, 9502, 10, 'C', :L)"),
             {{"L", Locator}});
        // CCDataMasked starts as 'N' and both bookings get the same remark. A later 'Y' or a
        // missing remark can therefore only come from the run.
        const QString booking = QStringLiteral(
            "insert into Booking (BookingNo, Agency_LinkNo, Invoice_LinkNo, PassengerName, QuorvelCCNo, QuorvelCCNoEncrypt, "
            "CCDataMasked, ClientRemarks, ClientPayStatus_LinkCode, VendorPayStatus_LinkCode) values (:B, 1, 502, :P, :C, :E, 'N', "
            "'Window seat', 'C', 'C')");
        Exec(e, booking, {{"B", 601}, {"P", "ADAMS/JOHN"}, {"C", "4111111111111111"}, {"E", QByteArray("secret")}});
        Exec(e, booking, {{"B", 602}, {"P", QVariant()}, {"C", QVariant()}, {"E", QVariant()}});
    }

    // Opens a session for user MGR. Authorization 0 passes as a manager, 1 is refused as a plain
    // user and 2 passes as an administrator. The caller owns the session and must keep it alive as
    // long as a module uses it, because SetDatabaseDM() is given a bare pointer; the tests declare
    // the session before the module, so the module is destroyed first.
    std::unique_ptr<TBaseDatabaseDataModule> Session(TSqlEngine e, int Authorization = 0, int InvoiceLevel = 2)
    {
        // The counter is static, so sessions are named ANON1, ANON2 and so on through the whole
        // process, and no two rows or tests share a name.
        static int n = 0;
        auto s = m_dbs(e).NewSession(QStringLiteral("ANON%1").arg(++n), 1);
        // The program type decides which set of rights counts. With type 1 the KDV levels below
        // do, as the invoice refusal in check() shows. checkOtherPrograms() changes the type
        // afterwards and is refused through the QM rights although these levels stay at 2.
        s->SetAppType(1);
        s->SetAppUserName(QStringLiteral("MGR"));
        s->SetUserAuthorization(Authorization);
        s->KDVUserPermissions().ProfilePermissions = 2;
        s->KDVUserPermissions().InvoicePermissions = InvoiceLevel;
        s->KDVUserPermissions().PaymentPermissions = 2;
        return s;
    }

    // Sums up profile 10 in one string, name/active|traveler links|activities, so that one
    // comparison covers all of it: "Adams, John/Y|1|2" after Seed() and
    // "AnonymizedProfile10/N|0|0" after a run.
    QString State(TSqlEngine e)
    {
        return Text(e, QStringLiteral("select Name || '/' || IsActive from Profile where ProfileNo=10")) + QLatin1Char('|') +
               Text(e, QStringLiteral("select count(*) from ProfilePassenger where Profile_LinkNo=10")) + QLatin1Char('|') +
               Text(e, QStringLiteral("select count(*) from Activity where Profile_LinkNo=10"));
    }

private slots:
    void initTestCase() { m_dbs.Create(QStringLiteral("anonymize")); }
    void cleanupTestCase() { m_dbs.Clear(); }

    // The error column holds the exact text, and an empty one means the profile may be anonymized.
    // The warning is expected in just that case, so a refused user is not asked to confirm
    // anything.
    void check_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<qint64>("profile");
        QTest::addColumn<int>("authorization");
        QTest::addColumn<int>("invoiceLevel");
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("warning");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Each case is added once per engine, so the engine name goes in front to keep the row
            // names distinct.
            const QByteArray n = TestDatabases::EngineName(e).toLatin1() + ' ';
            QTest::newRow(n + "a vendor, no warning") << e << qint64(12) << 0 << 2
                                                      << "Only leisure and corporate profiles can be anonymized." << false;
            QTest::newRow(n + "an open invoice") << e << qint64(11) << 0 << 2
                                                 << "Open invoices exist. Profile cannot be anonymized." << false;
            // Both reasons are expected in one text, parted by an empty line. The check must
            // therefore go on after the first failure, and the order of the two parts is fixed.
            QTest::newRow(n + "plain user with read-only invoices: authorization first")
                << e << qint64(10) << 1 << 0
                << "You must be a Manager or Admin user to complete this function.\r\n\r\nNo permission to insert/update "
                   "invoices."
                << false;
            // Seed() creates no profile 99. Authorization 2 and level 2 rule out a refusal over
            // rights, which leaves the missing record as the only reason.
            QTest::newRow(n + "a missing profile") << e << qint64(99) << 2 << 2 << "Record Not Found." << false;
            QTest::newRow(n + "a leisure profile may go") << e << qint64(10) << 2 << 1 << "" << true;
        }
    }
    void check()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(qint64, profile);
        QFETCH(int, authorization);
        QFETCH(int, invoiceLevel);
        QFETCH(QString, error);
        QFETCH(bool, warning);
        Seed(engine);
        auto session = Session(engine, authorization, invoiceLevel);
        TdmServerAnonymizeProfile m;
        m.SetDatabaseDM(session.get());
        QString e, w;
        // A refusal comes back as text in e, not as an exception; an exception here would fail the
        // test.
        m.CheckAnonymize(profile, e, w);
        QCOMPARE(e, error);
        // Only the start and the end of the warning are compared, so the list of elements between
        // them can change without breaking the test. For a refusal both comparisons expect false,
        // which an empty text satisfies.
        QCOMPARE(w.startsWith(QStringLiteral("The following elements will be removed or replaced at the database level: \r\n")),
                 warning);
        QCOMPARE(w.endsWith(QStringLiteral("\r\n\r\nRemove personal data?")), warning);
        // The run has to repeat the check by itself and raise the same text, so a caller who skips
        // CheckAnonymize() is refused as well. Permitted rows end here; the tests below cover what
        // a run does.
        if (!error.isEmpty())
            QCOMPARE(RaisedText([&] { m.Anonymize(profile); }), error);
    }

    // Sessions of the customer-relationship program: deleting activities
    // needs delete on mailers, notes and reminders (one message), reservation
    // cards need write, the profile needs write on its type; any other program
    // is refused at once unless an administrator runs it.
    void checkOtherPrograms_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("appType");
        QTest::addColumn<qint64>("profile");
        QTest::addColumn<int>("authorization");
        // A name is the prefix given to rights() in checkOtherPrograms() plus "Delete" or "Write",
        // such as "notesDelete" or "IWrite". A misspelt name would take nothing away and the user
        // would keep all rights.
        QTest::addColumn<QStringList>("denied"); // rights taken from a user who has all
        QTest::addColumn<QString>("error");
        QTest::addColumn<bool>("warning");
        const QString delActivities = QStringLiteral("No permission to delete activities.");
        const QString resCards = QStringLiteral("No permission to insert/update res cards.");
        const QString profiles = QStringLiteral("No permission to insert/update profiles.");
        const QString crlf2 = QStringLiteral("\r\n\r\n");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + u' ';
            // newRow() returns a reference to a QTestData, which can't be copied, and a lambda's
            // deduced return type drops the reference. So the address is returned and each call
            // dereferences it before streaming the values in.
            auto row = [&](const char *Name) { return &QTest::newRow(qPrintable(n + QLatin1String(Name))); };
            *row("all rights: a leisure profile may go") << e << 2000 << qint64(10) << 0 << QStringList() << "" << true;
            *row("notes without delete") << e << 2000 << qint64(10) << 0 << QStringList{"notesDelete"} << delActivities
                                         << false;
            *row("no activity deletes and read-only res cards: one message each")
                << e << 2000 << qint64(10) << 2 << QStringList{"mailerDelete", "notesDelete", "reminderDelete", "resCardWrite"}
                << delActivities + crlf2 + resCards << false;
            *row("leisure profiles read-only, plain user")
                << e << 2000 << qint64(10) << 1 << QStringList{"IWrite"}
                << QStringLiteral("You must be a Manager or Admin user to complete this function.") + crlf2 + profiles
                << false;
            *row("companies read-only, with an open invoice") << e << 2000 << qint64(11) << 0 << QStringList{"CWrite"}
                                                             << profiles + crlf2 +
                                                                    QStringLiteral("Open invoices exist. Profile cannot be "
                                                                                   "anonymized.")
                                                             << false;
            *row("a vendor whatever the rights") << e << 2000 << qint64(12) << 0 << QStringList{"IWrite", "CWrite"}
                                                 << "Only leisure and corporate profiles can be anonymized." << false;
            *row("another program, a manager: refused at once") << e << 3 << qint64(10) << 0 << QStringList() << profiles
                                                                << false;
            *row("another program, an administrator") << e << 3 << qint64(10) << 2 << QStringList() << "" << true;
        }
    }
    void checkOtherPrograms()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, appType);
        QFETCH(qint64, profile);
        QFETCH(int, authorization);
        QFETCH(QStringList, denied);
        QFETCH(QString, error);
        QFETCH(bool, warning);
        Seed(engine);
        auto session = Session(engine, authorization);
        // Replaces the type 1 that Session() has set. It has to happen before the module checks
        // anything, since the type selects the rights.
        session->SetAppType(appType);
        TQMUserPermissions &p = session->QMUserPermissions();
        const auto all = SecurityAccessTypes::AllAccessTypes;
        // Starts from the full set and clears only the bits that the row denies. With
        // {"notesDelete"}, the call for "notes" loses atDelete and keeps atWrite, while the other
        // calls leave their sets complete. Both tests run, so one name may lose both rights.
        auto rights = [&](TSecAccessTypes &Rights, const char *Name) {
            Rights = all;
            if (denied.contains(QLatin1String(Name) + QLatin1String("Delete")))
                Rights &= ~TSecAccessTypes(TSecAccessType::atDelete);
            if (denied.contains(QLatin1String(Name) + QLatin1String("Write")))
                Rights &= ~TSecAccessTypes(TSecAccessType::atWrite);
        };
        rights(p.MailerAccessRights, "mailer");
        rights(p.NotesAccessRights, "notes");
        rights(p.ReminderAccessRights, "reminder");
        rights(p.ResCardAccessRights, "resCard");
        rights(p.IndProfileAccessRights, "I");
        rights(p.ComProfileAccessRights, "C");
        rights(p.VenProfileAccessRights, "V");
        TdmServerAnonymizeProfile m;
        m.SetDatabaseDM(session.get());
        QString e, w;
        // A refusal may arrive as text in e or as an exception. RaisedText() yields the
        // exception's text, empty if there was none, so the next line can compare whichever of the
        // two came with the same column.
        const QString raised = RaisedText([&] { m.CheckAnonymize(profile, e, w); });
        QCOMPARE(raised.isEmpty() ? e : raised, error);
        QCOMPARE(w.endsWith(QStringLiteral("\r\n\r\nRemove personal data?")), warning);
        // A refusal writes nothing; a permitted run anonymizes.
        const QString result = RaisedText([&] { m.Anonymize(profile); });
        // The error column also serves as the expected outcome of the run: the same text when
        // refused, empty when it went through.
        QCOMPARE(result, error);
        // State() looks at profile 10 only, so the rows for profiles 11 and 12 have nothing to
        // compare here.
        if (profile == 10)
            QCOMPARE(State(engine), error.isEmpty() ? QStringLiteral("AnonymizedProfile10/N|0|0")
                                                    : QStringLiteral("Adams, John/Y|1|2"));
    }

    void run_data() { EngineRows(); }
    void run()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        // TSetupSession brings its own database module and connection, so the user, program type
        // and rights that Session() would set are set by hand below, before the client module is
        // created on the connection.
        TSetupSession session(m_dbs(engine), 1);
        session.Database->SetAppType(1);
        session.Database->SetAppUserName(QStringLiteral("MGR"));
        session.Database->SetUserAuthorization(0);
        // The loop goes over addresses so that the levels change in the session itself; looping
        // over the plain ints would set copies.
        for (int *level : {&session.Database->KDVUserPermissions().ProfilePermissions,
                           &session.Database->KDVUserPermissions().InvoicePermissions,
                           &session.Database->KDVUserPermissions().PaymentPermissions})
            *level = 2;
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalAnonymizeProfile>(session.Connection.get());
        const QString result = dm->Anonymize(10);
        QCOMPARE(result, QStringLiteral("Profile was successfully anonymized.\r\n\r\nProfiles may still exist in local backup "
                                        "files. Travelers/contacts may be linked to other profiles."));
        QCOMPARE(State(engine), QStringLiteral("AnonymizedProfile10/N|0|0"));
        // The replacement name goes into LastName as well, while the first name checked next must
        // be gone and not replaced.
        QCOMPARE(Text(engine, QStringLiteral("select LastName from Profile where ProfileNo=10")),
                 QStringLiteral("AnonymizedProfile10"));
        // Counts the rows that still have a first name, so null and an empty string both pass with
        // 0.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Profile where ProfileNo=10 and FirstName is not null and "
                                             "FirstName<>''")),
                 QStringLiteral("0"));
        // The filter already asks for the expected text, so a missing log entry gives an empty
        // result and fails the comparison.
        QCOMPARE(Text(engine, QStringLiteral("select Description from ChangeLog where TableName='PROFILE' and RecNo=10 and "
                                             "Description='Profile anonymized'")),
                 QStringLiteral("Profile anonymized"));
        // A second run finds the same profile and passes again.
        QCOMPARE(dm->Anonymize(10), result);
    }

    void invoices_data() { EngineRows(); }
    void invoices()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        AddClosedInvoice(engine);
        auto session = Session(engine);
        TdmServerAnonymizeProfile m;
        m.SetDatabaseDM(session.get());
        m.Anonymize(10);
        // Name and flag are read together: the passenger name becomes the profile's new name and
        // the flag goes from 'N' to 'Y'.
        QCOMPARE(Text(engine, QStringLiteral("select PassengerName || '/' || CCDataMasked from Booking where BookingNo=601")),
                 QStringLiteral("AnonymizedProfile10/Y"));
        // The form of the masked number is left open; it only has to differ from the full one. The
        // enciphered copy must be null, because masking the readable number alone would leave the
        // card recoverable. The remarks may be null or empty.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Booking where BookingNo=601 and QuorvelCCNoEncrypt is null "
                                             "and QuorvelCCNo<>'4111111111111111' and (ClientRemarks is null or "
                                             "ClientRemarks='')")),
                 QStringLiteral("1"));
        // A booking without a passenger name keeps its remarks.
        QCOMPARE(Text(engine, QStringLiteral("select ClientRemarks from Booking where BookingNo=602")),
                 QStringLiteral("Window seat"));
        // The invoice has two bookings but gets one entry, so the log is kept per invoice and not
        // per booking.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from ChangeLog where TableName='INVOICE' and RecNo=502")),
                 QStringLiteral("1"));
    }

    // A card payment and a reservation card of the profile: numbers masked,
    // enciphered copies cleared, names replaced; another method's payment keeps
    // its number.
    void paymentsAndResCards_data() { EngineRows(); }
    void paymentsAndResCards()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        // Every payment made from this text belongs to profile 10 and names the same payee.
        // Number, method and enciphered copy come from the bindings, and CCDataMasked starts as
        // 'N'.
        const QString payment = QStringLiteral(
            "insert into Payment (PaymentNo, Agency_LinkNo, Profile_LinkNo, PayMethod_LinkNo, Amount, PaymentDate, CkCCNo, "
            "CkCCNoEncrypt, CCDataMasked, PayeeName) values (:P, 1, 10, :M, 1000, :D, :C, :E, 'N', 'John Adams')");
        Exec(engine, payment, {{"P", 701}, {"M", 3}, {"D", QDate(2026, 3, 2)}, {"C", "4111111111111111"},
                               {"E", QByteArray("secret")}});
        // Method 2 in place of 3 makes this the payment that must keep its number, "1234",
        // although it belongs to the same profile.
        Exec(engine, payment, {{"P", 702}, {"M", 2}, {"D", QDate(2026, 3, 2)}, {"C", "1234"}, {"E", QVariant()}});
        Exec(engine, QStringLiteral("insert into ResCard (ResCardNo, Agency_LinkNo, Profile_LinkNo, TripTitle, "
                                    "AgentRemarks) values (901, 1, 10, 'Caribbean', 'Likes aisle')"));
        // The row holds the traveler twice, as a link to Passenger 100 and as a written name, so a
        // run has to deal with both.
        Exec(engine, QStringLiteral("insert into ResCardPassengers (ResCardPassengerNo, Agency_LinkNo, ResCard_LinkNo, "
                                    "Passenger_LinkNo, PassName, SortNo) values (911, 1, 901, 100, 'Adams/John', 1)"));
        // A reservation keeps a card in its own Pay1 columns, apart from the Payment table. It
        // uses method 3 like payment 701, so its number has to be masked too.
        Exec(engine, QStringLiteral("insert into RESCARDRESERVATION (ReservationNo, Agency_LinkNo, ResCard_LinkNo, SortNo, "
                                    "Pay1PayMethod_LinkNo, Pay1CheckCCNo, Pay1CheckCCNoEncrypt, CCDataMasked) values "
                                    "(921, 1, 901, 1, 3, '5500005555555559', :E, 'N')"),
             {{"E", QByteArray("secret")}});
        auto session = Session(engine);
        TdmServerAnonymizeProfile m;
        m.SetDatabaseDM(session.get());
        // Comparing the raised text with an empty string shows the message of an unexpected
        // failure in the test output.
        QCOMPARE(RaisedText([&] { m.Anonymize(10); }), QString());
        // In SQL a null joined with || makes the whole result null, which would hide the flag.
        // With coalesce, "Y/" means masked and without a payee, whether that is null or empty.
        QCOMPARE(Text(engine, QStringLiteral("select CCDataMasked || '/' || coalesce(PayeeName, '') from Payment "
                                             "where PaymentNo=701")),
                 QStringLiteral("Y/"));
        // The last four digits must survive and the full number must not: a value ending in 1111
        // passes, 4111111111111111 itself does not. The reservation card below follows the same
        // rule with 5559.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Payment where PaymentNo=701 and CkCCNoEncrypt is null "
                                             "and CkCCNo like '%1111' and CkCCNo<>'4111111111111111'")),
                 QStringLiteral("1"));
        QCOMPARE(Text(engine, QStringLiteral("select CkCCNo from Payment where PaymentNo=702")), QStringLiteral("1234"));
        // The 0 after the slash stands for a cleared link, since Seed() numbers its one passenger
        // 100.
        QCOMPARE(Text(engine, QStringLiteral("select PassName || '/' || coalesce(Passenger_LinkNo, 0) from "
                                             "ResCardPassengers where ResCardPassengerNo=911")),
                 QStringLiteral("AnonymizedProfile10/0"));
        QCOMPARE(Text(engine, QStringLiteral("select coalesce(AgentRemarks, '') from ResCard where ResCardNo=901")),
                 QString());
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from RESCARDRESERVATION where ReservationNo=921 and "
                                             "Pay1CheckCCNoEncrypt is null and CCDataMasked='Y' and Pay1CheckCCNo like "
                                             "'%5559' and Pay1CheckCCNo<>'5500005555555559'")),
                 QStringLiteral("1"));
        // Expects one entry for the payment and one for the reservation card. Two entries for one
        // and none for the other would also give 2, so this proves the total and not the split.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from ChangeLog where (TableName='PAYMENT' and RecNo=701) or "
                                             "(TableName='RESCARD' and RecNo=901)")),
                 QStringLiteral("2"));
    }

    // The stored interface records of the invoice's locator go with it; a
    // record of another locator or agency stays.
    void pendingRecordsRemoved_data() { EngineRows(); }
    void pendingRecordsRemoved()
    {
        QFETCH(TSqlEngine, engine);
        Seed(engine);
        AddClosedInvoice(engine, QStringLiteral("ABC123"));
        // Seed() leaves the interface tables alone, so they are emptied here; otherwise leftover
        // rows could clash with these keys or upset the counts.
        Exec(engine, QStringLiteral("delete from Interface_Text"));
        // Records 9001 and 9002 match the invoice in agency and locator and differ only in
        // IF_Type, so both kinds have to go. 9003 differs in the locator alone and 9004 in the
        // agency alone, so each tests one half of the condition.
        for (const auto &[no, agency, loc, kind] : {std::tuple{9001, 1, "ABC123", 1}, std::tuple{9002, 1, "ABC123", 0},
                                                    std::tuple{9003, 1, "XYZ789", 1}, std::tuple{9004, 2, "ABC123", 1}})
            Exec(engine, QStringLiteral("insert into Interface_Text (RecNo, Agency_LinkNo, RecLoc, IF_Type) values "
                                        "(:N, :A, :L, :K)"),
                 {{"N", no}, {"A", agency}, {"L", loc}, {"K", kind}});
        // Messages of the records, one naming the client.
        Exec(engine, QStringLiteral("delete from Interface_Msg"));
        for (const auto &[no, record] : {std::pair{801, 9001}, std::pair{802, 9002}, std::pair{803, 9003}})
            Exec(engine, QStringLiteral("insert into Interface_Msg (RecNo, Agency_LinkNo, Interface_LinkNo, Msg_Source, "
                                        "Msg_Type, Msg) values (:N, 1, :R, 1, 0, 'Client SMITH/ANN Not Found')"),
                 {{"N", no}, {"R", record}});
        auto session = Session(engine);
        TdmServerAnonymizeProfile m;
        m.SetDatabaseDM(session.get());
        m.Anonymize(10);
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Interface_Text where RecNo in (9001, 9002)")),
                 QStringLiteral("0"));
        // All three messages have the same text, so only the link to a removed record can decide
        // which ones go. Message 803 stays with its record 9003.
        QCOMPARE(Text(engine, QStringLiteral("select Interface_LinkNo from Interface_Msg")), QStringLiteral("9003"));
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from Interface_Text where RecNo in (9003, 9004)")),
                 QStringLiteral("2"));
        // The invoice must also lose the locator itself, or it would still lead to the booking;
        // null and empty both pass.
        QCOMPARE(Text(engine, QStringLiteral("select coalesce(RecordLocator, '') from Invoice where InvoiceNo=502")),
                 QString());
    }

    void cancelLeavesEverything_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("at");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1() + ' ';
            QTest::newRow(n + "after the profile") << e << "Getting invoice list";
            QTest::newRow(n + "before the activities") << e << "Getting activity list";
        }
    }
    // Cancels a run part way and expects the data as it was. The two rows stop it at different
    // stages, so work already done in the transaction has to be undone, not just the remaining
    // steps skipped.
    void cancelLeavesEverything()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, at);
        Seed(engine);
        auto session = Session(engine);
        TdmServerAnonymizeProfile m;
        m.SetDatabaseDM(session.get());
        int seen = 0;
        // The run is stopped by setting Cancel, which is passed by reference. Because && stops at
        // a message that differs, seen counts only those equal to the wanted one. The target is 2
        // for the invoice list and 1 for the activity list, and it is met once, so a single
        // request must be enough.
        m.SetLocalQueryStatusCallback([&](const QString &Msg, int, bool &Cancel) {
            // The check reports the invoice list too; the run's second report is the one.
            if (Msg == at && ++seen == (at == QLatin1String("Getting invoice list") ? 2 : 1))
                Cancel = true;
        });
        const QString before = State(engine);
        QCOMPARE(RaisedText([&] { m.Anonymize(10); }), QStringLiteral("Query Processing Cancelled"));
        // The stored message puts class and method in front of the text, while the exception
        // raised to the caller carries the text alone.
        QCOMPARE(m.GetExceptionMsg(), QStringLiteral("TdmServerAnonymizeProfile.Anonymize Error: Query Processing Cancelled"));
        QCOMPARE(State(engine), before);
        // The log entry belongs to the same transaction, so it must vanish with the changes it
        // describes.
        QCOMPARE(Text(engine, QStringLiteral("select count(*) from ChangeLog where Description='Profile anonymized'")),
                 QStringLiteral("0"));
    }
};

// Needs no GUI application. The class is declared in a .cpp file, so its generated moc code has to
// be included at the end.
QTEST_GUILESS_MAIN(tst_AnonymizeProfile)
#include "tst_AnonymizeProfile.moc"
