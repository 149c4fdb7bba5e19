/*
 * Starts a three-tier application server inside the test process, calls it over real transport
 * connections and compares its answers and refusals with the rows left in the database. The set-up
 * builds one login fixture for each engine under test, fills it with three agencies and their
 * users, and then creates one server that most cases share. Cases reach that server through
 * sessions that are logged in on first use and cached by engine and caller, so a case must not log
 * out or close a cached session. Cases that need two servers, or a server listening on the
 * network, start their own. The registry access code is shared too, and has to be cleared again
 * after use.
 */
#include "framework/ThreeTierServer.h"
#include "support/SqlEngineMetaType.h"
#include "support/TestPasswords.h"

#include "foundation/datasetjson/TransportValues.h"
#include "platform/transport/TTransportCallContext.h"
#include "platform/transport/TTransportClient.h"
#include "platform/transport/TTransportOnceCall.h"
#include "platform/transport/TTransportSession.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QTemporaryDir>
#include <QtTest>

#include <map>
#include <thread>

namespace
{
// Agency 1's rows carry it, so any answer holding one shows it.
const QString kMarker = QStringLiteral("AGENCYONE");
// A program user of agency 3 named as the database's own user, with a
// password of its own (as an agency's administrator may set one).
const QString kNamesakePassword = QStringLiteral("Other#Pass9");
// Compared in full, behind the exception's class name that ErrorOf puts before it, so
// poolStatusAndPath fails if the server's wording changes.
const QString kAdministratorOnly = QStringLiteral("Only the database administrator may do this");
// The once-only cases use this method because a run of it leaves a ChangeLog row with the given
// description: counting the rows counts the runs.
const QString kLogMsg = QStringLiteral("TVeskoAppServerMethods.LogMsg");

// Runs Call and turns its outcome into text that can be compared: empty when nothing was thrown,
// otherwise class name and message, as in "EVeskoNotLoggedInException: Not logged in". Only
// Exception and its descendants are caught; anything else passes through to the caller.
QString ErrorOf(const std::function<void()> &Call)
{
    try {
        Call();
    } catch (const Exception &e) {
        return e.ClassName() + QStringLiteral(": ") + e.Message();
    }
    return QString();
}
} // namespace

Q_DECLARE_METATYPE(TTransportValues)

// The application server's keys and secrets, called as a hostile client
// would, through the transport: the free query, the card-data key, the pool
// status and database path, once-only keys and resume keys.
class tst_AppServerKeys : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by the engine's enum value. An engine that TestDatabases::Engines() does not list
    // leaves its slot null.
    std::unique_ptr<TLoginFixture> m_engines[2];
    // Shared by the cases that go through Client. It has to outlive the sessions in m_clients, so
    // cleanupTestCase drops those first.
    std::unique_ptr<TThreeTierServer> m_server;
    // First index the engine, second the agency's own number. The second dimension is 4 so that
    // agencies 1 to 3 index it directly; slot 0 stays empty.
    QString m_alias[2][4];
    // Sessions opened so far, keyed by engine name, a slash and the caller's name as the tests
    // write it. They last until cleanupTestCase, across cases and data rows.
    std::map<QString, std::unique_ptr<TThreeTierServer::TClient>> m_clients;

    // Dereferences the slot without a check, so it may only be asked for an engine that
    // initTestCase has set up.
    TLoginFixture &F(TSqlEngine e) { return *m_engines[int(e)]; }
    // Reads the name from the fixture's own connection request instead of a constant, so the "DBA"
    // login and the namesake in agency 3 are sure to carry the same name.
    static QString DBUser(TLoginFixture &F) { return F.Request({}, {}).DBUsername; }

    // Who calls: a user by name, "DBA" the database's own user with its
    // password, "NAMESAKE" a program user of that name in agency 3.
    TThreeTierServer::TClient &Client(TSqlEngine e, const QString &Who)
    {
        // operator[] creates an empty entry on first use, and the reference lets the branches
        // below fill it. If a login throws, the entry stays null and the next call tries again.
        // The caller's label is part of the key, not the login name: "CLERK" and "CLERK2" both log
        // in as CLERK, but through the aliases of agencies 1 and 2, and need separate sessions.
        auto &c = m_clients[TestDatabases::EngineName(e) + QLatin1Char('/') + Who];
        if (!c) {
            if (Who == QLatin1String("DBA"))
                c = m_server->LogIn(m_alias[int(e)][1], DBUser(F(e)), TThreeTierServer::DBPassword());
            else if (Who == QLatin1String("NAMESAKE"))
                c = m_server->LogIn(m_alias[int(e)][3], DBUser(F(e)), kNamesakePassword);
            else if (Who == QLatin1String("CLERK2"))
                c = m_server->LogIn(m_alias[int(e)][2], QStringLiteral("CLERK"), kRight);
            else
                c = m_server->LogIn(m_alias[int(e)][Who == QLatin1String("ADMIN2") ? 2 : 1], Who, kRight);
        }
        return *c;
    }
    // Gives the raw transport under the cached session, so that a test can name a server method
    // itself, choose its arguments and pass a once-only key.
    TTransportClient &Transport(TSqlEngine e, const QString &Who) { return *Client(e, Who).Connection.TransportClient(); }

    // Shared by the cases that vary by engine alone. The column name must stay "engine", since
    // their QFETCH looks it up by that name.
    static void EngineRows()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

    // Reads the invoice number generator without moving it: gen_id with a step of 0 returns the
    // current value, and last_value is read from the sequence like a column. A read that advanced
    // it would spoil the before and after comparison in adHocQuery.
    qint64 InvoiceGenerator(TSqlEngine e)
    {
        return F(e).Value(e == TSqlEngine::Firebird ? "select gen_id(InvoiceNo_Generator, 0) from rdb$database"
                                                    : "select last_value from InvoiceNo_Generator")
            .toLongLong();
    }

    // Counts ChangeLog rows with exactly this description. Without a login the rows of all users
    // and agencies count; Agency is looked at only when Login is given. After three users have
    // logged the same text, the plain count is 3 while ("CLERK", 1) gives 1.
    int LogRows(TSqlEngine e, const QString &Description, const QString &Login = QString(), int Agency = 0)
    {
        QString sql = QStringLiteral("select count(*) from ChangeLog where Description = :D");
        QVariantMap values{{QStringLiteral("D"), Description}};
        if (!Login.isEmpty()) {
            sql += QStringLiteral(" and LoginName = :L and Agency_LinkNo = :A");
            values.insert(QStringLiteral("L"), Login);
            values.insert(QStringLiteral("A"), Agency);
        }
        return F(e).Value(sql, values).toInt();
    }

    // Everything but the description is fixed, so two calls with the same text are the same
    // request to the once-only check, and another text makes a changed request.
    static TTransportValues LogArgs(const QString &Description)
    {
        return {TTransportValue::Text(QStringLiteral("Invoice")), TTransportValue::Text(QStringLiteral("Print")),
                TTransportValue::Int64(7),
                TTransportValue::Text(Description),
                TTransportValue::Text(QString()),
                TTransportValue::Text(QString())};
    }

    // Sets the code the server compares with the typed one before it releases the card-data key;
    // an empty text stands for no code set. The sync writes the value out at once, ahead of the
    // server call that follows.
    static void SetAccessCode(const QString &Code)
    {
        auto reg = RegistryStore::Open(RegistryStore::TRoot::LocalMachine);
        reg->setValue(RegistryStore::KeyPath("\\Software\\vesko\\access") + "/EncryptionKeyDisplay", Code);
        reg->sync();
    }

private slots:
    // Qt Test runs this once before the first case. The fixtures, agencies, users and aliases of
    // every engine are in place before the shared server is created at the end.
    void initTestCase()
    {
        // Comes first, ahead of the aliases and the server, so that the registry settings made
        // from here on land in the temporary directory. That directory is a member and lasts as
        // long as the test object.
        TThreeTierServer::UseRegistryIn(m_dir);
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("KEYS"));
            for (int agency : {1, 2, 3})
                TThreeTierServer::AddAgency(*f, agency);
            // The last two arguments are the agency and the role: 2 for the administrators, 0 for
            // the manager, 1 for the clerks.
            TThreeTierServer::AddUser(*f, QStringLiteral("ADMIN1"), kRight, 1, 2);
            TThreeTierServer::AddUser(*f, QStringLiteral("BOSS"), kRight, 1, 0);
            TThreeTierServer::AddUser(*f, QStringLiteral("CLERK"), kRight, 1, 1);
            TThreeTierServer::AddUser(*f, QStringLiteral("ADMIN2"), kRight, 2, 2);
            // The same login name and password as the clerk of agency 1. Only the alias tells the
            // two apart, which is what the once-only case needs to show that a key follows the
            // user and not the name.
            TThreeTierServer::AddUser(*f, QStringLiteral("CLERK"), kRight, 2, 1);
            // Given role 2, so when this user is refused it is not for a low role within the
            // agency: the name alone must not make it the database administrator.
            TThreeTierServer::AddUser(*f, DBUser(*f), kNamesakePassword, 3, 2);
            for (int agency : {1, 2, 3})
                m_alias[int(e)][agency] = TThreeTierServer::AddAlias(*f, agency);
            // The row that the free query cases look for. It belongs to agency 1, so the callers
            // from agencies 2 and 3 would be reading another agency's data if the marker turned up
            // in their answers.
            f->Exec("insert into Profile (ProfileNo, Agency_LinkNo, Name) values (1, 1, :M)", {{"M", kMarker}});
        }
        m_server = std::make_unique<TThreeTierServer>();
    }

    void cleanupTestCase()
    {
        // Taken down from the outside in: the client sessions, the server they are connected to,
        // the pools, and last the fixtures underneath. Dropping a fixture earlier would pull the
        // database away from something still using it.
        m_clients.clear();
        m_server.reset();
        TThreeTierServer::ReleasePools();
        for (auto &f : m_engines)
            f.reset();
        // Covers a cardDataKey row that ended between setting the code and clearing it.
        SetAccessCode(QString());
    }

    // Free SQL for the database administrator only; the texts that got past
    // the old agency scope are refused to everyone else by name, and to the
    // administrator where they would move a generator; nothing moves.
    void adHocQuery_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QString>("refusal"); // for the administrator on Firebird; empty: answered
        struct TRow
        {
            const char *name, *sql, *refusal;
        };
        // The generator texts step by 1, so one that slipped through would show as a moved
        // generator in adHocQuery, and the write would show as a lower count of marker rows. The
        // glued forms, such as 1gen_id or 1e5clientbalances, check that a name is still recognised
        // when a number runs straight into it. An empty refusal means the administrator gets an
        // answer on Firebird.
        const TRow rows[] = {
            {"plain read", "select Name from Profile where ProfileNo = 1", ""},
            {"alternative quoting", "select q'{'}', (select max(Name) from Profile) from rdb$database",
             "Ad-Hoc Query: this quoting cannot be used"},
            {"comment ending", "select Name from Profile --\nwhere Agency_LinkNo = 2",
             "Ad-Hoc Query: comments cannot be used"},
            {"block comment", "select Name /* x */ from Profile", "Ad-Hoc Query: comments cannot be used"},
            {"number glued to keyword", "select Name from Profile where 1=1union select LoginName from UserProfile", ""},
            {"parenthesised join",
             "select p.Name from (Profile p join Agency a on a.AgencyNo = p.Agency_LinkNo) where p.ProfileNo = 1", ""},
            {"generator", "select gen_id(InvoiceNo_Generator, 1) from rdb$database",
             "Ad-Hoc Query: generators cannot be used"},
            {"generator glued to a number", "select 1gen_id(InvoiceNo_Generator, 1) from rdb$database",
             "Ad-Hoc Query: generators cannot be used"},
            {"next value", "select next  value for InvoiceNo_Generator from rdb$database",
             "Ad-Hoc Query: generators cannot be used"},
            {"stored routine", "select * from clientbalances(1)", "Ad-Hoc Query: CLIENTBALANCES cannot be called"},
            {"routine glued to a number", "select 1e5clientbalances from rdb$database",
             "Ad-Hoc Query: CLIENTBALANCES cannot be called"},
            {"connection context", "select rdb$set_context('USER_SESSION', 'AGENCYNO', '1') from rdb$database",
             "Ad-Hoc Query: RDB$SET_CONTEXT cannot be called"},
            {"card-data key", "select FieldStrValue from Vesko_Settings where FieldNo = 47",
             "Ad-Hoc Query: VESKO_SETTINGS cannot be queried"},
            {"second statement", "select 1 from rdb$database; delete from Profile",
             "Ad-Hoc Query: only a single SELECT statement may be run"},
            {"write", "update Profile set Name = 'x'", "Ad-Hoc Query: only a single SELECT statement may be run"},
        };
        // Every caller is paired with every text: four callers and fifteen texts make 60 rows for
        // each engine.
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *who : {"ADMIN2", "ADMIN1", "NAMESAKE", "DBA"})
                for (const TRow &r : rows) {
                    // Callers other than the administrator get this one text whatever the SQL is,
                    // so a refusal tells them nothing about how their query was judged. For the
                    // administrator the row's own refusal counts on Firebird, and a single "not
                    // supported" text on the other engine.
                    QString refusal = QStringLiteral("Ad-Hoc Query: only the database administrator may run it");
                    if (QLatin1String(who) == QLatin1String("DBA"))
                        refusal = e == TSqlEngine::Firebird ? QString::fromLatin1(r.refusal)
                                                            : QStringLiteral("Ad-Hoc Query Not Supported On Oracle");
                    QTest::addRow("%s %s %s", qPrintable(TestDatabases::EngineName(e)), who, r.name)
                        << e << QString::fromLatin1(who) << QString::fromLatin1(r.sql) << refusal;
                }
    }
    void adHocQuery()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, who);
        QFETCH(QString, sql);
        QFETCH(QString, refusal);
        TTransportClient &client = Transport(engine, who);
        // Taken before the call and compared after it. The database is shared by all rows, so only
        // the difference means something, not the value itself.
        const qint64 generator = InvoiceGenerator(engine);
        const int profiles = F(engine).Value("select count(*) from Profile where Name = :M", {{"M", kMarker}}).toInt();
        QString answer, error;
        // Caught here and not through ErrorOf because the table holds the bare message, without
        // the class name in front.
        try {
            answer = client.Call(QStringLiteral("TVeskoAppServerMethods.AdHocQueryJSON"),
                                 TTransportValues{TTransportValue::Text(sql), TTransportValue::Text(QString())})
                         .AsText();
        } catch (const Exception &e) {
            error = e.Message();
        }
        // Covers both outcomes: when the query is answered, error stays empty and so does the
        // expected refusal.
        QCOMPARE(error, refusal);
        // Selects the answered rows that are sure to read the marker: "plain read" and
        // "parenthesised join" contain this text. The "number glued to keyword" row is answered as
        // well, but is held only to the absence of an error.
        if (refusal.isEmpty() && sql.contains(QLatin1String("ProfileNo = 1")))
            QVERIFY2(answer.contains(kMarker), qPrintable(answer.left(400)));
        if (!refusal.isEmpty())
            QVERIFY(!answer.contains(kMarker));
        // Compared for refused and answered queries alike. Had "select gen_id(InvoiceNo_Generator,
        // 1)" been run, the value here would be one higher than before.
        QCOMPARE(InvoiceGenerator(engine), generator);
        QCOMPARE(F(engine).Value("select count(*) from Profile where Name = :M", {{"M", kMarker}}).toInt(), profiles);
        // The refused session works on.
        QVERIFY(client.Call(QStringLiteral("TVeskoAppServerMethods.GetUserProfileNo")).AsInt64() > 0);
    }

    void loopbackPeers_data()
    {
        QTest::addColumn<QString>("peer");
        QTest::addColumn<bool>("local");
        QTest::newRow("IPv4 loopback") << "127.0.0.1" << true;
        QTest::newRow("other IPv4 loopback") << "127.0.0.2" << true;
        QTest::newRow("IPv6 loopback") << "::1" << true;
        QTest::newRow("IPv4 loopback written as IPv6") << "::ffff:127.0.0.1" << true;
        QTest::newRow("private network") << "192.168.1.20" << false;
        QTest::newRow("documentation network") << "192.0.2.2" << false;
        QTest::newRow("IPv6 address") << "fd00::2" << false;
        QTest::newRow("IPv4 written as IPv6") << "::ffff:10.0.0.1" << false;
        // An unknown peer counts as remote, so a missing address never opens what is kept for the
        // server's own computer.
        QTest::newRow("empty") << "" << false;
        // Names are not resolved. Only a written address can be local, even though this name
        // usually leads to one.
        QTest::newRow("not an address") << "localhost" << false;
    }
    void loopbackPeers()
    {
        QFETCH(QString, peer);
        QFETCH(bool, local);
        QCOMPARE(TVeskoAppServer::IsLoopbackPeer(peer), local);
    }

    void adHocQueryOnTheServersComputerOnly_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("loopback");
        QTest::addColumn<QString>("refusal");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Through loopback the outcome depends on the engine: an answer on Firebird, the "not
            // supported" text otherwise. Over the network both engines expect the same refusal, so
            // the address has to be judged before the engine.
            const QString served = e == TSqlEngine::Firebird ? QString() : QStringLiteral("Ad-Hoc Query Not Supported On Oracle");
            QTest::addRow("%s loopback", qPrintable(TestDatabases::EngineName(e))) << e << true << served;
            QTest::addRow("%s network address", qPrintable(TestDatabases::EngineName(e)))
                << e << false << "Ad-Hoc Query: only on the application server's own computer";
        }
    }
    // The database administrator, logged in with the right password, over a
    // server that also listens on the network: served through loopback only.
    void adHocQueryOnTheServersComputerOnly()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, loopback);
        QFETCH(QString, refusal);
        QString host = QStringLiteral("127.0.0.1");
        if (!loopback) {
            host.clear();
            // Takes the first IPv4 address that is not loopback. IPv6 ones are left out because
            // the server below listens on IPv4 only.
            for (const QHostAddress &a : QNetworkInterface::allAddresses())
                if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback() && host.isEmpty())
                    host = a.toString();
            // A computer without a network cannot show the difference, so the row is skipped and
            // not failed.
            if (host.isEmpty())
                QSKIP("this computer has no network address besides loopback");
        }
        TTransportServerOptions options;
        options.address = QHostAddress::AnyIPv4;
        // Port 0 lets the system pick a free port; server.Port() tells which one, and is read
        // after Start.
        options.port = 0;
        TVeskoAppServer server(options);
        // No certificate here: plain connections from the network are let in.
        server.SetAllowPlainRemote(true);
        server.Start();
        // Declared after the server, so it is destroyed first and disconnects while the server
        // still exists.
        TThreeTierServer::TClient c;
        c.Connection.Connect(QStringLiteral("%1:%2").arg(host).arg(server.Port()));
        c.Methods = TDMBaseLocalDatasnap::Create<TDMLocalAppMethods>(&c.Connection);
        QString sid, msg;
        // Login reports through its return value, 0 meaning logged in. It is called directly
        // because the connection has to go to the chosen host.
        QCOMPARE(c.Methods->Login(m_alias[int(engine)][1], {}, {}, {}, DBUser(F(engine)), TThreeTierServer::DBPassword(),
                                  1, QStringLiteral("ThreeTierTest"), 0, 0, 0, {}, {}, sid, msg, {}, false, {}, {}),
                 0);
        TTransportClient &client = *c.Connection.TransportClient();
        // Proves that the server sees the address this row is about. If a network row arrived as
        // loopback, the checks below would be testing the wrong case.
        QCOMPARE(client.Call(QStringLiteral("TVeskoAppServerMethods.GetSessionClientIP")).AsText(), host);
        QString answer, error;
        try {
            answer = client.Call(QStringLiteral("TVeskoAppServerMethods.AdHocQueryJSON"),
                                 TTransportValues{TTransportValue::Text(QStringLiteral(
                                                      "select Name from Profile where ProfileNo = 1")),
                                                  TTransportValue::Text(QString())})
                         .AsText();
        } catch (const Exception &e) {
            error = e.Message();
        }
        QCOMPARE(error, refusal);
        // Ties the data to the outcome in both directions: the marker must be there when no
        // refusal is expected, and must be absent when one is.
        QCOMPARE(answer.contains(kMarker), refusal.isEmpty());
        c.Methods->Logout();
    }

    // The card-data key goes to the database administrator only, with the
    // access code set on the server; with none set, to nobody.
    void cardDataKey_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("who");
        QTest::addColumn<QString>("serverCode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("released");
        struct TRow
        {
            const char *name, *who, *serverCode, *typed;
            bool released;
        };
        // The first five rows have the right code and the wrong caller, the next three the right
        // caller without a valid code. With no code set, an empty typed text equals the empty
        // stored one and must still be refused; a plain comparison of the two would release the
        // key.
        const TRow rows[] = {
            {"manager with the code", "BOSS", "own-code-1", "own-code-1", false},
            {"admin with the code", "ADMIN1", "own-code-1", "own-code-1", false},
            {"other agency's admin", "ADMIN2", "own-code-1", "own-code-1", false},
            {"namesake of the administrator", "NAMESAKE", "own-code-1", "own-code-1", false},
            {"clerk", "CLERK", "own-code-1", "own-code-1", false},
            {"administrator, no code set", "DBA", "", "", false},
            {"administrator, the old built-in code", "DBA", "", "enc29FD450817ab3", false},
            {"administrator, wrong code", "DBA", "own-code-1", "own-code-2", false},
            {"administrator with the code", "DBA", "own-code-1", "own-code-1", true},
        };
        for (TSqlEngine e : TestDatabases::Engines())
            for (const TRow &r : rows)
                QTest::addRow("%s %s", qPrintable(TestDatabases::EngineName(e)), r.name)
                    << e << QString::fromLatin1(r.who) << QString::fromLatin1(r.serverCode)
                    << QString::fromLatin1(r.typed) << r.released;
    }
    void cardDataKey()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, who);
        QFETCH(QString, serverCode);
        QFETCH(QString, typed);
        QFETCH(bool, released);
        SetAccessCode(serverCode);
        // Counts the releases noted in the log, whoever asked for them. Only the start of the
        // description is matched, so text after it may vary.
        auto releases = [&] {
            return F(engine)
                .Value("select count(*) from ChangeLog where TableName = 'System' and LogAction = 'View' and "
                       "Description like 'Encryption key displayed%'")
                .toInt();
        };
        // Earlier rows may have left releases in the shared database, so the check further down
        // looks at the increase.
        const int before = releases();
        QString key;
        const QString error = ErrorOf([&] { key = Client(engine, who).Methods->ReleaseCipherKeyString(typed); });
        // Cleared before the comparisons: a failing QCOMPARE returns from the function at once and
        // would leave the code set for the rows that follow.
        SetAccessCode(QString());
        QCOMPARE(!key.isEmpty(), released);
        QCOMPARE(error.isEmpty(), released);
        // ErrorOf puts the class name in front, hence the comparison of the end. Wrong caller,
        // wrong code and missing code must all give this same text, so the refusal does not say
        // which condition failed.
        if (!released)
            QVERIFY2(error.endsWith(QLatin1String("The card-data key is not handed to clients")), qPrintable(error));
        // A release leaves exactly one log row and a refusal leaves none of this kind. The key
        // must not go out without its trace.
        QCOMPARE(releases(), before + (released ? 1 : 0));
        // The plain call never hands it out.
        QVERIFY(!ErrorOf([&] { Client(engine, who).Methods->CipherKeyString(); }).isEmpty());
    }

    // The pools and the database's path are the whole server's.
    void poolStatusAndPath_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("who");
        QTest::addColumn<bool>("answered");
        // Of the six callers only the database's own user is answered; administrators of an agency
        // are refused like its clerks.
        for (TSqlEngine e : TestDatabases::Engines())
            for (const char *who : {"CLERK", "BOSS", "ADMIN1", "ADMIN2", "NAMESAKE", "DBA"})
                QTest::addRow("%s %s", qPrintable(TestDatabases::EngineName(e)), who)
                    << e << QString::fromLatin1(who) << (QLatin1String(who) == QLatin1String("DBA"));
    }
    void poolStatusAndPath()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, who);
        QFETCH(bool, answered);
        // Other agencies' users are in the pools.
        Client(engine, QStringLiteral("ADMIN2"));
        // Called for the login alone. A session already cached from an earlier case serves as
        // well.
        Client(engine, QStringLiteral("CLERK"));
        TTransportClient &client = Transport(engine, who);
        // Both are assigned only when their call returns, so after a refusal they are still empty,
        // which the last check of the refused branch relies on.
        QString pools, path;
        const QString poolError =
            ErrorOf([&] { pools = client.Call(QStringLiteral("TVeskoAppServerMethods.GetPoolStatusJSON")).AsText(); });
        const QString pathError =
            ErrorOf([&] { path = client.Call(QStringLiteral("TVeskoAppServerMethods.GetDBPath")).AsText(); });
        if (answered) {
            QCOMPARE(poolError, QString());
            QCOMPARE(pathError, QString());
            // Text that does not parse gives a null document, for which isObject is false, so this
            // also checks that the answer is valid JSON.
            QVERIFY(QJsonDocument::fromJson(pools.toUtf8()).isObject());
            QVERIFY(!path.isEmpty());
            // The answer may be the whole path or just its last part. The check for an empty path
            // above is needed because every string ends with the empty one.
            QVERIFY2(F(engine).Request({}, {}).DatabasePath.endsWith(path), qPrintable(path));
        } else {
            QCOMPARE(poolError, QStringLiteral("EViewPermissionException: ") + kAdministratorOnly);
            QCOMPARE(pathError, QStringLiteral("EViewPermissionException: ") + kAdministratorOnly);
            QVERIFY(pools.isEmpty() && path.isEmpty());
            // The status keeps the server's log and pools to the administrator too.
            if (who == QLatin1String("ADMIN1") || who == QLatin1String("NAMESAKE")) {
                // The status call itself is answered for these two; only its pools are held back.
                // A missing "Pools" entry and an empty one both pass, as toObject gives an empty
                // object for either.
                const QJsonObject status = QJsonDocument::fromJson(
                    client.Call(QStringLiteral("TVeskoAppServerMethods.GetServerStatusJSON")).AsText().toUtf8()).object();
                QVERIFY(status.value(QStringLiteral("Pools")).toObject().isEmpty());
            }
        }
    }

    // A once-only key is its user's: another user, the same login name in
    // another agency, or a caller not logged in never gets its answer; a
    // changed request under a used key is refused by name; a key is bounded.
    void onceKeysBelongToTheirUser_data() { EngineRows(); }
    void onceKeysBelongToTheirUser()
    {
        QFETCH(TSqlEngine, engine);
        // New for each data row and repeated in the text, so the counts below cannot pick up rows
        // from another run.
        const QString key = TTransportClient::NewOnceKey();
        const QString text = QStringLiteral("once-owned ") + key;
        TTransportClient &owner = Transport(engine, QStringLiteral("CLERK"));
        owner.Call(kLogMsg, LogArgs(text), key);
        owner.Call(kLogMsg, LogArgs(text), key); // a repeat: answered, not run again
        QCOMPARE(LogRows(engine, text, QStringLiteral("CLERK"), 1), 1);

        // A changed request under the used key: refused, nothing written.
        QCOMPARE(ErrorOf([&] { owner.Call(kLogMsg, LogArgs(text + QStringLiteral(" changed")), key); }),
                 QStringLiteral("EOnceCallChanged: This Once-Only Key Was Used For Another Request"));
        // The refusal alone would not prove that nothing ran; the missing row does.
        QCOMPARE(LogRows(engine, text + QStringLiteral(" changed")), 0);
        // The method's name in other letters is the same request.
        owner.Call(kLogMsg.toLower(), LogArgs(text), key);
        QCOMPARE(LogRows(engine, text), 1);

        // Other users with the key: each call is their own, the owner's
        // answer is not theirs and the owner's key stays the owner's.
        for (const char *who : {"ADMIN1", "CLERK2"}) {
            // ADMIN1 is another login in the owner's agency, CLERK2 the owner's login name in
            // another agency. Between them they show that neither the agency nor the name is
            // enough to share a key.
            Transport(engine, QString::fromLatin1(who)).Call(kLogMsg, LogArgs(text), key);
        }
        QCOMPARE(LogRows(engine, text, QStringLiteral("ADMIN1"), 1), 1);
        QCOMPARE(LogRows(engine, text, QStringLiteral("CLERK"), 2), 1);
        QCOMPARE(LogRows(engine, text, QStringLiteral("CLERK"), 1), 1);
        owner.Call(kLogMsg, LogArgs(text), key);
        // One row each for CLERK and ADMIN1 in agency 1 and for CLERK in agency 2. The owner's
        // repeat just above added none, although two others had used the key in between.
        QCOMPARE(LogRows(engine, text), 3);

        // Before login a key is looked up for no one, whatever the method.
        TDMAppServerClient anonymous;
        // Connected but never logged in, so the server has no user to whom a key could belong.
        anonymous.Connect(QStringLiteral("127.0.0.1:%1").arg(m_server->Server().Port()));
        QCOMPARE(ErrorOf([&] { anonymous.TransportClient()->Call(QStringLiteral("TVeskoAppServerMethods.GetVersionStr"),
                                                                 TTransportValues{}, key); }),
                 QStringLiteral("ETransportOnceRefused: Once-Only Calls Need A Login"));
        // Here the missing login is named and not the key, unlike the call before: the two methods
        // are turned away by different checks, and neither reaches the stored answer.
        QCOMPARE(ErrorOf([&] { anonymous.TransportClient()->Call(kLogMsg, LogArgs(text), key); }),
                 QStringLiteral("EVeskoNotLoggedInException: Not logged in"));
        QCOMPARE(LogRows(engine, text), 3);

        // Over-long keys are refused before and after login, nothing run.
        const QString longKey(TTransportOnceCall::MaxKeyLength + 1, QLatin1Char('k'));
        // One character over the limit, the shortest length that must be refused.
        QCOMPARE(ErrorOf([&] { owner.Call(kLogMsg, LogArgs(text + QStringLiteral(" long")), longKey); }),
                 QStringLiteral("ETransportOnceRefused: Once-Only Key Too Long"));
        // The same caller and method were refused above for the missing login. Getting the length
        // refusal now shows that the length is checked first.
        QCOMPARE(ErrorOf([&] { anonymous.TransportClient()->Call(QStringLiteral("TVeskoAppServerMethods.GetVersionStr"),
                                                                 TTransportValues{}, longKey); }),
                 QStringLiteral("ETransportOnceRefused: Once-Only Key Too Long"));
        QCOMPARE(LogRows(engine, text + QStringLiteral(" long")), 0);
    }

    // Two servers of one database given the same save with its key at the
    // same moment do it once; the key is written by the work's own commit,
    // so a server stopping right after the work leaves the key behind and
    // a repeat on another server saves nothing.
    void onceKeyAcrossServers_data() { EngineRows(); }
    void onceKeyAcrossServers()
    {
        QFETCH(TSqlEngine, engine);
        // Two servers of this case's own, both working on the fixture's database. The shared
        // server is left alone because a hook that closes sessions is set further down.
        TThreeTierServer a, b;
        // Logs the same clerk in on either server, with a session for each. A failed login is
        // thrown with the server's message, so the case does not go on with a session that is not
        // logged in.
        auto logIn = [&](TThreeTierServer &S) {
            auto c = std::make_unique<TThreeTierServer::TClient>();
            c->Connection.Connect(QStringLiteral("127.0.0.1:%1").arg(S.Server().Port()));
            c->Methods = TDMBaseLocalDatasnap::Create<TDMLocalAppMethods>(&c->Connection);
            QString sid, msg;
            if (c->Methods->Login(m_alias[int(engine)][1], {}, {}, {}, QStringLiteral("CLERK"), kRight, 1,
                                  QStringLiteral("KeysTest"), 0, 0, 0, {}, {}, sid, msg, {}, false, {}, {}) != 0)
                throw Exception(msg);
            return c;
        };
        auto ca = logIn(a);
        auto cb = logIn(b);
        // Which server gets there first varies with the timing, so several rounds are run, each
        // with a fresh key and text.
        for (int round = 0; round < 5; ++round) {
            const QString key = TTransportClient::NewOnceKey();
            const QString text = QStringLiteral("once-raced ") + key;
            // Each thread writes its own element and both are read only after the joins, so no
            // lock is needed.
            QString errors[2];
            // ErrorOf stands inside the thread because an exception leaving a std::thread ends the
            // whole process.
            std::thread ta([&] { errors[0] = ErrorOf([&] { ca->Connection.TransportClient()->Call(kLogMsg, LogArgs(text), key); }); });
            std::thread tb([&] { errors[1] = ErrorOf([&] { cb->Connection.TransportClient()->Call(kLogMsg, LogArgs(text), key); }); });
            ta.join();
            tb.join();
            // The measure of the race: whatever the two callers were told, the work was done
            // exactly once.
            QCOMPARE(LogRows(engine, text), 1);
            // The later server may pass on the stored answer or say that the work was saved and
            // its answer lost. Both tell the caller not to do the work again; any other error
            // fails.
            for (const QString &e : errors)
                QVERIFY2(e.isEmpty() || e.contains(QLatin1String("This Work Was Saved, But Its Answer Was Lost")),
                         qPrintable(e));
        }

        // The server stops between the work and its answer: the key is
        // already in the database with the work.
        const QString key = TTransportClient::NewOnceKey();
        const QString text = QStringLiteral("once-stopped ") + key;
        // Counts the keys recorded for this method that have no outcome yet. It looks at the whole
        // table, so keys from the rounds above may be included, hence the comparison with the
        // count taken before.
        auto unanswered = [&] {
            return F(engine)
                .Value("select count(*) from OnceCall where Method = :M and Outcome is null", {{"M", kLogMsg}})
                .toInt();
        };
        const int before = unanswered();
        // Stays at -1 if the hook never runs. The expected count is at least 1, so that case
        // cannot pass unnoticed.
        int keysAtTheWork = -1;
        // Runs after the method has done its work and before the answer goes out. It first reads
        // how many keys stand without an outcome, then closes the session, which stands in for a
        // server stopping at that moment.
        a.Server().Store().SetAfterCall(kLogMsg, [&](TTransportCallContext &c, void *, const TTransportValue &,
                                                     const TTransportValues &) {
            keysAtTheWork = unanswered();
            c.Session().Close();
        });
        // The caller sees an error although the work is saved, the very situation in which a
        // client would repeat its call.
        QVERIFY(!ErrorOf([&] { ca->Connection.TransportClient()->Call(kLogMsg, LogArgs(text), key); }).isEmpty());
        // The hook holds references to local variables of this case and would also close the
        // session on later calls, so it is taken off as soon as it has served.
        a.Server().Store().SetAfterCall(kLogMsg, {});
        QCOMPARE(keysAtTheWork, before + 1);
        // Checked before the repeat, so the single row is known to come from the call that seemed
        // to fail.
        QCOMPARE(LogRows(engine, text), 1);
        // Repeated through the other server, which can know of the work only from the database.
        const QString again = ErrorOf([&] { cb->Connection.TransportClient()->Call(kLogMsg, LogArgs(text), key); });
        QVERIFY2(again.isEmpty() || again.contains(QLatin1String("This Work Was Saved, But Its Answer Was Lost")),
                 qPrintable(again));
        QCOMPARE(LogRows(engine, text), 1);
        ca.reset();
        cb.reset();
    }

    // A resume key resumes once, the next one comes from the resumed
    // session, and the login's logout ends the sessions resumed from it.
    void resumeKeys_data() { EngineRows(); }
    // Follows one login through two servers: b resumes it with the first key, a resumes it with
    // the next, and the logout on a then has to reach both.
    void resumeKeys()
    {
        QFETCH(TSqlEngine, engine);
        TThreeTierServer a, b;
        const QString alias = m_alias[int(engine)][1];
        auto owner = a.LogIn(alias, QStringLiteral("CLERK"), kRight);
        TTransportClient &first = *owner->Connection.TransportClient();
        const QString key = first.Call(QStringLiteral("TVeskoAppServerMethods.NewResumeKey")).AsText();
        // Kept now because the count of resume rows is needed again after the logout.
        const QString sid = owner->Methods->SessionID();

        // Opens a new connection, not logged in, and tries to resume with Key. It returns 0 when
        // resumed and 1 when refused. Into is replaced either way, so after a refusal it holds a
        // connected client without a login.
        auto resume = [&](TThreeTierServer &S, const QString &Key, std::unique_ptr<TDMAppServerClient> &Into) {
            Into = std::make_unique<TDMAppServerClient>();
            Into->Connect(QStringLiteral("127.0.0.1:%1").arg(S.Server().Port()));
            TTransportValues args{TransportValues::FromText(alias), TransportValues::FromText(QStringLiteral("CLERK")),
                                  TransportValues::FromText(Key),   TransportValues::FromInt32(1),
                                  TransportValues::FromText("KeysTest"), TransportValues::FromText({}),
                                  TransportValues::FromText({})};
            return Into->TransportClient()->Call(QStringLiteral("TVeskoAppServerMethods.ResumeSession"), args).AsInt32();
        };
        std::unique_ptr<TDMAppServerClient> r1, r2, r3;
        QCOMPARE(resume(b, key, r1), 0);
        // Used once: the same key again, on either server, is refused.
        QCOMPARE(resume(b, key, r2), 1);
        QCOMPARE(resume(a, key, r2), 1);
        // r2 now holds the connection to server a from the second refused try. A refused key must
        // leave it as it was, without a user.
        QCOMPARE(ErrorOf([&] { r2->TransportClient()->Call(QStringLiteral("TVeskoAppServerMethods.GetUserProfileNo")); }),
                 QStringLiteral("EVeskoNotLoggedInException: Not logged in"));
        // The resumed session takes the next key; the login has one at a time.
        const QString next = r1->TransportClient()->Call(QStringLiteral("TVeskoAppServerMethods.NewResumeKey")).AsText();
        QVERIFY(next != key);
        // Counted under the login's own session ID although the resumed session asked for the key:
        // the new key takes the place of the used one and does not stand beside it.
        QCOMPARE(F(engine).Value("select count(*) from SessionResume where SessionID = :S", {{"S", sid}}).toInt(), 1);
        QCOMPARE(resume(a, next, r3), 0);
        // Resuming r3 with the next key does not end r1; both sessions now hang on the same login.
        QVERIFY(r1->TransportClient()->Call(QStringLiteral("TVeskoAppServerMethods.GetUserProfileNo")).AsInt64() > 0);

        // The login logs out on its own server: every session resumed from
        // it ends at its next call, on either server.
        owner->Methods->Logout();
        // r1 is connected to b and r3 to a, so this covers the server where the logout took place
        // and the other one.
        for (TDMAppServerClient *resumed : {r1.get(), r3.get()})
            QCOMPARE(ErrorOf([&] { resumed->TransportClient()->Call(QStringLiteral("TVeskoAppServerMethods.GetUserProfileNo")); }),
                     QStringLiteral("EVeskoNotLoggedInException: Not logged in"));
        // The logout also takes the login's row away, so no resume key is left in the database.
        QCOMPARE(F(engine).Value("select count(*) from SessionResume where SessionID = :S", {{"S", sid}}).toInt(), 0);
        // No key comes for it any more.
        std::unique_ptr<TDMAppServerClient> r4;
        QCOMPARE(resume(a, next, r4), 1);
        // The connections are dropped while both servers still stand.
        r1.reset();
        r2.reset();
        r3.reset();
        owner.reset();
    }
};

// Runs the cases under a QCoreApplication, so no display is needed. The include of the moc output
// that follows is required because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(tst_AppServerKeys)
#include "tst_AppServerKeys.moc"
