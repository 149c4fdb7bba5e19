/*
 * Builds the trial balance of the session's agency as a nested dataset, one row per category type
 * with its accounts in GLSummaryCDS. GetData prepares the parameters and reads the account range,
 * BuildSQL turns them into one grouped select, and ProcessMasterDetailQuery splits the flat result
 * into the two levels. WhereSQL is state shared between these steps: GetData empties it, and
 * BuildSQL has the branch condition added and then picks the balance procedure by it.
 */
#include "ledger/server/TdmServerTrialBalance.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerTrialBalance)

void TdmServerTrialBalance::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("Cat_Type"), ftInteger);
    TFieldDefs &accounts = FieldDefs.Add(QStringLiteral("GLSummaryCDS"), ftDataSet).ChildDefs();
    accounts.Add(QStringLiteral("GLNo"), ftInteger);
    accounts.Add(QStringLiteral("GLName"), ftString, 40);
    accounts.Add(QStringLiteral("GLType_LinkCode"), ftString, 1);
    accounts.Add(QStringLiteral("Balance"), ftCurrency);
    accounts.Add(QStringLiteral("JDAmountSum"), ftCurrency);
    accounts.Add(QStringLiteral("PostRule"), ftInteger);
}

void TdmServerTrialBalance::CreateParams(TParams &Params)
{
    TdmServerBaseGLReport::CreateParams(Params);
    Params.CreateParam(ftDateTime, QStringLiteral("AsOfDate"));
    Params.CreateParam(ftString, QStringLiteral("PseudoPost"));
    Params.CreateParam(ftInteger, QStringLiteral("BranchNo"));
    Params.CreateParam(ftString, QStringLiteral("BranchList"));
    Params.CreateParam(ftInteger, QStringLiteral("BranchGroup"));
    Params.CreateParam(ftBoolean, QStringLiteral("IncZeroBalances"));
}

// Without AsOfDate the select reads BalanceSheetAsOf2, which takes no date. With one it reads
// AccountTotalsAsOf, or BalanceSheetAsOf1 when there is a branch condition. The account range goes
// in as text, so 1000 and 3999 become the two arguments "1000, 3999".
QString TdmServerTrialBalance::BuildSQL(qint64 MinGLNo, qint64 MaxGLNo)
{
    const QString range = QStringLiteral("%1, %2").arg(MinGLNo).arg(MaxGLNo);
    // Must run before the procedure is chosen, because that choice tests whether WhereSQL is
    // empty.
    AddGLBranchWhere();
    QString sql = QStringLiteral(
        "Select B.GLNo, G.GLName, G.GLType_LinkCode, cast(Sum(B.Balance) as bigint) Balance, "
        "cast(Sum(B.JDAmountSum) as bigint) JDAmountSum, GC.Cat_Type, GC.PostRule, G.FromAcct, G.ToAcct, G.ExpType ");
    if (IsParamNull(QStringLiteral("AsOfDate")))
        sql += QStringLiteral("From BalanceSheetAsOf2(:PseudoPost, %1, :AgencyNo) B ").arg(range);
    else if (WhereSQL.isEmpty())
        // No G/L branch asked for: the journal need not be sorted by branch.
        sql += QStringLiteral("From AccountTotalsAsOf(cast(:AsOfDate as date), :PseudoPost, %1, :AgencyNo) B ").arg(range);
    else
        sql += QStringLiteral("From BalanceSheetAsOf1(cast(:AsOfDate as date), :PseudoPost, %1, 'N', NULL, :AgencyNo) B ")
                   .arg(range);
    // The account and its category are the agency's own.
    sql += QStringLiteral("Left Outer Join GL G On G.GLNo=B.GLNo and G.Agency_LinkNo=:AgencyNo "
                          "Left Outer Join GLCategory GC On B.GLNo Between GC.MinGLNo and GC.MaxGLNo "
                          "and GC.Agency_LinkNo=:AgencyNo ");
    sql += SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND"));
    sql += QStringLiteral(" Group By B.GLNo, G.GLName, G.GLType_LinkCode, GC.Cat_Type, GC.PostRule, G.FromAcct, "
                          "G.ToAcct, G.ExpType ");
    // An account whose two sums are equal, say 5000 and 5000, drops out unless IncZeroBalances is
    // set and true; a null parameter counts as false.
    if (IsParamNull(QStringLiteral("IncZeroBalances")) || !GetParamAsBoolean(QStringLiteral("IncZeroBalances")))
        sql += QStringLiteral("Having sum(B.Balance)-sum(B.JDAmountSum)<>0");
    return sql;
}

void TdmServerTrialBalance::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmServerBaseGLReport::GetData(DataSet, SourceQuery);
    // Conditions left from an earlier request would filter this one and also steer BuildSQL to the
    // branch procedure.
    WhereSQL.clear();
    GeneratedParams.clear();
    NormalizePseudoPost();
    // BuildSQL tests this parameter for null, so it is normalised before the SQL is built.
    NormalizeDateParam(QStringLiteral("AsOfDate"));

    qint64 minGLNo = 0, maxGLNo = 0;
    ReadAccountRange(QString(), minGLNo, maxGLNo);

    ProcessMasterDetailQuery(MainQuery, DataSet, BuildSQL(minGLNo, maxGLNo), QStringLiteral("Cat_Type"),
                             {QStringLiteral("GLSummaryCDS,GLNo")}, QString(), true, true, 0, 0, 0, nullptr, true);
}
