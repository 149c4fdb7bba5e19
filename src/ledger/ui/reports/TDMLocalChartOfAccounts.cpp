/*
 * Registers the chart-of-accounts module, whose report behaviour is inherited from
 * TDMLocalBaseGLReport.
 */
#include "ledger/ui/reports/TDMLocalChartOfAccounts.h"

#include "framework/client/ClientModuleRegistration.h"

VESKO_REGISTER_CLIENT_DM(TDMLocalChartOfAccounts, "")
