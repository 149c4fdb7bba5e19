#include "database/session/DatabaseLog.h"

#include "foundation/log/DebugLog.h"

namespace DatabaseLog
{
void Add(int Priority, const QString &Text)
{
    DebugLog().AddPriority(Text, Priority);
}
}
