// The schema on both engines: creation, version checks, upgrades, the
// generators and the functions the program's SQL calls.
#include "support/SchemaSteps.h"
#include "support/SqlEngineMetaType.h"
#include "database/schema/SchemaScript.h"
#include "database/schema/SchemaUpdater.h"
#include "platform/sql/ESqlError.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <QtTest>

#include <atomic>
#include <thread>

// Runs schema creation, upgrades and refusals on each engine and checks what they leave in the
// database, along with how a script is split into statements. Tests that write make a database of
// their own for each engine, so none depends on another's data; the read-only function checks
// share one per engine, kept in a map until cleanup. Upgrade tests vary the list of steps handed
// to the updater: one adds a step, others hold one back, store rows and then apply the full list,
// expecting only the difference to run.
class TestSchema : public QObject
{
    Q_OBJECT

    std::map<TSqlEngine, std::unique_ptr<TTestDatabase>> m_functionDbs;

    // Gives a test one row per engine, named after it, so a failure shows which engine it came
    // from. The tests that use it fetch a single column, "engine".
    void addEngineColumn()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }

private slots:
    void cleanupTestCase() { m_functionDbs.clear(); }

    void scriptSections()
    {
        // The text mixes what the splitter has to tell apart: statements for both engines, a
        // section for each one, a procedure with a semicolon inside its body, and a comment line.
        const QString text = "create table A (X blob sub_type text, Y blob sub_type binary);\n"
                             "create sequence S1;\n"
                             "--@ firebird\n"
                             "SET TERM ^ ;\n"
                             "create procedure P as begin\n  x = 1;\nend^\n"
                             "SET TERM ; ^\n"
                             "--@ postgres\n"
                             "select 'pg only';\n"
                             "--@ both\n"
                             "-- a comment line\n"
                             "drop table A;\n";
        // SET TERM makes ^ the terminator, so the semicolon after x = 1 stays inside the procedure
        // instead of ending it. The SET TERM lines, the section markers and the comment don't come
        // out as statements.
        QCOMPARE(SchemaScript::Statements(text, TSqlEngine::Firebird),
                 (QStringList{"create table A (X blob sub_type text, Y blob sub_type binary)", "create sequence S1",
                              "create procedure P as begin\n  x = 1;\nend", "drop table A"}));
        // Shared statements are translated for PostgreSQL: the text blob becomes text and the
        // binary one bytea. The sequence gets an explicit minimum because PostgreSQL's default for
        // an ascending sequence is 1, which would rule out zero and negative values.
        QCOMPARE(SchemaScript::Statements(text, TSqlEngine::PostgreSQL),
                 (QStringList{"create table A (X text, Y bytea)",
                              "create sequence S1 as bigint minvalue -9223372036854775808 start with 1", "select 'pg only'",
                              "drop table A"}));
    }

    void createdDatabaseReportsVersion_data() { addEngineColumn(); }
    void createdDatabaseReportsVersion()
    {
        QFETCH(TSqlEngine, engine);
        auto db = TestDatabases::CreateEmpty(engine, "create");
        auto c = db->Connect();
        // A database without a schema reports the default version instead of failing, so the
        // updater can start from it.
        QCOMPARE(SchemaUpdater::DatabaseVersion(*c), SchemaUpdater::TVersion{});
        const QStringList applied = SchemaUpdater::Apply(*c);
        QVERIFY(applied.contains("core/117.003_core"));
        QCOMPARE(SchemaUpdater::DatabaseVersion(*c), SchemaUpdater::ProgramVersion());
        // This is a lower bound, not an exact match, so adding later steps to the program doesn't
        // break the test.
        QVERIFY(!(SchemaUpdater::ProgramVersion() < SchemaUpdater::TVersion{117, 3}));
        // A second run finds nothing to do.
        QCOMPARE(SchemaUpdater::Apply(*c), QStringList());
        auto t = c->StartTransaction();
        // However many steps ran, exactly one version row may be left active.
        QCOMPARE(t->SelectValue("select count(*) from TableVersion where ActiveVersion = 'Y'").toLongLong(), qint64(1));
    }

    void newerDatabaseIsRefused_data() { addEngineColumn(); }
    void newerDatabaseIsRefused()
    {
        QFETCH(TSqlEngine, engine);
        auto db = TestDatabases::CreateWithSchema(engine, "newer");
        auto c = db->Connect();
        {
            auto t = c->StartTransaction();
            // The existing version rows are switched off first, so 999.1 is the only active
            // version the updater can find.
            t->Execute("update TableVersion set ActiveVersion = 'N'");
            t->Execute("insert into TableVersion (TableVersionNo, KDVMinorVersionNo, ActiveVersion) values (999, 1, 'Y')");
            t->Commit();
        }
        try {
            // The exception is caught by hand because its text matters too: it has to name the
            // version found and say that it is newer.
            SchemaUpdater::Apply(*c);
            QFAIL("a newer database was accepted");
        } catch (const ESchemaVersionException &e) {
            QVERIFY2(e.Message().contains("999.1") && e.Message().contains("newer"), qPrintable(e.Message()));
        }
    }

    void unknownStepIsRefused_data() { addEngineColumn(); }
    void unknownStepIsRefused()
    {
        QFETCH(TSqlEngine, engine);
        auto db = TestDatabases::CreateWithSchema(engine, "unknownstep");
        auto c = db->Connect();
        {
            auto t = c->StartTransaction();
            // Only the list of applied steps is changed. TableVersion still holds the program's
            // own version, so the refusal has to come from the unknown step and not from comparing
            // versions.
            t->Execute("insert into SchemaStep (Area, StepName) values ('invoices', '117.002_future')");
            t->Commit();
        }
        QVERIFY_THROWS_EXCEPTION(ESchemaVersionException, SchemaUpdater::Apply(*c));
    }

    void olderDatabaseIsUpgradedOnce_data() { addEngineColumn(); }
    void olderDatabaseIsUpgradedOnce()
    {
        QFETCH(TSqlEngine, engine);
        auto db = TestDatabases::CreateWithSchema(engine, "upgrade");
        auto c = db->Connect();
        QList<SchemaUpdater::TStep> steps = SchemaUpdater::ProgramSteps();
        // The extra step is placed one minor version above the program's last one, whatever that
        // is. If the last were 117.29, this would be 117.30 and the name, padded to three digits,
        // 117.030_extra.
        const SchemaUpdater::TVersion next{steps.last().Version.Major, steps.last().Version.Minor + 1};
        steps << SchemaUpdater::TStep{"testarea", QString("%1.%2_extra").arg(next.Major).arg(next.Minor, 3, 10, QChar('0')), next,
                                      "create table UpgradeProbe (N integer not null);\n"
                                      "insert into UpgradeProbe (N) values (1);\n"};
        // The database already has the program's steps, so the result lists just the added one, as
        // area/name. The repeated call below must return an empty list; running the step again
        // would try to create UpgradeProbe a second time.
        QCOMPARE(SchemaUpdater::Apply(*c, steps), QStringList{"testarea/" + steps.last().Name});
        QCOMPARE(SchemaUpdater::DatabaseVersion(*c), next);
        QCOMPARE(SchemaUpdater::Apply(*c, steps), QStringList());
        auto t = c->StartTransaction();
        // One row shows that the step's second statement ran as well as its first, and ran once.
        QCOMPARE(t->SelectValue("select count(*) from UpgradeProbe").toLongLong(), qint64(1));
        // The program without that step now meets a newer database.
        t->Commit();
        QVERIFY_THROWS_EXCEPTION(ESchemaVersionException, SchemaUpdater::Apply(*c));
    }

    void generatorsAre64Bit_data() { addEngineColumn(); }
    void generatorsAre64Bit()
    {
        QFETCH(TSqlEngine, engine);
        auto db = TestDatabases::CreateWithSchema(engine, "gen64");
        auto c = db->Connect();
        auto t = c->StartTransaction();
        // On a new database the current value is 0 and the first reservation, with no count given,
        // returns 1.
        QCOMPARE(t->CurrentGeneratorValue("ChangeLogNo_Generator"), qint64(0));
        QCOMPARE(t->ReserveGeneratorBlock("ChangeLogNo_Generator"), qint64(1));
        // The value doesn't fit in 32 bits, so a narrower type anywhere on the way would change
        // the results below.
        const qint64 big = Q_INT64_C(8589934592); // 2^33
        if (engine == TSqlEngine::Firebird)
            t->ExecuteDirect(QString("alter sequence ChangeLogNo_Generator restart with %1").arg(big));
        else
            t->SelectValue("select setval('changelogno_generator', :V)", {{"V", big}});
        t->Commit();
        t->Start();
        // A reservation returns the first value of its block, while the current value becomes the
        // last. Three values from 8589934592 are 8589934593 to 8589934595, so the calls give big +
        // 1 and big + 3.
        QCOMPARE(t->ReserveGeneratorBlock("ChangeLogNo_Generator", 3), big + 1);
        QCOMPARE(t->CurrentGeneratorValue("ChangeLogNo_Generator"), big + 3);
        // The name carries a second statement after a semicolon. The call has to raise ESqlError
        // and not pass the text on as a generator name.
        QVERIFY_THROWS_EXCEPTION(ESqlError, t->ReserveGeneratorBlock("ChangeLogNo_Generator; drop table Agency", 1));
    }

    void blockReservationsNeverOverlap_data() { addEngineColumn(); }
    void blockReservationsNeverOverlap()
    {
        QFETCH(TSqlEngine, engine);
        auto db = TestDatabases::CreateWithSchema(engine, "genblocks");
        // Two threads each take 150 blocks of 7 values, 2100 in all.
        const int blocks = 150, count = 7;
        std::vector<qint64> firsts[2];
        std::atomic<int> failures{0};
        // Each thread appends only to its own vector, so the vectors need no lock; the failure
        // count is shared and therefore atomic. Exceptions are caught inside because one that left
        // a thread function would end the program.
        auto work = [&](int k) {
            try {
                auto c = db->Connect(); // a session of its own
                auto t = c->StartTransaction();
                for (int i = 0; i < blocks; ++i) {
                    firsts[k].push_back(t->ReserveGeneratorBlock("UserProfileNo_gen", count));
                    // Committing at every tenth block, starting with the first, mixes reservations
                    // within one transaction with reservations across several, while the other
                    // thread does the same on its own connection.
                    if (i % 10 == 0) {
                        t->Commit();
                        t->Start();
                    }
                }
                t->Commit();
            } catch (const std::exception &e) {
                qWarning("%s", e.what());
                ++failures;
            }
        };
        std::thread a(work, 0), b(work, 1);
        // Both threads must be finished before the vectors are read, and before this function
        // returns, because the lambda refers to its local variables.
        a.join();
        b.join();
        QCOMPARE(failures.load(), 0);
        QSet<qint64> seen;
        for (auto &list : firsts)
            for (qint64 first : list)
                for (int j = 0; j < count; ++j)
                    QVERIFY2(!seen.contains(first + j), qPrintable(QString("value %1 handed out twice").arg(first + j)));
        for (auto &list : firsts)
            for (qint64 first : list)
                for (int j = 0; j < count; ++j)
                    seen.insert(first + j);
        // A set keeps a repeated value once, so it reaches 2100 only if no value was handed out
        // twice.
        QCOMPARE(seen.size(), 2 * blocks * count);
        auto c = db->Connect();
        auto t = c->StartTransaction();
        // The generator started at 0, so ending at exactly 2100 means that no values were skipped
        // either.
        QCOMPARE(t->CurrentGeneratorValue("UserProfileNo_gen"), qint64(2 * blocks * count));
    }

    void functions_data()
    {
        // Each row holds an SQL expression, its named parameters and the expected value. The type
        // of the expected value also decides how functions() compares: an int as a number,
        // anything else as text.
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("expr");
        QTest::addColumn<QVariantMap>("params");
        QTest::addColumn<QVariant>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QString n = TestDatabases::EngineName(e) + ": ";
            QTest::newRow(qPrintable(n + "f_mid counts from 0")) << e << "f_mid(:S, 1, 3)" << QVariantMap{{"S", "ABCDEF"}} << QVariant("BCD");
            // Only two characters are left from position 4, so a length of 1024 returns "EF"
            // without failing or padding.
            QTest::newRow(qPrintable(n + "f_mid past the end")) << e << "f_mid(:S, 4, 1024)" << QVariantMap{{"S", "ABCDEF"}} << QVariant("EF");
            // With 8 digits the start is 1-(10-8) = -1, before the text. The result is all 9
            // characters of the padded number, with nothing put in for the missing position.
            QTest::newRow(qPrintable(n + "f_mid negative start pads nothing")) << e << "f_mid('0' || :S, 1-(10-strlen(:S)), 10)"
                                                                              << QVariantMap{{"S", "12345678"}} << QVariant("012345678");
            // With 10 digits the start is 1-(10-10) = 1, which skips the added zero and returns
            // the 10 digits unchanged.
            QTest::newRow(qPrintable(n + "f_mid of a 10-digit ticket drops the pad")) << e << "f_mid('0' || :S, 1-(10-strlen(:S)), 10)"
                                                                                     << QVariantMap{{"S", "1234567890"}} << QVariant("1234567890");
            // The accented letter takes two bytes in UTF-8, so counting bytes would give 6.
            QTest::newRow(qPrintable(n + "strlen counts characters")) << e << "strlen(:S)" << QVariantMap{{"S", "h\u00e9llo"}} << QVariant(5);
            QTest::newRow(qPrintable(n + "strlen of null is 0")) << e << "strlen(cast(null as varchar(10)))" << QVariantMap{} << QVariant(0);
            QTest::newRow(qPrintable(n + "f_fixccno keeps digits")) << e << "f_fixccno(:S)" << QVariantMap{{"S", "4111-1111 1111-1111"}}
                                                                    << QVariant("4111111111111111");
            // The dash is removed, "00" is appended and the first two characters, "55", are cast.
            // The appended zeros leave two digits to cast even when the input has fewer.
            QTest::newRow(qPrintable(n + "card type digits")) << e << "cast(f_mid(f_fixccno(:S)||'00', 0, 2) as integer)"
                                                              << QVariantMap{{"S", "5500-0000"}} << QVariant(55);
            QTest::newRow(qPrintable(n + "f_maxint")) << e << "f_maxint(3, 5)" << QVariantMap{} << QVariant(5);
            // The comparison is made in SQL, so the test depends neither on the hash's value nor
            // on the type each engine returns it in.
            QTest::newRow(qPrintable(n + "hash equal for equal text")) << e << "case when F_HashCCNo(:A) = F_HashCCNo(:B) then 1 else 0 end"
                                                                       << QVariantMap{{"A", "QWERTY"}, {"B", "QWERTY"}} << QVariant(1);
            QTest::newRow(qPrintable(n + "hash differs for other text")) << e << "case when F_HashCCNo(:A) = F_HashCCNo(:B) then 1 else 0 end"
                                                                         << QVariantMap{{"A", "QWERTY"}, {"B", "QWERTZ"}} << QVariant(0);
        }
    }
    void functions()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, expr);
        QFETCH(QVariantMap, params);
        QFETCH(QVariant, expected);
        // The reference is to the map's own entry, which starts out empty for a new engine. The
        // first row for that engine creates the database and later rows reuse it, which works
        // because they only read.
        auto &db = m_functionDbs[engine];
        if (!db)
            db = TestDatabases::CreateWithSchema(engine, "functions");
        auto c = db->Connect();
        auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        const QVariant got = t->SelectValue("select " + expr + " from " + c->GenericTableName(), params);
        // Engines may return integers of different widths, so numbers are compared as 64-bit
        // values and not as variants.
        if (expected.metaType().id() == QMetaType::Int)
            QCOMPARE(got.toLongLong(), expected.toLongLong());
        else
            QCOMPARE(got.toString(), expected.toString());
    }

    void changeLogTakesAgencyAndUserOfTransaction_data() { addEngineColumn(); }
    void changeLogTakesAgencyAndUserOfTransaction()
    {
        QFETCH(TSqlEngine, engine);
        auto db = TestDatabases::CreateWithSchema(engine, "context");
        auto c = db->Connect();
        auto t = c->StartTransaction();
        // The insert sets the agency and login for what follows. The ChangeLog insert after it
        // gives neither of them, nor a ChangeLogNo, so the values read back must have been filled
        // in by the database.
        t->Execute("insert into TMP_AGENCYCONNECTION (Agency_LinkNo, LoginName) values (:AGENCYNO, :LOGINNAME)",
                   {{"AGENCYNO", 7}, {"LOGINNAME", "CLERK"}});
        t->Execute("insert into ChangeLog (TableName, Time_Stamp, LogAction, RecNo) values ('PAYMENT', :TS, 'Update', 12)",
                   {{"TS", QDateTime(QDate(2024, 5, 1), QTime(9, 0))}});
        const auto row = t->SelectRows("select ChangeLogNo, Agency_LinkNo, LoginName from ChangeLog where RecNo = 12");
        QCOMPARE(row.size(), 1);
        QVERIFY(row[0][0].toLongLong() > 0);
        QCOMPARE(row[0][1].toLongLong(), qint64(7));
        QCOMPARE(row[0][2].toString(), QString("CLERK"));
        t->Commit();
        // PostgreSQL's context ends with its transaction; Firebird's stays
        // with the attachment, for its later transactions too.
        const bool kept = engine == TSqlEngine::Firebird;
        t->Start();
        QCOMPARE(t->SelectValue("select count(*) from TMP_AGENCYCONNECTION").toLongLong(), qint64(kept ? 1 : 0));
        // No context is set in this transaction, so the login in row 13 shows whether the earlier
        // one is still in force.
        t->Execute("insert into ChangeLog (TableName, LogAction, RecNo) values ('PAYMENT', 'Update', 13)");
        const QVariant login = t->SelectValue("select LoginName from ChangeLog where RecNo = 13");
        if (kept)
            QCOMPARE(login.toString(), QString("CLERK"));
        else
            QVERIFY(login.isNull());
        // Another connection sees nothing of it.
        {
            auto other = db->Connect();
            auto o = other->StartTransaction();
            QCOMPARE(o->SelectValue("select count(*) from TMP_AGENCYCONNECTION").toLongLong(), qint64(0));
            o->Commit();
        }
        // Clearing inside a transaction works too, and a value written again replaces the old.
        t->Execute("insert into TMP_AGENCYCONNECTION (Agency_LinkNo, LoginName) values (1, 'X')");
        t->Execute("insert into TMP_AGENCYCONNECTION (Agency_LinkNo, LoginName) values (2, 'Y')");
        QCOMPARE(t->SelectRows("select Agency_LinkNo, LoginName from TMP_AGENCYCONNECTION"),
                 (QList<QVariantList>{{qint64(2), QString("Y")}}));
        t->Execute("delete from TMP_AGENCYCONNECTION");
        QCOMPARE(t->SelectValue("select count(*) from TMP_AGENCYCONNECTION").toLongLong(), qint64(0));
        // After the delete the login must be null on both engines, including Firebird, where the
        // context had outlived its transaction.
        t->Execute("insert into ChangeLog (TableName, LogAction, RecNo) values ('PAYMENT', 'Update', 14)");
        QVERIFY(t->SelectValue("select LoginName from ChangeLog where RecNo = 14").isNull());
        t->Commit();
    }

    void agencyContextSurvivesUpgrade_data() { addEngineColumn(); }
    void agencyContextSurvivesUpgrade()
    {
        // A database made before the agency context moved: its change-log
        // rows keep what they hold, and new ones take the context.
        QFETCH(TSqlEngine, engine);
        auto db = TestDatabases::CreateEmpty(engine, "contextupgrade");
        auto c = db->Connect();
        const QString stepName = "core/117.028_agencycontext";
        // Applying the list without this step builds the database as it was before the change. The
        // later call with the full list must then run this step alone.
        SchemaUpdater::Apply(*c, StepsWithout(stepName));
        {
            auto t = c->StartTransaction();
            t->Execute("insert into TMP_AGENCYCONNECTION (Agency_LinkNo, LoginName) values (5, 'OLD')");
            t->Execute("insert into ChangeLog (TableName, LogAction, RecNo) values ('PAYMENT', 'Update', 21)");
            t->Commit();
        }
        // The old connection is closed before the new one opens; a plain assignment would have
        // both open for a moment. On Firebird this also drops the context set above, which belongs
        // to the attachment.
        c.reset();
        c = db->Connect();
        QCOMPARE(SchemaUpdater::Apply(*c), QStringList{stepName});
        QCOMPARE(SchemaUpdater::DatabaseVersion(*c), SchemaUpdater::ProgramVersion());
        auto t = c->StartTransaction();
        t->Execute("insert into TMP_AGENCYCONNECTION (Agency_LinkNo, LoginName) values (6, 'NEW')");
        t->Execute("insert into ChangeLog (TableName, LogAction, RecNo) values ('PAYMENT', 'Update', 22)");
        // Row 21 was written before the upgrade and must still show agency 5 and OLD, while row 22
        // takes 6 and NEW from the context set after it.
        QCOMPARE(t->SelectRows("select RecNo, Agency_LinkNo, LoginName from ChangeLog where RecNo in (21, 22) order by RecNo"),
                 (QList<QVariantList>{{qint64(21), qint64(5), QString("OLD")}, {qint64(22), qint64(6), QString("NEW")}}));
        t->Commit();
    }

    void bankACHSetupKeepsAccounts_data() { addEngineColumn(); }
    void bankACHSetupKeepsAccounts()
    {
        // A bank account saved before the ACH fields existed keeps its row;
        // the fields start empty and no descriptor line is asked for.
        QFETCH(TSqlEngine, engine);
        auto db = TestDatabases::CreateEmpty(engine, "bankachupgrade");
        auto c = db->Connect();
        const QString stepName = "setup/117.029_bankach";
        // The bank row has to be stored while the step is still held back, so that the upgrade
        // meets a table that already has data.
        SchemaUpdater::Apply(*c, StepsWithout(stepName));
        {
            auto t = c->StartTransaction();
            t->Execute("insert into Bank (BankNo, Agency_LinkNo, Name, RoutingNo, AccountNo) values (1, 5, 'Operating', "
                       "'021000021', '4455667788')");
            t->Commit();
        }
        c.reset();
        c = db->Connect();
        QCOMPARE(SchemaUpdater::Apply(*c), QStringList{stepName});
        auto t = c->StartTransaction();
        // Coalesce turns a null company name into '-', so that it can be compared as text. For the
        // descriptor line, null and a stored 'N' both count as not asked for.
        QCOMPARE(t->SelectRows("select Name, RoutingNo, AccountNo, coalesce(ACHCompanyName, '-'), coalesce(ACHDescriptorLine, 'N') "
                               "from Bank where BankNo = 1 and Agency_LinkNo = 5"),
                 (QList<QVariantList>{{QString("Operating"), QString("021000021"), QString("4455667788"), QString("-"),
                                       QString("N")}}));
        t->Commit();
    }
};

QTEST_GUILESS_MAIN(TestSchema)
#include "tst_Schema.moc"
