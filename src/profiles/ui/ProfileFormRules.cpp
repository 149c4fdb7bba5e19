/*
 * Answers the profile window's questions from the values passed in, keeping no state between
 * calls. A refused permission is thrown as an exception, while CheckInterfaceID returns a code
 * that InterfaceIDMessage turns into text, leaving the caller to stop or to ask. Profile types are
 * the letters I, C, V, A and O, and a new letter has to be considered in each function that
 * branches on them.
 */
#include "profiles/ui/ProfileFormRules.h"

#include "foundation/system/GlobalConsts.h"
#include "foundation/text/Misc.h"
#include "platform/Exception.h"

namespace ProfileFormRules
{
void CheckLoadPermission(int ProfilePermissions, bool IsNew)
{
    // Level 3 on a new profile ends here with the create message and does not reach the view
    // check.
    if (IsNew && (ProfilePermissions == 0 || ProfilePermissions == 3))
        throw Exception(QStringLiteral("You Do Not Have Permission To Create Profiles"));
    if (ProfilePermissions == 3 || (!IsNew && ProfilePermissions == 4))
        throw Exception(QStringLiteral("You Do Not Have Permission To View Profiles"));
}

bool SaveAllowed(int ProfilePermissions, bool IsNew)
{
    // Level 0 passes the load check for an existing profile but cannot save it.
    return ProfilePermissions == 1 || ProfilePermissions == 2 || (ProfilePermissions == 4 && IsNew);
}

QString NewProfileInterfaceID(const QString &ProfileType, const QString &Name)
{
    if (ProfileType == QLatin1String("A") && !Name.contains(u'/') && Name.size() <= 10)
        return Name;
    return QString();
}

void SplitName(const QString &Name, QString &LastName, QString &FirstName)
{
    // Only the first slash divides: "DOE/ANN/MARIE" gives "DOE" and "ANN/MARIE".
    const qsizetype slash = Name.indexOf(u'/');
    if (slash < 0) {
        LastName = Name;
        FirstName.clear();
    } else {
        LastName = Name.left(slash);
        FirstName = Name.mid(slash + 1);
    }
}

QString JoinedName(const QString &LastName, const QString &FirstName)
{
    // The slash stays when one part is empty, so "DOE" alone becomes "DOE/", which SplitName takes
    // apart again unchanged.
    const QString name = LastName + u'/' + FirstName;
    return name == QLatin1String("/") ? QString() : name;
}

QString ProfileTypeName(const QString &ProfileType)
{
    // A letter's position is the index into both word lists, so all three must keep the same
    // order: V is at 2, as is Vendor.
    static const QString codes = QStringLiteral("ICVAO");
    const qsizetype i = ProfileType.size() == 1 ? codes.indexOf(ProfileType.at(0)) : -1;
    static const QStringList english = {QStringLiteral("Leisure"), QStringLiteral("Corporate"), QStringLiteral("Vendor"),
                                        QStringLiteral("Agent"), QStringLiteral("Other")};
    const QStringList names = GlobalConsts::StrProfileTypeItemList.split(u'\r');
    if (i < 0)
        return ProfileType;
    // Before the translations are filled the English words stand.
    return i < names.size() && !names.at(i).isEmpty() ? names.at(i) : english.at(i);
}

QString Caption(const QString &ProfileType, bool IsNew, qint64 RecNo, const QString &Name)
{
    const QString templ = IsNew ? QStringLiteral("Create New %1 Profile #%2 %3") : QStringLiteral("Edit %1 Profile #%2 %3");
    // The tab-separated pieces fill %1, %2 and %3 in this order.
    return Misc::FormatTabArgs(templ, ProfileTypeName(ProfileType) + u'\t' + QString::number(RecNo) + u'\t' + Name);
}

TInterfaceIDCheck CheckInterfaceID(const QString &InterfaceID, const QString &StoredID, bool IsNew,
                                   const QString &ProfileType, bool RequireUnique,
                                   const std::function<bool(const QString &ID)> &IsUsed)
{
    // Type O is exempt, and an existing profile may keep a blank id.
    if (IsNew && ProfileType != QLatin1String("O") && InterfaceID.isEmpty() && RequireUnique)
        return icBlank;
    // Changing only the case of the stored id, "abc" to "ABC", passes without a lookup, which
    // could otherwise find the profile's own id.
    if (InterfaceID.isEmpty() || InterfaceID.toUpper() == StoredID.toUpper())
        return icPass;
    if (!IsUsed || !IsUsed(InterfaceID))
        return icPass;
    // A duplicate on an existing profile is a question even when unique ids are required.
    return IsNew && RequireUnique ? icDuplicate : icAsk;
}

QString InterfaceIDMessage(TInterfaceIDCheck Check, const QString &InterfaceID)
{
    switch (Check) {
    case icBlank: return QStringLiteral("Interface ID Cannot Be Blank");
    case icDuplicate:
        return Misc::FormatTabArgs(QStringLiteral("Duplicate Interface ID (%1). Interface ID Must Be Unique To Save Profile"),
                                   InterfaceID);
    case icAsk: return Misc::FormatTabArgs(QStringLiteral("Duplicate Interface ID (%1). Save Anyway?"), InterfaceID);
    case icPass: break;
    }
    return QString();
}

int FilledNameParts(const QString &FirstName, const QString &MiddleName, const QString &LastName)
{
    return int(!FirstName.isEmpty()) + int(!MiddleName.isEmpty()) + int(!LastName.isEmpty());
}

QString TravelerName(const QString &LastName, const QString &FirstName, const QString &MiddleName)
{
    // An empty middle name leaves a blank at the end, which the trim removes.
    return Misc::TrimBlanks(LastName + u'/' + FirstName + u' ' + MiddleName);
}

int GroupTypeOfProfile(const QString &ProfileType)
{
    if (ProfileType == QLatin1String("I") || ProfileType == QLatin1String("C"))
        return 2;
    if (ProfileType == QLatin1String("V"))
        return 4;
    if (ProfileType == QLatin1String("A"))
        return 1;
    if (ProfileType == QLatin1String("O"))
        return 3;
    return 0;
}

QStringList SplitGroups(const QString &Text)
{
    // Blanks and empty parts are kept: "a,,b" gives three parts, and an empty text gives one empty
    // part.
    return Text.split(u',');
}

int FindGroup(const QStringList &Existing, const QString &Group)
{
    // Upper-cased once before the loop; with several matches the first position is returned.
    const QString wanted = Group.toUpper();
    for (int i = 0; i < Existing.size(); ++i)
        if (Existing.at(i).toUpper() == wanted)
            return i;
    return -1;
}
} // namespace ProfileFormRules
