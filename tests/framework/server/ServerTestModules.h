/*
 * Supplies the tables, helpers and server modules that the server tests work with.
 * TServerTestDatabases creates one database per engine with the small tables in it, and Bind ties
 * a module to a new session on one of them. ClientDataset then builds the module's dataset as a
 * client would hold it, AddItem and SetText change it, and DeltaJSON turns its change log into the
 * text sent to the server. Two modules serve the same item and line tables by different base
 * classes, and a third offers a query that can be made slow on purpose. The session returned by
 * Bind must outlive the module's work.
 */
#pragma once
#include "database/session/BaseDatabaseDM.h"
#include "support/SqlEngineMetaType.h"
#include "framework/server/TdmServerBaseDSEditProvider.h"
#include "framework/server/TdmServerBaseQuery.h"
#include "framework/server/TdmServerBaseUpdateDataset.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "foundation/datasetjson/DatasetJSONConverter.h"
#include "support/TestDatabases.h"
#include <QTest>
#include <map>

// Small tables of the tests, never the program's own.
namespace ServerTestTables
{
inline void Exec(TTestDatabase &Db, const QString &Sql)
{
    // Each call has its own connection and transaction, so the change is committed and visible to
    // other sessions on return. If the statement throws, the commit is not reached.
    auto c = Db.Connect();
    auto t = c->StartTransaction();
    t->ExecuteDirect(Sql);
    t->Commit();
}

inline void Create(TTestDatabase &Db)
{
    // Only the type of the long text column differs between the engines: a text blob on Firebird,
    // text on the other.
    const bool fb = Db.Engine() == TSqlEngine::Firebird;
    // One sequence feeds both ITEMNO and LINENO, so numbers taken for lines leave gaps in the item
    // numbers.
    Exec(Db, QStringLiteral("create sequence SFW_GEN"));
    // A code is unique within its agency only: agencies 1 and 2 may both have an item A. The
    // constraint's name is used again in TdmServerSfwItem and must match there.
    Exec(Db, QStringLiteral("create table SFW_ITEM (ITEMNO bigint not null primary key, AGENCY_LINKNO integer not null, "
                            "CODE varchar(20) not null, NAME varchar(40), GRP integer, AMOUNT numeric(18,2), NOTES %1, "
                            "constraint UQ_SFW_ITEM_CODE unique (AGENCY_LINKNO, CODE))")
                 .arg(fb ? QStringLiteral("blob sub_type text") : QStringLiteral("text")));
    Exec(Db, QStringLiteral("create table SFW_ITEMLINE (LINENO bigint not null primary key, ITEMNO bigint not null, "
                            "AGENCY_LINKNO integer not null, DESCR varchar(40))"));
}

// The first column of the rows of Sql, joined with commas.
inline QString Texts(TTestDatabase &Db, const QString &Sql)
{
    // Reads on a connection of its own, so it sees committed rows only. Rows come in the order Sql
    // gives, so a test that compares several needs an order by. No rows give an empty string.
    auto c = Db.Connect();
    auto t = c->StartTransaction(TSqlTransactionOptions::ReadOnlyCommitted());
    QStringList texts;
    for (const QVariantList &r : t->SelectRows(Sql))
        texts << r.value(0).toString();
    return texts.join(QLatin1Char(','));
}

// One data row per engine, in the column "engine".
inline void EngineRows()
{
    QTest::addColumn<TSqlEngine>("engine");
    for (TSqlEngine e : TestDatabases::Engines())
        QTest::newRow(qPrintable(TestDatabases::EngineName(e))) << e;
}

// A client's dataset of the module, empty, with its change log.
inline std::unique_ptr<TClientDataSet> ClientDataset(TdmBaseDataSnap &M)
{
    auto ds = std::make_unique<TClientDataSet>();
    // The definitions are made only if the module has none yet, since running the Add calls again
    // on a filled list would repeat the fields.
    if (M.VeskoFieldDefs().Count() == 0)
        M.CreateVeskoFieldDefs(M.VeskoFieldDefs());
    // The fields must be in place before CreateDataSet, which builds the empty dataset from them.
    TVeskoFieldDefs::PopulateFieldDefs(M.VeskoFieldDefs(), ds->FieldDefs(), false);
    ds->CreateDataSet();
    return ds;
}

// The changes of the dataset as the client sends them.
inline QString DeltaJSON(TClientDataSet &Ds)
{
    const auto pair = TDatasetJSONConverter::DeltaDatasetToJSON(Ds, QStringLiteral("Delta"));
    TJSONObject obj;
    // Without a pair the object stays empty and the result is {}.
    if (pair)
        obj.AddPair(pair->Name, pair->Value);
    return QString::fromUtf8(TJSONValue(obj).ToJSON());
}

// Changes one field of the current row.
inline void SetText(TClientDataSet &Ds, const char *Field, const QString &Value)
{
    // Works on the row the dataset stands on, so the caller has to move there first. Post is what
    // puts the change into the log.
    Ds.Edit();
    Ds.FieldByName(Field)->SetAsString(Value);
    Ds.Post();
}

// A row of an item dataset.
inline void AddItem(TClientDataSet &Ds, qint64 Key, const QString &Code, const QString &Name)
{
    // The caller chooses the key, and AGENCY_LINKNO is left unset. The dataset must have a GRP
    // field, which TdmServerSfwItem defines and TdmServerSfwItemProvider does not.
    Ds.Append();
    Ds.FieldByName("ITEMNO")->SetAsLargeInt(Key);
    Ds.FieldByName("CODE")->SetAsString(Code);
    Ds.FieldByName("NAME")->SetAsString(Name);
    Ds.FieldByName("GRP")->SetAsInteger(1);
    Ds.Post();
}

// The databases of one test program, one per engine, each with the test tables.
class TServerTestDatabases
{
public:
    void Create(const QString &Tag)
    {
        for (TSqlEngine e : TestDatabases::Engines()) {
            // The engine's number is the key, so a second Create replaces the databases of the
            // first.
            m_dbs[int(e)] = TestDatabases::CreateWithSchema(e, Tag);
            ServerTestTables::Create(*m_dbs[int(e)]);
        }
    }
    void Clear() { m_dbs.clear(); }
    // An engine that Create has not set up makes at() throw instead of adding an empty entry.
    TTestDatabase &operator()(TSqlEngine e) { return *m_dbs.at(int(e)); }
    void Exec(TSqlEngine e, const QString &Sql) { ServerTestTables::Exec(*m_dbs.at(int(e)), Sql); }

private:
    std::map<int, std::unique_ptr<TTestDatabase>> m_dbs;
};

// A session on the test database, agency 1.
inline std::unique_ptr<TBaseDatabaseDataModule> Session(TTestDatabase &Db, int AgencyNo = 1)
{
    // The counter is shared by the whole test program, so sessions get the aliases SFW1, SFW2 and
    // so on, and no two share one.
    static int aliasNo = 0;
    return Db.NewSession(QStringLiteral("SFW%1").arg(++aliasNo), AgencyNo);
}

// A new session of the agency for the module; the caller keeps it while the module works.
inline std::unique_ptr<TBaseDatabaseDataModule> Bind(TTestDatabase &Db, TdmBaseDataSnap &Module, int AgencyNo = 1)
{
    auto s = Session(Db, AgencyNo);
    Module.SetDatabaseDM(s.get());
    return s;
}
}

// Items with their lines: a master table with a nested child table.
class TdmServerSfwItem : public TdmServerBaseUpdateDataset
{
public:
    // Pairs the constraint from the create table statement with the text to show when an agency
    // uses a code twice. Renaming one without the other breaks the pair.
    TdmServerSfwItem() { AddUniqueKeyMessage(QStringLiteral("UQ_SFW_ITEM_CODE"), QStringLiteral("Item Code Already Exists.")); }

    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(Defs);
        Defs.TableName = QStringLiteral("SFW_ITEM");
        Defs.TableAlias = QStringLiteral("I");
        // Kept because the relation of the lines below refers to this very field.
        TVeskoFieldDef *key = Defs.AddGeneratorField(QStringLiteral("ITEMNO"), QStringLiteral("SFW_GEN"));
        Defs.AddAgencyLinkNo();
        Defs.AddString(QStringLiteral("CODE"), 20);
        Defs.AddString(QStringLiteral("NAME"), 40);
        Defs.Add(QStringLiteral("GRP"), ftInteger);
        Defs.Add(QStringLiteral("AMOUNT"), ftCurrency);
        Defs.Add(QStringLiteral("NOTES"), ftMemo);
        TVeskoFieldDefs *lines = Defs.AddChild(QStringLiteral("LINES"));
        lines->TableName = QStringLiteral("SFW_ITEMLINE");
        lines->TableAlias = QStringLiteral("L");
        lines->AddGeneratorField(QStringLiteral("LINENO"), QStringLiteral("SFW_GEN"));
        // Ties a line's ITEMNO to the key of its item, which links the nested rows to their
        // master.
        lines->AddRelation(QStringLiteral("ITEMNO"), key);
        lines->AddAgencyLinkNo();
        lines->AddString(QStringLiteral("DESCR"), 40);
    }
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override
    {
        TdmServerBaseUpdateDataset::AddParamDefs(Params, NoChildDefs);
        Params.AddInteger(QStringLiteral("grp"));
        Params.AddString(QStringLiteral("codes"), true);
        Params.AddBoolean(QStringLiteral("withLines"));
    }
    QString PrepareQuery() override
    {
        InitQuery();
        // A null parameter counts as not set, so the plain select is the default. With lines, only
        // the agency limits the rows: grp and codes play no part in this branch.
        if (!IsParamNull(QStringLiteral("withLines")) && GetParamAsBoolean(QStringLiteral("withLines"))) {
            AddWhere(QStringLiteral("I.AGENCY_LINKNO=:AGENCY_LINKNO"));
            GetMasterDetailSelectSQL(QStringLiteral("LINES"), QStringLiteral("ITEMNO"), true, QString(), QString(),
                                     QStringLiteral("ITEMNO"));
            // No single statement is left for the caller to run, because the master and detail
            // selects were dealt with above.
            return QString();
        }
        AddWhere(QStringLiteral("I.AGENCY_LINKNO=:AGENCY_LINKNO"));
        AddParamWhere(QStringLiteral("I.GRP"), QStringLiteral("grp"), 0);
        AddValueListParamWhere(QStringLiteral("I.CODE"), QStringLiteral("codes"));
        QString sql;
        GenerateSelectSQL(QString(), nullptr, sql);
        return sql;
    }
    void RunQuery() override
    {
        // Must stay the same test as in PrepareQuery. With lines that method returns an empty
        // string, so the base class's run, which expects one statement, is skipped.
        if (!IsParamNull(QStringLiteral("withLines")) && GetParamAsBoolean(QStringLiteral("withLines"))) {
            PrepareQuery();
            return;
        }
        TdmServerBaseUpdateDataset::RunQuery();
    }
};

// A search over a large table.
class TdmServerSfwBigQuery : public TdmServerBaseQuery
{
public:
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        TdmServerBaseQuery::CreateVeskoFieldDefs(Defs);
        // ServerTestTables::Create does not make this table, so a test using the module has to
        // create and fill it.
        Defs.TableName = QStringLiteral("SFW_BIG");
        Defs.TableAlias = QStringLiteral("B");
        Defs.AddGeneratorField(QStringLiteral("ID"), QStringLiteral("SFW_GEN"));
        Defs.AddAgencyLinkNo();
        Defs.Add(QStringLiteral("GRP"), ftInteger);
        Defs.AddString(QStringLiteral("NAME"), 30);
    }
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override
    {
        TdmServerBaseQuery::AddParamDefs(Params, NoChildDefs);
        Params.AddInteger(QStringLiteral("grp"));
        Params.AddBoolean(QStringLiteral("slow"));
    }
    QString PrepareQuery() override
    {
        InitQuery();
        AddWhere(QStringLiteral("B.AGENCY_LINKNO=:AGENCY_LINKNO"));
        AddParamWhere(QStringLiteral("B.GRP"), QStringLiteral("grp"), 0);
        // Adds a condition that is true but takes long, so it changes the running time and not the
        // rows. On Firebird it counts a table joined to itself four times: 200 rows would make
        // 1,600,000,000 combinations. On PostgreSQL the sleep of 120 seconds yields one row, and 1
        // > 0 holds.
        if (!IsParamNull(QStringLiteral("slow")) && GetParamAsBoolean(QStringLiteral("slow")))
            AddWhere(DatabaseDM().DBType() == 0
                         ? QStringLiteral("(select count(*) from rdb$fields a, rdb$fields b, rdb$fields c, rdb$fields d) > 0")
                         : QStringLiteral("(select count(*) from pg_sleep(120)) > 0"));
        QString sql;
        GenerateSelectSQL(QString(), nullptr, sql);
        return sql;
    }
};

// The same items served through a provider with a server-side edit buffer.
class TdmServerSfwItemProvider : public TdmServerBaseDSEditProvider
{
public:
    // The base class's queries serve the item table, and these three do the same for the lines.
    // BeforeApplyUpdates gives them their SQL, InternalProcessUpdates runs them and UnbindQueries
    // releases them.
    TModuleQuery LineInsertQuery{QStringLiteral("LineInsertQuery"), true};
    TModuleQuery LineUpdateQuery{QStringLiteral("LineUpdateQuery"), true};
    TModuleQuery LineDeleteQuery{QStringLiteral("LineDeleteQuery"), true};

    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        // A smaller set than in TdmServerSfwItem: GRP, AMOUNT and NOTES are not served here.
        Defs.TableName = QStringLiteral("SFW_ITEM");
        Defs.TableAlias = QStringLiteral("I");
        TVeskoFieldDef *key = Defs.AddGeneratorField(QStringLiteral("ITEMNO"), QStringLiteral("SFW_GEN"));
        Defs.AddAgencyLinkNo();
        Defs.AddString(QStringLiteral("CODE"), 20);
        Defs.AddString(QStringLiteral("NAME"), 40);
        TVeskoFieldDefs *lines = Defs.AddChild(QStringLiteral("LINES"));
        lines->TableName = QStringLiteral("SFW_ITEMLINE");
        lines->AddGeneratorField(QStringLiteral("LINENO"), QStringLiteral("SFW_GEN"));
        lines->AddRelation(QStringLiteral("ITEMNO"), key);
        lines->AddAgencyLinkNo();
        lines->AddString(QStringLiteral("DESCR"), 40);
    }
    void GetData(TClientDataSet &Packet, TDataSet *Source) override
    {
        TdmServerBaseDSEditProvider::GetData(Packet, Source);
        QString sql;
        // HasParam comes first, as RecNo may not be defined at all. With RecNo 5 only item 5 and
        // its lines are read; without it the select has no key condition.
        const bool byKey = HasParam(QStringLiteral("RecNo")) && !IsParamNull(QStringLiteral("RecNo"));
        BuildSelectSQL(QStringLiteral("SFW_ITEM"), QStringLiteral("I"), byKey ? QStringLiteral("ITEMNO") : QString(),
                       byKey ? QStringLiteral("RecNo") : QString(), true, Packet, QString(), QString(), QString(),
                       QString(), QStringLiteral("I.ITEMNO"), sql);
        ProcessMasterQuery(MainQuery, Packet, true, 0, 0, 0, false, QString(), sql);
        // With no items there is nothing to hang lines on, so the child query is spared.
        if (Packet.IsEmpty())
            return;
        // The lines get the same key condition as the items, so both reads cover the same records.
        RunChildQuery(Packet, QStringLiteral("LINES"), QStringLiteral("SFW_ITEMLINE"), QStringLiteral("L"),
                      QStringLiteral("ITEMNO"), QString(),
                      byKey ? QStringLiteral("L.ITEMNO=:RecNo") : QString(), QString());
    }
    void BeforeApplyUpdates() override
    {
        TdmServerBaseDSEditProvider::BeforeApplyUpdates();
        SetUpdateQueriesSQL(MainCDSQuery, &InsertQuery, &UpdateQuery, &DeleteQuery, QStringLiteral("SFW_ITEM"),
                            QStringLiteral("ITEMNO"), true, QString(), QString());
        // An empty dataset with just the line fields, from which the three line statements are
        // built, as MainCDSQuery serves for the item statements. The LINES child must already be
        // defined, because the result of FindField is used at once.
        TClientDataSet lineShape;
        TVeskoFieldDefs::PopulateFieldDefs(*VeskoFieldDefs().FindField(QStringLiteral("LINES"))->ChildDefs(),
                                           lineShape.FieldDefs(), false);
        lineShape.CreateDataSet();
        SetUpdateQueriesSQL(lineShape, &LineInsertQuery, &LineUpdateQuery, &LineDeleteQuery,
                            QStringLiteral("SFW_ITEMLINE"), QStringLiteral("LINENO"), true, QString(), QString());
    }
    void InternalProcessUpdates(TDataSet *, TClientDataSet &Delta, const QString &ProviderName, bool &Applied,
                                TUpdateKind Kind) override
    {
        qint64 recNo = 0;
        // An empty name stands for the item table; any other name is taken as the lines.
        if (ProviderName.isEmpty()) {
            // The order of the conditions counts. GetOrAssignRecNo must run for each inserted
            // item, as it gives the key, and only then is m_providerRecNo tested. Starting from 0,
            // inserts with keys 7 and 8 leave it at 7, the first one.
            if (Kind == ukInsert && GetOrAssignRecNo(Delta, QStringLiteral("ITEMNO"), QStringLiteral("ITEMNO"), recNo,
                                                     QStringLiteral("SFW_GEN")) && m_providerRecNo == 0)
                m_providerRecNo = recNo;
            ProcessDeltas(Delta, Kind, QString(), true, QStringLiteral("ITEMNO"), QStringLiteral("SFW_ITEM"),
                          &DeleteQuery, &UpdateQuery, &InsertQuery);
        } else {
            // A new line gets its key here, but m_providerRecNo is left alone, since it holds an
            // item's key.
            if (Kind == ukInsert)
                GetOrAssignRecNo(Delta, QStringLiteral("LINENO"), QString(), recNo, QStringLiteral("SFW_GEN"));
            ProcessDeltas(Delta, Kind, QString(), true, QStringLiteral("LINENO"), QStringLiteral("SFW_ITEMLINE"),
                          &LineDeleteQuery, &LineUpdateQuery, &LineInsertQuery);
        }
        // Marks the row as dealt with here, whichever table it belongs to. An exception from
        // ProcessDeltas leaves the flag as it was.
        Applied = true;
    }

protected:
    void UnbindQueries() override
    {
        TdmServerBaseDSEditProvider::UnbindQueries();
        // The line queries are members of this class, so they have to be released here beside the
        // base class's own.
        LineInsertQuery.Unprepare();
        LineUpdateQuery.Unprepare();
        LineDeleteQuery.Unprepare();
    }
};
