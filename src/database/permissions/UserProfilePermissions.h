#pragma once

#include <QList>
#include <QString>

struct TUserProfileRow;
struct TUserSecurityItem;
class TKDVUserPermissions;
class TQMUserPermissions;

// A user's security items turned into the session's permission sets. The
// administrator login SYSDBA gets everything without its items being read.
namespace UserProfilePermissions
{
void GetKDVPermissions(const TUserProfileRow &Row, TKDVUserPermissions &Permissions);
// Items come from the user's group when the user has one.
void GetQMPermissions(const TUserProfileRow &Row, TQMUserPermissions &Permissions);
// "*" for -1; otherwise appended after "," (or replacing "*" or nothing).
void AddToNumberList(QString &List, int Value);
// The back-office items of a user who may do everything: the program enabled, every area
// at Read/Write/Delete, every bank, branch and G/L branch stored as "all" (so those added
// later are included), full card numbers in screens and reports, every void pay method.
QList<TUserSecurityItem> FullRightsItems();
}
