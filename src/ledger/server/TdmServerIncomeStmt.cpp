/*
 * Builds an income statement of up to ColumnCount amount columns, each with its own dates,
 * branches and budget switch. GetData runs one query per active column; BuildColumnSQL writes it
 * from the numbered parameters, and MergeColumn lays its rows into the shared category and account
 * records, so an account found in several columns keeps one line. TGLSummaryGathering then works
 * on the merged accounts, and the category totals are summed last because they run over what it
 * leaves. WhereSQL and GeneratedParams are shared between columns and are rebuilt for each one.
 */
#include "ledger/server/TdmServerIncomeStmt.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TQueryResultDataSet.h"
#include "ledger/server/TGLSummaryGathering.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerIncomeStmt)

namespace
{
QString Sum(int Column)
{
    return QStringLiteral("Sum%1").arg(Column);
}

// The casts are unchecked, so Name must be declared as ftDataSet. The result belongs to the record
// Parent stands on, so it has to be fetched again after Parent moves.
TClientDataSet &Nested(TDataSet &Parent, const QString &Name)
{
    return *static_cast<TClientDataSet *>(static_cast<TDataSetField *>(Parent.FieldByName(Name))->NestedDataSet());
}
} // namespace

void TdmServerIncomeStmt::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("Cat_Name"), ftString, 40);
    FieldDefs.Add(QStringLiteral("Cat_Type"), ftInteger);
    FieldDefs.Add(QStringLiteral("MinGLNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("MaxGLNo"), ftInteger);
    for (int n = 1; n <= ColumnCount; ++n)
        FieldDefs.Add(Sum(n) + QStringLiteral("Total"), ftCurrency);
    TFieldDefs &accounts = FieldDefs.Add(QStringLiteral("GLSummaryCDS"), ftDataSet).ChildDefs();
    accounts.Add(QStringLiteral("GLNo"), ftInteger);
    accounts.Add(QStringLiteral("GLName"), ftString, 40);
    accounts.Add(QStringLiteral("SumGLNo"), ftInteger);
    accounts.Add(QStringLiteral("SumGLName"), ftString, 40);
    for (int n = 1; n <= ColumnCount; ++n)
        accounts.Add(Sum(n), ftCurrency);
    TFieldDefs &members = accounts.Add(QStringLiteral("GLDetailCDS"), ftDataSet).ChildDefs();
    members.Add(QStringLiteral("GLNo"), ftInteger);
    members.Add(QStringLiteral("GLName"), ftString, 40);
    for (int n = 1; n <= ColumnCount; ++n)
        members.Add(Sum(n), ftCurrency);
}

void TdmServerIncomeStmt::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    for (int n = 1; n <= ColumnCount; ++n) {
        Params.CreateParam(ftDateTime, QStringLiteral("FromDate%1").arg(n));
        Params.CreateParam(ftDateTime, QStringLiteral("ToDate%1").arg(n));
        Params.CreateParam(ftInteger, QStringLiteral("BranchNo%1").arg(n));
        Params.CreateParam(ftString, QStringLiteral("BranchList%1").arg(n));
        Params.CreateParam(ftInteger, QStringLiteral("BranchGroup%1").arg(n));
        Params.CreateParam(ftInteger, QStringLiteral("BudgetOnly%1").arg(n));
    }
    Params.CreateParam(ftInteger, QStringLiteral("PostedOnly"));
    Params.CreateParam(ftBoolean, QStringLiteral("Detail"));
}

// The first column runs even with no dates and is then not limited by date. Another column needs a
// From or To date: with just BudgetOnly3 set, column 3 is not queried and stays at 0.
bool TdmServerIncomeStmt::ColumnActive(int Column)
{
    return Column == 1 || !IsParamNull(QStringLiteral("FromDate%1").arg(Column)) ||
           !IsParamNull(QStringLiteral("ToDate%1").arg(Column));
}

// The first filter given wins: group, then list, then single number. A group of 4 with BranchNo 7
// filters by group 4 alone. With none of them no condition is added, and lines without a branch
// count too.
void TdmServerIncomeStmt::AddColumnBranchWhere(int Column)
{
    const QString group = QStringLiteral("BranchGroup%1").arg(Column), list = QStringLiteral("BranchList%1").arg(Column),
                  branch = QStringLiteral("BranchNo%1").arg(Column);
    if (!IsParamNull(group)) {
        AddWhere(QStringLiteral("JD.Branch_LinkNo In (select glbranch_linkno from glbranchgroups where "
                                "groups_linkno=:%1 and agency_linkno=:AgencyNo)")
                     .arg(group));
        return;
    }
    // A list of blanks counts as not given and lets BranchNo decide.
    if (!IsParamNull(list) && !GetParamAsString(list).trimmed().isEmpty()) {
        int count = 0;
        QString set;
        GetListParamAsSQLSet(list, count, set, true);
        AddWhere(QStringLiteral("JD.Branch_LinkNo in ") + set);
        return;
    }
    if (!IsParamNull(branch))
        AddWhere(QStringLiteral("JD.Branch_LinkNo=:%1").arg(branch));
}

QString TdmServerIncomeStmt::BuildColumnSQL(int Column)
{
    // The conditions outlive a call, so without this column 2 would also carry column 1's dates
    // and branches.
    WhereSQL.clear();
    GeneratedParams.clear();
    AddWhere(QStringLiteral("J.Agency_LinkNo=:AgencyNo"));
    const QString from = QStringLiteral("FromDate%1").arg(Column), to = QStringLiteral("ToDate%1").arg(Column);
    const bool hasFrom = !IsParamNull(from), hasTo = !IsParamNull(to);
    if (hasFrom && hasTo)
        AddWhere(QStringLiteral("J.CreationDate between cast(:%1 as date) and cast(:%2 as date)").arg(from, to));
    else if (hasFrom)
        AddWhere(QStringLiteral("J.CreationDate >= cast(:%1 as date)").arg(from));
    else if (hasTo)
        AddWhere(QStringLiteral("J.CreationDate <= cast(:%1 as date)").arg(to));
    // One span from the lowest to the highest number of the categories of type 4 and up: 4000-4999
    // and 6000-6999 give 4000-6999, and the join to GLCategory drops an account 5500 that no
    // category holds. The +0 makes the left side an expression, so a plain index on GL_LinkNo does
    // not serve this condition.
    AddWhere(QStringLiteral("JD.GL_LinkNo+0 between (select min(minglno) from glcategory gc where gc.cat_type>=4 and "
                            "gc.agency_linkno=:AgencyNo) and (select max(maxglno) from glcategory gc where "
                            "gc.cat_type>=4 and gc.agency_linkno=:AgencyNo)"));
    AddColumnBranchWhere(Column);
    if (!IsParamNull(QStringLiteral("PostedOnly")) && GetParamAsInteger(QStringLiteral("PostedOnly")) == 1)
        AddWhere(QStringLiteral("J.PostDate Is Not Null"));
    // Budget entries only in a budget column; an actual column leaves out
    // the year-end entries too.
    const QString budget = QStringLiteral("BudgetOnly%1").arg(Column);
    if (!IsParamNull(budget) && GetParamAsInteger(budget) == 1)
        AddWhere(QStringLiteral("J.JEType_LinkNo = 5"));
    else
        AddWhere(QStringLiteral("J.JEType_LinkNo < 3"));
    // The account, its category and its summary account are the agency's
    // own; an account in no category is left out.
    return QStringLiteral("Select JD.GL_LinkNo GLNo, cast(Sum(JD.Amount) as bigint) Amount, G.GLName, "
                          "GS.GLNo SumGLNo, GS.GLName SumGLName, GC.Name Cat_Name, GC.Cat_Type, GC.MinGLNo, "
                          "GC.MaxGLNo from JE J "
                          "join JEDtl JD on JD.JERecord_LinkNo=J.JERecordNo and JD.Agency_LinkNo=:AgencyNo "
                          "join GL G on G.GLNo=JD.GL_LinkNo and G.Agency_LinkNo=:AgencyNo "
                          "join GLCategory GC on G.GLNo between GC.MinGLNo and GC.MaxGLNo and "
                          "GC.Agency_LinkNo=:AgencyNo "
                          "left join GL GS on GS.GLType_LinkCode='S' and G.GLNo between GS.FromAcct and GS.ToAcct "
                          "and GS.Agency_LinkNo=:AgencyNo ") +
           SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND")) +
           QStringLiteral(" Group by JD.GL_LinkNo, G.GLName, GS.GLNo, GS.GLName, GC.Name, GC.Cat_Type, GC.MinGLNo, "
                          "GC.MaxGLNo Having Sum(JD.Amount) <> 0");
}

// Adds one column's amounts to the records that earlier columns left. If column 1 gave account
// 4010 an amount of 500 and column 2 gives it 300, the record ends with Sum1 500 and Sum2 300; an
// account new in column 2 has Sum1 0.
void TdmServerIncomeStmt::MergeColumn(TClientDataSet &DataSet, int Column)
{
    DetailQuery.SetSQL(BuildColumnSQL(Column));
    AssignProviderParams(DetailQuery, true);
    LogQueryStart(DetailQuery);
    LogQueryParams(DetailQuery);
    OpenQuery(DetailQuery, true);
    // The query returns no category number, so these four values together identify a category; two
    // with the same name but other ranges stay apart.
    const QStringList keys{QStringLiteral("Cat_Name"), QStringLiteral("Cat_Type"), QStringLiteral("MinGLNo"),
                           QStringLiteral("MaxGLNo")};
    for (TQueryResultDataSet *rows = DetailQuery.Rows(); rows && !rows->Eof(); rows->Next()) {
        auto value = [rows](const QString &Name) { return rows->FieldByName(Name)->Value(); };
        bool found = false;
        // On a match the cursor is not moved on, so DataSet stands on the category found when the
        // loop ends, and the nested accounts taken below are its own. With no match, or in an
        // empty set, found ends false.
        for (DataSet.First(); !DataSet.Eof() && !found; ) {
            found = true;
            for (const QString &k : keys)
                found = found && DataSet.FieldByName(k)->Value() == value(k);
            if (!found)
                DataSet.Next();
        }
        if (!found) {
            DataSet.Append();
            for (const QString &k : keys)
                DataSet.FieldByName(k)->SetValue(value(k));
            for (int n = 1; n <= ColumnCount; ++n)
                DataSet.FieldByName(Sum(n) + QStringLiteral("Total"))->SetAsCurrency(0);
            // Posted before the nested set is taken, which belongs to this record.
            DataSet.Post();
        }
        TClientDataSet &accounts = Nested(DataSet, QStringLiteral("GLSummaryCDS"));
        if (accounts.Locate(QStringLiteral("GLNo"), value(QStringLiteral("GLNo")))) {
            accounts.Edit();
        } else {
            accounts.Append();
            for (const char *f : {"GLNo", "GLName", "SumGLNo", "SumGLName"})
                accounts.FieldByName(QString::fromLatin1(f))->SetValue(value(QString::fromLatin1(f)));
            // A column that has no row for this account stays at 0 and not null.
            for (int n = 1; n <= ColumnCount; ++n)
                accounts.FieldByName(Sum(n))->SetAsCurrency(0);
        }
        // Column picks the field, so the amounts of other columns stay as they are. The value goes
        // in as the query's whole number, without any scaling here.
        accounts.FieldByName(Sum(Column))->SetAsCurrency(rows->FieldByName(QStringLiteral("Amount"))->AsLargeInt());
        accounts.Post();
        CheckCancelQuery(0);
    }
    DetailQuery.Close();
}

// The order matters: dates are typed before a query binds them, the active columns are merged
// before the gathering, and the totals come after it.
void TdmServerIncomeStmt::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    // Through the application server the dates arrive as text, which the
    // engine will not cast to a date; bind them typed.
    for (int n = 1; n <= ColumnCount; ++n)
        for (const QString &name : {QStringLiteral("FromDate%1").arg(n), QStringLiteral("ToDate%1").arg(n)})
            if (!IsParamNull(name))
                m_params.ParamByName(name).SetValue(GetParamAsDateTime(name));
    for (int n = 1; n <= ColumnCount; ++n)
        if (ColumnActive(n))
            MergeColumn(DataSet, n);
    QStringList amounts;
    for (int n = 1; n <= ColumnCount; ++n)
        amounts << Sum(n);
    TGLSummaryGathering::Gather(DataSet, amounts);
    // The category totals over its accounts, a summary account holding its
    // members' amounts.
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        TClientDataSet &accounts = Nested(DataSet, QStringLiteral("GLSummaryCDS"));
        // Index 0 holds column 1, hence n - 1 below. The sums start at 0 for each category.
        std::array<qint64, ColumnCount> totals{};
        for (accounts.First(); !accounts.Eof(); accounts.Next())
            for (int n = 1; n <= ColumnCount; ++n)
                totals[size_t(n - 1)] += accounts.FieldByName(Sum(n))->AsCurrency();
        DataSet.Edit();
        for (int n = 1; n <= ColumnCount; ++n)
            DataSet.FieldByName(Sum(n) + QStringLiteral("Total"))->SetAsCurrency(totals[size_t(n - 1)]);
        DataSet.Post();
    }
    DataSet.First();
}
