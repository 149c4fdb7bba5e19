/*
 * Fetches the default year-end date from the server, in process or over the channel; the rest of
 * the module's behaviour is inherited.
 */
#include "ledger/client/TDMLocalYearEnd.h"

#include "foundation/datasetjson/TransportValues.h"
#include "ledger/server/TdmServerYearEnd.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalYearEnd, "")

QDateTime TDMLocalYearEnd::CalculateYearEndDefault()
{
    return CallServer(QStringLiteral("TDMLocalYearEnd.CalculateYearEndDefault"), [&] {
        // Both paths must return QDateTime, as the lambda's return type is deduced.
        if (auto *server = dynamic_cast<TdmServerYearEnd *>(LocalAppServer()))
            return server->CalculateYearEndDefault();
        return TransportValues::ToDateTime(Channel().Call(QStringLiteral("CalculateYearEndDefault")));
    });
}
