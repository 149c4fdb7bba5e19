#include "ledger/server/TdmServerChartOfAccounts.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerChartOfAccounts)

void TdmServerChartOfAccounts::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("Cat_Type"), ftInteger);
    TFieldDefs &accounts = FieldDefs.Add(QStringLiteral("GLSummaryCDS"), ftDataSet).ChildDefs();
    accounts.Add(QStringLiteral("GLNo"), ftInteger);
    accounts.Add(QStringLiteral("GLName"), ftString, 40);
    accounts.Add(QStringLiteral("GLType_LinkCode"), ftString, 1);
    accounts.Add(QStringLiteral("FromAcct"), ftInteger);
    accounts.Add(QStringLiteral("ToAcct"), ftInteger);
    accounts.Add(QStringLiteral("ExpType"), ftString, 1);
}

void TdmServerChartOfAccounts::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftBoolean, QStringLiteral("ActiveOnly"));
}

void TdmServerChartOfAccounts::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    WhereSQL.clear();
    GeneratedParams.clear();
    AddWhere(QStringLiteral("G.Agency_LinkNo=:AgencyNo"));
    if (!IsParamNull(QStringLiteral("ActiveOnly")) && GetParamAsBoolean(QStringLiteral("ActiveOnly")))
        AddWhere(QStringLiteral("G.GLActive='Y'"));
    // An account in no category's range stays listed, without a type.
    const QString sql = QStringLiteral("select GC.Cat_Type, G.GLNo, G.GLName, G.GLType_LinkCode, G.FromAcct, G.ToAcct, "
                                       "G.ExpType from GL G Left Outer Join GLCategory GC On G.GLNo Between "
                                       "GC.MinGLNo and GC.MaxGLNo and GC.Agency_LinkNo=:AgencyNo ") +
                        SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND"));
    ProcessMasterDetailQuery(MainQuery, DataSet, sql, QStringLiteral("Cat_Type"), {QStringLiteral("GLSummaryCDS,GLNo")},
                             QString(), true, true, 0, 0, 0, nullptr, true);
    DataSet.First();
}
