/*
 * Binds the purge behaviour inherited from TDMBaseLocalPurge to the server module
 * TdmServerPurgeInterfaceLogs.
 */
#pragma once

#include "ledger/client/TDMBaseLocalPurge.h"

class TDMLocalPurgeInterfaceLogs : public TDMBaseLocalPurge
{
    VESKO_CLIENT_DM("TDMLocalPurgeInterfaceLogs", "TdmServerPurgeInterfaceLogs")
public:
    using TDMBaseLocalPurge::TDMBaseLocalPurge;
};
