/*
 * Sums the income-statement balances per G/L branch and PostRule as of the CreationDate parameter,
 * without naming accounts. It takes its account range from TdmServerYearEnd and calls the same
 * procedure with the same arguments, so both selects cover the same accounts. The checks on the
 * date are made in that class and not here.
 */
#include "ledger/server/TdmServerYearEndRetainedEarnings.h"

#include "framework/server/ServerModuleRegistration.h"
#include "ledger/server/TdmServerYearEnd.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerYearEndRetainedEarnings)

void TdmServerYearEndRetainedEarnings::CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs)
{
    TdmServerBaseDataset::CreateVeskoFieldDefs(FieldDefs);
    FieldDefs.Add(QStringLiteral("GLBranchNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("Balance"), ftLargeint);
    FieldDefs.Add(QStringLiteral("PostRule"), ftInteger);
}

void TdmServerYearEndRetainedEarnings::AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs)
{
    TdmServerBaseDataset::AddParamDefs(Params, NoChildDefs);
    Params.AddDate(QStringLiteral("CreationDate"));
}

QString TdmServerYearEndRetainedEarnings::PrepareQuery()
{
    TdmServerBaseDataset::PrepareQuery();
    GeneratedParams.insert(QStringLiteral("YEARENDDATE"), GetParamAsDateTime(QStringLiteral("CreationDate")).date());
    // Accounts of one branch and PostRule with 300 and 200 become one row of 500; a group that
    // comes to zero is left out. The coalesce sorts rows without a branch as -1, ahead of the
    // numbered branches.
    return QStringLiteral("Select B.GLBranchNo, cast(Sum(B.Balance)-sum(B.JDAmountSum) as bigint) Balance, GC.PostRule "
                          "from BalanceSheetAsOf1(cast(:YearEndDate as date), 'N', ") +
           TdmServerYearEnd::IncomeStatementRange() +
           QStringLiteral(", 'N', NULL, :AgencyNo) B "
                          "join GLCategory GC On B.GLNo Between GC.MinGLNo and GC.MaxGLNo and "
                          "GC.Agency_LinkNo=:AgencyNo group by B.GLBranchNo, GC.PostRule "
                          "having sum(B.Balance)-sum(B.JDAmountSum)<>0 order by coalesce(B.GLBranchNo, -1), GC.PostRule");
}
