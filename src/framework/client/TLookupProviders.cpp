/*
 * Keeps one module pointer and one hook per lookup kind, and calls the hook on each change of
 * module and once when it is installed, with null if no module is set. The pointers are not owned,
 * so a module must withdraw itself before it is destroyed.
 */
#include "framework/client/TLookupProviders.h"

#include <array>

namespace {
struct TSlot
{
    TDMLocalBaseQuery *Provider = nullptr;
    TLookupProviders::THook Hook;
};

// Made on first use: hooks are installed during static initialisation.
std::array<TSlot, TLookupProviders::lkCount> &Slots()
{
    static std::array<TSlot, TLookupProviders::lkCount> all;
    return all;
}
} // namespace

TDMLocalBaseQuery *TLookupProviders::Provider(TKind Kind)
{
    return Slots()[Kind].Provider;
}

void TLookupProviders::SetProvider(TKind Kind, TDMLocalBaseQuery *Provider)
{
    TSlot &s = Slots()[Kind];
    // Stored before the hook runs, so a hook that asks Provider() already sees the new module.
    s.Provider = Provider;
    if (s.Hook)
        s.Hook(Provider);
}

void TLookupProviders::Withdraw(TKind Kind, TDMLocalBaseQuery *Provider)
{
    // If A was replaced by B, a late Withdraw for A leaves B in place.
    if (Slots()[Kind].Provider == Provider)
        SetProvider(Kind, nullptr);
}

void TLookupProviders::InstallHook(TKind Kind, THook Hook)
{
    TSlot &s = Slots()[Kind];
    s.Hook = std::move(Hook);
    if (s.Hook)
        s.Hook(s.Provider);
}
