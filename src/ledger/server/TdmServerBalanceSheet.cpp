/*
 * Builds the balance sheet in three steps: normalize the parameters, run one SQL statement whose
 * rows are nested by category and account, then let TGLSummaryGathering move member accounts under
 * their summary accounts. The field names tie the steps together, as the query's columns, the
 * field definitions and the gathering all use the same ones. BuildSQL relies on GetData having
 * cleared the collected conditions and normalized the parameters.
 */
#include "ledger/server/TdmServerBalanceSheet.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "ledger/server/TGLSummaryGathering.h"
#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerBalanceSheet)

void TdmServerBalanceSheet::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("Cat_Type"), ftInteger);
    TFieldDefs &accounts = FieldDefs.Add(QStringLiteral("GLSummaryCDS"), ftDataSet).ChildDefs();
    accounts.Add(QStringLiteral("GLNo"), ftInteger);
    accounts.Add(QStringLiteral("GLName"), ftString, 40);
    // These two are null for an account outside every summary range, and the gathering leaves such
    // an account in place.
    accounts.Add(QStringLiteral("SumGLNo"), ftInteger);
    accounts.Add(QStringLiteral("SumGLName"), ftString, 40);
    accounts.Add(QStringLiteral("Balance"), ftCurrency);
    // The query has no columns for this level; the gathering fills it with number, name and
    // balance, so those three fields must exist here.
    TFieldDefs &members = accounts.Add(QStringLiteral("GLDetailCDS"), ftDataSet).ChildDefs();
    members.Add(QStringLiteral("GLNo"), ftInteger);
    members.Add(QStringLiteral("GLName"), ftString, 40);
    members.Add(QStringLiteral("Balance"), ftCurrency);
}

void TdmServerBalanceSheet::CreateParams(TParams &Params)
{
    TdmServerBaseGLReport::CreateParams(Params);
    // A null date means current balances and makes BuildSQL choose the other source.
    Params.CreateParam(ftDateTime, QStringLiteral("AsOfDate"));
    Params.CreateParam(ftString, QStringLiteral("PseudoPost"));
    // AddGLBranchWhere reads the three branch parameters and applies at most one of them.
    Params.CreateParam(ftInteger, QStringLiteral("BranchNo"));
    Params.CreateParam(ftString, QStringLiteral("BranchList"));
    Params.CreateParam(ftInteger, QStringLiteral("BranchGroup"));
    Params.CreateParam(ftInteger, QStringLiteral("Format"));
    Params.CreateParam(ftBoolean, QStringLiteral("IncludeSummaryAccts"));
}

QString TdmServerBalanceSheet::BuildSQL(qint64 MinGLNo, qint64 MaxGLNo)
{
    // Drops source rows with nothing to report. The having clause is still needed, because
    // branches can cancel out: 300 in one and -300 in another sum to 0, and the account is left
    // out.
    AddWhere(QStringLiteral("(b.balance<>0 or b.jdamountsum<>0)"));
    AddGLBranchWhere();
    // The bounds are written into the SQL as numbers: 1000 and 3999 give "1000, 3999" inside the
    // argument list of the source.
    const QString range = QStringLiteral("%1, %2").arg(MinGLNo).arg(MaxGLNo);
    const QString source =
        IsParamNull(QStringLiteral("AsOfDate"))
            ? QStringLiteral("BalanceSheetAsOf2(:PseudoPost, %1, :AgencyNo)").arg(range)
            : QStringLiteral("BalanceSheetAsOf1(cast(:AsOfDate as date), :PseudoPost, %1, 'N', NULL, :AgencyNo)")
                  .arg(range);
    // The accounts, their category and their summary account are the
    // agency's own.
    return QStringLiteral("select B.GLNo, cast(sum(B.Balance-B.JDAmountSum) as bigint) Balance, GS.GLNo SumGLNo, "
                          "GS.GLName SumGLName, GL.GLName, GLC.Cat_Type From %1 B "
                          "join GL on GL.GLNo=B.GLNo and GL.Agency_LinkNo=:AgencyNo "
                          "join GLCategory GLC On GL.GLNo Between GLC.MinGLNo and GLC.MaxGLNo "
                          "and GLC.Agency_LinkNo=:AgencyNo "
                          "left outer join GL GS on GS.GLType_LinkCode='S' and B.GLNo between GS.FromAcct and "
                          "GS.ToAcct and GS.Agency_LinkNo=:AgencyNo %2 "
                          "group by GS.GLNo, B.GLNo, GL.GLName, GS.GLName, GLC.Cat_Type "
                          "having sum(B.Balance-B.JDAmountSum)<>0")
        .arg(source, SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND")));
}

void TdmServerBalanceSheet::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmServerBaseGLReport::GetData(DataSet, SourceQuery);
    // Conditions and generated parameters of an earlier run must go first, or BuildSQL would add
    // its own to them.
    WhereSQL.clear();
    GeneratedParams.clear();
    NormalizePseudoPost();
    // Must come before BuildSQL, which tests this parameter for null and binds it in the SQL.
    NormalizeDateParam(QStringLiteral("AsOfDate"));

    qint64 minGLNo = 0, maxGLNo = 0;
    // Category types 1, 2 and 3 set the span of account numbers handed to the source.
    ReadAccountRange(QStringLiteral("1,2,3"), minGLNo, maxGLNo);

    // Each Cat_Type becomes one master row, with its accounts nested in GLSummaryCDS by GLNo.
    ProcessMasterDetailQuery(MainQuery, DataSet, BuildSQL(minGLNo, maxGLNo), QStringLiteral("Cat_Type"),
                             {QStringLiteral("GLSummaryCDS,GLNo")}, QString(), true, true, 0, 0, 0, nullptr, true);
    // Balance is the one amount field, present on both the account and the detail level as the
    // gathering requires.
    TGLSummaryGathering::Gather(DataSet, {QStringLiteral("Balance")});
    // The gathering leaves the cursor past the last category, so it is put back at the start.
    DataSet.First();
}
