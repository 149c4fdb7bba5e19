#include "database/session/DatabaseLog.h"

#include "foundation/log/DebugLog.h"

namespace DatabaseLog
{
void Add(int Priority, const QString &Text)
{
    DebugLog().AddPriority(Text, Priority);
}

void AddMasked(int Priority, const QString &MaskedText, const QString &MaskedPrefix)
{
    DebugLog().AddMaskedPriority(MaskedText, Priority, MaskedPrefix);
}

void AddDeferred(int Priority, std::function<QString()> Build)
{
    DebugLog().AddDeferredPriority(std::move(Build), Priority);
}

bool Keeps(int Priority)
{
    return DebugLog().Keeps(Priority);
}
}
