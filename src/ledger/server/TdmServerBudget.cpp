#include "ledger/server/TdmServerBudget.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerBudget)

void TdmServerBudget::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.Add(QStringLiteral("GL_LinkNo"), ftInteger);
    FieldDefs.AddString(QStringLiteral("GLName"), 80);
    FieldDefs.Add(QStringLiteral("JETotal"), ftLargeint);
}

void TdmServerBudget::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseDataset::AddParamDefs(Params, NoChildDefs);
    Params.AddDate(QStringLiteral("FromDate"));
    Params.AddDate(QStringLiteral("ToDate"));
    Params.AddInteger(QStringLiteral("BranchNo"));
}

QString TdmServerBudget::PrepareQuery()
{
    TdmServerBaseDataset::PrepareQuery();
    AddWhere(QStringLiteral("J.Agency_LinkNo=:AgencyNo"));
    // Whole days, both ends included; one date gives an open range.
    if (!IsParamNull(QStringLiteral("FromDate"))) {
        GeneratedParams.insert(QStringLiteral("FROMDAY"), GetParamAsDateTime(QStringLiteral("FromDate")).date());
        AddWhere(QStringLiteral("J.CreationDate>=:FromDay"));
    }
    if (!IsParamNull(QStringLiteral("ToDate"))) {
        GeneratedParams.insert(QStringLiteral("TODAY"), GetParamAsDateTime(QStringLiteral("ToDate")).date());
        AddWhere(QStringLiteral("J.CreationDate<=:ToDay"));
    }
    // Ordinary, end-of-period and year-end entries; every income-statement
    // category, not only the first three.
    AddWhere(QStringLiteral("J.JeType_LinkNo<=3"));
    AddWhere(QStringLiteral("GLC.Cat_Type>=4"));
    if (!IsParamNull(QStringLiteral("BranchNo")) && GetParamAsInteger(QStringLiteral("BranchNo")) >= 0)
        AddWhere(QStringLiteral("JD.Branch_LinkNo=:BranchNo"));
    return QStringLiteral("Select JD.GL_LinkNo, G.GLName, cast(Sum(JD.Amount) as bigint) JETotal "
                          "From JE J Join JEDtl JD On JD.JERecord_LinkNo=J.JERecordNo "
                          "Join GL G On G.GLNo=JD.GL_LinkNo and G.Agency_LinkNo=JD.Agency_LinkNo "
                          "Join GLCategory GLC On GLC.Agency_LinkNo=G.Agency_LinkNo and G.GLNo Between GLC.MinGLNo "
                          "and GLC.MaxGLNo ") +
           SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND")) +
           QStringLiteral(" Group By JD.GL_LinkNo, G.GLName Order By 1");
}
