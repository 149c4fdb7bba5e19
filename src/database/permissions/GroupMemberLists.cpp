/*
 * Turns the groups a user is limited to into lists of their members' numbers. kLists ties each
 * group field to its list field, member table and column, so Expand runs the same steps, with one
 * query, for each group that is set.
 */
#include "database/permissions/GroupMemberLists.h"

#include "database/permissions/KDVUserPermissions.h"
#include "database/permissions/UserProfilePermissions.h"
#include "platform/sql/TSqlTransaction.h"

namespace
{
struct TGroupList
{
    qint32 TKDVUserPermissions::*Group;
    QString TKDVUserPermissions::*List;
    const char *Table;
    const char *Column;
};

// Table and column names cannot be bound as SQL parameters, so they are put into the text from
// these constants; the numbers are bound.
const TGroupList kLists[] = {
    {&TKDVUserPermissions::AllowBankGroup, &TKDVUserPermissions::AllowBankList, "BankGroups", "Bank_LinkNo"},
    {&TKDVUserPermissions::AllowBranchGroup, &TKDVUserPermissions::AllowBranchList, "BranchGroups", "Branch_LinkNo"},
    {&TKDVUserPermissions::AllowGLBranchGroup, &TKDVUserPermissions::AllowGLBranchList, "GLBranchGroups",
     "GLBranch_LinkNo"},
};
}

void GroupMemberLists::Expand(TSqlTransaction &Transaction, qint64 AgencyNo, TKDVUserPermissions &P)
{
    for (const TGroupList &l : kLists) {
        const qint32 group = P.*l.Group;
        // Without a group the list keeps the value it had.
        if (group == TKDVUserPermissions::NoGroup)
            continue;
        QString &list = P.*l.List;
        // Cleared before the query, so a group without matching rows leaves an empty list and not
        // the earlier numbers.
        list.clear();
        const auto rows = Transaction.SelectRows(
            QStringLiteral("select M.%1 from %2 M join Groups G on G.GroupNo = M.Groups_LinkNo "
                           "where M.Groups_LinkNo = :GROUPNO and G.Agency_LinkNo = :AGENCYNO "
                           "and M.Agency_LinkNo = :AGENCYNO order by M.%1")
                .arg(QLatin1String(l.Column), QLatin1String(l.Table)),
            {{QStringLiteral("GROUPNO"), qint64(group)}, {QStringLiteral("AGENCYNO"), AgencyNo}});
        for (const QVariantList &r : rows)
            UserProfilePermissions::AddToNumberList(list, r.value(0).toInt());
    }
}
