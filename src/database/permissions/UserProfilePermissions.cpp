/*
 * Fills the two permission sets from a user's stored items, in one pass with a switch on FieldNo1.
 * Both routines reset the set first, and for an administrator they grant the rights directly and
 * return early. Otherwise a known item sets one member or adds to a list, and unknown numbers are
 * ignored. Where a member is assigned, a later item with the same number replaces an earlier one.
 */
#include "database/permissions/UserProfilePermissions.h"

#include "database/login/DatabaseAdministrator.h"
#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/QMUserPermissions.h"
#include "database/login/TUserProfileStore.h"

using SecurityAccessTypes::IntToSecAccessTypes;

namespace
{
bool IsAdministrator(const TUserProfileRow &Row)
{
    return DatabaseAdministrator::Is(Row.LoginName);
}
}

void UserProfilePermissions::AddToNumberList(QString &List, int Value)
{
    // Order matters: 3 then 5 gives "3,5", a following -1 turns that into "*", and a following 7
    // leaves just "7". With items sorted by FieldNo2, -1 comes first, so listed numbers take its
    // place.
    if (Value == -1)
        List = QStringLiteral("*");
    else if (List.isEmpty() || List == QLatin1String("*"))
        List = QString::number(Value);
    else
        List += QLatin1Char(',') + QString::number(Value);
}

QList<TUserSecurityItem> UserProfilePermissions::FullRightsItems()
{
    constexpr int readWriteDelete = 2;
    constexpr int all = -1;
    constexpr int everyPayMethod = 65535;
    // An entry is FieldNo1, FieldNo2, FieldIntValue. Read by GetKDVPermissions, these grant the
    // same as its administrator branch, so a change to one calls for a look at the other. The -1
    // in second place is what becomes "*".
    return {{5000, 0, 1},
            {5100, 0, readWriteDelete},
            {5101, 0, readWriteDelete},
            {5102, 0, readWriteDelete},
            {5103, 0, readWriteDelete},
            {5200, all, 1},
            {5201, all, 1},
            {5202, all, 1},
            {5400, 0, 1},
            {5401, 0, 1},
            {5403, 0, everyPayMethod}};
}

void UserProfilePermissions::GetKDVPermissions(const TUserProfileRow &Row, TKDVUserPermissions &P)
{
    P.Reset();
    // Set before the administrator test, so that branch carries the row's value too.
    P.Authorization = Row.Authorization;
    if (IsAdministrator(Row)) {
        P.KDVEnabled = true;
        P.InvoicePermissions = P.PaymentPermissions = P.ProfilePermissions = P.GLPermissions = 2;
        P.EnableViewFullCCNo = P.EnableCCReportGenerator = true;
        P.AllowBankList = P.AllowBranchList = P.AllowGLBranchList = QStringLiteral("*");
        P.AllowVoidPayMethods = 65535;
        return;
    }
    for (const TUserSecurityItem &i : Row.Items) {
        switch (i.FieldNo1) {
        // A positive value is enough here, whereas the yes/no items from 5400 on need exactly 1: a
        // stored 2 is on here and off there.
        case 5000: P.KDVEnabled = i.FieldIntValue > 0; break;
        case 5010:
            // Keeps a -1 from turning the list into "*", and a 0 from being added.
            if (i.FieldNo2 >= 1)
                AddToNumberList(P.DisabledMenuItems, i.FieldNo2);
            break;
        case 5100: P.InvoicePermissions = i.FieldIntValue; break;
        case 5101: P.PaymentPermissions = i.FieldIntValue; break;
        case 5102: P.ProfilePermissions = i.FieldIntValue; break;
        case 5103: P.GLPermissions = i.FieldIntValue; break;
        // The number sits in FieldNo2 and FieldIntValue is not looked at: the item's presence is
        // what lists the bank.
        case 5200: AddToNumberList(P.AllowBankList, i.FieldNo2); break;
        case 5201: AddToNumberList(P.AllowBranchList, i.FieldNo2); break;
        case 5202: AddToNumberList(P.AllowGLBranchList, i.FieldNo2); break;
        case 5300: P.AllowBankGroup = i.FieldIntValue; break;
        case 5301: P.AllowBranchGroup = i.FieldIntValue; break;
        case 5302: P.AllowGLBranchGroup = i.FieldIntValue; break;
        case 5400: P.EnableViewFullCCNo = i.FieldIntValue == 1; break;
        case 5401: P.EnableCCReportGenerator = i.FieldIntValue == 1; break;
        case 5402: P.DisableJEClosedPeriod = i.FieldIntValue == 1; break;
        case 5403: P.AllowVoidPayMethods = i.FieldIntValue; break;
        case 5404: P.AlwaysTrackVoidPay = i.FieldIntValue == 1; break;
        case 5405: P.ViewOwnRemindersOnly = i.FieldIntValue == 1; break;
        default: break;
        }
    }
}

void UserProfilePermissions::GetQMPermissions(const TUserProfileRow &Row, TQMUserPermissions &P)
{
    P.Reset();
    P.SetDefAgentProfile_LinkNo(qint32(Row.QMPDefAgentProfile_LinkNo));
    if (IsAdministrator(Row)) {
        P.SetUseBranchRestrictions(false);
        P.ViewOwnProfilesOnly = P.ViewOwnResCardsOnly = false;
        P.DisableViewProfilesTypeOther = false;
        for (TSecAccessTypes *r : {&P.IndProfileAccessRights, &P.ComProfileAccessRights, &P.VenProfileAccessRights,
                                   &P.VenProvProfileAccessRights, &P.AgentProfileAccessRights,
                                   &P.OthProfileAccessRights, &P.ReminderAccessRights, &P.NotesAccessRights,
                                   &P.MailerAccessRights, &P.ResCardAccessRights})
            *r = SecurityAccessTypes::AllAccessTypes;
        return;
    }
    // A group's items replace the user's own instead of adding to them, even when the group has
    // none.
    const QList<TUserSecurityItem> &items = Row.QMPGroupSecurity_LinkNo > 0 ? Row.GroupItems : Row.Items;
    // Collected locally and handed over after the loop, so items 49 and 50 may come in either
    // order.
    bool branchRestriction = false;
    QList<qint32> branches;
    for (const TUserSecurityItem &i : items) {
        switch (i.FieldNo1) {
        // Bits beyond the three rights are masked off: a stored 5 gives read and delete.
        case 2: P.IndProfileAccessRights = IntToSecAccessTypes(i.FieldIntValue); break;
        case 3: P.ComProfileAccessRights = IntToSecAccessTypes(i.FieldIntValue); break;
        case 4: P.VenProfileAccessRights = IntToSecAccessTypes(i.FieldIntValue); break;
        case 6: P.VenProvProfileAccessRights = IntToSecAccessTypes(i.FieldIntValue); break;
        case 7: P.AgentProfileAccessRights = IntToSecAccessTypes(i.FieldIntValue); break;
        case 8: P.OthProfileAccessRights = IntToSecAccessTypes(i.FieldIntValue); break;
        case 9: P.ReminderAccessRights = IntToSecAccessTypes(i.FieldIntValue); break;
        case 10: P.NotesAccessRights = IntToSecAccessTypes(i.FieldIntValue); break;
        case 11: P.MailerAccessRights = IntToSecAccessTypes(i.FieldIntValue); break;
        case 12: P.ResCardAccessRights = IntToSecAccessTypes(i.FieldIntValue); break;
        // Inverted against its neighbours: a stored 1 permits viewing, and another value disables
        // it.
        case 38: P.DisableViewProfilesTypeOther = i.FieldIntValue != 1; break;
        case 39: P.ViewOwnActivitiesOnly = i.FieldIntValue; break;
        case 40: P.ViewOwnProfilesOnly = i.FieldIntValue == 1; break;
        case 41: P.ViewOwnResCardsOnly = i.FieldIntValue == 1; break;
        case 49: branchRestriction = i.FieldIntValue == 1; break;
        case 50:
            // Here the value counts, unlike items 5200 to 5202: a branch stored with 0 is left
            // out.
            if (i.FieldIntValue == 1)
                branches << i.FieldNo2;
            break;
        default: break;
        }
    }
    P.SetAllowedBranches(branches);
    P.SetUseBranchRestrictions(branchRestriction);
    QList<qint32> agents;
    // Agents come from the user's row even when the items came from the group.
    for (qint64 a : Row.Agents)
        agents << qint32(a);
    P.SetUserSecurityAgents(agents);
}
