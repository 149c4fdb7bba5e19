/*
 * Runs the card audit query and then orders the rows on the client by the user's choice. RunQuery
 * reads that choice from the query's own parameters.
 */
#include "reconciliation/reports/TDMLocalCCAudit.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalCCAudit, "")

QString TDMLocalCCAudit::SortFields(int AuditType, int SortBy)
{
    switch (SortBy) {
    case 1:
        return QStringLiteral("name;time_stamp");
    case 2:
        return QStringLiteral("userid;time_stamp");
    // The third choice depends on the audit type: oldvalue for type 0, recno for the others.
    // time_stamp orders rows with equal values.
    case 3:
        return AuditType == 0 ? QStringLiteral("oldvalue;time_stamp") : QStringLiteral("recno;time_stamp");
    default:
        return QStringLiteral("time_stamp");
    }
}

void TDMLocalCCAudit::RunQuery()
{
    TDMLocalBaseReport::RunQuery();
    TParams &p = GetParams();
    const auto value = [&p](const char *Name) {
        const TParam *param = p.FindParam(QString::fromLatin1(Name));
        // A missing or null parameter counts as 0, which leads to plain time order.
        return param && !param->IsNull() ? param->AsInteger() : 0;
    };
    GetMainQueryDataset()->SetIndexFieldNames(SortFields(value("AuditType"), value("SortBy")));
    GetMainQueryDataset()->First();
}
