#pragma once
// The profile window's rules that need no widgets: who may open or create a profile, the
// name and interface id a new profile starts with, the leisure name joined from its parts,
// the caption, the interface-id check before a save, and the travelers' and groups' checks.

#include <QString>
#include <QStringList>

#include <functional>

namespace ProfileFormRules
{
// Raises "You Do Not Have Permission To Create Profiles" (new, level 0 or 3) or
// "You Do Not Have Permission To View Profiles" (level 3, or level 4 on an existing one).
void CheckLoadPermission(int ProfilePermissions, bool IsNew);
// Whether OK may save: levels 1 and 2, and level 4 for a new profile.
bool SaveAllowed(int ProfilePermissions, bool IsNew);

// The interface id a new profile of the type starts with: an agent's name when it has no
// "/" and at most 10 characters; empty otherwise.
QString NewProfileInterfaceID(const QString &ProfileType, const QString &Name);
// "LAST/FIRST" split at the first "/"; without "/" the whole text is the last name.
void SplitName(const QString &Name, QString &LastName, QString &FirstName);
// A leisure profile's name: last name, "/" and first name; empty when both are empty.
QString JoinedName(const QString &LastName, const QString &FirstName);

// "Leisure", "Corporate", "Vendor", "Agent" or "Other" for the type code.
QString ProfileTypeName(const QString &ProfileType);
// "Create New %1 Profile #%2 %3" or "Edit %1 Profile #%2 %3".
QString Caption(const QString &ProfileType, bool IsNew, qint64 RecNo, const QString &Name);

// What the interface id needs before a save.
enum TInterfaceIDCheck {
    icPass,     // nothing to say
    icBlank,    // "Interface ID Cannot Be Blank"
    icDuplicate, // "Duplicate Interface ID (%1). Interface ID Must Be Unique To Save Profile"
    icAsk       // "Duplicate Interface ID (%1). Save Anyway?"
};
// IsUsed is asked only when the id is not empty and differs from the stored one (both
// compared upper-cased). RequireUnique: the agency's setting that new profiles need a
// unique, non-blank id.
TInterfaceIDCheck CheckInterfaceID(const QString &InterfaceID, const QString &StoredID, bool IsNew,
                                   const QString &ProfileType, bool RequireUnique,
                                   const std::function<bool(const QString &ID)> &IsUsed);
QString InterfaceIDMessage(TInterfaceIDCheck Check, const QString &InterfaceID);

// Travelers: how many of first, middle and last name are filled.
int FilledNameParts(const QString &FirstName, const QString &MiddleName, const QString &LastName);
// The traveler's stored name: "LAST/FIRST MIDDLE" without surrounding blanks.
QString TravelerName(const QString &LastName, const QString &FirstName, const QString &MiddleName);

// Groups: the group type offered to a profile type (2 clients, 4 vendors, 1 agents,
// 3 others, 0 none).
int GroupTypeOfProfile(const QString &ProfileType);
// The comma-separated parts of a typed group text, as typed (a text without "," is one).
QStringList SplitGroups(const QString &Text);
// The position in Existing (compared upper-cased) of Group, -1 when absent.
int FindGroup(const QStringList &Existing, const QString &Group);
} // namespace ProfileFormRules
