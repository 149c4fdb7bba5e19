#pragma once

#include "setup/SetupFixture.h"

#include <utility>

// Branch group 50 of agency 1 and group 60 of agency 2, both holding
// Branch: a criterion naming the other agency's group must find nothing.
inline void AddBranchGroupsOfTwoAgencies(TSetupDatabases &Dbs, TSqlEngine E, int Branch)
{
    for (const auto &[group, agency] : {std::pair{50, 1}, std::pair{60, 2}}) {
        Dbs.Exec(E,
                 QStringLiteral("insert into Groups (GroupNo, Agency_LinkNo, Groups, GroupType_LinkNo, IsActive) "
                                "values (:G, :A, 'EAST', 10, 'Y')"),
                 {{"G", group}, {"A", agency}});
        Dbs.Exec(E,
                 QStringLiteral("insert into BranchGroups (Groups_LinkNo, Branch_LinkNo, Agency_LinkNo) "
                                "values (:G, :B, :A)"),
                 {{"G", group}, {"B", Branch}, {"A", agency}});
    }
}
