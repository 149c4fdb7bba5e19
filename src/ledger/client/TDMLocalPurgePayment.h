/*
 * Binds the purge behaviour inherited from TDMBaseLocalPurge to the server module
 * TdmServerPurgePayment.
 */
#pragma once

#include "ledger/client/TDMBaseLocalPurge.h"

class TDMLocalPurgePayment : public TDMBaseLocalPurge
{
    VESKO_CLIENT_DM("TDMLocalPurgePayment", "TdmServerPurgePayment")
public:
    using TDMBaseLocalPurge::TDMBaseLocalPurge;
};
