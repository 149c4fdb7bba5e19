/*
 * Hands a message to the debug log, text first, then priority.
 */
#include "database/DatabaseLog.h"

#include "foundation/DebugLog.h"

namespace DatabaseLog
{
void Add(int Priority, const QString &Text)
{
    DebugLog().AddPriority(Text, Priority);
}
}
