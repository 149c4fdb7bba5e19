/*
 * Holds the single list object, built on first use and reset in place, so references to it stay
 * valid.
 */
#include "framework/client/TGlobalLookupLists.h"

TGlobalLookupLists& TGlobalLookupLists::Instance()
{
    static TGlobalLookupLists Lists;
    return Lists;
}

void TGlobalLookupLists::ClearAllowedLists()
{
    AllowedBankList.clear();
    AllowedBranchList.clear();
    AllowedGLBranchList.clear();
}

void TGlobalLookupLists::Clear()
{
    *this = TGlobalLookupLists();
}
