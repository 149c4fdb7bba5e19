/*
 * Starts an application server in the test, logs a client in for each engine and drives the client
 * data modules over that connection. Each test writes or reads through a module and then looks
 * into the database itself with Texts, past the server, to see what was really stored. The
 * fixtures, aliases and server are made once in initTestCase and shared. Rows from one test can
 * still be there in the next, so each test keeps to its own subjects and numbers.
 */
#include "framework/ThreeTierServer.h"
#include "support/TestPasswords.h"
#include "setup/SetupFixture.h"

#include "database/pools/TDatabaseConnectionPool.h"
#include "foundation/zip/ZipProcs.h"
#include "platform/RegistryStore.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/dataset/Params.h"
#include "profiles/client/TDMLocalActivity.h"
#include "profiles/client/TDMLocalActivityQuery.h"
#include "profiles/client/TDMLocalAttachmentData.h"
#include "profiles/client/TDMLocalNewActivity.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

// Activities of both generations and attachment data through the program's
// application server on loopback: the same saves and reads as two-tier,
// travelling as server-method calls.
class tst_ActivityThreeTier : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Indexed by int(engine), as are the aliases. A slot whose engine is not in
    // TestDatabases::Engines() stays null.
    std::unique_ptr<TLoginFixture> m_engines[2];
    std::unique_ptr<TThreeTierServer> m_server;
    QString m_aliases[2];

    std::unique_ptr<TThreeTierServer::TClient> Login(TSqlEngine e)
    {
        return m_server->LogIn(m_aliases[int(e)], QStringLiteral("CLERK"), kRight);
    }
    TLoginFixture &Fixture(TSqlEngine e) { return *m_engines[int(e)]; }
    // Joins the first column of all rows with commas, over a connection of its own, so it sees
    // only what the server has committed. A query that can return several rows needs an order by
    // to give a stable text.
    QString Texts(TSqlEngine e, const QString &Sql)
    {
        auto c = Fixture(e).Db().Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        QStringList texts;
        for (const QVariantList &r : t->SelectRows(Sql))
            texts << r.value(0).toString();
        return texts.join(QLatin1Char(','));
    }

private slots:
    void initTestCase()
    {
        // The registry roots are redirected before any fixture or the server exists, so that
        // settings written through RegistryStore end up in the temporary directory and not in the
        // machine's own.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, m_dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, m_dir.filePath("user.ini"));
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto &f = m_engines[int(e)];
            f = std::make_unique<TLoginFixture>(e, QStringLiteral("ACT3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Activities', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::AddClerk(*f, QStringLiteral("CLERK"), kRight, 1);
            m_aliases[int(e)] = TThreeTierServer::AddAlias(*f, 1);
        }
        // Started last, when each engine already has its agency, clerk and alias.
        m_server = std::make_unique<TThreeTierServer>();
    }
    void cleanupTestCase()
    {
        // Takes things down in the reverse order of use: the server, then the pooled connections,
        // then the databases they lead to.
        m_server.reset();
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
        for (auto &f : m_engines)
            f.reset();
    }

    void firstGeneration_data() { EngineRows(); }
    void firstGeneration()
    {
        QFETCH(TSqlEngine, engine);
        auto client = Login(engine);
        // The module gets a plain pointer to the client's connection. client is declared first and
        // so outlives the modules, which must stay that way.
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalActivity>(&client->Connection);
        // Makes sure that the calls travel to the server; with a local one the test would pass
        // without proving anything about three-tier.
        QVERIFY(!dm->LocalAppServer());
        dm->AppUserName = QStringLiteral("CLERK");
        dm->NewActivity();
        TClientDataSet &row = *dm->MainQueryDataset();
        // A list of names is split on saving: one activity per user, each with its own link to
        // invoice 7, hence the count of 2.
        row.FieldByName(QStringLiteral("UserName"))->SetAsString(QStringLiteral("ANN,BOB"));
        row.FieldByName(QStringLiteral("Subject"))->SetAsString(QStringLiteral("Remote"));
        row.FieldByName(QStringLiteral("Invoice_LinkNo"))->SetAsLargeInt(7);
        row.Post();
        dm->SaveActivity();
        QCOMPARE(Texts(engine, "select UserName from Activity where Subject='Remote' order by UserName"),
                 QStringLiteral("ANN,BOB"));
        QCOMPARE(Texts(engine, "select count(*) from ActivityInvoice where Invoice_LinkNo=7"), QStringLiteral("2"));

        // Picks one of the two activities. Changing its invoice to 9 must leave the other at 7,
        // and deleting it must leave the other in place.
        const qint64 no = Texts(engine, "select min(ActivityNo) from Activity where Subject='Remote'").toLongLong();
        auto reader = TDMBaseLocalDatasnap::Create<TDMLocalActivity>(&client->Connection);
        reader->LoadActivity(no);
        TClientDataSet &loaded = *reader->MainQueryDataset();
        QCOMPARE(loaded.FieldByName(QStringLiteral("Invoice_LinkNo"))->AsLargeInt(), qint64(7));
        loaded.Edit();
        loaded.FieldByName(QStringLiteral("Invoice_LinkNo"))->SetAsLargeInt(9);
        loaded.Post();
        reader->SaveActivity();
        QCOMPARE(Texts(engine, "select Invoice_LinkNo from ActivityInvoice order by Invoice_LinkNo"),
                 QStringLiteral("7,9"));
        reader->DeleteRecord(no);
        QCOMPARE(Texts(engine, "select count(*) from Activity where Subject='Remote'"), QStringLiteral("1"));
    }

    void activitySearch_data() { EngineRows(); }
    void activitySearch()
    {
        QFETCH(TSqlEngine, engine);
        Fixture(engine).Exec("insert into Activity (ActivityNo, ActType_LinkNo, UserName, Subject, Private, IsToDo, "
                             "Agency_LinkNo) values (9001, 0, 'CLERK', 'Searched', '0', 'N', 1)");
        // No AlarmDateTime is given, so the alarm has to come from ActDateTime less the offset:
        // 10:00 minus 15 minutes is 09:45 UTC, or 04:45 in the zone set below.
        Fixture(engine).Exec("insert into ActDateTime (ActDateTimeNo, Activity_LinkNo, ActDateTime, AlarmMinOffset, "
                             "Agency_LinkNo) values (9001, 9001, :D, 15, 1)",
                             {{"D", QDateTime(QDate(2026, 3, 20), QTime(10, 0))}});
        auto client = Login(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalActivityQuery>(&client->Connection);
        QVERIFY(!dm->LocalAppServer());
        dm->LocalZone = QTimeZone(-5 * 3600);
        dm->PrepareQuery();
        TParams &p = dm->GetParams();
        // Part of the subject in another case is enough: "search" has to find "Searched", and
        // "clerk" the user CLERK.
        p.ParamByName(QStringLiteral("subject")).SetValue(QStringLiteral("search"));
        p.ParamByName(QStringLiteral("assignedTo")).SetValue(QStringLiteral("clerk"));
        p.ParamByName(QStringLiteral("alarmUTC")).SetValue(QDateTime(QDate(2026, 3, 20), QTime(9, 45)));
        dm->RunQuery();
        TClientDataSet &rows = *dm->GetMainQueryDataset();
        QCOMPARE(rows.RecordCount(), 1);
        QCOMPARE(rows.FieldByName(QStringLiteral("activityNo"))->AsLargeInt(), qint64(9001));
        QCOMPARE(rows.FieldByName(QStringLiteral("alarmDateTimeLocal"))->AsDateTime().time(), QTime(4, 45));
    }

    void newerGeneration_data() { EngineRows(); }
    void newerGeneration()
    {
        QFETCH(TSqlEngine, engine);
        auto client = Login(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalNewActivity>(&client->Connection);
        QVERIFY(!dm->LocalAppServer());
        dm->NewActivity();
        TClientDataSet &row = *dm->MainQueryDataset();
        // Unlike the first generation, this one keeps the list together in a single activity:
        // deleting the one number returned by ApplyUpdates brings the count to 0.
        row.FieldByName(QStringLiteral("userName"))->SetAsString(QStringLiteral("ANN,BOB"));
        row.FieldByName(QStringLiteral("subject"))->SetAsString(QStringLiteral("Newer"));
        row.Post();
        const qint64 no = dm->ApplyUpdates(QStringLiteral("Reminder"));
        QVERIFY(no > 0);
        QCOMPARE(Texts(engine, "select UserName from Activity where Subject='Newer'"), QStringLiteral("ANN,BOB"));
        auto reader = TDMBaseLocalDatasnap::Create<TDMLocalNewActivity>(&client->Connection);
        QCOMPARE(reader->LoadActivity(no), no);
        QCOMPARE(reader->MainQueryDataset()->FieldByName(QStringLiteral("subject"))->AsString(), QStringLiteral("Newer"));
        reader->DeleteRecord(no);
        QCOMPARE(Texts(engine, "select count(*) from Activity where Subject='Newer'"), QStringLiteral("0"));
    }

    void attachmentData_data() { EngineRows(); }
    void attachmentData()
    {
        QFETCH(TSqlEngine, engine);
        QByteArray bytes;
        // The pattern repeats every 251 bytes, which does not divide the usual block sizes, so a
        // lost or swapped block would show. It also contains zero bytes and values above 127,
        // which a transfer as text would damage.
        for (int i = 0; i < 5000; ++i)
            bytes.append(char(i % 251));
        const QByteArray archive = ZipProcs::ZipStreamToArchive(bytes, QStringLiteral("scan.png"));
        {
            // The block closes the transaction and connection before the client logs in; the
            // commit is needed for the server to see the row.
            auto c = Fixture(engine).Db().Connect();
            auto t = c->StartTransaction();
            t->Execute(QStringLiteral("insert into Attachment (AttachNo, Agency_LinkNo, Filename, IsCompressed, Data) "
                                      "values (77, 1, 'scan.png', 'Y', :D)"),
                       {{QStringLiteral("D"), archive}});
            t->Commit();
        }
        auto client = Login(engine);
        auto dm = TDMBaseLocalDatasnap::Create<TDMLocalAttachmentData>(&client->Connection);
        // The data arrives still zipped, as stored, and the caller unpacks it. The entry name has
        // to be the one used when the archive was made.
        QCOMPARE(ZipProcs::UnzipEntryToStream(dm->GetAttachmentData(77), QStringLiteral("scan.png")), bytes);
    }
};

QTEST_GUILESS_MAIN(tst_ActivityThreeTier)
#include "tst_ActivityThreeTier.moc"
