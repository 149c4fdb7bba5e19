/*
 * Drives server data modules as a client of agency 1 and checks in the database that agency 2's
 * rows are neither shown nor changed. The tests on SFW_AGITEM begin with Start, which refills the
 * table and ties the module to a session; they then send a delta built by ClientRows, a key, or
 * request values, and compare the names left per agency through Names. Names reads past the
 * module, so it sees both agencies. The last test puts the same demands on the provider module
 * with SFW_ITEM, for reading as well as for a new row.
 */
#include "ServerTestModules.h"
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>


using namespace ServerTestTables;

// Rows whose key repeats in every agency: only the agency tells them apart.
class TdmServerSfwAgencyItem : public TdmServerBaseUpdateDataset
{
public:
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(Defs);
        Defs.TableName = QStringLiteral("SFW_AGITEM");
        Defs.TableAlias = QStringLiteral("A");
        Defs.AddGeneratorField(QStringLiteral("ITEMNO"), QStringLiteral("SFW_GEN"));
        Defs.AddAgencyLinkNo();
        Defs.AddString(QStringLiteral("NAME"), 40);
    }
    // A module that offers the agency as a request value, as a careless one might.
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override
    {
        // The first two make the agency a value that a request may carry, under either spelling.
        // The two switches only choose the condition in PrepareQuery.
        TdmServerBaseUpdateDataset::AddParamDefs(Params, NoChildDefs);
        Params.AddInteger(QStringLiteral("AgencyNo"));
        Params.AddInteger(QStringLiteral("AGENCY_LINKNO"));
        Params.AddBoolean(QStringLiteral("useAgencyNo"));
        Params.AddBoolean(QStringLiteral("forgetAgency"));
    }
    // Picks one of three conditions and then has the select generated from it. By default the
    // agency is compared with :AGENCY_LINKNO, with useAgencyNo it is compared with :AGENCYNO, and
    // forgetAgency puts A.ITEMNO>0 in its place, which holds for all of Fill's rows. forgetAgency
    // is looked at first, so it wins when both are set.
    QString PrepareQuery() override
    {
        InitQuery();
        // The null test comes first so that a request without the switch counts as false.
        const bool agencyNo = !IsParamNull(QStringLiteral("useAgencyNo")) && GetParamAsBoolean(QStringLiteral("useAgencyNo"));
        // A careless read that leaves the agency out altogether.
        const bool forget = !IsParamNull(QStringLiteral("forgetAgency")) && GetParamAsBoolean(QStringLiteral("forgetAgency"));
        if (forget)
            AddWhere(QStringLiteral("A.ITEMNO>0"));
        else
            AddWhere(agencyNo ? QStringLiteral("A.AGENCY_LINKNO=:AGENCYNO") : QStringLiteral("A.AGENCY_LINKNO=:AGENCY_LINKNO"));
        QString sql;
        // The conditions have to be added before this call, which writes the statement into sql.
        // The order by is appended afterwards and gives the tests a fixed order of names to
        // compare.
        GenerateSelectSQL(QString(), nullptr, sql);
        return sql + QStringLiteral(" order by A.NAME");
    }
};

// A session sees and writes its own agency's rows only: the generated
// update and delete carry the agency condition, and an agency number the
// client sends, as a request value or as a field of its changes, never
// stands for the session's.
class tst_ServerAgencyIsolation : public QObject
{
    Q_OBJECT
    TServerTestDatabases Db;
    void Exec(TSqlEngine e, const QString &Sql) { Db.Exec(e, Sql); }
    // Agency 2's rows as Fill leaves them.
    const QString kTheirs = QStringLiteral("only theirs,theirs,theirs too");
    // Gives the names of one agency, sorted and joined with commas, or an empty text when the
    // agency has no rows. The format matches kTheirs.
    QString Names(TSqlEngine e, const QString &Table, int Agency)
    {
        return Texts(Db(e), QStringLiteral("select NAME from %1 where AGENCY_LINKNO=%2 order by NAME").arg(Table).arg(Agency));
    }
    // Rows 5 and 8 in both agencies, row 6 in agency 2 only; M works for agency 1.
    std::unique_ptr<TBaseDatabaseDataModule> Start(TSqlEngine e, TdmBaseDataSnap &M)
    {
        // The result owns the session, so a caller keeps it in a local variable for as long as it
        // works with M, even where the variable isn't used again.
        Fill(e);
        return Bind(Db(e), M);
    }
    // Starts from an empty table, so what an earlier test or engine run changed doesn't matter.
    // Items 5 and 8 exist twice and differ by agency and name.
    void Fill(TSqlEngine e)
    {
        Exec(e, "delete from SFW_AGITEM");
        Exec(e, "insert into SFW_AGITEM (ITEMNO, AGENCY_LINKNO, NAME) values (5, 1, 'mine')");
        Exec(e, "insert into SFW_AGITEM (ITEMNO, AGENCY_LINKNO, NAME) values (5, 2, 'theirs')");
        Exec(e, "insert into SFW_AGITEM (ITEMNO, AGENCY_LINKNO, NAME) values (6, 2, 'only theirs')");
        Exec(e, "insert into SFW_AGITEM (ITEMNO, AGENCY_LINKNO, NAME) values (8, 1, 'mine too')");
        Exec(e, "insert into SFW_AGITEM (ITEMNO, AGENCY_LINKNO, NAME) values (8, 2, 'theirs too')");
    }
    // The client's copy of rows it read, with no changes yet.
    static std::unique_ptr<TClientDataSet> ClientRows(TdmServerSfwAgencyItem &M, const QList<QVariantList> &Rows)
    {
        // The agency in Rows is what the client claims, which need not be the session's. An empty
        // list gives a dataset ready for new rows.
        auto ds = ClientDataset(M);
        for (const QVariantList &r : Rows) {
            ds->Append();
            ds->FieldByName("ITEMNO")->SetAsLargeInt(r[0].toLongLong());
            ds->FieldByName("AGENCY_LINKNO")->SetAsInteger(r[1].toInt());
            ds->FieldByName("NAME")->SetAsString(r[2].toString());
            ds->Post();
        }
        // Turns the posted rows into unchanged originals. Without it they would still count as
        // new, and a later edit or delete would not go out as an update or delete of a stored row.
        ds->MergeChangeLog();
        return ds;
    }
    // Walks the dataset from its first row and leaves it at the end. No rows give an empty text.
    static QString ResultNames(TClientDataSet &Ds)
    {
        QStringList names;
        for (Ds.First(); !Ds.Eof(); Ds.Next())
            names << Ds.FieldByName("NAME")->AsString();
        return names.join(QLatin1Char(','));
    }

private slots:
    void initTestCase()
    {
        // The primary key spans ITEMNO and AGENCY_LINKNO; with ITEMNO alone Fill could not store
        // items 5 and 8 for both agencies.
        Db.Create(QStringLiteral("srvagency"));
        for (TSqlEngine e : TestDatabases::Engines())
            Exec(e, "create table SFW_AGITEM (ITEMNO bigint not null, AGENCY_LINKNO integer not null, "
                    "NAME varchar(40), constraint PK_SFW_AGITEM primary key (ITEMNO, AGENCY_LINKNO))");
    }
    void cleanupTestCase() { Db.Clear(); }

    void updateTouchesOwnAgencyOnly_data() { EngineRows(); }
    void updateTouchesOwnAgencyOnly()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerSfwAgencyItem m;
        auto session = Start(engine, m);
        auto ds = ClientRows(m, {{5, 1, "mine"}});
        SetText(*ds, "NAME", "mine changed");
        // Without the agency condition the statement meets both rows 5 and is refused.
        m.ApplyUpdatesJSON(DeltaJSON(*ds));
        // Item 8 of the same agency is listed too, which shows that the change met one row and not
        // the agency as a whole.
        QCOMPARE(Names(engine, "SFW_AGITEM", 1), QStringLiteral("mine changed,mine too"));
        QCOMPARE(Names(engine, "SFW_AGITEM", 2), kTheirs);
    }

    void updateOfAnotherAgencysKeyFails_data() { EngineRows(); }
    void updateOfAnotherAgencysKeyFails()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerSfwAgencyItem m;
        auto session = Start(engine, m);
        // The client claims the row is agency 2's: the key alone must not find it.
        auto ds = ClientRows(m, {{5, 1, "mine"}, {6, 2, "only theirs"}});
        // The delta holds an allowed change first and a foreign one second, so there is already
        // something to undo when the second row fails.
        ds->First();
        SetText(*ds, "NAME", "mine changed");
        ds->Next();
        SetText(*ds, "NAME", "taken over");
        // QFAIL returns from the test and throws nothing, so the handler below can't swallow it.
        try {
            m.ApplyUpdatesJSON(DeltaJSON(*ds));
            QFAIL("another agency's row was updated");
        } catch (const Exception &e) {
            QCOMPARE(e.Message(), QStringLiteral("Error Updating SFW_AGITEM"));
        }
        // One failing row undoes the whole save.
        QCOMPARE(Names(engine, "SFW_AGITEM", 1), QStringLiteral("mine,mine too"));
        QCOMPARE(Names(engine, "SFW_AGITEM", 2), kTheirs);
        // The failed save must also let go of its database connection.
        QCOMPARE(m.DatabaseConnectionCount(), 0);
    }

    void deleteTouchesOwnAgencyOnly_data() { EngineRows(); }
    void deleteTouchesOwnAgencyOnly()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerSfwAgencyItem m;
        auto session = Start(engine, m);
        // Row 5 of the session's agency, and row 6 sent as agency 2's.
        auto ds = ClientRows(m, {{5, 1, "mine"}, {6, 2, "only theirs"}});
        // After the first delete the other row is the first one left, so the same two calls remove
        // both from the client's copy.
        ds->First();
        ds->Delete();
        ds->First();
        ds->Delete();
        // Unlike an update, a delete that finds no row raises nothing: item 6 doesn't exist for
        // agency 1, and the save still goes through with item 5 removed.
        m.ApplyUpdatesJSON(DeltaJSON(*ds));
        QCOMPARE(Names(engine, "SFW_AGITEM", 1), QStringLiteral("mine too"));
        QCOMPARE(Names(engine, "SFW_AGITEM", 2), kTheirs);

        // One record by key.
        QCOMPARE(m.DeleteRecord(8), QString());
        // Deleting a key the session's agency doesn't have reports no error either. The empty text
        // is the same answer as for item 8, so the row counts below have to tell the two apart.
        QCOMPARE(m.DeleteRecord(6), QString());
        // Agency 1 had items 5 and 8; the first went with the delta and the second by key, so
        // nothing is left.
        QCOMPARE(Names(engine, "SFW_AGITEM", 1), QString());
        QCOMPARE(Names(engine, "SFW_AGITEM", 2), kTheirs);
    }

    void insertTakesSessionsAgency_data() { EngineRows(); }
    void insertTakesSessionsAgency()
    {
        QFETCH(TSqlEngine, engine);
        TdmServerSfwAgencyItem m;
        auto session = Start(engine, m);
        auto ds = ClientRows(m, {});
        ds->Append();
        // A negative number stands in for the key until the server assigns one, and the positive
        // result below shows that it did.
        ds->FieldByName("ITEMNO")->SetAsLargeInt(-2);
        // The client names agency 2 here, yet the row has to turn up among agency 1's names.
        ds->FieldByName("AGENCY_LINKNO")->SetAsInteger(2);
        ds->FieldByName("NAME")->SetAsString("new");
        ds->Post();
        QVERIFY(m.ApplyUpdatesJSON(DeltaJSON(*ds)) > 0);
        QCOMPARE(Names(engine, "SFW_AGITEM", 1), QStringLiteral("mine,mine too,new"));
        QCOMPARE(Names(engine, "SFW_AGITEM", 2), kTheirs);
    }

    void readIgnoresClientAgency_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<QString>("params");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " AgencyNo") << e << R"({"AgencyNo":2})";
            QTest::newRow(n + " AGENCY_LINKNO") << e << R"({"AGENCY_LINKNO":2})";
            // Sends both spellings and has the query compare with :AGENCYNO, so a value from the
            // client would decide the result if it were let through.
            QTest::newRow(n + " both, query on AGENCYNO") << e << R"({"AgencyNo":2,"AGENCY_LINKNO":2,"useAgencyNo":true})";
        }
    }
    void readIgnoresClientAgency()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(QString, params);
        TdmServerSfwAgencyItem m;
        auto session = Start(engine, m);

        // The first pass takes the request as JSON text and reads the JSON answer back into a
        // dataset.
        TClientDataSet json;
        TDatasetJSONConverter::JSONToDataset(m.GetDataJSON(params), json);
        QCOMPARE(ResultNames(json), QStringLiteral("mine,mine too"));

        // The same values handed over in-process.
        const QJsonObject o = QJsonDocument::fromJson(params.toUtf8()).object();
        TParams p;
        // Rebuilds the request as typed parameters. Booleans are told apart first, because toInt
        // on a JSON boolean gives 0 and the switch would be lost.
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.value().isBool())
                p.CreateParam(ftBoolean, it.key()).SetAsBoolean(it.value().toBool());
            else
                p.CreateParam(ftInteger, it.key()).SetAsInteger(it.value().toInt());
        }
        QCOMPARE(ResultNames(m.GetData(&p)), QStringLiteral("mine,mine too"));
    }

    // A read without the agency condition is refused on every engine, through
    // the JSON door and in-process, and hands back no row.
    void readWithoutAgencyRefused_data()
    {
        QTest::addColumn<TSqlEngine>("engine");
        QTest::addColumn<bool>("json");
        for (TSqlEngine e : TestDatabases::Engines()) {
            const QByteArray n = TestDatabases::EngineName(e).toLatin1();
            QTest::newRow(n + " JSON") << e << true;
            QTest::newRow(n + " in-process") << e << false;
        }
    }
    void readWithoutAgencyRefused()
    {
        QFETCH(TSqlEngine, engine);
        QFETCH(bool, json);
        TdmServerSfwAgencyItem m;
        auto session = Start(engine, m);
        // An answer without rows would make names an empty text. Starting from a word keeps that
        // apart from a read that was refused before it gave any answer.
        QString names = QStringLiteral("none");
        QString error;
        try {
            // Either branch sets names after the read has returned, so an exception leaves the
            // starting word in place.
            if (json) {
                TClientDataSet ds;
                TDatasetJSONConverter::JSONToDataset(m.GetDataJSON(QStringLiteral(R"({"forgetAgency":true})")), ds);
                names = ResultNames(ds);
            } else {
                TParams p;
                p.CreateParam(ftBoolean, QStringLiteral("forgetAgency")).SetAsBoolean(true);
                names = ResultNames(m.GetData(&p));
            }
        } catch (const Exception &e) {
            error = e.Message();
        }
        QCOMPARE(error, QStringLiteral("AgencyNo parameter not included in SQL"));
        QCOMPARE(names, QStringLiteral("none"));
        QCOMPARE(m.DatabaseConnectionCount(), 0);
    }

    void providerIgnoresClientAgency_data() { EngineRows(); }
    void providerIgnoresClientAgency()
    {
        QFETCH(TSqlEngine, engine);
        // The lines refer to items and are removed before them.
        Exec(engine, "delete from SFW_ITEMLINE");
        Exec(engine, "delete from SFW_ITEM");
        Exec(engine, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) values (900000001, 1, 'M', 'mine')");
        Exec(engine, "insert into SFW_ITEM (ITEMNO, AGENCY_LINKNO, CODE, NAME) values (900000002, 2, 'T', 'theirs')");
        TdmServerSfwItemProvider m;
        // Bind is used directly because this test has its own rows in SFW_ITEM and doesn't need
        // Fill.
        auto session = Bind(Db(engine), m);
        // The parameters offered by the provider are extended with agency 2 under both spellings,
        // and p keeps them for the second read as well.
        TParams p = m.GetProviderParams();
        p.CreateParam(ftInteger, "AGENCY_LINKNO").SetAsInteger(2);
        p.CreateParam(ftInteger, "AgencyNo").SetAsInteger(2);
        QVariant ownerData;
        auto packet = m.GetRecords(p, ownerData);
        QCOMPARE(ResultNames(*packet), QStringLiteral("mine"));
        // By key: another agency's record is not found.
        p.ParamByName("RecNo").SetAsLargeInt(900000002);
        QCOMPARE(m.GetRecords(p, ownerData)->RecordCount(), 0);

        // A new row sent as agency 2's is stored as the session's.
        m.StartTransaction(QStringLiteral("RecNo"));
        m.MainCDS.Append();
        m.MainCDS.FieldByName("ITEMNO")->SetAsLargeInt(-2);
        m.MainCDS.FieldByName("AGENCY_LINKNO")->SetAsInteger(2);
        m.MainCDS.FieldByName("CODE")->SetAsString("N");
        m.MainCDS.FieldByName("NAME")->SetAsString("new");
        m.MainCDS.Post();
        m.CommitTransaction();
        QCOMPARE(Names(engine, "SFW_ITEM", 1), QStringLiteral("mine,new"));
        QCOMPARE(Names(engine, "SFW_ITEM", 2), QStringLiteral("theirs"));
    }
};

QTEST_GUILESS_MAIN(tst_ServerAgencyIsolation)
#include "tst_ServerAgencyIsolation.moc"
