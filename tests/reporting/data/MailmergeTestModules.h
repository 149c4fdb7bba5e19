/*
 * Supplies the mail-merge tests with two tables, their rows, and two pairs of server and client
 * report modules over them. Create runs once per database and Fill then resets the rows as often
 * as needed. One server half nests the invoices in their clients, the other selects clients alone,
 * and both take their common columns from AddMailmergeClientColumns. The client halves share
 * TMmReportDM, which hands the test's field list and choice of dataset to the export.
 * RegisterMailmergeTestModules must run before a client half is used.
 */
#pragma once

#include "framework/client/ClientTestModules.h"
#include "framework/server/ServerModuleFactory.h"
#include "framework/server/TdmBaseDSProvider.h"
#include "framework/server/TdmServerBaseQuery.h"
#include "reporting/data/TDMLocalBaseDatasetReport.h"
#include "reporting/data/TDMLocalBaseReport.h"

// Clients with a balance in cents, a rate kept as text, notes over several
// lines, and their invoices: the report data of the mail-merge tests.
namespace MailmergeTables
{
using ClientTestTables::Exec;

inline void Create(TTestDatabase &Db)
{
    // One sequence serves both tables, since both key fields name MM_GEN. Fill writes its keys
    // itself and does not draw from it.
    Exec(Db, QStringLiteral("create sequence MM_GEN"));
    Exec(Db, QStringLiteral("create table MM_CLIENT (CLIENTNO bigint not null primary key, AGENCY_LINKNO integer not null, "
                            "NAME varchar(40), BALANCE bigint, RATE varchar(10), NOTES varchar(200))"));
    Exec(Db, QStringLiteral("create table MM_INVOICE (INVOICENO bigint not null primary key, AGENCY_LINKNO integer not null, "
                            "CLIENTNO bigint not null, DESCR varchar(40))"));
}

// Three clients (the second with a TAB and an umlaut in its name, no rate,
// no notes and no invoices; the third with quotes and an unreadable rate)
// with two, zero and one invoices; or nothing at all.
inline void Fill(TTestDatabase &Db, bool Empty)
{
    // Both tables are emptied first, so the rows of an earlier test never mix with the new ones
    // and the fixed keys below cannot collide.
    Exec(Db, QStringLiteral("delete from MM_INVOICE"));
    Exec(Db, QStringLiteral("delete from MM_CLIENT"));
    if (Empty)
        return;
    // The control characters are joined in as QChar values, so the SQL literals hold the real
    // bytes and the export has to cope with a line break and a TAB inside a value.
    const QChar cr(13), lf(10), tab(9);
    const QString rows[] = {
        QStringLiteral("(1, 1, 'Smith', 123456, '0.5', 'Prefers aisle") + cr + lf + QStringLiteral("Vegetarian')"),
        QStringLiteral("(2, 1, 'Brown") + tab + QStringLiteral("and M\u00fcller', -5, null, null)"),
        QStringLiteral("(3, 1, 'Lee \"Ace\"', 100000, 'x', 'One line')"),
    };
    for (const QString &r : rows)
        Exec(Db, QStringLiteral("insert into MM_CLIENT (CLIENTNO, AGENCY_LINKNO, NAME, BALANCE, RATE, NOTES) values ") + r);
    // There is no column list, so the values follow the column order in Create: invoice 11, agency
    // 1, client 1.
    Exec(Db, QStringLiteral("insert into MM_INVOICE values (11, 1, 1, 'Air fare')"));
    Exec(Db, QStringLiteral("insert into MM_INVOICE values (12, 1, 1, 'Hotel')"));
    Exec(Db, QStringLiteral("insert into MM_INVOICE values (31, 1, 3, 'Cruise')"));
}
} // namespace MailmergeTables

inline void AddMailmergeClientColumns(TVeskoFieldDefs &Defs)
{
    Defs.AddString(QStringLiteral("NAME"), 40);
    Defs.Add(QStringLiteral("BALANCE"), ftLargeint);
    Defs.AddString(QStringLiteral("RATE"), 10);
    Defs.AddString(QStringLiteral("NOTES"), 200);
}

// Provider server half: clients with their invoices nested.
class TdmServerMmClientReport : public TdmBaseDSProvider
{
public:
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        Defs.TableName = QStringLiteral("MM_CLIENT");
        TVeskoFieldDef *key = Defs.AddGeneratorField(QStringLiteral("CLIENTNO"), QStringLiteral("MM_GEN"));
        AddMailmergeClientColumns(Defs);
        TVeskoFieldDefs *invoices = Defs.AddChild(QStringLiteral("INVOICES"));
        invoices->TableName = QStringLiteral("MM_INVOICE");
        invoices->AddGeneratorField(QStringLiteral("INVOICENO"), QStringLiteral("MM_GEN"));
        // Ties the invoice's CLIENTNO to the key of the client above it, the same column the join
        // in GetData uses.
        invoices->AddRelation(QStringLiteral("CLIENTNO"), key);
        invoices->AddString(QStringLiteral("DESCR"), 40);
    }
    void GetData(TClientDataSet &DataSet, TDataSet *Source) override
    {
        TdmBaseDSProvider::GetData(DataSet, Source);
        QString clients, invoices;
        GenerateFieldList(DataSet, QString(), clients, QString(), QStringLiteral("c."));
        GenerateFieldList(DataSet, QString(), invoices, QStringLiteral("INVOICES"), QStringLiteral("i."));
        // The left join keeps clients without invoices. Fill's rows give four result rows: two for
        // client 1, one for client 2 with null invoice columns, and one for client 3. The order
        // keeps the rows of a client together and its invoices ascending.
        const QString sql = QStringLiteral("select %1, %2 from MM_CLIENT c left join MM_INVOICE i on i.CLIENTNO=c.CLIENTNO "
                                           "where c.AGENCY_LINKNO=:AGENCY_LINKNO order by c.CLIENTNO, i.INVOICENO")
                                .arg(clients, invoices);
        ProcessMasterDetailQuery(MainQuery, DataSet, sql, QStringLiteral("CLIENTNO"), {QStringLiteral("INVOICES,INVOICENO")},
                                 QString(), true, false, 0, 0, 0, nullptr, true);
    }
};

// Dataset server half: the clients alone.
class TdmServerMmClientQuery : public TdmServerBaseQuery
{
public:
    void CreateVeskoFieldDefs(TVeskoFieldDefs &Defs) override
    {
        TdmServerBaseQuery::CreateVeskoFieldDefs(Defs);
        Defs.TableName = QStringLiteral("MM_CLIENT");
        Defs.TableAlias = QStringLiteral("C");
        Defs.AddGeneratorField(QStringLiteral("CLIENTNO"), QStringLiteral("MM_GEN"));
        Defs.AddAgencyLinkNo();
        AddMailmergeClientColumns(Defs);
    }
    QString PrepareQuery() override
    {
        InitQuery();
        // The prefix must match the TableAlias set in CreateVeskoFieldDefs. The condition is added
        // after InitQuery and before the select is generated, so that it becomes part of the text.
        AddWhere(QStringLiteral("C.AGENCY_LINKNO=:AGENCY_LINKNO"));
        QString sql;
        GenerateSelectSQL(QString(), nullptr, sql);
        return sql;
    }
};

// Client halves; the field list and the exported dataset are the test's.
template <class Base> class TMmReportDM : public Base
{
public:
    using Base::Base;
    // Set by the test before the export starts; GetMailmergeFields only copies it out.
    QString Fields;
    bool ExportInvoices = false;
    void GetMailmergeFields(QString &F) override { F = Fields; }
    TDataSet *GetMailmergeDataset() override
    {
        TClientDataSet *main = this->GetMainQueryDataset();
        if (!ExportInvoices)
            return main;
        // The cast is unchecked, so INVOICES must be a nested dataset field. Only the provider
        // half defines one, so ExportInvoices has to stay false for TDMLocalMmClientQuery.
        return static_cast<TDataSetField *>(main->FieldByName(QStringLiteral("INVOICES")))->NestedDataSet();
    }
};

class TDMLocalMmClientReport : public TMmReportDM<TDMLocalBaseReport>
{
    // The second name is the string RegisterMailmergeTestModules registers the server half under,
    // so the two must be changed together.
    VESKO_CLIENT_DM("TDMLocalMmClientReport", "TdmServerMmClientReport")
public:
    using TMmReportDM::TMmReportDM;
};

class TDMLocalMmClientQuery : public TMmReportDM<TDMLocalBaseDatasetReport>
{
    VESKO_CLIENT_DM("TDMLocalMmClientQuery", "TdmServerMmClientQuery")
public:
    using TMmReportDM::TMmReportDM;
};

inline void RegisterMailmergeTestModules()
{
    ServerModuleFactory::Register<TdmServerMmClientReport>(QStringLiteral("TdmServerMmClientReport"));
    ServerModuleFactory::Register<TdmServerMmClientQuery>(QStringLiteral("TdmServerMmClientQuery"));
}
