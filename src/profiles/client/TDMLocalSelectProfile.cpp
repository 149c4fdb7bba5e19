#include "profiles/client/TDMLocalSelectProfile.h"

#include "framework/client/TLookupProviders.h"

TDMLocalSelectProfile::TDMLocalSelectProfile(TDMAppServerClient *ParamDMAppServerClient)
    : TDMLocalProfileQuery(ParamDMAppServerClient)
{
    TLookupProviders::SetProvider(TLookupProviders::lkProfile, this);
}

TDMLocalSelectProfile::~TDMLocalSelectProfile()
{
    // No edit may keep a picker that is gone.
    TLookupProviders::Withdraw(TLookupProviders::lkProfile, this);
}
