/*
 * Runs the journal-entry server and client modules against a real database for each engine and
 * checks the rows they leave behind. The databases are created once and shared, so a test takes a
 * fresh agency number and filters its counts on it. TSession calls the server module directly,
 * while TClientSession puts the client module in front of it; threeTier builds its own databases
 * and goes through a running application server. Results are read back through the modules and
 * through Value, which sees committed rows on a separate connection. Apart from voidEndOfPeriod
 * and threeTier, which loop over the engines themselves, a test is a pair: a _data function
 * listing rows per engine and the function that fetches them. Amounts are whole cents.
 */
#include "framework/ThreeTierServer.h"
#include "setup/SetupFixture.h"
#include "support/TestDatabases.h"

#include "proxy/TdmServerJEClient.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "platform/RegistryStore.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/text/FormatSettings.h"
#include "framework/client/TDMAppServerClient.h"
#include "ledger/client/TDMLocalJE.h"
#include "ledger/server/TdmServerJE.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TSqlConnection.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>


// The first-generation journal-entry modules on each engine: entries built
// in a batch, the opening end of period, the agency's branch flag, the record
// read back with its lines, posting, delete and the void; the client module
// saving through the provider, its line and copy rules, and its void
// questions, in-process and over the application server.
class tst_JEFirstGeneration : public QObject
{
    Q_OBJECT

    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;
    // Last agency number handed out. NewAgency raises it before use, so the first one is 41, and
    // it counts on across tests and engines. Resetting it would let one test count another's
    // entries, since the databases live for the whole run.
    int m_nextAgency = 40;

    // The lookup uses at(), so an engine without a database throws instead of quietly adding a
    // null entry to the map. It therefore works only between initTestCase and cleanupTestCase.
    TTestDatabase &Db(TSqlEngine e) { return *m_dbs.at(int(e)); }

    // Runs one statement on a connection and transaction of its own and commits it, so the rows
    // are visible to sessions that the test opens afterwards.
    void Exec(TSqlEngine e, const QString &Sql, const QVariantMap &P = {})
    {
        auto c = Db(e).Connect();
        auto t = c->StartTransaction();
        t->Execute(Sql, P);
        t->Commit();
    }
    // Reads a single value on a fresh connection. Because it shares no transaction with the module
    // under test, a value found here proves that the module committed its work.
    QVariant Value(TSqlEngine e, const QString &Sql, const QVariantMap &P = {})
    {
        auto c = Db(e).Connect();
        auto t = c->StartTransaction();
        QVariant v = t->SelectValue(Sql, P);
        t->Commit();
        return v;
    }
    // Assets 1000-1999 on the debit side, sales 4000-4999 on the credit side.
    int NewAgency(TSqlEngine e)
    {
        // Raised first and then used, so two calls in one test, as in readNothing, give two
        // separate agencies.
        const int a = ++m_nextAgency;
        const QVariantMap p{{QStringLiteral("a"), a}};
        // The two categories differ in PostRule, 1 for accounts 1000-1999 and -1 for 4000-4999.
        // The balances checked later rest on this: a debit of 5000 to 1010 gives a balance of
        // 5000, and a credit of 4200 to 4010 gives plus 4200.
        Exec(e, QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule) "
                               "values (1, :a, 1, 1000, 1999, 1)"),
             p);
        Exec(e, QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule) "
                               "values (2, :a, 4, 4000, 4999, -1)"),
             p);
        Exec(e, QStringLiteral("insert into GLBranch (GLBranchNo, Agency_LinkNo, Name) values (3, :a, 'B')"), p);
        // One account inside each category's range. The names, A1010 and A4010, are what
        // clientSaveAndEdit expects to find in GLName.
        for (int g : {1010, 4010})
            Exec(e, QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName) values (%1, :a, 'A%1')").arg(g), p);
        return a;
    }

    // A server module working directly on a database session of one agency. Database is declared
    // before Server on purpose: members are destroyed in reverse order, so the server module goes
    // first and its raw pointer to the session never outlives the session.
    struct TSession
    {
        std::unique_ptr<TBaseDatabaseDataModule> Database;
        std::unique_ptr<TdmServerJE> Server;
        TSession(TTestDatabase &Db, int Agency, int AllowBranch)
        {
            // The counter is shared by all TSession objects, so sessions get distinct names (JEF1,
            // JEF2 and so on), even when two exist within one test.
            static int aliasNo = 0;
            Database = Db.NewSession(QStringLiteral("JEF%1").arg(++aliasNo), Agency);
            Database->SetAllowBranch(AllowBranch);
            Server = std::make_unique<TdmServerJE>();
            Server->SetDatabaseDM(Database.get());
        }
    };

    // One balanced entry of Amount built through the batch calls.
    static qint32 Build(TSession &S, int Type, const QDate &Date, qint64 Amount, int Branch = -1)
    {
        // The batch runs between StartTransaction and CommitTransaction. The tests look at the
        // result from other connections, so without the commit they would not find the entry.
        S.Server->StartTransaction(QStringLiteral("RecNo"));
        // InsertJE returns the new entry's key, which the lines below need, so the header has to
        // come first. The last argument asks for a posted entry; false leaves it pending, which
        // the posting and delete tests depend on.
        const qint32 no = S.Server->InsertJE(Type, QDateTime(Date, QTime(0, 0), Qt::UTC), QStringLiteral("Batch"),
                                             false, 0, 0, false);
        int index = 1;
        S.Server->Insert_JEDtl(no, index, QStringLiteral("A1010"), 1010, Branch, Amount, 0, QString());
        S.Server->Insert_JEDtl(no, index, QStringLiteral("A4010"), 4010, Branch, 0, Amount, QString());
        // A third line with zero on both sides. It leaves the entry balanced and lets batchEntry
        // check that a read returns two lines although three were handed in.
        S.Server->Insert_JEDtl(no, index, QStringLiteral("A4010"), 4010, Branch, 0, 0, QString());
        S.Server->CommitTransaction();
        return no;
    }
    // Turns an exception into its text so that a refusal can be compared like any other value. An
    // empty result means that nothing was thrown, which is how deleteAndPost expresses a delete
    // that is expected to succeed. An exception not derived from std::exception passes through.
    static QString Failure(const std::function<void()> &Work)
    {
        try {
            Work();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }
    // A client session on the agency: the client module reaches its own
    // TdmServerJE in-process. AllowBranch goes to the server's agency
    // settings and to the program-wide setting the client reads.
    struct TClientSession
    {
        // The connection keeps a raw pointer to Database, which is declared after it and would by
        // default be destroyed first. The destructor below puts that order right.
        std::unique_ptr<TDMAppServerClient> Connection;
        std::unique_ptr<TBaseDatabaseDataModule> Database;
        TClientSession(tst_JEFirstGeneration &T, TSqlEngine E, int Agency, int AllowBranch)
        {
            static int aliasNo = 0;
            // The old row goes before the new one is inserted, so the agency ends up with one
            // value for this setting.
            T.Exec(E, QStringLiteral("delete from Vesko_Settings where FieldNo=29 and Agency_LinkNo=:a"),
                   {{QStringLiteral("a"), Agency}});
            T.Exec(E,
                   QStringLiteral("insert into Vesko_Settings (FieldNo, Agency_LinkNo, FieldName, FieldStrValue, "
                                  "AppType_LinkNo) values (29, :a, 'ALLOWBRANCH', :v, 1)"),
                   {{QStringLiteral("a"), Agency}, {QStringLiteral("v"), QString::number(AllowBranch)}});
            Connection = std::make_unique<TDMAppServerClient>();
            Connection->Connect(QString());
            Database = T.Db(E).NewSession(QStringLiteral("JEC%1").arg(++aliasNo), Agency);
            // The same number that was just written to the settings table also goes to the
            // server's session, so client and server work under one rule.
            Database->SetAllowBranch(AllowBranch);
            Connection->SetLocalDatabaseConnection(Database.get());
        }
        // Drops the connection while Database still exists. Left to the default order, Database
        // would go first and the connection would be holding a dangling pointer during its own
        // destruction.
        ~TClientSession() { Connection.reset(); }
        // Each call makes a new module on the same connection. Tests use a second one to read an
        // entry back from the server instead of from the memory of the module that saved it.
        std::unique_ptr<TDMLocalJE> Client() { return TDMBaseLocalDatasnap::Create<TDMLocalJE>(Connection.get()); }
    };
    // One line for Save and copyEntry, in cents. The side that does not apply is 0, so {1010,
    // 2500, 0} is a debit of 25.00 to account 1010.
    struct TLine
    {
        int GL;
        qint64 Debit, Credit;
    };
    // A new entry saved through the client module; its key.
    static qint64 Save(TDMLocalJE &Je, int Type, const QDate &Date, const QList<TLine> &Lines)
    {
        // The key is known before the entry is saved. Tests compare it with RecNo() after the save
        // to see that it has not changed on the way through the provider.
        const qint64 key = Je.NewJE(Type, Date, false);
        for (const TLine &l : Lines) {
            // SaveJEDtl may change both amounts, as saveLine checks with a negative debit, so it
            // gets copies and the caller's list stays as it was.
            qint64 d = l.Debit, c = l.Credit;
            Je.SaveJEDtl(l.GL, QStringLiteral("A%1").arg(l.GL), -1, d, c, QString(), QString(), true, -1);
        }
        // Up to here the entry exists in the client's data sets; this call sends header and lines
        // to the server. A refusal is thrown from here, so Save then returns no key and the caller
        // wraps it in Failure.
        Je.ApplyUpdates(QStringLiteral("JE"));
        return key;
    }
    // The lines as "GL Dn" / "GL Cn" (and "/b" for a branch), in line order.
    static QString Lines(TClientDataSet &L)
    {
        // Walks the data set with its own cursor and leaves it at the end, so a caller that goes
        // on to read or edit a line has to call First() or Last() again.
        QStringList out;
        for (L.First(); !L.Eof(); L.Next()) {
            TField *debit = L.FieldByName(QStringLiteral("debitAmount"));
            TField *credit = L.FieldByName(QStringLiteral("creditAmount"));
            TField *branch = L.FieldByName(QStringLiteral("branch_LinkNo"));
            QString line = L.FieldByName(QStringLiteral("GL_LinkNo"))->AsString() + QLatin1Char(' ');
            // A debit counts when it is neither null nor zero; otherwise the line is shown by its
            // credit. A line with a null debit and a credit of 7500 on 4010 becomes "4010 C7500".
            line += !debit->IsNull() && debit->AsLargeInt() != 0 ? QStringLiteral("D") + debit->AsString()
                                                                  : QStringLiteral("C") + credit->AsString();
            if (!branch->IsNull())
                line += QLatin1Char('/') + branch->AsString();
            out << line;
        }
        return out.join(QLatin1Char(';'));
    }
    // Keeps null apart from zero: a null field gives an invalid QVariant. saveLine needs this,
    // because a line of 0 and 0 must hold a credit of 0 and a debit of null.
    static QVariant Cents(TField *F) { return F->IsNull() ? QVariant() : QVariant(F->AsLargeInt()); }

    // Starts a test row and fills in its first column, so a _data function using it must declare
    // "engine" before its other columns. The engine's name in front keeps rows of the same case
    // apart and tells which engine failed.
    static QTestData &Row(TSqlEngine e, const char *Case)
    {
        return QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(": ") + QLatin1String(Case))) << e;
    }

private slots:
    // Qt Test calls this once before the first test. The schema is thus built once per engine, and
    // tests stay apart by agency and not by database.
    void initTestCase()
    {
        for (TSqlEngine e : TestDatabases::Engines())
            m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, QStringLiteral("jefirst"));
    }
    // Called once after the last test; clearing the map destroys the databases it owns.
    void cleanupTestCase() { m_dbs.clear(); }

    void batchEntry_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("allowBranch");
        QTest::addColumn<QString>("postedByBranch");
        // The number of entries the agency has after a single Build. It is 2 for the first end of
        // period, because the server adds an opening entry to the one asked for.
        QTest::addColumn<int>("entries");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // Type 1 is an ordinary entry and type 2 an end of period. A branch setting of 1
            // stands for a single balance sheet and 3 for multiple ones, and PostedByBranch
            // follows it: N for 1, Y for 3.
            Row(e, "ordinary, single balance sheet") << 1 << 1 << QStringLiteral("N") << 1;
            Row(e, "ordinary, multiple balance sheets") << 1 << 3 << QStringLiteral("Y") << 1;
            Row(e, "first end of period adds its opening entry") << 2 << 0 << QStringLiteral("N") << 2;
        }
    }
    void batchEntry()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, type);
        QFETCH(int, allowBranch);
        const int a = NewAgency(engine);
        TSession s(Db(engine), a, allowBranch);
        const QDate day(2026, 3, 31);
        const qint32 no = Build(s, type, day, 12345);
        QVERIFY(no > 0);
        const QVariantMap p{{QStringLiteral("a"), a}, {QStringLiteral("n"), no}};
        QFETCH(QString, postedByBranch);
        // The setting was given to the session and not to InsertJE, so this shows that the server
        // derives the flag from the agency's setting.
        QCOMPARE(Value(engine, QStringLiteral("select postedbybranch from je where jerecordno=:n and agency_linkno=:a"), p)
                     .toString(),
                 postedByBranch);
        QFETCH(int, entries);
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from je where agency_linkno=:a"), p).toInt(), entries);
        if (type == 2) {
            // Looks for the opening entry by what sets it apart: the same type, another key, no
            // lines, and a date one day earlier. For an end of period on 31 March 2026 that is 30
            // March.
            QCOMPARE(Value(engine, QStringLiteral("select count(*) from je j where agency_linkno=:a and jetype_linkno=2 "
                                                  "and jerecordno<>:n and creationdate=:d and not exists "
                                                  "(select 1 from jedtl where jerecord_linkno=j.jerecordno)"),
                           {{QStringLiteral("a"), a}, {QStringLiteral("n"), no}, {QStringLiteral("d"), day.addDays(-1)}})
                         .toInt(),
                     1);
            // Both ends of period have type 2, and the later date, that of the entry asked for,
            // has to win over the opening entry's.
            QCOMPARE(s.Server->GetMaxCreationDate(2), day);
        }

        // Read back as the client reads it: the lines nested, zero lines left out.
        TParams params;
        params.CreateParam(ftLargeint, QStringLiteral("RecNo")).SetAsLargeInt(no);
        QVariant owner;
        std::unique_ptr<TClientDataSet> record = s.Server->GetRecords(params, owner);
        QCOMPARE(record->RecordCount(), 1);
        QCOMPARE(record->FieldByName(QStringLiteral("JEType_LinkNo"))->AsInteger(), type);
        QCOMPARE(record->FieldByName(QStringLiteral("remarks"))->AsString(), QStringLiteral("Batch"));
        // The lines arrive as a data set nested in a field of the header record. The static_cast
        // checks nothing at run time, so JEDtlQuery must really be a data set field.
        TClientDataSet *lines =
            static_cast<TDataSetField *>(record->FieldByName(QStringLiteral("JEDtlQuery")))->NestedDataSet();
        QCOMPARE(lines->RecordCount(), 2);
        qint64 debit = 0, credit = 0;
        for (lines->First(); !lines->Eof(); lines->Next()) {
            debit += lines->FieldByName(QStringLiteral("debitAmount"))->AsLargeInt();
            credit += lines->FieldByName(QStringLiteral("creditAmount"))->AsLargeInt();
        }
        // Build put 12345 on each side. Checking the two sums separately shows that no amount was
        // lost or moved to the other side, which a mere difference of zero would not.
        QCOMPARE(debit, qint64(12345));
        QCOMPARE(credit, qint64(12345));
    }

    // An entry asked for as posted keeps its post date; one asked for as
    // pending has none.
    void batchEntryPosted_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("posted");
        for (TSqlEngine e : TestDatabases::Engines()) {
            Row(e, "asked posted") << true;
            Row(e, "asked pending") << false;
        }
    }
    void batchEntryPosted()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, posted);
        const int a = NewAgency(engine);
        TSession s(Db(engine), a, 1);
        const QDate day(2026, 4, 30);
        // Written out instead of calling Build, because Build has no way to ask for a posted
        // entry.
        s.Server->StartTransaction(QStringLiteral("RecNo"));
        const qint32 no = s.Server->InsertJE(1, QDateTime(day, QTime(0, 0), Qt::UTC), QStringLiteral("Opening"), false,
                                             0, 0, posted);
        int index = 1;
        s.Server->Insert_JEDtl(no, index, QString(), 1010, -1, 500, 0, QString());
        s.Server->Insert_JEDtl(no, index, QString(), 4010, -1, 0, 500, QString());
        s.Server->CommitTransaction();
        const QVariantMap p{{QStringLiteral("a"), a}, {QStringLiteral("n"), no}};
        const QVariant postDate =
            Value(engine, QStringLiteral("select postdate from je where jerecordno=:n and agency_linkno=:a"), p);
        // Null must go with pending and a date with posted. The day is compared only for a posted
        // entry, since there is none to read otherwise.
        QCOMPARE(postDate.isNull(), !posted);
        if (posted)
            QCOMPARE(postDate.toDate(), day);
    }

    void readNothing_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // The key to read with, where 0 is a marker: the foreign entry's key does not exist yet
        // when the rows are listed, so readNothing puts it in later.
        QTest::addColumn<QVariant>("recNo");
        for (TSqlEngine e : TestDatabases::Engines()) {
            Row(e, "null number") << QVariant();
            Row(e, "new entry") << QVariant(qint64(-1));
            Row(e, "another agency's entry") << QVariant(qint64(0));
        }
    }
    void readNothing()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QVariant, recNo);
        const int other = NewAgency(engine);
        qint32 foreign = 0;
        {
            // The inner block ends the other agency's session before the one under test opens,
            // leaving just the committed entry and its key.
            TSession o(Db(engine), other, 1);
            foreign = Build(o, 1, QDate(2026, 2, 1), 100);
        }
        TSession s(Db(engine), NewAgency(engine), 1);
        TParams params;
        TParam &p = params.CreateParam(ftLargeint, QStringLiteral("RecNo"));
        // A null row leaves the parameter without a value, -1 is passed as it is, and 0 is
        // replaced by the key of the entry that belongs to the other agency.
        if (!recNo.isNull())
            p.SetAsLargeInt(recNo.toLongLong() == 0 ? foreign : recNo.toLongLong());
        QVariant owner;
        std::unique_ptr<TClientDataSet> record = s.Server->GetRecords(params, owner);
        QCOMPARE(record->RecordCount(), 0);
        // Even with no record found, the result must still have the field for the nested lines, so
        // a caller can rely on the structure whether or not there is a row.
        QVERIFY(record->FindField(QStringLiteral("JEDtlQuery")));
    }

    void deleteAndPost_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("failure");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // An empty failure text means that the delete must succeed; the other two rows name
            // the exact refusal.
            Row(e, "pending") << QStringLiteral("pending") << QString();
            Row(e, "cleared line") << QStringLiteral("cleared")
                                   << QStringLiteral("One or more detail lines have been reconciled.  Journal Entry cannot be voided.");
            Row(e, "posted") << QStringLiteral("posted") << QStringLiteral("Posted Journal Entries cannot be changed.");
        }
    }
    void deleteAndPost()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, state);
        const int a = NewAgency(engine);
        TSession s(Db(engine), a, 1);
        const QDate day(2026, 4, 15);
        const qint32 no = Build(s, 1, day, 5000);
        const QVariantMap p{{QStringLiteral("a"), a}, {QStringLiteral("n"), no}};
        // Marks just the bank line. One cleared line is enough to block the delete of the whole
        // entry.
        if (state == QLatin1String("cleared"))
            Exec(engine, QStringLiteral("update jedtl set cleared='Y' where jerecord_linkno=:n and gl_linkno=1010"), p);
        const QDateTime asOf(day, QTime(0, 0), Qt::UTC);
        // With true as second argument the call counts what would be posted and changes nothing.
        // The pending row proves it: the entry can still be deleted afterwards, which would be
        // refused had it been posted.
        QCOMPARE(s.Server->PostJournalEntries(asOf, true, -1), 1);
        if (state == QLatin1String("posted")) {
            // The same call with false does the posting. The debit of 5000 to 1010 then appears in
            // the balance row without a branch, because Build passed -1 as branch.
            QCOMPARE(s.Server->PostJournalEntries(asOf, false, -1), 1);
            QCOMPARE(Value(engine,
                           QStringLiteral("select balance from gldetail where agency_linkno=:a and gl_linkno=1010 and "
                                          "glbranch_linkno is null"),
                           p)
                         .toLongLong(),
                     qint64(5000));
        }
        QFETCH(QString, failure);
        QCOMPARE(Failure([&] { s.Server->DeleteRecord(no); }), failure);
        // A refused delete must leave the entry in place, so the expected count is 1 with a
        // failure text and 0 without one.
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from je where jerecordno=:n and agency_linkno=:a"), p).toInt(),
                 failure.isEmpty() ? 0 : 1);
    }

    void voidEndOfPeriod()
    {
        // Loops over the engines itself instead of using data rows. A failed QCOMPARE returns from
        // the function, so the engines after the failing one are not tried in that run.
        for (TSqlEngine engine : TestDatabases::Engines()) {
            const int a = NewAgency(engine);
            TSession s(Db(engine), a, 1);
            // Two periods are needed: the first one brings its opening entry of 30 January, and
            // the second is the one to be voided.
            Build(s, 2, QDate(2026, 1, 31), 700);
            Build(s, 2, QDate(2026, 2, 28), 800);
            QDateTime from, to;
            // Starts as true so that the false expected below must have been written by
            // CheckVoidJE. The period it reports begins on the day after the previous end of
            // period, 1 February, and ends on the last one, 28 February.
            bool posted = true;
            s.Server->CheckVoidJE(2, from, to, posted);
            QCOMPARE(from.date(), QDate(2026, 2, 1));
            QCOMPARE(to.date(), QDate(2026, 2, 28));
            QVERIFY(!posted);
            // Removes the last end of period and not the one before it, so the latest date falls
            // back to 31 January.
            s.Server->VoidJE(2);
            QCOMPARE(s.Server->GetMaxCreationDate(2), QDate(2026, 1, 31));
        }
    }

    // Over the application server: posting counted and done, the void's
    // refusal and a refused delete reach the client with the server's text.
    void threeTier()
    {
        QTemporaryDir dir;
        // Points both registry roots at files in the temporary directory before any alias is
        // added, so the test's settings do not end up in those of the machine or the user.
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, dir.filePath("user.ini"));
        const QString password = QStringLiteral("Right#Pass7");
        std::vector<std::unique_ptr<TLoginFixture>> fixtures;
        // Both lists run parallel to fixtures: index i is the same engine in all three, so the
        // pushes in the loop below have to stay together.
        std::vector<QString> aliases, otherAliases;
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto f = std::make_unique<TLoginFixture>(e, QStringLiteral("JEF3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Ledger', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::Grant(*f, TThreeTierServer::AddUser(*f, QStringLiteral("JECLERK"), password, 1), {{5103, 2}});
            aliases.push_back(TThreeTierServer::AddAlias(*f, 1));
            // A second agency in the same database, with a user and alias of its own. The last
            // part of the test uses it to show that agencies do not reach each other's entries.
            TThreeTierServer::AddAgency(*f, 2);
            TThreeTierServer::Grant(*f, TThreeTierServer::AddUser(*f, QStringLiteral("JEOTHER"), password, 2), {{5103, 2}},
                                    2);
            otherAliases.push_back(TThreeTierServer::AddAlias(*f, 2));
            // Agency 1 gets the same categories and accounts that NewAgency creates elsewhere.
            // That helper works on the shared databases and cannot be used for these fixtures.
            f->Exec("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule) "
                    "values (1, 1, 1, 1000, 1999, 1)");
            f->Exec("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule) "
                    "values (2, 1, 4, 4000, 4999, -1)");
            f->Exec("insert into GL (GLNo, Agency_LinkNo, GLName) values (1010, 1, 'Bank')");
            f->Exec("insert into GL (GLNo, Agency_LinkNo, GLName) values (4010, 1, 'Sales')");
            // A ready-made pending entry of 4200 on each side, written directly into the tables.
            // It gives the first remote calls something to count and post before the client module
            // has saved anything.
            f->Exec("insert into JE (JERecordNo, JEType_LinkNo, CreationDate, PostedByBranch, Agency_LinkNo) "
                    "values (900001, 1, :D, 'N', 1)",
                    {{"D", QDate(2026, 5, 4)}});
            f->Exec("insert into JEDtl (JEDetailNo, IndexNo, JERecord_LinkNo, GL_LinkNo, DebitAmount, Agency_LinkNo) "
                    "values (900001, 1, 900001, 1010, 4200, 1)");
            f->Exec("insert into JEDtl (JEDetailNo, IndexNo, JERecord_LinkNo, GL_LinkNo, CreditAmount, Agency_LinkNo) "
                    "values (900002, 2, 900001, 4010, 4200, 1)");
            fixtures.push_back(std::move(f));
        }
        {
            // The server lives in a block of its own, so it is gone before the connection pools
            // are emptied further down.
            TThreeTierServer server;
            for (size_t i = 0; i < fixtures.size(); ++i) {
                TLoginFixture &f = *fixtures[i];
                auto client = server.LogIn(aliases[i], QStringLiteral("JECLERK"), password);
                TdmServerJEClient je(client->Connection.TransportClient(), false);
                const QDateTime asOf(QDate(2026, 5, 4), QTime(0, 0), Qt::UTC);
                // Counts first and posts second; both must report 1. The credit of 4200 to 4010
                // then makes a positive balance, by the category's PostRule of -1.
                QCOMPARE(je.PostJournalEntries(asOf, true, -1), 1);
                QCOMPARE(je.PostJournalEntries(asOf, false, -1), 1);
                QCOMPARE(f.Value("select balance from gldetail where agency_linkno=1 and gl_linkno=4010 and "
                                 "glbranch_linkno is null")
                             .toLongLong(),
                         qint64(4200));
                // Both dates start at a recognisable value. No end of period exists yet, so the
                // call must fail, and the date check after it shows that a failed remote call
                // leaves the caller's variable alone.
                QDateTime from(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC), to = from;
                bool posted = true;
                QCOMPARE(Failure([&] { je.CheckVoidJE(2, from, to, posted); }), QStringLiteral("Record Not Found."));
                QCOMPARE(from.date(), QDate(2000, 1, 1));
                QVERIFY(Failure([&] { je.DeleteRecord(900001); })
                            .contains(QStringLiteral("Posted Journal Entries cannot be changed.")));
                QCOMPARE(f.Value("select count(*) from je where jerecordno=900001").toInt(), 1);

                // The client module over the transport: saved through the
                // provider, read back, refused with the server's text,
                // posted, and an end of period voided.
                auto local = TDMBaseLocalDatasnap::Create<TDMLocalJE>(&client->Connection);
                // Makes sure that the module really goes over the transport; in-process it would
                // run the same checks without testing the server connection.
                QVERIFY(!local->LocalAppServer());
                const QDate day(2026, 5, 10);
                const qint64 key = Save(*local, 1, day, {{1010, 2500, 0}, {4010, 0, 2500}});
                QVERIFY(key > 0);
                QCOMPARE(local->RecNo(), key);
                // A second module has nothing in memory, so the lines it shows must have come from
                // the server.
                auto reload = TDMBaseLocalDatasnap::Create<TDMLocalJE>(&client->Connection);
                QCOMPARE(reload->LoadJE(key), key);
                QCOMPARE(Lines(reload->JEDtlCDS()), QStringLiteral("1010 D2500;4010 C2500"));
                // Debit 101 against credit 100 is off by one cent, the smallest difference there
                // can be, and is reported as 0.01. The count of 2 afterwards is the ready-made
                // entry and the one saved before, with nothing left from the refused one.
                QCOMPARE(Failure([&] { Save(*local, 1, day, {{1010, 101, 0}, {4010, 0, 100}}); }),
                         QStringLiteral("Error Saving JE: Credits and Debits do not balance: Difference is: 0.01"));
                QCOMPARE(f.Value("select count(*) from je where agency_linkno=1").toInt(), 2);
                const QDateTime postTo(day, QTime(0, 0), Qt::UTC);
                // The ready-made entry is already posted, so just the new one counts. Its credit
                // of 2500 brings the balance of 4010 from 4200 to 6700.
                QCOMPARE(local->PostJournalEntries(postTo, true), 1);
                QCOMPARE(local->PostJournalEntries(postTo, false), 1);
                QCOMPARE(f.Value("select balance from gldetail where agency_linkno=1 and gl_linkno=4010 and "
                                 "glbranch_linkno is null")
                             .toLongLong(),
                         qint64(6700));
                // An end of period may be saved without lines. It is the agency's first, so its
                // opening entry comes with it and the count is 2.
                Save(*local, 2, QDate(2026, 5, 31), {});
                QCOMPARE(f.Value("select count(*) from je where agency_linkno=1 and jetype_linkno=2").toInt(), 2);
                int questions = 0;
                // Counts the questions and answers yes to each. One question is expected, because
                // nothing in this end of period has been posted and the second question is left
                // out.
                local->Prompt.Answerer = [&](TClientPrompt::TKind, const QString &) { return ++questions > 0; };
                local->VoidJE(2);
                QCOMPARE(questions, 1);
                // Voiding the sole end of period takes its opening entry away too. Compare
                // voidQuestions, where an earlier period remains and the void removes one entry.
                QCOMPARE(f.Value("select count(*) from je where agency_linkno=1 and jetype_linkno=2").toInt(), 0);

                // Another agency of the same database reads, counts, posts,
                // deletes and voids none of agency 1's entries.
                const qint64 pending = Save(*local, 1, day, {{1010, 10, 0}, {4010, 0, 10}});
                // Gives agency 1 an end of period that the other agency could wrongly void, again
                // with its opening entry, hence the 2 expected at the end.
                Save(*local, 2, QDate(2026, 6, 30), {});
                const int pendingBefore = f.Value("select count(*) from je where agency_linkno=1 and postdate is null").toInt();
                auto otherClient = server.LogIn(otherAliases[i], QStringLiteral("JEOTHER"), password);
                auto foreign = TDMBaseLocalDatasnap::Create<TDMLocalJE>(&otherClient->Connection);
                foreign->LoadJE(pending);
                QCOMPARE(foreign->MainQueryDataset()->RecordCount(), 0);
                // A date after all entries of agency 1, so a posting that ignored the agency would
                // find something to post and not return 0.
                const QDateTime yearEnd(QDate(2026, 12, 31), QTime(0, 0), Qt::UTC);
                QCOMPARE(foreign->PostJournalEntries(yearEnd, true), 0);
                QCOMPARE(foreign->PostJournalEntries(yearEnd, false), 0);
                // The result is dropped on purpose: it does not matter here whether the delete
                // throws or does nothing, since the counts below decide.
                Failure([&] { foreign->DeleteRecord(pending); });
                // Answers yes to everything, so that a void stopping here is stopped by the server
                // and not by the user's answer.
                foreign->Prompt.Answerer = [](TClientPrompt::TKind, const QString &) { return true; };
                QCOMPARE(Failure([&] { foreign->VoidJE(2); }), QStringLiteral("Record Not Found."));
                QCOMPARE(f.Value("select count(*) from je where agency_linkno=1 and postdate is null").toInt(), pendingBefore);
                QCOMPARE(f.Value("select count(*) from je where agency_linkno=1 and jetype_linkno=2").toInt(), 2);
            }
        }
        // Runs after the server has gone but while fixtures still holds the databases. Count() is
        // read once before the first release, so the number of rounds does not change as the pool
        // shrinks.
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
    }

    // Saved through the provider: the key the server gave, the lines read
    // back in order with the amount in the account's sign, and an edit of
    // the lines written over the old ones.
    void clientSaveAndEdit_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("allowBranch");
        QTest::addColumn<QString>("postedByBranch");
        for (TSqlEngine e : TestDatabases::Engines()) {
            Row(e, "single balance sheet") << 1 << QStringLiteral("N");
            Row(e, "multiple balance sheets") << 3 << QStringLiteral("Y");
        }
    }
    void clientSaveAndEdit()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, allowBranch);
        const int a = NewAgency(engine);
        TClientSession s(*this, engine, a, allowBranch);
        auto je = s.Client();
        QVERIFY(je->LocalAppServer());
        // Two lines on the same account, 7500 and 2500 against a debit of 10000, so that the read
        // back can show the order kept and the lines not merged.
        const qint64 key = Save(*je, 1, QDate(2026, 6, 10), {{1010, 10000, 0}, {4010, 0, 7500}, {4010, 0, 2500}});
        QVERIFY(key > 0);
        QCOMPARE(je->RecNo(), key);
        const QVariantMap p{{QStringLiteral("a"), a}, {QStringLiteral("n"), key}};
        QFETCH(QString, postedByBranch);
        QCOMPARE(Value(engine, QStringLiteral("select postedbybranch from je where jerecordno=:n and agency_linkno=:a"), p)
                     .toString(),
                 postedByBranch);

        auto reload = s.Client();
        QCOMPARE(reload->LoadJE(key), key);
        QCOMPARE(reload->MainQueryDataset()->FieldByName(QStringLiteral("creationDate"))->AsDate(), QDate(2026, 6, 10));
        QCOMPARE(Lines(reload->JEDtlCDS()), QStringLiteral("1010 D10000;4010 C7500;4010 C2500"));
        reload->JEDtlCDS().First();
        QCOMPARE(reload->JEDtlCDS().FieldByName(QStringLiteral("GLName"))->AsString(), QStringLiteral("A1010"));
        reload->JEDtlCDS().Last();
        // The last line is a credit of 2500 on 4010. Its amount reads plus 2500, because a credit
        // increases an account of that category.
        QCOMPARE(reload->JEDtlCDS().FieldByName(QStringLiteral("amount"))->AsLargeInt(), qint64(2500));

        // Edit: the bank line doubled, the first sales line takes it all,
        // the second goes.
        TClientDataSet &lines = reload->JEDtlCDS();
        lines.First();
        qint64 d = 20000, c = 0;
        // With false the call writes over the line the cursor stands on; with true, as in Save, it
        // adds one. The cursor must therefore be moved between the calls.
        reload->SaveJEDtl(1010, QStringLiteral("A1010"), -1, d, c, QString(), QString(), false, -1);
        lines.Next();
        d = 0, c = 20000;
        reload->SaveJEDtl(4010, QStringLiteral("A4010"), -1, d, c, QString(), QString(), false, -1);
        lines.Next();
        // The cursor stands on the third line, the credit of 2500. Deleting it keeps the entry
        // balanced at 20000 on each side, and the delete reaches the database with ApplyUpdates.
        lines.Delete();
        reload->ApplyUpdates(QStringLiteral("JE"));
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from jedtl where jerecord_linkno=:n and agency_linkno=:a"), p)
                     .toInt(),
                 2);
        // Amounts carry the account's sign, so the debit of 20000 to 1010 and the credit of 20000
        // to 4010 add up to 40000 and do not cancel out.
        QCOMPARE(Value(engine,
                       QStringLiteral("select cast(sum(amount) as bigint) from jedtl where jerecord_linkno=:n and "
                                      "agency_linkno=:a"),
                       p)
                     .toLongLong(),
                 qint64(40000));
        // Posted through the first module, which still holds the three old lines. The balance of
        // 20000, and not 10000, shows that posting works from the stored lines and not from the
        // caller's memory.
        QCOMPARE(je->PostJournalEntries(QDateTime(QDate(2026, 6, 30), QTime(0, 0), Qt::UTC), false), 1);
        QCOMPARE(Value(engine, QStringLiteral("select balance from gldetail where agency_linkno=:a and gl_linkno=4010 and "
                                              "glbranch_linkno is null"),
                       p)
                     .toLongLong(),
                 qint64(20000));
    }

    // The server's refusals reach the saving client whole and leave nothing.
    void clientSaveRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("message");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The unbalanced case is 10100 against 10000, a difference of 100 cents, shown in the
            // message as 1.00.
            Row(e, "unbalanced") << QStringLiteral("unbalanced")
                                 << QStringLiteral("Error Saving JE: Credits and Debits do not balance: Difference is: 1.00");
            Row(e, "second end of period on the date")
                << QStringLiteral("eop") << QStringLiteral("Error Saving JE: An End Of Period already exists for this date range.");
            Row(e, "posted entry moved") << QStringLiteral("posted")
                                         << QStringLiteral("Error Saving JE: Posted Journal Entries cannot be changed.");
        }
    }
    void clientSaveRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, what);
        QFETCH(QString, message);
        const int a = NewAgency(engine);
        TClientSession s(*this, engine, a, 1);
        auto je = s.Client();
        const QDate day(2026, 7, 31);
        const QVariantMap p{{QStringLiteral("a"), a}};
        if (what == QLatin1String("eop")) {
            // This save must succeed, so that the second one for the same date has something to
            // collide with.
            Save(*je, 2, day, {});
            // The first end of period brought its opening entry the day before.
            QCOMPARE(Value(engine, QStringLiteral("select count(*) from je where agency_linkno=:a and jetype_linkno=2 and "
                                                  "creationdate=:d"),
                           {{QStringLiteral("a"), a}, {QStringLiteral("d"), day.addDays(-1)}})
                         .toInt(),
                     1);
        }
        QString failure;
        if (what == QLatin1String("posted")) {
            const qint64 key = Save(*je, 1, day, {{1010, 300, 0}, {4010, 0, 300}});
            QCOMPARE(je->PostJournalEntries(QDateTime(day, QTime(0, 0), Qt::UTC), false), 1);
            auto edit = s.Client();
            edit->LoadJE(key);
            edit->MainQueryDataset()->Edit();
            edit->MainQueryDataset()->FieldByName(QStringLiteral("creationDate"))->SetAsDate(day.addDays(1));
            // Post() here stores the edited row in the client's data set and has nothing to do
            // with posting to the ledger. The server sees the moved date, and refuses it, in
            // ApplyUpdates.
            edit->MainQueryDataset()->Post();
            failure = Failure([&] { edit->ApplyUpdates(QStringLiteral("JE")); });
            QCOMPARE(Value(engine, QStringLiteral("select creationdate from je where jerecordno=:n"),
                           {{QStringLiteral("n"), key}})
                         .toDate(),
                     day);
        }
        // Counted after the preparations, so the entries made for the "eop" and "posted" cases are
        // included. The "posted" refusal has already happened by now; the unchanged creation date
        // above is its proof.
        const int before = Value(engine, QStringLiteral("select count(*) from je where agency_linkno=:a"), p).toInt();
        if (what == QLatin1String("unbalanced"))
            failure = Failure([&] { Save(*je, 1, day, {{1010, 10100, 0}, {4010, 0, 10000}}); });
        else if (what == QLatin1String("eop"))
            failure = Failure([&] { Save(*je, 2, day, {}); });
        QCOMPARE(failure, message);
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from je where agency_linkno=:a"), p).toInt(), before);
    }

    // One line written by the client module: the sign rule and, for a
    // balance-sheet account, the branch only with multiple balance sheets.
    void saveLine_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("allowBranch");
        QTest::addColumn<int>("gl");
        QTest::addColumn<int>("branchIn");
        // Three groups of amounts follow: what goes in, what the line then holds (null or a
        // value), and what the call hands back through its two amount arguments, where the empty
        // side is 0 and not null.
        QTest::addColumn<qint64>("debitIn");
        QTest::addColumn<qint64>("creditIn");
        QTest::addColumn<QVariant>("debit");
        QTest::addColumn<QVariant>("credit");
        QTest::addColumn<qint64>("debitOut");
        QTest::addColumn<qint64>("creditOut");
        QTest::addColumn<QVariant>("branch");
        const QVariant null;
        for (TSqlEngine e : TestDatabases::Engines()) {
            // A negative amount changes sides: debit -1500 is stored as credit 1500 with the debit
            // null, and the caller's variables come back as 0 and 1500. A branch of -1 means none
            // and is stored as null.
            Row(e, "debit -1500 becomes a credit of 1500")
                << 1 << 4010 << -1 << qint64(-1500) << qint64(0) << null << QVariant(qint64(1500)) << qint64(0)
                << qint64(1500) << null;
            Row(e, "0 and 0 store a credit of 0") << 1 << 4010 << -1 << qint64(0) << qint64(0) << null
                                                  << QVariant(qint64(0)) << qint64(0) << qint64(0) << null;
            Row(e, "negative credit becomes a debit") << 1 << 4010 << -1 << qint64(0) << qint64(-40) << QVariant(qint64(40))
                                                      << null << qint64(40) << qint64(0) << null;
            // Account 1010 is a balance-sheet account and 4010 an income-statement one. In the
            // four branch rows, branch 2 is dropped just for 1010 with setting 1.
            Row(e, "single balance sheet: balance-sheet line loses branch 2")
                << 1 << 1010 << 2 << qint64(100) << qint64(0) << QVariant(qint64(100)) << null << qint64(100) << qint64(0)
                << null;
            Row(e, "single balance sheet: income-statement line keeps branch 2")
                << 1 << 4010 << 2 << qint64(0) << qint64(100) << null << QVariant(qint64(100)) << qint64(0) << qint64(100)
                << QVariant(2);
            Row(e, "multiple balance sheets: balance-sheet line keeps branch 2")
                << 3 << 1010 << 2 << qint64(100) << qint64(0) << QVariant(qint64(100)) << null << qint64(100) << qint64(0)
                << QVariant(2);
            Row(e, "multiple balance sheets: income-statement line keeps branch 2")
                << 3 << 4010 << 2 << qint64(0) << qint64(100) << null << QVariant(qint64(100)) << qint64(0) << qint64(100)
                << QVariant(2);
        }
    }
    void saveLine()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(int, allowBranch);
        QFETCH(int, gl);
        QFETCH(int, branchIn);
        QFETCH(qint64, debitIn);
        QFETCH(qint64, creditIn);
        TClientSession s(*this, engine, NewAgency(engine), allowBranch);
        auto je = s.Client();
        je->NewJE(1, QDate(2026, 2, 3), true);
        qint64 d = debitIn, c = creditIn;
        je->SaveJEDtl(gl, QStringLiteral("Account"), branchIn, d, c, QString(), QString(), true, -1);
        // The entry is not sent to the server here; the checks read the line as it stands in the
        // client's data set.
        TClientDataSet &lines = je->JEDtlCDS();
        QCOMPARE(lines.RecordCount(), 1);
        QFETCH(QVariant, debit);
        QFETCH(QVariant, credit);
        QFETCH(qint64, debitOut);
        QFETCH(qint64, creditOut);
        QFETCH(QVariant, branch);
        QCOMPARE(Cents(lines.FieldByName(QStringLiteral("debitAmount"))), debit);
        QCOMPARE(Cents(lines.FieldByName(QStringLiteral("creditAmount"))), credit);
        QCOMPARE(d, debitOut);
        QCOMPARE(c, creditOut);
        TField *b = lines.FieldByName(QStringLiteral("branch_LinkNo"));
        QCOMPARE(b->IsNull() ? QVariant() : QVariant(b->AsInteger()), branch);
        // The line must carry its header's key even before the entry is saved, as that is what
        // ties the two together.
        QCOMPARE(lines.FieldByName(QStringLiteral("JERecord_LinkNo"))->AsLargeInt(),
                 je->MainQueryDataset()->FieldByName(QStringLiteral("JERecordNo"))->AsLargeInt());
    }

    // Copies of a saved entry into a new one: straight, reversed, and with
    // a new amount for the bank line (and the other line of a two-line entry).
    void copyEntry_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("reverse");
        // A bank account of 0 with an amount of 0 means a plain copy, without replacing any
        // amount.
        QTest::addColumn<int>("bankGL");
        QTest::addColumn<qint64>("prompt");
        QTest::addColumn<QString>("expected");
        for (TSqlEngine e : TestDatabases::Engines()) {
            Row(e, "straight copy") << QStringLiteral("1010 D100;4010 C100") << false << 0 << qint64(0)
                                    << QStringLiteral("1010 D100;4010 C100");
            Row(e, "reversed copy swaps debits and credits")
                << QStringLiteral("1010 D100;4010 C100") << true << 0 << qint64(0) << QStringLiteral("1010 C100;4010 D100");
            // With two lines and the bank line first, the new amount goes to both, so the copy
            // stays balanced at 25000.
            Row(e, "bank line first: both lines take 25000")
                << QStringLiteral("1010 D20000;4010 C20000") << false << 1010 << qint64(25000)
                << QStringLiteral("1010 D25000;4010 C25000");
            // The order of the lines matters: with the bank line second, the first line keeps
            // 20000 while the bank line takes 25000, and the copy does not balance until it is
            // edited.
            Row(e, "bank line second: the first keeps its own amount")
                << QStringLiteral("4010 C20000;1010 D20000") << false << 1010 << qint64(25000)
                << QStringLiteral("4010 C20000;1010 D25000");
            Row(e, "three lines: only the bank line")
                << QStringLiteral("1010 D20000;4010 C15000;4010 C5000") << false << 1010 << qint64(25000)
                << QStringLiteral("1010 D25000;4010 C15000;4010 C5000");
            // The sides are swapped and the amount is used without its sign: a bank debit of 20000
            // with a prompt of -25000 becomes a credit of 25000.
            Row(e, "reversed with bank line, amount's sign ignored")
                << QStringLiteral("1010 D20000;4010 C20000") << true << 1010 << qint64(-25000)
                << QStringLiteral("1010 C25000;4010 D25000");
        }
    }
    void copyEntry()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, source);
        QFETCH(bool, reverse);
        QFETCH(int, bankGL);
        QFETCH(qint64, prompt);
        QFETCH(QString, expected);
        const int a = NewAgency(engine);
        TClientSession s(*this, engine, a, 1);
        QList<TLine> lines;
        // Reads the notation that Lines writes. "1010 D20000" splits into account 1010 and
        // "D20000"; the letter picks the side and the rest is the amount, giving {1010, 20000, 0}.
        for (const QString &l : source.split(QLatin1Char(';'))) {
            const QStringList parts = l.split(QLatin1Char(' '));
            const qint64 amount = parts[1].mid(1).toLongLong();
            lines << TLine{parts[0].toInt(), parts[1].startsWith(QLatin1Char('D')) ? amount : 0,
                           parts[1].startsWith(QLatin1Char('C')) ? amount : 0};
        }
        // The source need not balance: it is written straight into the tables.
        const qint64 from = qint64(a) * 1000;
        Exec(engine, QStringLiteral("insert into je (jerecordno, agency_linkno, jetype_linkno, code, creationdate, remarks, "
                                    "postedbybranch) values (:n, :a, 1, 'DEP', :d, 'Deposit', 'N')"),
             {{QStringLiteral("n"), from}, {QStringLiteral("a"), a}, {QStringLiteral("d"), QDate(2026, 1, 15)}});
        // Line numbers start at 1 and fix the order that the expected text relies on. The side
        // without an amount is stored as null, not 0.
        for (int i = 0; i < lines.size(); ++i)
            Exec(engine,
                 QStringLiteral("insert into jedtl (jedetailno, agency_linkno, jerecord_linkno, indexno, gl_linkno, "
                                "debitamount, creditamount) values (:k, :a, :n, :i, :g, :dr, :cr)"),
                 {{QStringLiteral("k"), from + i + 1},
                  {QStringLiteral("a"), a},
                  {QStringLiteral("n"), from},
                  {QStringLiteral("i"), i + 1},
                  {QStringLiteral("g"), lines[i].GL},
                  {QStringLiteral("dr"), lines[i].Debit ? QVariant(lines[i].Debit) : QVariant()},
                  {QStringLiteral("cr"), lines[i].Credit ? QVariant(lines[i].Credit) : QVariant()}});
        auto je = s.Client();
        // CopyJE fills the entry that NewJE has opened, so NewJE comes first. The code and remarks
        // are taken from the source, but the date stays that of the new entry, 3 February, and not
        // the source's 15 January.
        je->NewJE(1, QDate(2026, 2, 3), true);
        je->CopyJE(from, reverse, bankGL, prompt);
        TClientDataSet &head = *je->MainQueryDataset();
        QCOMPARE(head.FieldByName(QStringLiteral("code"))->AsString(), QStringLiteral("DEP"));
        QCOMPARE(head.FieldByName(QStringLiteral("remarks"))->AsString(), QStringLiteral("Deposit"));
        QCOMPARE(head.FieldByName(QStringLiteral("creationDate"))->AsDate(), QDate(2026, 2, 3));
        QCOMPARE(Lines(je->JEDtlCDS()), expected);
    }

    // The void from the main menu: the questions with the period's dates,
    // and a No to "Items Have Been Posted" changing nothing.
    void voidQuestions_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        // One letter per question in the order asked, Y or N; the row needs as many letters as
        // there are questions.
        QTest::addColumn<QString>("answers");
        QTest::addColumn<int>("questions");
        QTest::addColumn<int>("endsOfPeriod");
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The count starts at 3: the ends of period of January and February and the opening
            // entry of 30 January. Just two yes answers bring it down to 2.
            Row(e, "no to the void") << QStringLiteral("N") << 1 << 3;
            Row(e, "no to the posted items") << QStringLiteral("YN") << 2 << 3;
            Row(e, "yes and yes") << QStringLiteral("YY") << 2 << 2;
        }
    }
    void voidQuestions()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, answers);
        const int a = NewAgency(engine);
        TClientSession s(*this, engine, a, 1);
        // The first question contains dates in the current short format, so the format is fixed to
        // make the expected text independent of the machine. The setting is global and stays in
        // force after this test.
        TFormatSettings fs = TFormatSettings::Current();
        fs.ShortDateFormat = QStringLiteral("M/d/yyyy");
        TFormatSettings::SetCurrent(fs);
        {
            auto je = s.Client();
            // The bank account goes up by 500 here and down by 200 with the February end of
            // period, which gives the 300 expected when the void is declined.
            Save(*je, 1, QDate(2026, 1, 10), {{1010, 500, 0}, {4010, 0, 500}});
            Save(*je, 2, QDate(2026, 1, 31), {});
            Save(*je, 2, QDate(2026, 2, 28), {{1010, 0, 200}, {4010, 200, 0}});
            // Four entries are posted: the ordinary one, the opening entry and the two ends of
            // period. This is what brings up the second question.
            QCOMPARE(je->PostJournalEntries(QDateTime(QDate(2026, 2, 28), QTime(0, 0), Qt::UTC), false), 4);
        }
        QStringList asked;
        // VoidLastEndOfPeriod is static and is given no connection, so it works on the
        // process-wide one. That pointer is cleared right after the call, because the connection
        // belongs to this test and is destroyed when it ends.
        TDMAppServerClient::SetProcessConnection(s.Connection.get());
        TDMLocalJE::VoidLastEndOfPeriod([&](TClientPrompt::TKind, const QString &Text) {
            // The text is added before the answer is looked up, so the first question reads index
            // 0. Changing this order would index with -1.
            asked << Text;
            return answers.at(asked.size() - 1) == u'Y';
        });
        TDMAppServerClient::SetProcessConnection(nullptr);
        QFETCH(int, questions);
        QCOMPARE(asked.size(), questions);
        // The period starts on the day after the January end of period and runs to the one being
        // voided.
        QCOMPARE(asked.first(), QStringLiteral("Void End-Of-Period 2/1/2026 - 2/28/2026?"));
        if (questions > 1)
            QCOMPARE(asked.at(1), QStringLiteral("Items Have Been Posted, Continue?"));
        QFETCH(int, endsOfPeriod);
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from je where agency_linkno=:a and jetype_linkno=2"),
                       {{QStringLiteral("a"), a}})
                     .toInt(),
                 endsOfPeriod);
        // Taken back, the end of period's lines leave the balance as it was before.
        QCOMPARE(Value(engine, QStringLiteral("select balance from gldetail where agency_linkno=:a and gl_linkno=1010 and "
                                              "glbranch_linkno is null"),
                       {{QStringLiteral("a"), a}})
                     .toLongLong(),
                 endsOfPeriod == 3 ? qint64(300) : qint64(500));
    }
};

// Supplies main() and runs the private slots, pairing a test with its _data function by name. The
// class with Q_OBJECT is defined in a .cpp file, so its generated moc code has to be included
// after it.
QTEST_MAIN(tst_JEFirstGeneration)
#include "tst_JEFirstGeneration.moc"
