/*
 * Fetches journal entries with their lines nested beneath them, using one flat select that is
 * split into master and detail rows. GetData clears the shared conditions and bound values, lets
 * AddConditions collect them for the request, and hands the finished query to
 * ProcessMasterDetailQuery. The filters have an order of precedence: a list of entry numbers
 * replaces the other filters, and a single entry number replaces type and status.
 */
#include "ledger/server/TdmServerJournalEntryAnalysis.h"

#include "database/session/BaseDatabaseDM.h"
#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerSQL.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerJournalEntryAnalysis)

void TdmServerJournalEntryAnalysis::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("CreationDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("PostDate"), ftDateTime);
    FieldDefs.Add(QStringLiteral("JERecordNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Remarks"), ftString, 512);
    FieldDefs.Add(QStringLiteral("PaymentNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("PayableNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("ARCAdjNo"), ftLargeint);
    // The nested dataset's name is given again in GetData as the detail to fill, so the two must
    // stay the same. The field names match the column names and aliases of the select.
    TFieldDefs &lines = FieldDefs.Add(QStringLiteral("JEDtlQuery"), ftDataSet).ChildDefs();
    lines.Add(QStringLiteral("GL_LinkNo"), ftInteger);
    // The chart holds names of up to 80 characters.
    lines.Add(QStringLiteral("GLName"), ftString, 80);
    lines.Add(QStringLiteral("DebitAmount"), ftLargeint);
    lines.Add(QStringLiteral("CreditAmount"), ftLargeint);
    // The entry has a Remarks field of its own, so the line's text travels under the alias
    // DtlRemarks.
    lines.Add(QStringLiteral("DtlRemarks"), ftString, 512);
    lines.Add(QStringLiteral("Branch_LinkNo"), ftInteger);
    lines.Add(QStringLiteral("IndexNo"), ftInteger);
}

void TdmServerJournalEntryAnalysis::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftDateTime, QStringLiteral("FromDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("ToDate"));
    Params.CreateParam(ftInteger, QStringLiteral("JEType"));
    Params.CreateParam(ftInteger, QStringLiteral("JEStatus"));
    Params.CreateParam(ftInteger, QStringLiteral("JERecNo"));
    Params.CreateParam(ftString, QStringLiteral("JERecNoList"));
}

QDateTime TdmServerJournalEntryAnalysis::DateParam(const QString &Name)
{
    if (IsParamNull(Name))
        return {};
    const QDateTime value = GetParamAsDateTime(Name);
    // Dates up to the end of 1900 count as not given: 31 December 1900 comes back as a null date,
    // 1 January 1901 is used. Placeholder dates from the caller therefore do not narrow the
    // search.
    return value.isValid() && value.date().year() > 1900 ? value : QDateTime();
}

void TdmServerJournalEntryAnalysis::AddConditions()
{
    AddWhere(QStringLiteral("J.Agency_LinkNo=:AgencyNo"));
    const QString list = IsParamNull(QStringLiteral("JERecNoList")) ? QString()
                                                                     : GetParamAsString(QStringLiteral("JERecNoList"));
    // A list made only of spaces is treated as absent, and the filters below then apply.
    if (!list.trimmed().isEmpty()) {
        // The numbers are bound one by one; anything else is refused.
        QVariantList numbers;
        for (const QString &item : ServerSQL::SplitList(list)) {
            bool ok = false;
            const qint64 n = item.toLongLong(&ok);
            if (!ok)
                throw Exception(QStringLiteral("Invalid Journal Entry Number: ") + item);
            numbers << n;
        }
        AddWhere(QLatin1Char('(') +
                 ServerSQL::BoundValueList(QStringLiteral("J.JERecordNo"), QStringLiteral("JERECNOLIST"), numbers,
                                           GeneratedParams) +
                 QLatin1Char(')'));
        // Dates, number, type and status are ignored once a list is given, so listed entries
        // appear whatever their date or state. The agency condition is already in place and still
        // holds.
        return;
    }
    TSQLParamMap dates;
    // The cleaned dates are used here, not the raw parameters, so that a date DateParam rejects
    // sets no bound.
    dates.Set(QStringLiteral("FromDate"), DateParam(QStringLiteral("FromDate")))
        .Set(QStringLiteral("ToDate"), DateParam(QStringLiteral("ToDate")));
    AddWhere(SQLProcs::DateRangeWhere(QStringLiteral("J.CreationDate"), dates, QStringLiteral("FromDate"),
                                      QStringLiteral("ToDate"), false, DatabaseDM().DBType()));
    // Null and 0 both mean that no single entry is asked for. The date range was added before
    // this, so an entry number with dates outside its creation date finds nothing.
    const int recNo = IsParamNull(QStringLiteral("JERecNo")) ? 0 : GetParamAsInteger(QStringLiteral("JERecNo"));
    if (recNo != 0) {
        AddWhere(QStringLiteral("J.JERecordNo=:JERecNo"));
        return;
    }
    // Null, 0 and negative numbers leave the type open.
    const int type = IsParamNull(QStringLiteral("JEType")) ? 0 : GetParamAsInteger(QStringLiteral("JEType"));
    if (type >= 1)
        AddWhere(QStringLiteral("J.JEType_LinkNo=:JEType"));
    // 1 selects unposted entries and 2 posted ones; null and other values list both.
    const int status = IsParamNull(QStringLiteral("JEStatus")) ? 0 : GetParamAsInteger(QStringLiteral("JEStatus"));
    // Posted means posted, whatever day the entry was posted on.
    if (status == 1)
        AddWhere(QStringLiteral("J.PostDate is null"));
    else if (status == 2)
        AddWhere(QStringLiteral("J.PostDate is not null"));
}

void TdmServerJournalEntryAnalysis::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    // Both members keep their content between calls. Without the clearing, a second request would
    // also carry the conditions and values of the first.
    WhereSQL.clear();
    GeneratedParams.clear();
    AddConditions();
    // Entries reached through an adjustment would name it here once that
    // record is kept; until then the column stays empty.
    const QString sql =
        QStringLiteral(
            "Select J.CreationDate, J.PostDate, J.JERecordNo, J.Remarks Remarks, (select G.GLName from GL G where "
            "G.GLNo =JD.GL_LinkNo and G.Agency_LinkNo=JD.Agency_LinkNo) GLName, JD.GL_LinkNo, JD.CreditAmount, "
            "JD.DebitAmount, JD.Branch_LinkNo, JD.Remarks DtlRemarks, (select min(P.PaymentNo) from Payment P where "
            "P.JERecord_LinkNo=J.JERecordNo) PaymentNo, (select min(Pb.PayableNo) from Payable Pb where "
            "PB.JERecord_LinkNo=J.JERecordNo) PayableNo, cast(null as bigint) ARCAdjNo, JD.IndexNo from JE J Join "
            "JEDtl JD On JD.JERecord_LinkNo=J.JERecordNo and JD.FC_LinkNo Is Null %1 order by J.JERecordNo, "
            "JD.IndexNo, JD.JEDetailNo")
            .arg(SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND")));
    // The select repeats the entry's columns on each line, and JERecordNo tells which rows belong
    // to one entry; its place at the head of the sort keeps those rows together. Payment and
    // payable numbers come from min() sub-selects, because joins would repeat the lines of an
    // entry with several payments; such an entry shows the lowest number. Entries whose lines all
    // have an FC_LinkNo do not appear, since the inner join leaves them no line.
    ProcessMasterDetailQuery(MainQuery, DataSet, sql, QStringLiteral("JERecordNo"), {QStringLiteral("JEDtlQuery")},
                             QString(), true, true, 0, 0, 0, nullptr, true);
    DataSet.First();
}
