/*
 * Reads the interface log into a client dataset with one generated select. The request's
 * parameters become where conditions whose values go into GeneratedParams, and GetData puts the
 * conditions into the query text and runs it. Conditions and values pile up in shared members, so
 * GetData empties both before it collects them anew. The agency condition is added on every
 * request; the other filters drop out when their parameter is null.
 */
#include "ledger/server/TdmServerInterfaceDownloadProcessLog.h"

#include "foundation/sql/SQLProcs.h"
#include "framework/server/ServerModuleRegistration.h"
#include "framework/server/ServerSQL.h"
#include "platform/Exception.h"
#include "platform/dataset/ClientDataSet.h"

VESKO_REGISTER_SERVER_MODULE(TdmServerInterfaceDownloadProcessLog)

void TdmServerInterfaceDownloadProcessLog::CreateFieldDefs(TFieldDefs &FieldDefs)
{
    FieldDefs.Add(QStringLiteral("Time_Stamp"), ftDateTime);
    FieldDefs.Add(QStringLiteral("Msg_Source"), ftLargeint);
    FieldDefs.Add(QStringLiteral("Msg_Type"), ftInteger);
    FieldDefs.Add(QStringLiteral("Msg_Category"), ftInteger);
    FieldDefs.Add(QStringLiteral("Msg"), ftString, 255);
    FieldDefs.Add(QStringLiteral("RecLoc"), ftString, 6);
    FieldDefs.Add(QStringLiteral("InvoiceNo"), ftLargeint);
    FieldDefs.Add(QStringLiteral("GDSSeqNo"), ftString, 20);
    FieldDefs.Add(QStringLiteral("Interface_LinkNo"), ftLargeint);
}

void TdmServerInterfaceDownloadProcessLog::CreateParams(TParams &Params)
{
    TdmBaseDSProvider::CreateParams(Params);
    Params.CreateParam(ftDateTime, QStringLiteral("StartDate"));
    Params.CreateParam(ftDateTime, QStringLiteral("EndDate"));
    Params.CreateParam(ftInteger, QStringLiteral("IncLogs"));
    Params.CreateParam(ftString, QStringLiteral("CategoryList"));
    Params.CreateParam(ftInteger, QStringLiteral("SortBy"));
}

void TdmServerInterfaceDownloadProcessLog::AddConditions()
{
    AddWhere(QStringLiteral("M.Agency_LinkNo=:AgencyNo"));
    // A null parameter becomes an invalid QDateTime, so the branches below need a single test for
    // an absent bound.
    const auto stamp = [this](const QString &Name) {
        return IsParamNull(Name) ? QDateTime() : GetParamAsDateTime(Name);
    };
    const QDateTime start = stamp(QStringLiteral("StartDate")), end = stamp(QStringLiteral("EndDate"));
    // The end is the midnight after the last day: an entry stamped then
    // belongs to the next day.
    if (start.isValid() && end.isValid()) {
        // Bounds given in reverse are swapped: start 5 May and end 3 May select from 3 May up to,
        // but not including, 5 May.
        GeneratedParams.insert(QStringLiteral("RANGESTART"), qMin(start, end));
        GeneratedParams.insert(QStringLiteral("RANGEEND"), qMax(start, end));
        // With equal bounds the half-open range would be empty, so the entries stamped at exactly
        // that moment are taken instead.
        AddWhere(start == end ? QStringLiteral("M.Time_Stamp=:RANGESTART")
                              : QStringLiteral("M.Time_Stamp>=:RANGESTART and M.Time_Stamp<:RANGEEND"));
    } else if (start.isValid()) {
        GeneratedParams.insert(QStringLiteral("RANGESTART"), start);
        AddWhere(QStringLiteral("M.Time_Stamp>=:RANGESTART"));
    } else if (end.isValid()) {
        GeneratedParams.insert(QStringLiteral("RANGEEND"), end);
        AddWhere(QStringLiteral("M.Time_Stamp<:RANGEEND"));
    }
    // Null and negative numbers leave both kinds in; 0 keeps the entries whose source is 0, a
    // positive number those with another source.
    const int logs = IsParamNull(QStringLiteral("IncLogs")) ? -1 : GetParamAsInteger(QStringLiteral("IncLogs"));
    if (logs == 0)
        AddWhere(QStringLiteral("M.Msg_Source=0"));
    else if (logs > 0)
        AddWhere(QStringLiteral("M.Msg_Source<>0"));
    const QString list =
        IsParamNull(QStringLiteral("CategoryList")) ? QString() : GetParamAsString(QStringLiteral("CategoryList"));
    if (!list.trimmed().isEmpty()) {
        // Category numbers only, bound one by one.
        QVariantList numbers;
        for (const QString &item : ServerSQL::SplitList(list)) {
            bool ok = false;
            // One item that is not a number fails the whole request: "3,x" throws and does not
            // quietly return category 3 alone.
            const int n = item.trimmed().toInt(&ok);
            if (!ok)
                throw Exception(QStringLiteral("Invalid category list: ") + list);
            numbers << n;
        }
        // The brackets keep the value list one unit when the conditions are joined with AND.
        AddWhere(QLatin1Char('(') +
                 ServerSQL::BoundValueList(QStringLiteral("M.Msg_Category"), QStringLiteral("LOGCATEGORY"), numbers,
                                           GeneratedParams) +
                 QLatin1Char(')'));
    }
}

void TdmServerInterfaceDownloadProcessLog::GetData(TClientDataSet &DataSet, TDataSet *SourceQuery)
{
    TdmBaseDSProvider::GetData(DataSet, SourceQuery);
    WhereSQL.clear();
    GeneratedParams.clear();
    AddConditions();
    // The sequence number comes from a sub-select, not a join, so an entry without a matching
    // interface record is still listed, with a null number. Entries with the same stamp are
    // ordered by interface record and then by RecNo.
    const QString sql =
        QStringLiteral("select M.Time_Stamp, M.Msg_Source, M.Msg_Type, M.Msg_Category, M.Msg, M.RecLoc, M.InvoiceNo, "
                       "(select IT.GDSSeqNo from Interface_Text IT where IT.RecNo=M.Interface_LinkNo and "
                       "IT.Agency_LinkNo=M.Agency_LinkNo) GDSSeqNo, M.Interface_LinkNo from Interface_Msg M %1 order "
                       "by M.Time_Stamp, M.Interface_LinkNo, M.RecNo")
            .arg(SQLProcs::WhereClause(WhereSQL, QStringLiteral("AND")));
    ProcessMasterQuery(MainQuery, DataSet, true, 0, 0, 0, true, QString(), sql);
    DataSet.First();
}
