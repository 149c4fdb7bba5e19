#pragma once

#include <QtGlobal>

class TKDVUserPermissions;
class TSqlTransaction;

// A user limited to a bank, branch or G/L branch group may see exactly the
// group's members: the login turns each such group into the matching number
// list, so that every list the server checks is the one the client shows.
namespace GroupMemberLists
{
// Replaces the bank, branch and G/L branch lists of the groups set in
// Permissions by the members of those groups of the agency; a group the
// agency does not have leaves its list empty.
void Expand(TSqlTransaction &Transaction, qint64 AgencyNo, TKDVUserPermissions &Permissions);
}
