/*
 * Binds the purge behaviour inherited from TDMBaseLocalPurge to the server module
 * TdmServerPurgeJE.
 */
#pragma once

#include "ledger/client/TDMBaseLocalPurge.h"

class TDMLocalPurgeJE : public TDMBaseLocalPurge
{
    VESKO_CLIENT_DM("TDMLocalPurgeJE", "TdmServerPurgeJE")
public:
    using TDMBaseLocalPurge::TDMBaseLocalPurge;
};
