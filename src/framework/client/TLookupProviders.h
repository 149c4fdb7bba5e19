#pragma once

#include <functional>

class TDMLocalBaseQuery;

// The module that answers one kind of lookup edit for the whole program.
// Client modules set it here without knowing any widget; the controls layer
// installs a hook per kind that hands it on to its edits. A module set
// before the hook is installed reaches the edits when it is.
class TLookupProviders
{
public:
    enum TKind { lkProfile, lkCount };
    using THook = std::function<void(TDMLocalBaseQuery *)>;

    static TDMLocalBaseQuery *Provider(TKind Kind);
    static void SetProvider(TKind Kind, TDMLocalBaseQuery *Provider);
    // Clears the kind's module only while it is still Provider.
    static void Withdraw(TKind Kind, TDMLocalBaseQuery *Provider);
    static void InstallHook(TKind Kind, THook Hook);
};
