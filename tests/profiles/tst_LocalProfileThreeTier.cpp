/*
 * Runs both client modules against a started application server, with one fixture database per
 * engine. The databases, users and aliases are set up before the server starts, and they are
 * shared by all tests. Each test then resets the rows, logs in through Clerk, creates its module
 * on that client's connection and works on the module's datasets until SaveProfile sends the
 * changes. Results are checked twice: in the client datasets, and by SQL on a direct database
 * connection that does not pass through the server.
 */
#include "../setup/SetupFixture.h"
#include "support/TestPasswords.h"
#include "framework/ThreeTierServer.h"

#include "framework/client/TSessionValues.h"
#include "platform/RegistryStore.h"
#include "profiles/client/TDMLocalNewProfile.h"
#include "profiles/client/TDMLocalProfile.h"

#include <QTemporaryDir>

namespace
{
const QString kCard = QStringLiteral("4111111111111111");
} // namespace

// Both profile client modules through the application server: loading with
// the traveler copies, an unchanged save sending nothing, a change saved,
// a card saved and its number shown only to a user with the right, the
// silent traveler link, the delete check's two texts and a traveler's JSON.
class tst_LocalProfileThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(TSqlEngine), like m_aliases, so an engine whose value is above 1 would run
    // past both arrays.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    // Valid only between initTestCase and cleanupTestCase, since the pointer is dereferenced
    // unchecked.
    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }
    // Opens its own connection, so it sees only what the server has committed. Only the first
    // column is read: two rows 10 and 11 give "10,11", and no rows give an empty string.
    QString Texts(TSqlEngine e, const QString &Sql)
    {
        auto c = Fixture(e).Db().Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        QStringList texts;
        for (const QVariantList &r : t->SelectRows(Sql))
            texts << r.value(0).toString();
        return texts.join(QLatin1Char(','));
    }
    // Walks the whole dataset and leaves it at the end, so a caller that needs a certain row must
    // position the cursor again.
    static QString Rows(TClientDataSet &Ds, const char *A, const char *B)
    {
        QStringList rows;
        for (Ds.First(); !Ds.Eof(); Ds.Next())
            rows << Ds.FieldByName(QLatin1String(A))->AsString() + u'/' + Ds.FieldByName(QLatin1String(B))->AsString();
        return rows.join(u' ');
    }
    // Changes the current row in the client dataset only; nothing reaches the database before
    // SaveProfile.
    static void EditName(TClientDataSet &Ds, const QString &Name)
    {
        Ds.Edit();
        Ds.FieldByName(QStringLiteral("Name"))->SetAsString(Name);
        Ds.Post();
    }
    // Acme (10) with travelers Ann (20, one card) and Bo (21) and a phone;
    // Beta (11) holding Ann too.
    void Reset(TSqlEngine e)
    {
        TLoginFixture &f = Fixture(e);
        // The inserts below use fixed keys, so rows left by an earlier run would collide with
        // them. ChangeLog is emptied as well, so that the view entries read later come from the
        // current run alone.
        for (const char *t : {"ProfilePassenger", "Passenger", "CC", "Communication", "ChangeLog", "Profile"})
            f.Exec(QStringLiteral("delete from %1").arg(QLatin1String(t)));
        for (const char *sql :
             {"insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) values (10, 1, 'C', 'Acme')",
              "insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) values (11, 1, 'C', 'Beta')",
              "insert into Passenger (PassengerNo, Agency_LinkNo, Name) values (20, 1, 'Ann')",
              "insert into Passenger (PassengerNo, Agency_LinkNo, Name) values (21, 1, 'Bo')",
              "insert into ProfilePassenger (Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo) values (1, 10, 20)",
              "insert into ProfilePassenger (Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo) values (1, 10, 21)",
              "insert into ProfilePassenger (Agency_LinkNo, Profile_LinkNo, Passenger_LinkNo) values (1, 11, 20)",
              "insert into CC (CCNo, Agency_LinkNo, Passenger_LinkNo, CardType_LinkNo, CCNumber) "
              "values (51, 1, 20, 0, 'XXXX2222')",
              "insert into Communication (CommNo, Agency_LinkNo, Profile_LinkNo, CommType_LinkNo, CommValue, IsPrimary) "
              "values (60, 1, 10, 1, '555-0100', 'Y')"})
            f.Exec(QLatin1String(sql));
    }
    // The caller must keep the returned client alive as long as the module, which is created on a
    // pointer to its Connection. Declaring the client first does this, as locals are destroyed in
    // reverse order.
    std::unique_ptr<TThreeTierServer::TClient> Clerk(TSqlEngine e, const char *User = "PROFCLERK")
    {
        return m_server->LogIn(m_aliases[int(e)], QLatin1String(User), kRight);
    }

private slots:
    void initTestCase()
    {
        // Comes before the first AddAlias and the server start, so that both work with the
        // registry kept in the temporary directory.
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("LOCPROF3"));
            TThreeTierServer::AddAgency(*f, 1);
            const qint64 clerk = TThreeTierServer::AddUser(*f, QStringLiteral("PROFCLERK"), kRight, 1);
            // Same password and agency as the clerk; the missing 5400 row below is the only
            // difference in rights, and it decides whether DecryptCCNo raises.
            const qint64 noCards = TThreeTierServer::AddUser(*f, QStringLiteral("PROFNOCARD"), kRight, 1);
            // Both may delete profiles; only the clerk may see card numbers.
            for (const auto &[user, item, value] :
                 {std::tuple{clerk, 5102, 2}, std::tuple{clerk, 5400, 1}, std::tuple{noCards, 5102, 2}})
                f->Exec("insert into UserSecurityItem (UserProfile_LinkNo, FieldNo1, FieldNo2, FieldIntValue, "
                        "Agency_LinkNo) values (:U, :F, 0, :V, 1)",
                        {{"U", user}, {"F", item}, {"V", value}});
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // The server goes first, then the pools, and the fixtures last, so that neither still
        // holds a database when its fixture is destroyed.
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
    }
    void init() { TSessionValues::Current().AppType = 1; }

    // The first generation: load with the copies, an unchanged save, a name
    // and a new card saved, the card's number read back through the server.
    void firstGeneration_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("user");
        // Empty means the number is expected to be shown; the test derives the expected number and
        // log entry from it.
        QTest::addColumn<QString>("error");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e);
            QTest::newRow(qPrintable(n + " with the card right")) << e << QStringLiteral("PROFCLERK") << QString();
            QTest::newRow(qPrintable(n + " without")) << e << QStringLiteral("PROFNOCARD")
                                                      << QStringLiteral("No Permission To View Full CC Number");
        }
    }
    void firstGeneration()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, user);
        QFETCH(QString, error);
        Reset(engine);
        auto client = Clerk(engine, qPrintable(user));
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalProfile>(&client->Connection);
        // Confirms that the module works through the connection and not on a server module in
        // process.
        QVERIFY(!dm->LocalAppServer());
        QCOMPARE(dm->LoadProfile(10, false), 10);
        // Card 51 is stored with a traveler link only, so its presence in the profile's list shows
        // that the copy was made.
        QCOMPARE(Rows(dm->ProfileCCCDS(), "CCNo", "TravelerName"), QStringLiteral("51/Ann"));
        QCOMPARE(Rows(dm->ProfileCommCDS(), "CommNo", "IsPrimary"), QStringLiteral("60/Y"));
        QVERIFY(!dm->SaveProfile());

        EditName(*dm->MainQueryDataset(), QStringLiteral("Acme Two"));
        TClientDataSet &cards = dm->ProfileCCCDS();
        cards.Append();
        cards.FieldByName(QStringLiteral("CardType_LinkNo"))->SetAsInteger(0);
        cards.FieldByName(QStringLiteral("CCNumber"))->SetAsString(kCard);
        cards.Post();
        QVERIFY(dm->SaveProfile());
        QCOMPARE(Texts(engine, QStringLiteral("select Name from Profile where ProfileNo=10")), QStringLiteral("Acme Two"));
        // Card 51 and the new one; a traveler copy sent along as a new row would make it 3.
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from CC")), QStringLiteral("2"));
        // Finds the new card alone, because card 51 has no Profile_LinkNo. Two matches would give
        // "a,b" text, which toLongLong turns into 0.
        const qint64 card = Texts(engine, QStringLiteral("select CCNo from CC where Profile_LinkNo=10")).toLongLong();
        QVERIFY(!Texts(engine, QStringLiteral("select CCNumber from CC where CCNo=%1").arg(card)).contains(kCard));

        QString shown;
        // Traveler 0 because the card belongs to the profile itself, hence the single CC entry
        // expected in the log. On a refusal the assignment never happens and shown stays empty.
        const QString raised = RaisedText([&] { shown = dm->DecryptCCNo(card, 10, 0); });
        QCOMPARE(raised, error);
        QCOMPARE(shown, error.isEmpty() ? kCard : QString());
        QCOMPARE(Texts(engine, QStringLiteral("select TableName from ChangeLog where LogAction='View Encrypted Field'")),
                 error.isEmpty() ? QStringLiteral("CC") : QString());
    }

    // The newer generation: load with the copies, an unchanged save, a name
    // saved, the silent link (once only), the delete check and a traveler's
    // JSON.
    void newerGeneration_data() { EngineRows(); }
    void newerGeneration()
    {
        QFETCH(TSqlEngine, engine);
        Reset(engine);
        auto client = Clerk(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalNewProfile>(&client->Connection);
        QVERIFY(!dm->LocalAppServer());
        QCOMPARE(dm->LoadProfile(10, false), 10);
        QCOMPARE(Rows(dm->ProfileCCCDS(), "CCNo", "travelerName"), QStringLiteral("51/Ann"));
        QCOMPARE(Rows(dm->ProfilePassengerCDS(), "passengerNo", "name"), QStringLiteral("20/Ann 21/Bo"));
        QVERIFY(!dm->SaveProfile());
        EditName(*dm->MainQueryDataset(), QStringLiteral("Acme Two"));
        QVERIFY(dm->SaveProfile());
        QCOMPARE(Texts(engine, QStringLiteral("select Name from Profile where ProfileNo=10")), QStringLiteral("Acme Two"));
        QCOMPARE(Texts(engine, QStringLiteral("select count(*) from CC")), QStringLiteral("1"));

        // Profile 11 is not the loaded one, and no SaveProfile follows: the call itself writes the
        // link. A second link row from the repeated call would show as "10,11,11" below.
        dm->SilentLinkProfilePassenger(11, 21);
        dm->SilentLinkProfilePassenger(11, 21);
        QCOMPARE(Texts(engine, QStringLiteral("select Profile_LinkNo from ProfilePassenger where Passenger_LinkNo=21 "
                                              "order by Profile_LinkNo")),
                 QStringLiteral("10,11"));

        // The starting text proves that the call clears errorMsg when there is no error.
        QString errorMsg = QStringLiteral("stale"), warningMsg;
        dm->CheckDeleteProfile(11, QStringLiteral("Beta"), errorMsg, warningMsg);
        QCOMPARE(errorMsg, QString());
        QVERIFY(warningMsg.endsWith(QLatin1String("Delete profile Beta?")));
        // warningMsg still holds the question from the call before, so the empty result below
        // shows that it is cleared too.
        dm->CheckDeleteProfile(999, QString(), errorMsg, warningMsg);
        QCOMPARE(errorMsg, QStringLiteral("Record Not Found."));
        QCOMPARE(warningMsg, QString());

        // Relies on the link made above. Profile 11 now holds both Ann and Bo, so the missing Ann
        // shows that only the requested traveler is written.
        const QString traveler = dm->TravelerToJSON(11, 21);
        QVERIFY(traveler.contains(QLatin1String("\"Bo\"")));
        QVERIFY(!traveler.contains(QLatin1String("\"Ann\"")));
    }
};

QTEST_GUILESS_MAIN(tst_LocalProfileThreeTier)
#include "tst_LocalProfileThreeTier.moc"
