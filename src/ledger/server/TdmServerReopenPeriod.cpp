/*
 * Reopens closed periods by turning end-of-period and year-end entries back into ordinary ones.
 * CheckEOPDate tells whether a date can be reopened; ReopenEOP does the work in one transaction
 * and does not repeat that check. Both send their SQL through Run, which binds the parameters and
 * the agency.
 */
#include "ledger/server/TdmServerReopenPeriod.h"

#include "database/session/BaseDatabaseDM.h"
#include "framework/server/ServerModuleRegistration.h"
#include "platform/Exception.h"
#include "platform/dataset/Field.h"

#include <vector>

VESKO_REGISTER_SERVER_MODULE(TdmServerReopenPeriod)

void TdmServerReopenPeriod::Run(TModuleQuery &Query, const QString &Sql, const QVariantMap &Params)
{
    Query.SetSQL(Sql);
    for (auto it = Params.cbegin(); it != Params.cend(); ++it)
        Query.SetParam(it.key(), it.value());
    SetAgencyParam(Query);
    LogQueryStart(Query);
    LogQueryParams(Query);
    // A reading query is left open for the caller, who fetches the rows and closes it.
    if (Query.Writes)
        ExecuteQuery(Query);
    else
        OpenQuery(Query, false);
}

void TdmServerReopenPeriod::CheckEOPDate(const QDateTime &EOPDate)
{
    const QString action = QStringLiteral("CheckEOPDate");
    if (!EOPDate.isValid())
        throw Exception(QStringLiteral("No End-Of-Period Exists For Specified Date"));
    GrabDatabaseConnection(action);
    bool found = false;
    try {
        // The entry must have an earlier end of period before it, so the agency's first one is
        // refused with the same message as a date that has none.
        Run(GetEOPQuery,
            QStringLiteral("select jerecordno from je where jetype_linkno=2 and creationdate=:eopdate and "
                           "agency_linkno=:agencyno and exists (select jerecordno from je where jetype_linkno=2 and "
                           "creationdate<:eopdate and agency_linkno=:agencyno)"),
            {{QStringLiteral("eopdate"), EOPDate.date()}});
        found = !GetEOPQuery.Eof();
        GetEOPQuery.Close();
    } catch (...) {
        GetEOPQuery.Close();
        ReleaseDatabaseConnection(action);
        throw;
    }
    ReleaseDatabaseConnection(action);
    // Raised only after the connection has been released, so a refusal does not keep it.
    if (!found)
        throw Exception(QStringLiteral("No End-Of-Period Exists For Specified Date"));
}

void TdmServerReopenPeriod::ReopenEOP(const QDateTime &EOPDate)
{
    const QString action = QStringLiteral("ReopenEOP");
    const QDate through = EOPDate.date();
    StartDBTransaction(action);
    try {
        struct TClose
        {
            qint64 RecNo;
            QDate Date;
            int Type;
        };
        std::vector<TClose> closes;
        // The date order matters below: the first row is the earliest close, and the loop stops at
        // the first one past the date. On the same day an end of period (2) comes before a year
        // end (3).
        Run(GetEOPQuery,
            QStringLiteral("select jerecordno, creationdate, jetype_linkno from je where jetype_linkno in (2,3) and "
                           "agency_linkno=:agencyno order by creationdate, jetype_linkno"),
            {});
        for (TQueryResultDataSet &q = *GetEOPQuery.Rows(); !q.Eof(); q.Next())
            closes.push_back({q.FieldByName(QStringLiteral("jerecordno"))->AsLargeInt(),
                              q.FieldByName(QStringLiteral("creationdate"))->AsDateTime().date(),
                              q.FieldByName(QStringLiteral("jetype_linkno"))->AsInteger()});
        GetEOPQuery.Close();
        // Nothing is deleted: the entry keeps its number and becomes type 1.
        auto purge = [&](qint64 RecNo) {
            Run(PurgeEOPJE,
                QStringLiteral("Update JE Set JEType_LinkNo=1 Where JEType_LinkNo in (2,3) and JERecordNo=:JERecNo and "
                               "Agency_LinkNo=:AgencyNo"),
                {{QStringLiteral("JERecNo"), RecNo}});
        };
        // With closes on 31 January, 28 February and 31 March and a reopening through 28 February,
        // the loop starts at February, changes it and stops with i at March.
        size_t i = closes.empty() ? 0 : 1;
        for (; i < closes.size() && closes[i].Date <= through; ++i)
            purge(closes[i].RecNo);
        // The earliest close is changed last and whatever its date, so it still stands before the
        // others while they are being changed.
        if (!closes.empty())
            purge(closes.front().RecNo);
        // Only an end of period among the remaining closes counts; a year end alone calls for no
        // new opening close.
        bool laterEndOfPeriod = false;
        for (size_t k = i; k < closes.size(); ++k)
            laterEndOfPeriod = laterEndOfPeriod || closes[k].Type == 2;
        if (laterEndOfPeriod) {
            // The later end of period needs one before it, which the changes above have removed.
            // In the example a type-2 entry without lines, posted on its own date, is added on 1
            // March.
            const qint64 recNo = DatabaseDM().GetGeneratorValue(QStringLiteral("JENo_Generator"), 1);
            Run(InsertDummyJE,
                QStringLiteral("Insert Into JE (JERecordNo, Agency_LinkNo, JEType_LinkNo, CreationDate, PostDate, "
                               "Remarks) Values (:JERecNo, :AgencyNo, 2, :CreateDate, :CreateDate, :Remarks)"),
                {{QStringLiteral("JERecNo"), recNo},
                 {QStringLiteral("CreateDate"), through.addDays(1)},
                 {QStringLiteral("Remarks"), QStringLiteral("Beginning Period Close")}});
        }
        // The agency's end-of-period date follows its latest remaining end
        // of period.
        Run(UpdateEOPDateQuery,
            QStringLiteral("update vesko_global set eopdate=(select max(creationdate) from je where jetype_linkno=2 "
                           "and agency_linkno=:agencyno) where agency_linkno=:agencyno"),
            {});
        // If no end of period remains, max gives null and the agency's date has been cleared by
        // now.
        CommitDBTransaction(action);
    } catch (...) {
        GetEOPQuery.Close();
        RollbackDBTransaction(action);
        throw;
    }
}
