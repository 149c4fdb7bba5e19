// First run of the embedded default: the database is made with one agency
// and an administrator whose password is the one given then.
#include "support/SchemaSteps.h"
#include "database/schema/EmbeddedDatabase.h"
#include "database/ciphers/RijndaelCipher.h"
#include "database/schema/AgencyStarterRows.h"
#include "database/ciphers/SCrypt.h"
#include "database/schema/SchemaUpdater.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <QDir>
#include <QtTest>

// The tests of the embedded default call EmbeddedDatabase::Ensure on a file below m_dir. The
// upgrade tests go through SchemaUpdater instead: they build a schema lacking one step, insert
// rows as an older program would have left them, apply the step and read the result. No test
// relies on rows left by another.
class TestFirstRun : public QObject
{
    Q_OBJECT

    QString m_dir;

    // Shared by the _data slots. The column has to be called "engine", because the tests fetch it
    // under that name.
    static void EngineRows()
    {
        QTest::addColumn<TSqlEngine>("engine");
        for (TSqlEngine e : TestDatabases::Engines())
            QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
    }
    // What an agency's starter rows come to, table by table.
    static QStringList StarterCounts(TSqlTransaction &t, qint64 Agency)
    {
        // The entries keep the order of the table list, with TravelCategory last, so a caller can
        // compare the whole list or its joined text.
        QStringList counts;
        // A table name cannot be a bound parameter, so it is put into the text from these
        // literals; only the agency is bound.
        for (const char *table : {"GLCategory", "TravelType", "GLSetup", "UDIDDesc", "QMPLookupCat", "ReportHeaderFooter",
                                  "Vesko_Global", "GroupType"})
            counts << QStringLiteral("%1:%2").arg(QLatin1String(table))
                          .arg(t.SelectValue(QStringLiteral("select count(*) from %1 where Agency_LinkNo=:A").arg(QLatin1String(table)),
                                             {{"A", Agency}})
                                   .toLongLong());
        // TravelCategory is counted without an agency, so both agencies of an upgraded database
        // show the same 10.
        counts << QStringLiteral("TravelCategory:%1").arg(t.SelectValue("select count(*) from TravelCategory").toLongLong());
        return counts;
    }

private slots:
    void init()
    {
        // The process id and the test's name keep apart the directories of tests and of test
        // programs running side by side.
        m_dir = QDir(TestDatabases::ScratchDir())
                    .absoluteFilePath(QStringLiteral("firstrun_%1_%2").arg(QCoreApplication::applicationPid()).arg(QTest::currentTestFunction()));
        // Ensure must find no database here, so whatever an interrupted run left under the same
        // name goes first.
        QDir(m_dir).removeRecursively();
        QDir().mkpath(m_dir);
    }
    // Runs after a failed test too. Connections and transactions are locals of the test functions,
    // so they have gone out of scope before the files are removed.
    void cleanup() { QDir(m_dir).removeRecursively(); }

    void createsAgencyAndAdministrator()
    {
        const QString path = m_dir + "/vesko.fdb";
        int asked = 0;
        // Ensure returns true when it made the database, and false when there already was one, as
        // laterRunsAskNothing checks. The callback supplies the password.
        QVERIFY(EmbeddedDatabase::Ensure(path, [&] {
            ++asked;
            return QStringLiteral("Tr0ub4dor&3");
        }));
        QCOMPARE(asked, 1);
        auto c = TSqlConnection::Open(TSqlConnectParams::EmbeddedFirebird(path));
        // The new database already stands at the program's own schema version, so opening it needs
        // no further update.
        QCOMPARE(SchemaUpdater::DatabaseVersion(*c), SchemaUpdater::ProgramVersion());
        auto t = c->StartTransaction();
        QCOMPARE(t->SelectValue("select count(*) from Agency").toLongLong(), qint64(1));
        // The order of the columns matters: the checks below go by index, 0 for the name, 1 for
        // the hash, 2 for LoginPassword and 3 for the agency.
        const auto users = t->SelectRows("select LoginName, CurrentPasswordHash, LoginPassword, Agency_LinkNo from UserProfile");
        QCOMPARE(users.size(), 1);
        QCOMPARE(users[0][0].toString(), QString("ADMIN"));
        QVERIFY(users[0][2].isNull());
        const QString stored = users[0][1].toString();
        // Only a part of the password is looked for, so that storing it with something before or
        // after it would be noticed too.
        QVERIFY(!stored.contains("Tr0ub4dor"));
        // The stored hash opens with the agency's key and proves the password.
        const QString guid = t->SelectValue("select FieldStrValue from Vesko_Settings where FieldNo = 47 and Agency_LinkNo = :A",
                                            {{"A", users[0][3]}}).toString();
        RijndaelCipher::TKeyBlock key{};
        RijndaelCipher::KeyFromGUID(guid, key);
        const QString check = t->SelectValue("select FieldStrValue from Vesko_Settings where FieldNo = 48").toString();
        // Setting 48 is a known text enciphered under the key made from setting 47. Checking it
        // first shows that the key is right, so a failure further down points at the hash itself.
        QCOMPARE(RijndaelCipher::DecryptHexToStr(check, key), QString("6011903825170045"));
        const QString hash = RijndaelCipher::DecryptHexToStr(stored, key);
        QVERIFY(TScrypt::CheckPassword("Tr0ub4dor&3", hash));
        // A wrong password has to fail as well, or a check that accepts anything would pass this
        // test.
        QVERIFY(!TScrypt::CheckPassword("password", hash));
        // The profiles spoiled tickets are booked to, and the agency's own payee of
        // deposits and withdrawals, below the first generated key.
        QCOMPARE(t->SelectRows("select ProfileNo, ProfileType_LinkCode, Agency_LinkNo from Profile order by ProfileNo"),
                 (QList<QVariantList>{{qint64(1), "C", users[0][3]}, {qint64(2), "V", users[0][3]},
                                      {qint64(3), "O", users[0][3]}}));
        QCOMPARE(AgencyStarterRows::DepositProfileNo(*t, users[0][3].toLongLong()), qint64(3));
        // The generator must already be past 3, or the next profile added would be given a number
        // that is in use.
        QVERIFY(t->ReserveGeneratorBlock("ProfileNo_generator") > 3);
        // The two user-defined fields exist, so their setup list has something to edit.
        QCOMPARE(t->SelectRows("select QMPLookupCatNo, Description, MaxLen, IsFreeFlow from QMPLookupCat "
                               "order by QMPLookupCatNo"),
                 (QList<QVariantList>{{qint64(54), "User-Defined Field 1", 128, "Y"},
                                      {qint64(55), "User-Defined Field 2", 128, "Y"}}));
    }

    void newAgencyHasItsStarterRows()
    {
        const QString path = m_dir + "/vesko.fdb";
        QVERIFY(EmbeddedDatabase::Ensure(path, [] { return QStringLiteral("Tr0ub4dor&3"); }));
        auto c = TSqlConnection::Open(TSqlConnectParams::EmbeddedFirebird(path));
        auto t = c->StartTransaction();
        // No condition is needed: a database just made holds a single agency.
        const qint64 agency = t->SelectValue("select AgencyNo from Agency").toLongLong();
        // 14 miscellaneous G/L setup rows and 6 for each of the 11 travel types.
        QCOMPARE(StarterCounts(*t, agency),
                 (QStringList{"GLCategory:9", "TravelType:11", "GLSetup:80", "UDIDDesc:99", "QMPLookupCat:2",
                              "ReportHeaderFooter:4", "Vesko_Global:1", "GroupType:15", "TravelCategory:10"}));
        // Three samples of the chart: each category covers the thousand numbers that begin with
        // its type, so type 6 runs from 6000 to 6999.
        QCOMPARE(t->SelectRows("select Cat_Type, MinGLNo, MaxGLNo, Name from GLCategory where Cat_Type in (1, 6, 9) "
                               "order by Cat_Type"),
                 (QList<QVariantList>{{1, 1000, 1999, "Assets"}, {6, 6000, 6999, "Expenses (6000)"},
                                      {9, 9000, 9999, "Expenses (9000)"}}));
        // Adding them again adds nothing.
        AgencyStarterRows::Add(*t, agency);
        QCOMPARE(StarterCounts(*t, agency).join(','),
                 QString("GLCategory:9,TravelType:11,GLSetup:80,UDIDDesc:99,QMPLookupCat:2,ReportHeaderFooter:4,"
                         "Vesko_Global:1,GroupType:15,TravelCategory:10"));
        // Drops what the second Add may have written and ends this transaction before the
        // read-only one starts.
        t->Rollback();
        // Made without waiting for the disk, it is kept safe once it is in use.
        auto r = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
        // Firebird reports 1 here when changed pages are written through to the disk at once, and
        // 0 when the operating system may hold them back.
        QCOMPARE(r->SelectValue("select mon$forced_writes from mon$database").toInt(), 1);
    }

    // A database of an older program: its agencies get what they lack once,
    // their own travel types and chart stay as they are, and their banks and
    // travel types get their G/L setup rows.
    void olderAgenciesGetStarterRows_data() { EngineRows(); }
    void olderAgenciesGetStarterRows()
    {
        QFETCH(TSqlEngine, engine);
        auto db = TestDatabases::CreateEmpty(engine, "starterupgrade");
        auto c = db->Connect();
        const QString stepName = "setup/117.029_agencystarterrows";
        // Running all steps but the tested one gives the state before it. The agencies are
        // inserted only afterwards, so the step meets them as existing ones.
        SchemaUpdater::Apply(*c, StepsWithout(stepName));
        {
            // The block ends the transaction before the schema is changed by the next Apply.
            auto t = c->StartTransaction();
            for (int agency : {3, 4})
                t->Execute("insert into Agency (AgencyNo, Name) values (:A, 'Older')", {{"A", agency}});
            t->Execute("insert into TravelType (TravelTypeNo, Agency_LinkNo, TravelType, SortNo) values (5, 3, 'Tours', 1)");
            t->Execute("insert into GLSetup (GLSetupType_LinkNo, SetupNumber, Agency_LinkNo, GL_LinkNo) values (1, 5, 3, 4500)");
            // The range 10000 to 19999 differs from the starter range of the same type, 1000 to
            // 1999. Agency 3 must still have this single category afterwards.
            t->Execute("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule) "
                       "values (1, 3, 1, 10000, 19999, 1)");
            // Only agency 4 has a bank, which accounts for the two extra G/L setup rows it ends up
            // with.
            t->Execute("insert into Bank (BankNo, Agency_LinkNo, IsActive) values (2, 4, 'Y')");
            t->Execute("insert into ReportHeaderFooter (HeaderFooterNo, Agency_LinkNo, Description, SetupInd) "
                       "values (0, 3, 'Own', 0)");
            t->Commit();
        }
        // Apply returns the names of the steps it ran: the missing one now, and none when it is
        // called again.
        QCOMPARE(SchemaUpdater::Apply(*c), QStringList{stepName});
        QCOMPARE(SchemaUpdater::Apply(*c), QStringList());
        auto t = c->StartTransaction();
        // Agency 3 keeps its one travel type, so its G/L setup comes to 14 + 6 = 20 rows, its own
        // row for number 5 among them.
        QCOMPARE(StarterCounts(*t, 3).join(','),
                 QString("GLCategory:1,TravelType:1,GLSetup:20,UDIDDesc:99,QMPLookupCat:2,ReportHeaderFooter:1,"
                         "Vesko_Global:1,GroupType:15,TravelCategory:10"));
        // Agency 4 had no travel types and gets all 11: 14 + 66 = 80 rows, and 2 more for its bank
        // make 82.
        QCOMPARE(StarterCounts(*t, 4).join(','),
                 QString("GLCategory:9,TravelType:11,GLSetup:82,UDIDDesc:99,QMPLookupCat:2,ReportHeaderFooter:4,"
                         "Vesko_Global:1,GroupType:15,TravelCategory:10"));
        // The account the agency had chosen, 4500, was not replaced by a starter value.
        QCOMPARE(t->SelectValue("select GL_LinkNo from GLSetup where GLSetupType_LinkNo=1 and SetupNumber=5 and "
                                "Agency_LinkNo=3").toInt(), 4500);
        // The two rows of the bank: one each of setup types 5 and 6, with the bank's number 2 as
        // SetupNumber.
        QCOMPARE(t->SelectValue("select count(*) from GLSetup where GLSetupType_LinkNo in (5,6) and SetupNumber=2 and "
                                "Agency_LinkNo=4").toInt(), 2);
        // Numbers 0 to 3 were taken: the second agency's setups are numbered above them.
        QCOMPARE(t->SelectValue("select min(HeaderFooterNo) from ReportHeaderFooter where Agency_LinkNo=4").toLongLong() > 3, true);
    }

    // A database whose agencies got their starter rows before there were group types:
    // each agency gets the types it lacks once, and keeps the names it gave its own.
    void olderAgenciesGetGroupTypes_data() { EngineRows(); }
    void olderAgenciesGetGroupTypes()
    {
        QFETCH(TSqlEngine, engine);
        auto db = TestDatabases::CreateEmpty(engine, "grouptypeupgrade");
        auto c = db->Connect();
        const QString stepName = "setup/117.029_grouptypes";
        SchemaUpdater::Apply(*c, StepsWithout(stepName));
        {
            auto t = c->StartTransaction();
            // The step for starter rows has already run by now, so this agency has no group type
            // but the one inserted next.
            t->Execute("insert into Agency (AgencyNo, Name) values (5, 'Older')");
            t->Execute("insert into GroupType (GroupTypeNo, Agency_LinkNo, GroupType) values (5, 5, 'Tour Code')");
            t->Commit();
        }
        QCOMPARE(SchemaUpdater::Apply(*c), QStringList{stepName});
        QCOMPARE(SchemaUpdater::Apply(*c), QStringList());
        auto t = c->StartTransaction();
        // The agency's own type counts among the 15, so the step adds 14.
        QCOMPARE(t->SelectValue("select count(*) from GroupType where Agency_LinkNo=5").toInt(), 15);
        // Number 5 was there and keeps the agency's name for it; number 13 was lacking and comes
        // with the starter name.
        QCOMPARE(t->SelectRows("select GroupTypeNo, GroupType from GroupType where Agency_LinkNo=5 and GroupTypeNo in "
                               "(5, 13) order by GroupTypeNo"),
                 (QList<QVariantList>{{5, "Tour Code"}, {13, "G/L Account"}}));
    }

    // A database shared by agencies that all booked their deposits and
    // withdrawals to profile 3: the first agency keeps it and its rows, every
    // other gets a payee of its own and its deposits and withdrawals move to it;
    // nothing else moves.
    void olderAgenciesGetDepositProfiles_data() { EngineRows(); }
    void olderAgenciesGetDepositProfiles()
    {
        QFETCH(TSqlEngine, engine);
        auto db = TestDatabases::CreateEmpty(engine, "depositprofiles");
        auto c = db->Connect();
        const QString stepName = "setup/117.032_depositprofiles";
        SchemaUpdater::Apply(*c, StepsWithout(stepName));
        {
            auto t = c->StartTransaction();
            for (int agency : {6, 7})
                t->Execute("insert into Agency (AgencyNo, Name) values (:A, 'Older')", {{"A", agency}});
            // A second profile of type 'O' in agency 7. The type alone therefore does not tell
            // which profile is the payee of deposits.
            t->Execute("insert into Profile (ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name) values (50, 7, 'O', 'Rent')");
            // payment, agency, pay type, profile
            const int rows[][4] = {{601, 6, 3, 3}, {602, 6, 4, 3}, {701, 7, 3, 3}, {702, 7, 4, 3}, {703, 7, 2, 50},
                                   {704, 7, 1, 3}};
            // Pay types 3 and 4 are the ones to be moved. Payment 704 has profile 3 too but pay
            // type 1, and 703 is booked to the agency's own profile 50, so both must stay.
            for (const auto &r : rows)
                t->Execute("insert into Payment (PaymentNo, Agency_LinkNo, PayType_LinkNo, PayMethod_LinkNo, "
                           "Profile_LinkNo, Amount, EquivAmount, AppExCr, ConvRate) values (:N, :A, :T, 0, :P, 100, 100, "
                           "0, 10000)",
                           {{"N", r[0]}, {"A", r[1]}, {"T", r[2]}, {"P", r[3]}});
            t->Commit();
        }
        QCOMPARE(SchemaUpdater::Apply(*c), QStringList{stepName});
        QCOMPARE(SchemaUpdater::Apply(*c), QStringList());
        auto t = c->StartTransaction();
        QCOMPARE(AgencyStarterRows::DepositProfileNo(*t, 6), qint64(3));
        const qint64 own = AgencyStarterRows::DepositProfileNo(*t, 7);
        // The Rent profile, 50, would pass this check as well; the comparison of names below is
        // what rules it out.
        QVERIFY(own > 3);
        QCOMPARE(t->SelectRows("select ProfileNo, Agency_LinkNo, ProfileType_LinkCode, Name from Profile where "
                               "ProfileNo in (3, :OWN) order by ProfileNo", {{"OWN", own}}),
                 (QList<QVariantList>{{qint64(3), qint64(6), "O", "Deposits and Withdrawals"},
                                      {own, qint64(7), "O", "Deposits and Withdrawals"}}));
        // Agency 6 keeps 601 and 602 on profile 3. Of agency 7 only 701 and 702 go to the new
        // payee.
        QCOMPARE(t->SelectRows("select PaymentNo, Profile_LinkNo from Payment order by PaymentNo"),
                 (QList<QVariantList>{{qint64(601), qint64(3)}, {qint64(602), qint64(3)}, {qint64(701), own},
                                      {qint64(702), own}, {qint64(703), qint64(50)}, {qint64(704), qint64(3)}}));
    }

    void laterRunsAskNothing()
    {
        const QString path = m_dir + "/vesko.fdb";
        EmbeddedDatabase::Ensure(path, [] { return QStringLiteral("first"); });
        bool asked = false;
        // If the callback did run, asked would show it, and the empty password it returns is one
        // that Ensure refuses for a new database.
        QVERIFY(!EmbeddedDatabase::Ensure(path, [&] {
            asked = true;
            return QString();
        }));
        QVERIFY(!asked);
    }

    void noPasswordLeavesNoDatabase()
    {
        const QString path = m_dir + "/vesko.fdb";
        QVERIFY_THROWS_EXCEPTION(EFirstRunException, EmbeddedDatabase::Ensure(path, [] { return QString(); }));
        // Neither the final name nor the one ending in .new may be left behind, so that the next
        // start finds no database and asks again.
        QVERIFY(!QFile::exists(path));
        QVERIFY(!QFile::exists(path + ".new"));
    }
};

QTEST_GUILESS_MAIN(TestFirstRun)
#include "tst_FirstRun.moc"
