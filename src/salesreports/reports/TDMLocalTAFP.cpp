/*
 * Fetches the TAFP bookings and orders them by the SortBy parameter.
 */
#include "salesreports/reports/TDMLocalTAFP.h"

#include "framework/client/ClientModuleRegistration.h"
#include "platform/dataset/ClientDataSet.h"
#include "platform/dataset/Params.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalTAFP, "")

void TDMLocalTAFP::RunQuery()
{
    TDMLocalBaseReport::RunQuery();
    const TParam *sort = GetParams().FindParam(QStringLiteral("SortBy"));
    // Only 1 selects document order; a missing, null or other value sorts by vendor name, with
    // ConfirmNo ranking one vendor's bookings.
    const bool byDocument = sort && !sort->IsNull() && sort->AsInteger() == 1;
    GetMainQueryDataset()->SetIndexFieldNames(byDocument ? QStringLiteral("ConfirmNo")
                                                         : QStringLiteral("VendorName;ConfirmNo"));
    GetMainQueryDataset()->First();
}
