/*
 * Passes calls straight to the process-wide debug log, where the text comes before the priority,
 * unlike in the parameters here.
 */
#include "database/session/DatabaseLog.h"

#include "foundation/log/DebugLog.h"

namespace DatabaseLog
{
void Add(int Priority, const QString &Text, const QString &Prefix)
{
    DebugLog().AddPriority(Text, Priority, Prefix);
}

void AddMasked(int Priority, const QString &MaskedText, const QString &MaskedPrefix)
{
    DebugLog().AddMaskedPriority(MaskedText, Priority, MaskedPrefix);
}

bool Keeps(int Priority)
{
    return DebugLog().Keeps(Priority);
}
}
