/*
 * Provides a small item table together with the server and client modules that read and edit it,
 * for tests of the client framework. A test creates the table, registers the server modules and
 * opens a session; each client module then finds its server partner by class name. The items can
 * be reached in three ways: one record by key, a search over the agency's items, and a provider
 * whose changes are collected on the client and applied as a delta.
 */
#pragma once

#include "database/session/BaseDatabaseDM.h"
#include "framework/client/TDMBaseLocalDSEditProvider.h"
#include "framework/client/TDMLocalBaseQuery.h"
#include "framework/client/TDMLocalBaseUpdateDataset.h"
#include "framework/server/ServerModuleFactory.h"
#include "framework/server/TdmBaseDSUpdateProvider.h"
#include "framework/server/TdmServerBaseQuery.h"
#include "framework/server/TdmServerBaseUpdateDataset.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"


// The test table of the client framework, never one of the program's.
namespace ClientTestTables
{
// Runs one statement on its own connection and commits it, so that the next statement and later
// sessions see the result. If the statement throws, the commit is not reached.
inline void Exec(TTestDatabase &Db, const QString &Sql)
{
    auto c = Db.Connect();
    auto t = c->StartTransaction();
    t->ExecuteDirect(Sql);
    t->Commit();
}

// Call it once per database, as neither statement allows for the object being there already. The
// unique constraint covers agency and code together: code A may exist in agency 1 and in agency 2,
// but not twice in one of them.
inline void Create(TTestDatabase &Db)
{
    Exec(Db, QStringLiteral("create sequence CFW_GEN"));
    Exec(Db, QStringLiteral("create table CFW_ITEM (ITEMNO bigint not null primary key, AGENCY_LINKNO integer not null, "
                            "CODE varchar(20) not null, NAME varchar(40), "
                            "constraint UQ_CFW_ITEM_CODE unique (AGENCY_LINKNO, CODE))"));
}

// A logged-in session on the test database, agency 1.
inline std::unique_ptr<TBaseDatabaseDataModule> Session(TTestDatabase &Db)
{
    // Counts up over the whole program, so that sessions get the distinct names CFW1, CFW2 and so
    // on.
    static int aliasNo = 0;
    return Db.NewSession(QStringLiteral("CFW%1").arg(++aliasNo));
}
} // namespace ClientTestTables

// Server side: one item by key (an edit module), and the search over all items.
class TdmServerCfwItem : public TdmServerBaseUpdateDataset
{
public:
    // The name must match the constraint in Create, otherwise a duplicate code would not get this
    // message.
    TdmServerCfwItem() { AddUniqueKeyMessage(QStringLiteral("UQ_CFW_ITEM_CODE"), QStringLiteral("Item Code Already Exists.")); }

    // The base class goes first and the table is described on top of it. Names and lengths must
    // follow the columns in Create.
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        TdmServerBaseUpdateDataset::CreateVeskoFieldDefs(Defs);
        Defs.TableName = QStringLiteral("CFW_ITEM");
        Defs.TableAlias = QStringLiteral("I");
        Defs.AddGeneratorField(QStringLiteral("ITEMNO"), QStringLiteral("CFW_GEN"));
        Defs.AddAgencyLinkNo();
        Defs.AddString(QStringLiteral("CODE"), 20);
        Defs.AddString(QStringLiteral("NAME"), 40);
    }
    // Builds the select from the field definitions. The agency condition applies with or without a
    // key, so an item of another agency is not found even by its number.
    QString PrepareQuery() override
    {
        InitQuery();
        AddWhere(QStringLiteral("I.AGENCY_LINKNO=:AGENCY_LINKNO"));
        // Without a key: the structure only, for a new record.
        AddWhere(IsParamNull(QStringLiteral("recNo")) ? QStringLiteral("1=0") : QStringLiteral("I.ITEMNO=:recNo"));
        QString sql;
        GenerateSelectSQL(QString(), nullptr, sql);
        return sql;
    }
};

// Has the same fields as the edit module but no key condition, so it returns all items of the
// session's agency.
class TdmServerCfwItemQuery : public TdmServerBaseQuery
{
public:
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        TdmServerBaseQuery::CreateVeskoFieldDefs(Defs);
        Defs.TableName = QStringLiteral("CFW_ITEM");
        Defs.TableAlias = QStringLiteral("I");
        Defs.AddGeneratorField(QStringLiteral("ITEMNO"), QStringLiteral("CFW_GEN"));
        Defs.AddAgencyLinkNo();
        Defs.AddString(QStringLiteral("CODE"), 20);
        Defs.AddString(QStringLiteral("NAME"), 40);
    }
    QString PrepareQuery() override
    {
        InitQuery();
        AddWhere(QStringLiteral("I.AGENCY_LINKNO=:AGENCY_LINKNO"));
        QString sql;
        GenerateSelectSQL(QString(), nullptr, sql);
        return sql;
    }
};

// Client side.
class TDMLocalCfwItem : public TDMLocalBaseUpdateDataset
{
    // Ties the client class to its server class by name. The second name must be one that
    // RegisterClientTestModules registers, which the compiler cannot check.
    VESKO_CLIENT_DM("TDMLocalCfwItem", "TdmServerCfwItem")
public:
    using TDMLocalBaseUpdateDataset::TDMLocalBaseUpdateDataset;
    void AfterConnect() override
    {
        TDMLocalBaseUpdateDataset::AfterConnect();
        ++AfterConnectCount;
    }
    // Lets a test see how often the connect step ran; it is raised after the base class has
    // finished its part.
    int AfterConnectCount = 0;
};

class TDMLocalCfwItemQuery : public TDMLocalBaseQuery
{
    VESKO_CLIENT_DM("TDMLocalCfwItemQuery", "TdmServerCfwItemQuery")
public:
    using TDMLocalBaseQuery::TDMLocalBaseQuery;
};

// The same items through a provider with an edit buffer on the client.
class TdmServerCfwItemProvider : public TdmBaseDSUpdateProvider
{
public:
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        Defs.TableName = QStringLiteral("CFW_ITEM");
        Defs.TableAlias = QStringLiteral("I");
        Defs.AddGeneratorField(QStringLiteral("ITEMNO"), QStringLiteral("CFW_GEN"));
        Defs.AddAgencyLinkNo();
        Defs.AddString(QStringLiteral("CODE"), 20);
        Defs.AddString(QStringLiteral("NAME"), 40);
    }
    // Fills the packet with one item when RecNo is set. Otherwise the condition 1=0 yields the
    // columns without any row.
    void GetData(TClientDataSet &Packet, TDataSet *Source) override
    {
        TdmBaseDSUpdateProvider::GetData(Packet, Source);
        // Without a key: the structure only, for a new record.
        const bool byKey = !IsParamNull(QStringLiteral("RecNo"));
        QString sql;
        BuildSelectSQL(QStringLiteral("CFW_ITEM"), QStringLiteral("I"), QStringLiteral("ITEMNO"), QStringLiteral("RecNo"),
                       true, Packet, QString(), QString(), QString(), byKey ? QString() : QStringLiteral("1=0"),
                       QStringLiteral("I.ITEMNO"), sql);
        ProcessMasterQuery(MainQuery, Packet, true, 0, 0, 0, false, QString(), sql);
    }
    // The insert, update and delete statements must exist before the first change is processed.
    void BeforeApplyUpdates() override
    {
        TdmBaseDSUpdateProvider::BeforeApplyUpdates();
        PrepareStatements();
    }
    // A delete by number can come without BeforeApplyUpdates, so the statements are prepared here
    // too.
    void InternalDeleteRecord(qint64 RecNo) override
    {
        PrepareStatements();
        TdmBaseDSUpdateProvider::InternalDeleteRecord(RecNo);
    }
    // Derives the three statements from the main dataset, which must be active for that and is
    // created on first need. Calling it again is allowed and sets the statements anew.
    void PrepareStatements()
    {
        if (!MainCDSQuery.Active())
            CreateMainDataset();
        SetUpdateQueriesSQL(MainCDSQuery, &InsertQuery, &UpdateQuery, &DeleteQuery, QStringLiteral("CFW_ITEM"),
                            QStringLiteral("ITEMNO"), true, QString(), QString());
    }
    // Writes one change from the client's delta to the table.
    void InternalProcessUpdates(TDataSet *, TClientDataSet &Delta, const QString &, bool &Applied,
                                TUpdateKind Kind) override
    {
        qint64 recNo = 0;
        // Just an insert needs a number from the sequence. It is assigned before the delta is
        // processed, so the insert statement already has its key, and it is kept as the provider's
        // record number.
        if (Kind == ukInsert && GetOrAssignRecNo(Delta, QStringLiteral("ITEMNO"), QString(), recNo,
                                                 QStringLiteral("CFW_GEN")))
            m_providerRecNo = recNo;
        ProcessDeltas(Delta, Kind, QString(), true, QStringLiteral("ITEMNO"), QStringLiteral("CFW_ITEM"), &DeleteQuery,
                      &UpdateQuery, &InsertQuery);
        // Tells the caller that the change has been written here.
        Applied = true;
    }
};

class TDMLocalCfwItemProvider : public TDMBaseLocalDSEditProvider
{
    VESKO_CLIENT_DM("TDMLocalCfwItemProvider", "TdmServerCfwItemProvider")
public:
    using TDMBaseLocalDSEditProvider::TDMBaseLocalDSEditProvider;
};

// Call it before a client module connects, because the server side is created from these names.
// They must equal the second names in the VESKO_CLIENT_DM lines.
inline void RegisterClientTestModules()
{
    ServerModuleFactory::Register<TdmServerCfwItem>(QStringLiteral("TdmServerCfwItem"));
    ServerModuleFactory::Register<TdmServerCfwItemQuery>(QStringLiteral("TdmServerCfwItemQuery"));
    ServerModuleFactory::Register<TdmServerCfwItemProvider>(QStringLiteral("TdmServerCfwItemProvider"));
}
