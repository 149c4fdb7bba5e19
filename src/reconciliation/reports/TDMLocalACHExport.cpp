#include "reconciliation/reports/TDMLocalACHExport.h"

#include "framework/client/ClientModuleRegistration.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalACHExport, "")
