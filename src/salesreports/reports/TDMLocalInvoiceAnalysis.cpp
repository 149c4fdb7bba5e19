/*
 * Registers the invoice analysis module, which inherits its query behaviour unchanged.
 */
#include "salesreports/reports/TDMLocalInvoiceAnalysis.h"

#include "framework/client/ClientModuleRegistration.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalInvoiceAnalysis, "")
