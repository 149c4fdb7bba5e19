/*
 * Binds the purge behaviour inherited from TDMBaseLocalPurge to the server module
 * TdmServerPurgePNRHistory.
 */
#pragma once

#include "ledger/client/TDMBaseLocalPurge.h"

class TDMLocalPurgePNRHistory : public TDMBaseLocalPurge
{
    VESKO_CLIENT_DM("TDMLocalPurgePNRHistory", "TdmServerPurgePNRHistory")
public:
    using TDMBaseLocalPurge::TDMBaseLocalPurge;
};
