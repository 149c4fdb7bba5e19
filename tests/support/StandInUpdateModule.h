#pragma once

#include "database/session/BaseDatabaseDM.h"
#include "database/session/TConnectionBorrow.h"
#include "framework/client/TDMAppServerClient.h"
#include "framework/server/TdmServerBaseUpdateDataset.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

#include <QStringList>
#include <QVariantMap>

// A stand-in for a business server module that a later area builds: the
// record tree of its field definitions is read from small test tables,
// level by level (a nested list is linked to its master by its relation
// field), and saved by the update base. Each delta row it is sent is noted
// as "<table>:<kind>:<key>:<link>" (link: the relation field, or "-").
class TStandInUpdateModule : public TdmServerBaseUpdateDataset
{
public:
    QStringList Received;

    void RunQuery() override
    {
        // Without a key: the structure only, for a new record.
        if (IsParamNull(QStringLiteral("recNo")))
            return;
        Fill(MainCDSQuery(), VeskoFieldDefs(), KeyField(VeskoFieldDefs()), GetParamAsLargeInt(QStringLiteral("recNo")));
    }

    void ProcessRecordUpdate(TClientDataSet &Delta, TUpdateKind UpdateKind, bool &Applied,
                             const QString &DatasetName) override
    {
        const TVeskoFieldDefs *defs = DefsOf(VeskoFieldDefs(), DatasetName);
        if (defs) {
            const QString link = RelationField(*defs);
            const QString kind = UpdateKind == ukInsert ? QStringLiteral("insert")
                                 : UpdateKind == ukModify ? QStringLiteral("modify")
                                                          : QStringLiteral("delete");
            Received << QStringLiteral("%1:%2:%3:%4")
                            .arg(defs->TableName, kind, Delta.FieldByName(KeyField(*defs))->AsString(),
                                 link.isEmpty() ? QStringLiteral("-") : Delta.FieldByName(link)->AsString());
        }
        TdmServerBaseUpdateDataset::ProcessRecordUpdate(Delta, UpdateKind, Applied, DatasetName);
    }

    static QString KeyField(const TVeskoFieldDefs &Defs)
    {
        for (int i = 0; i < Defs.Count(); ++i)
            if (Defs.Items(i)->Flags.Contains(tffPKField))
                return Defs.Items(i)->Name;
        return Defs.Items(0)->Name;
    }
    static QString RelationField(const TVeskoFieldDefs &Defs)
    {
        for (int i = 0; i < Defs.Count(); ++i)
            if (Defs.Items(i)->ParentField)
                return Defs.Items(i)->Name;
        return QString();
    }

private:
    // The list of the delta's dataset name (empty: the top level).
    static const TVeskoFieldDefs *DefsOf(const TVeskoFieldDefs &Defs, const QString &Name)
    {
        if (Name.isEmpty() || Defs.Name().compare(Name, Qt::CaseInsensitive) == 0)
            return &Defs;
        for (int i = 0; i < Defs.Count(); ++i)
            if (const TVeskoFieldDefs *child = Defs.Items(i)->ChildDefs()) {
                if (Defs.Items(i)->Name.compare(Name, Qt::CaseInsensitive) == 0)
                    return child;
                if (const TVeskoFieldDefs *found = DefsOf(*child, Name))
                    return found;
            }
        return nullptr;
    }

    void Fill(TDataSet &Target, TVeskoFieldDefs &Defs, const QString &WhereField, const QVariant &Value)
    {
        QStringList columns;
        for (int i = 0; i < Defs.Count(); ++i)
            if (!Defs.Items(i)->ChildDefs())
                columns << Defs.Items(i)->Name;
        TConnectionBorrow borrow(DatabaseDM(), QStringLiteral("StandInFill"));
        const TQueryParams params{{QStringLiteral("V"), Value}};
        TClientDataSet &rows = DatabaseDM().RunQuery(
            QStringLiteral("select %1 from %2 where %3=:V and Agency_LinkNo=:AgencyNo order by %4")
                .arg(columns.join(QLatin1Char(',')), Defs.TableName, WhereField, KeyField(Defs)),
            true, false, &params);
        QList<QVariantList> values;
        for (rows.First(); !rows.Eof(); rows.Next()) {
            QVariantList row;
            for (int i = 0; i < columns.size(); ++i)
                row << (rows.Fields(i)->IsNull() ? QVariant() : rows.Fields(i)->Value());
            values << row;
        }
        for (const QVariantList &row : values) {
            Target.Append();
            for (int i = 0; i < columns.size(); ++i)
                Target.FieldByName(columns[i])->SetValue(row[i]);
            Target.Post();
            const QVariant key = Target.FieldByName(KeyField(Defs))->Value();
            for (int i = 0; i < Defs.Count(); ++i)
                if (TVeskoFieldDefs *child = Defs.Items(i)->ChildDefs()) {
                    TDataSet *nested = static_cast<TDataSetField *>(Target.FieldByName(Defs.Items(i)->Name))->NestedDataSet();
                    Fill(*nested, *child, RelationField(*child), key);
                }
        }
    }
};

// Runs each statement of the test tables in its own transaction.
inline void ExecStandIn(TTestDatabase &Db, const QStringList &Sqls)
{
    auto c = Db.Connect();
    for (const QString &sql : Sqls) {
        auto t = c->StartTransaction();
        t->ExecuteDirect(sql);
        t->Commit();
    }
}

// A two-tier session of agency 1: client modules made on Connection run
// their server modules in-process.
struct TStandInSession
{
    std::unique_ptr<TDMAppServerClient> Connection;
    std::unique_ptr<TBaseDatabaseDataModule> Database;

    explicit TStandInSession(TTestDatabase &Db)
    {
        static int aliasNo = 0;
        Connection = std::make_unique<TDMAppServerClient>();
        Connection->Connect(QString());
        Database = Db.NewSession(QStringLiteral("STANDIN%1").arg(++aliasNo), 1);
        Connection->SetLocalDatabaseConnection(Database.get());
    }
    ~TStandInSession() { Connection.reset(); }
};
