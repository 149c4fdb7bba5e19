#include "framework/ThreeTierServer.h"
#include "setup/SetupFixture.h"
#include "support/TestDatabases.h"

#include "proxy/TdmServerJEClient.h"
#include "database/pools/TDatabaseConnectionPool.h"
#include "platform/RegistryStore.h"

#include "database/session/BaseDatabaseDM.h"
#include "ledger/server/TdmServerJE.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"
#include "platform/sql/TSqlConnection.h"

#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>


// The first-generation journal-entry module on each engine: entries built in
// a batch, the opening end of period, the agency's branch flag, the record
// read back with its lines, posting, delete and the void.
class tst_JEFirstGeneration : public QObject
{
    Q_OBJECT

    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;
    int m_nextAgency = 40;

    TTestDatabase &Db(TSqlEngine e) { return *m_dbs.at(int(e)); }

    void Exec(TSqlEngine e, const QString &Sql, const QVariantMap &P = {})
    {
        auto c = Db(e).Connect();
        auto t = c->StartTransaction();
        t->Execute(Sql, P);
        t->Commit();
    }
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
        const int a = ++m_nextAgency;
        const QVariantMap p{{QStringLiteral("a"), a}};
        Exec(e, QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule) "
                               "values (1, :a, 1, 1000, 1999, 1)"),
             p);
        Exec(e, QStringLiteral("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule) "
                               "values (2, :a, 4, 4000, 4999, -1)"),
             p);
        Exec(e, QStringLiteral("insert into GLBranch (GLBranchNo, Agency_LinkNo, Name) values (3, :a, 'B')"), p);
        for (int g : {1010, 4010})
            Exec(e, QStringLiteral("insert into GL (GLNo, Agency_LinkNo, GLName) values (%1, :a, 'A%1')").arg(g), p);
        return a;
    }

    struct TSession
    {
        std::unique_ptr<TBaseDatabaseDataModule> Database;
        std::unique_ptr<TdmServerJE> Server;
        TSession(TTestDatabase &Db, int Agency, int AllowBranch)
        {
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
        S.Server->StartTransaction(QStringLiteral("RecNo"));
        const qint32 no = S.Server->InsertJE(Type, QDateTime(Date, QTime(0, 0), Qt::UTC), QStringLiteral("Batch"),
                                             false, 0, 0, false);
        int index = 1;
        S.Server->Insert_JEDtl(no, index, QStringLiteral("A1010"), 1010, Branch, Amount, 0, QString());
        S.Server->Insert_JEDtl(no, index, QStringLiteral("A4010"), 4010, Branch, 0, Amount, QString());
        S.Server->Insert_JEDtl(no, index, QStringLiteral("A4010"), 4010, Branch, 0, 0, QString());
        S.Server->CommitTransaction();
        return no;
    }
    static QString Failure(const std::function<void()> &Work)
    {
        try {
            Work();
        } catch (const std::exception &e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }
    static QTestData &Row(TSqlEngine e, const char *Case)
    {
        return QTest::newRow(qPrintable(TestDatabases::EngineName(e) + QStringLiteral(": ") + QLatin1String(Case))) << e;
    }

private slots:
    void initTestCase()
    {
        for (TSqlEngine e : TestDatabases::Engines())
            m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, QStringLiteral("jefirst"));
    }
    void cleanupTestCase() { m_dbs.clear(); }

    void batchEntry_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("allowBranch");
        QTest::addColumn<QString>("postedByBranch");
        QTest::addColumn<int>("entries");
        for (TSqlEngine e : TestDatabases::Engines()) {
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
        QCOMPARE(Value(engine, QStringLiteral("select postedbybranch from je where jerecordno=:n and agency_linkno=:a"), p)
                     .toString(),
                 postedByBranch);
        QFETCH(int, entries);
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from je where agency_linkno=:a"), p).toInt(), entries);
        if (type == 2) {
            QCOMPARE(Value(engine, QStringLiteral("select count(*) from je j where agency_linkno=:a and jetype_linkno=2 "
                                                  "and jerecordno<>:n and creationdate=:d and not exists "
                                                  "(select 1 from jedtl where jerecord_linkno=j.jerecordno)"),
                           {{QStringLiteral("a"), a}, {QStringLiteral("n"), no}, {QStringLiteral("d"), day.addDays(-1)}})
                         .toInt(),
                     1);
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
        TClientDataSet *lines =
            static_cast<TDataSetField *>(record->FieldByName(QStringLiteral("JEDtlQuery")))->NestedDataSet();
        QCOMPARE(lines->RecordCount(), 2);
        qint64 debit = 0, credit = 0;
        for (lines->First(); !lines->Eof(); lines->Next()) {
            debit += lines->FieldByName(QStringLiteral("debitAmount"))->AsLargeInt();
            credit += lines->FieldByName(QStringLiteral("creditAmount"))->AsLargeInt();
        }
        QCOMPARE(debit, qint64(12345));
        QCOMPARE(credit, qint64(12345));
    }

    void readNothing_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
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
            TSession o(Db(engine), other, 1);
            foreign = Build(o, 1, QDate(2026, 2, 1), 100);
        }
        TSession s(Db(engine), NewAgency(engine), 1);
        TParams params;
        TParam &p = params.CreateParam(ftLargeint, QStringLiteral("RecNo"));
        if (!recNo.isNull())
            p.SetAsLargeInt(recNo.toLongLong() == 0 ? foreign : recNo.toLongLong());
        QVariant owner;
        std::unique_ptr<TClientDataSet> record = s.Server->GetRecords(params, owner);
        QCOMPARE(record->RecordCount(), 0);
        QVERIFY(record->FindField(QStringLiteral("JEDtlQuery")));
    }

    void deleteAndPost_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("failure");
        for (TSqlEngine e : TestDatabases::Engines()) {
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
        if (state == QLatin1String("cleared"))
            Exec(engine, QStringLiteral("update jedtl set cleared='Y' where jerecord_linkno=:n and gl_linkno=1010"), p);
        const QDateTime asOf(day, QTime(0, 0), Qt::UTC);
        QCOMPARE(s.Server->PostJournalEntries(asOf, true, -1), 1);
        if (state == QLatin1String("posted")) {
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
        QCOMPARE(Value(engine, QStringLiteral("select count(*) from je where jerecordno=:n and agency_linkno=:a"), p).toInt(),
                 failure.isEmpty() ? 0 : 1);
    }

    void voidEndOfPeriod()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            const int a = NewAgency(engine);
            TSession s(Db(engine), a, 1);
            Build(s, 2, QDate(2026, 1, 31), 700);
            Build(s, 2, QDate(2026, 2, 28), 800);
            QDateTime from, to;
            bool posted = true;
            s.Server->CheckVoidJE(2, from, to, posted);
            QCOMPARE(from.date(), QDate(2026, 2, 1));
            QCOMPARE(to.date(), QDate(2026, 2, 28));
            QVERIFY(!posted);
            s.Server->VoidJE(2);
            QCOMPARE(s.Server->GetMaxCreationDate(2), QDate(2026, 1, 31));
        }
    }

    // Over the application server: posting counted and done, the void's
    // refusal and a refused delete reach the client with the server's text.
    void threeTier()
    {
        QTemporaryDir dir;
        RegistryStore::SetRootFile(RegistryStore::TRoot::LocalMachine, dir.filePath("machine.ini"));
        RegistryStore::SetRootFile(RegistryStore::TRoot::CurrentUser, dir.filePath("user.ini"));
        const QString password = QStringLiteral("Right#Pass7");
        std::vector<std::unique_ptr<TLoginFixture>> fixtures;
        std::vector<QString> aliases;
        for (TSqlEngine e : TestDatabases::Engines()) {
            auto f = std::make_unique<TLoginFixture>(e, QStringLiteral("JEF3"));
            f->Exec("insert into Agency (AgencyNo, Name, AgencyGUID) values (1, 'Ledger', :G)",
                    {{"G", QUuid::createUuid().toString(QUuid::WithBraces).toUpper()}});
            TThreeTierServer::AddUser(*f, QStringLiteral("JECLERK"), password, 1);
            aliases.push_back(TThreeTierServer::AddAlias(*f, 1));
            f->Exec("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule) "
                    "values (1, 1, 1, 1000, 1999, 1)");
            f->Exec("insert into GLCategory (GLCategoryNo, Agency_LinkNo, Cat_Type, MinGLNo, MaxGLNo, PostRule) "
                    "values (2, 1, 4, 4000, 4999, -1)");
            f->Exec("insert into GL (GLNo, Agency_LinkNo, GLName) values (1010, 1, 'Bank')");
            f->Exec("insert into GL (GLNo, Agency_LinkNo, GLName) values (4010, 1, 'Sales')");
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
            TThreeTierServer server;
            for (size_t i = 0; i < fixtures.size(); ++i) {
                TLoginFixture &f = *fixtures[i];
                auto client = server.LogIn(aliases[i], QStringLiteral("JECLERK"), password);
                TdmServerJEClient je(client->Connection.TransportClient(), false);
                const QDateTime asOf(QDate(2026, 5, 4), QTime(0, 0), Qt::UTC);
                QCOMPARE(je.PostJournalEntries(asOf, true, -1), 1);
                QCOMPARE(je.PostJournalEntries(asOf, false, -1), 1);
                QCOMPARE(f.Value("select balance from gldetail where agency_linkno=1 and gl_linkno=4010 and "
                                 "glbranch_linkno is null")
                             .toLongLong(),
                         qint64(4200));
                QDateTime from(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC), to = from;
                bool posted = true;
                QCOMPARE(Failure([&] { je.CheckVoidJE(2, from, to, posted); }), QStringLiteral("Record Not Found."));
                QCOMPARE(from.date(), QDate(2000, 1, 1));
                QVERIFY(Failure([&] { je.DeleteRecord(900001); })
                            .contains(QStringLiteral("Posted Journal Entries cannot be changed.")));
                QCOMPARE(f.Value("select count(*) from je where jerecordno=900001").toInt(), 1);
            }
        }
        for (TDatabaseConnectionPool *pool : {&IBDatabaseModPool(), &OraDatabaseModPool()})
            for (int n = pool->Count(); n > 0; --n)
                pool->ReleaseTag(QStringLiteral("*"));
    }

    // A save that reached this provider directly must not be reported done.
    void clientApplyIsNotSilentlyDropped()
    {
        for (TSqlEngine engine : TestDatabases::Engines()) {
            TSession s(Db(engine), NewAgency(engine), 1);
            TParams params;
            params.CreateParam(ftLargeint, QStringLiteral("RecNo")).SetAsLargeInt(-1);
            QVariant owner;
            std::unique_ptr<TClientDataSet> record = s.Server->GetRecords(params, owner);
            record->SetLogChanges(true);
            record->Append();
            record->FieldByName(QStringLiteral("JERecordNo"))->SetAsLargeInt(-2);
            record->FieldByName(QStringLiteral("JEType_LinkNo"))->SetAsInteger(1);
            record->Post();
            QCOMPARE(s.Server->ApplyUpdates(*record, owner), 1);
        }
    }
};

QTEST_MAIN(tst_JEFirstGeneration)
#include "tst_JEFirstGeneration.moc"
