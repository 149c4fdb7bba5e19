/*
 * Binds the purge behaviour inherited from TDMBaseLocalPurge to the server module
 * TdmServerPurgeInvoice.
 */
#pragma once

#include "ledger/client/TDMBaseLocalPurge.h"

class TDMLocalPurgeInvoice : public TDMBaseLocalPurge
{
    VESKO_CLIENT_DM("TDMLocalPurgeInvoice", "TdmServerPurgeInvoice")
public:
    using TDMBaseLocalPurge::TDMBaseLocalPurge;
};
