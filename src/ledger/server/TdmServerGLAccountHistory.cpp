/*
 * Lists the journal lines of a date range grouped by account, each account with its opening
 * balance and the sum of its lines. GetData turns the request parameters into conditions through
 * AddConditions, runs one flat query, splits it into account rows with nested lines, and then
 * totals those lines. ReadBeginBalances runs last, because it only fills in accounts that are
 * already in the result. Both steps read the same parameters, and AddConditions writes the cleaned
 * dates back into them before the balances are read.
 */
#include "ledger/server/TdmServerGLAccountHistory.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/TQueryResultDataSet.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Field.h"

#include <QHash>

VESKO_REGISTER_SERVER_MODULE(TdmServerGLAccountHistory)

namespace
{
// The casts are unchecked: they hold only while CreateFieldDefs declares DetailCDS as an ftDataSet
// field and the nested dataset is a TClientDataSet. The lines returned are those of the account
// row the cursor stands on.
TClientDataSet &Lines(TDataSet &Accounts)
{
    return *static_cast<TClientDataSet *>(
        static_cast<TDataSetField *>(Accounts.FieldByName(QStringLiteral("DetailCDS")))->NestedDataSet());
}
} // namespace

void TdmServerGLAccountHistory::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("GLNo"), ftInteger);
    FieldDefs.Add(QStringLiteral("GLName"), ftString, 80);
    // Not a column of the journal query: GetData sets it to 0 and ReadBeginBalances replaces that
    // where a balance is found.
    FieldDefs.Add(QStringLiteral("BeginBalance"), ftCurrency);
    // Postings exists on both levels: here it is the total GetData adds up, in DetailCDS it is the
    // amount of a single line.
    FieldDefs.Add(QStringLiteral("Postings"), ftCurrency);
    TFieldDefs &lines = FieldDefs.Add(QStringLiteral("DetailCDS"), ftDataSet).ChildDefs();
    lines.Add(QStringLiteral("JERecordNo"), ftLargeint);
    lines.Add(QStringLiteral("CreateDate"), ftDateTime);
    lines.Add(QStringLiteral("GLBranchNo"), ftInteger);
    lines.Add(QStringLiteral("JEDetailNo"), ftLargeint);
    lines.Add(QStringLiteral("Postings"), ftCurrency);
    lines.Add(QStringLiteral("CreditAmount"), ftCurrency);
    lines.Add(QStringLiteral("DebitAmount"), ftCurrency);
    lines.Add(QStringLiteral("PostDate"), ftDateTime);
    lines.Add(QStringLiteral("PaymentNo"), ftLargeint);
    lines.Add(QStringLiteral("ARCADJno"), ftLargeint);
    lines.Add(QStringLiteral("PayableNo"), ftLargeint);
    // The journal keeps remarks of up to 512 characters.
    lines.Add(QStringLiteral("Remarks"), ftString, 512);
    lines.Add(QStringLiteral("DtlRemarks"), ftString, 80);
}

void TdmServerGLAccountHistory::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftInteger, QStringLiteral("GLNo"));
    Params.CreateParam(ftInteger, QStringLiteral("GLGroup"));
    Params.CreateParam(ftDateTime, QStringLiteral("FromDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("ToDate"));
    Params.CreateParam(ftString, QStringLiteral("GLBranchList"));
    Params.CreateParam(ftString, QStringLiteral("GLBranchGroup"));
    Params.CreateParam(ftString, QStringLiteral("JEGroup"));
    Params.CreateParam(ftInteger, QStringLiteral("Format"));
    Params.CreateParam(ftString, QStringLiteral("SummaryRemarks"));
    // The two Cond parameters carry SQLProcs compare kinds as integers; null or a value below 1
    // switches the remark filter off.
    Params.CreateParam(ftInteger, QStringLiteral("SummaryRemarksCond"));
    Params.CreateParam(ftString, QStringLiteral("DetailRemarks"));
    Params.CreateParam(ftInteger, QStringLiteral("DetailRemarksCond"));
    Params.CreateParam(ftBoolean, QStringLiteral("PseudoPost"));
    Params.CreateParam(ftBoolean, QStringLiteral("ActiveOnly"));
    Params.CreateParam(ftBoolean, QStringLiteral("RunningBalance"));
}

// A from date of 2024-03-01 gives 2024-02-29, so entries made on the from date itself stay out of
// the opening balance and appear as lines only.
QDate TdmServerGLAccountHistory::BeginBalanceDate(const QDate &FromDate)
{
    return (FromDate.isValid() ? FromDate : QDate(1980, 1, 1)).addDays(-1);
}

// An invalid QDate is the sign for "no date" that the callers test with isValid(). Null
// parameters, unreadable dates and years up to 1900, such as 1899-12-30, all end up as that one
// case.
QDate TdmServerGLAccountHistory::ParamDate(const QString &Name)
{
    if (IsParamNull(Name))
        return {};
    const QDateTime value = GetParamAsDateTime(Name);
    return value.isValid() && value.date().year() > 1900 ? value.date() : QDate();
}

// Appends to WhereSQL and GeneratedParams without clearing them, so GetData has to empty both
// first. The conditions are joined with AND and use the aliases J, JD and GL of the statement in
// GetData.
void TdmServerGLAccountHistory::AddConditions()
{
    AddWhere(QStringLiteral("J.Agency_LinkNo=:AgencyNo"));
    TSQLParamMap dates;
    const QDate from = ParamDate(QStringLiteral("FromDate")), to = ParamDate(QStringLiteral("ToDate"));
    dates.Set(QStringLiteral("FromDate"), from.isValid() ? QVariant(from.startOfDay()) : QVariant())
        .Set(QStringLiteral("ToDate"), to.isValid() ? QVariant(to.startOfDay()) : QVariant());
    // Through the application server the dates arrive as text; the
    // statement binds them as dates.
    m_params.ParamByName(QStringLiteral("FromDate")).SetValue(dates.ParamValue(QStringLiteral("FromDate")));
    // An unusable date is stored back as null, so ReadBeginBalances later sees the same cleaned
    // from date as the line filter.
    m_params.ParamByName(QStringLiteral("ToDate")).SetValue(dates.ParamValue(QStringLiteral("ToDate")));
    AddWhere(SQLProcs::DateRangeWhere(QStringLiteral("J.CreationDate"), dates, QStringLiteral("FromDate"),
                                      QStringLiteral("ToDate"), false, DatabaseDM().DBType()));
    // Entries of type 4 and above are left out whatever the request asks for.
    AddWhere(QStringLiteral("J.JEType_LinkNo<4"));
    // Entries without a post date are listed only when PseudoPost is set; a null parameter counts
    // as false. ReadBeginBalances passes the same choice on as Y or N, so lines and opening
    // balance follow one rule.
    if (IsParamNull(QStringLiteral("PseudoPost")) || !GetParamAsBoolean(QStringLiteral("PseudoPost")))
        AddWhere(QStringLiteral("J.PostDate Is Not Null"));
    // A group wins over a single account when both are given, and with neither all accounts are
    // listed. ReadBeginBalances repeats this precedence, so the two have to be changed together.
    if (!IsParamNull(QStringLiteral("GLGroup")))
        AddWhere(QStringLiteral("JD.GL_LinkNo In (select gl_linkno from glacctgroups where groups_linkno=:GLGroup "
                                "and agency_linkno=:AgencyNo)"));
    else if (!IsParamNull(QStringLiteral("GLNo")))
        AddWhere(QStringLiteral("JD.GL_LinkNo=:GLNo"));
    const QString branchGroup =
        IsParamNull(QStringLiteral("GLBranchGroup")) ? QString() : GetParamAsString(QStringLiteral("GLBranchGroup"));
    const QString branchList =
        IsParamNull(QStringLiteral("GLBranchList")) ? QString() : GetParamAsString(QStringLiteral("GLBranchList"));
    // A branch group wins over a branch list; blank text in both means no branch condition.
    if (!branchGroup.trimmed().isEmpty()) {
        // The group arrives as text but is bound as a number under a name of its own. Text that is
        // not a number becomes 0 in toLongLong.
        GeneratedParams.insert(QStringLiteral("GLBRANCHGROUPNO"), branchGroup.trimmed().toLongLong());
        AddWhere(QStringLiteral("jd.branch_linkno in (select glbranch_linkno from glbranchgroups where "
                                "groups_linkno=:GLBranchGroupNo and agency_linkno=:AgencyNo)"));
    } else if (!branchList.trimmed().isEmpty()) {
        // The branch numbers arrive as a plain list and are bound one by one.
        int count = 0;
        QString set;
        GetListParamAsSQLSet(QStringLiteral("GLBranchList"), count, set, true);
        AddWhere(QStringLiteral("jd.branch_linkNo in ") + set);
    }
    // Adds one remark condition, or none when the request is incomplete. The blank and not-blank
    // kinds need no text; any other kind with empty text is skipped instead of being compared with
    // an empty string.
    const auto remarks = [this](const QString &Column, const QString &Text, const QString &Cond) {
        const int type = IsParamNull(Cond) ? -1 : GetParamAsInteger(Cond);
        if (type < 1)
            return;
        const bool needsText = type != SQLProcs::scBlank && type != SQLProcs::scNotBlank;
        if (needsText && (IsParamNull(Text) || GetParamAsString(Text).isEmpty()))
            return;
        AddStringCompareWhere(Column, Text, false, true, false, type);
    };
    remarks(QStringLiteral("J.Remarks"), QStringLiteral("SummaryRemarks"), QStringLiteral("SummaryRemarksCond"));
    remarks(QStringLiteral("JD.Remarks"), QStringLiteral("DetailRemarks"), QStringLiteral("DetailRemarksCond"));
    // The one JEGroup value may match the entry's group or the line's group, hence the parentheses
    // around the OR: without them it would break out of the AND chain and let in rows that fail
    // the agency or date condition.
    if (!IsParamNull(QStringLiteral("JEGroup")) && !GetParamAsString(QStringLiteral("JEGroup")).isEmpty()) {
        AddWhere(QLatin1Char('(') +
                 BuildStringCompareSQL(QStringLiteral("J.JEGroup"), QStringLiteral("JEGroup"), false, true, false,
                                       SQLProcs::scEqual) +
                 QStringLiteral(" OR ") +
                 BuildStringCompareSQL(QStringLiteral("JD.JEDtlGroup"), QStringLiteral("JEGroup"), false, true, false,
                                       SQLProcs::scEqual) +
                 QLatin1Char(')'));
        // On top of the match, at least one of the two groups has to be filled.
        AddWhere(QStringLiteral("((J.JEGroup Is Not Null and J.JEGroup<>'') Or (JD.JEDtlGroup Is Not Null and "
                                "JD.JEDtlGroup<>''))"));
    }
    if (!IsParamNull(QStringLiteral("ActiveOnly")) && GetParamAsBoolean(QStringLiteral("ActiveOnly")))
        AddWhere(QStringLiteral("GL.GLActive='Y'"));
}

void TdmServerGLAccountHistory::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    // Conditions left from an earlier call would otherwise be combined with the new ones.
    WhereSQL.clear();
    GeneratedParams.clear();
    AddConditions();
    // The journal, its accounts and the records it was written for are the
    // agency's own.
    const QString sql =
        QStringLiteral(
            "select J.JERecordNo, J.CreationDate CreateDate, JD.GL_Linkno GLNo, JD.Branch_LinkNo GLBranchNo, "
            "JD.JEDetailNo, JD.Amount Postings, JD.CreditAmount, JD.DebitAmount, J.PostDate, GL.GLName, "
            "J.Remarks, JD.Remarks DtlRemarks, "
            "(select min(P.PaymentNo) from Payment P where P.JERecord_LinkNo=J.JERecordNo and "
            "P.Agency_LinkNo=J.Agency_LinkNo) PaymentNo, "
            "cast(null as bigint) ARCADJno, "
            "(select min(PB.PayableNo) from Payable PB where PB.JERecord_LinkNo=J.JERecordNo and "
            "PB.Agency_LinkNo=J.Agency_LinkNo) PayableNo "
            "from JE J join JEDtl JD on JD.JERecord_LinkNo=J.JERecordNo "
            "join GL on GL.GLNo=JD.GL_LinkNo and GL.Agency_LinkNo=J.Agency_LinkNo %1 "
            "order by JD.GL_LinkNo, J.CreationDate, J.JERecordNo, JD.JEDetailNo")
            .arg(SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND")));
    // The flat rows are split on GLNo into one account row each, with the journal lines nested in
    // DetailCDS. The subselects in the statement use min(), so an entry with several payments or
    // payables still gives one row per line, showing the lowest number, and null when there is
    // none. ARCADJno is always null.
    ProcessMasterDetailQuery(MainQuery, DataSet, sql, QStringLiteral("GLNo"), {QStringLiteral("DetailCDS")},
                             QStringLiteral("BeginBalance"), true, true, 0, 0, 0, nullptr, true);
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        TClientDataSet &lines = Lines(DataSet);
        // Summed as whole integers, so no rounding creeps in: lines of 1500, -400 and 250 give
        // 1350.
        qint64 postings = 0;
        for (lines.First(); !lines.Eof(); lines.Next())
            postings += lines.FieldByName(QStringLiteral("Postings"))->AsCurrency();
        DataSet.Edit();
        DataSet.FieldByName(QStringLiteral("Postings"))->SetAsCurrency(postings);
        // The default for accounts the balance query does not return; it leaves out those whose
        // balance is zero.
        DataSet.FieldByName(QStringLiteral("BeginBalance"))->SetAsCurrency(0);
        DataSet.Post();
    }
    // Without listed accounts there is nothing to attach a balance to, so the balance query is not
    // run.
    if (DataSet.RecordCount() > 0)
        ReadBeginBalances(DataSet);
    // The loops leave the cursor at the end; the caller gets the dataset on its first account.
    DataSet.First();
}

// Only updates accounts that already have listed lines. An account with an opening balance but no
// lines in the range is not added.
void TdmServerGLAccountHistory::ReadBeginBalances(TClientDataSet &DataSet)
{
    // Every branch, remark and group counts: the filters narrow the listed
    // lines only.
    const bool group = !IsParamNull(QStringLiteral("GLGroup"));
    const bool oneAccount = !group && !IsParamNull(QStringLiteral("GLNo"));
    const qint64 account = oneAccount ? qint64(GetParamAsInteger(QStringLiteral("GLNo"))) : 0;
    // The text becomes the two account bounds of the procedure call: account 1200 gives "1200,
    // 1200", while a group or an open request spans 1000 to 9999.
    const QString range = oneAccount ? QStringLiteral("%1, %1").arg(account) : QStringLiteral("1000, 9999");
    const bool pseudo = !IsParamNull(QStringLiteral("PseudoPost")) && GetParamAsBoolean(QStringLiteral("PseudoPost"));
    // An account can come back in several rows, so they are summed per account. The cast to bigint
    // matches the AsLargeInt read below.
    DetailQuery.SetSQL(
        QStringLiteral("select b.glno, cast(sum(b.balance-b.jdamountsum) as bigint) beginbalance from "
                       "balancesheetasof1(cast(:BeginDate as date), :PseudoPost, %1, %2, :GLGroup, :AgencyNo) b "
                       "group by b.glno having sum(b.balance-b.jdamountsum)<>0")
            .arg(range, group ? QStringLiteral("'Y'") : QStringLiteral("'N'")));
    DetailQuery.SetParam(QStringLiteral("BeginDate"),
                         BeginBalanceDate(ParamDate(QStringLiteral("FromDate"))).startOfDay());
    DetailQuery.SetParam(QStringLiteral("PseudoPost"), pseudo ? QStringLiteral("Y") : QStringLiteral("N"));
    // Without a group the parameter is bound as null, next to the 'N' written into the call.
    DetailQuery.SetParam(QStringLiteral("GLGroup"),
                         group ? QVariant(qint64(GetParamAsInteger(QStringLiteral("GLGroup")))) : QVariant());
    SetAgencyParam(DetailQuery);
    OpenQuery(DetailQuery, true);
    // The balances are copied into a hash and the query is closed before the result is edited, so
    // each account then needs one lookup instead of a query of its own.
    QHash<qint64, qint64> balances;
    for (TQueryResultDataSet *rows = DetailQuery.Rows(); rows && !rows->Eof(); rows->Next())
        balances.insert(rows->Fields(0)->AsLargeInt(), rows->Fields(1)->AsLargeInt());
    DetailQuery.Close();
    for (DataSet.First(); !DataSet.Eof(); DataSet.Next()) {
        const auto found = balances.constFind(DataSet.FieldByName(QStringLiteral("GLNo"))->AsLargeInt());
        // The account keeps the 0 set in GetData.
        if (found == balances.constEnd())
            continue;
        DataSet.Edit();
        DataSet.FieldByName(QStringLiteral("BeginBalance"))->SetAsCurrency(*found);
        DataSet.Post();
    }
}
