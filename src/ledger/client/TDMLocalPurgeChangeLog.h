/*
 * Binds the shared purge client to the server module TdmServerPurgeChangeLog.
 */
#pragma once

#include "ledger/client/TDMBaseLocalPurge.h"

class TDMLocalPurgeChangeLog : public TDMBaseLocalPurge
{
    VESKO_CLIENT_DM("TDMLocalPurgeChangeLog", "TdmServerPurgeChangeLog")
public:
    using TDMBaseLocalPurge::TDMBaseLocalPurge;
};
