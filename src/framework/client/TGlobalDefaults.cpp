/*
 * Holds the program's single settings object; a group type outside 1 to 15, such as 0, reads a
 * shared empty list.
 */
#include "framework/client/TGlobalDefaults.h"

TGlobalDefaults &TGlobalDefaults::Instance()
{
    static TGlobalDefaults Defaults;
    return Defaults;
}

const QStringList &TGlobalDefaults::GroupNames(int GroupType) const
{
    static const QStringList none;
    return GroupType >= 1 && GroupType <= 15 ? GroupNameLists[size_t(GroupType)] : none;
}

void TGlobalDefaults::Clear()
{
    *this = TGlobalDefaults();
}
