/*
 * Binds the shared purge client to the server module TdmServerPurgeCCData.
 */
#pragma once

#include "ledger/client/TDMBaseLocalPurge.h"

class TDMLocalPurgeCCData : public TDMBaseLocalPurge
{
    VESKO_CLIENT_DM("TDMLocalPurgeCCData", "TdmServerPurgeCCData")
public:
    using TDMBaseLocalPurge::TDMBaseLocalPurge;
};
