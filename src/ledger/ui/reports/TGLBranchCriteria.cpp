/*
 * Translates the branch choice of a dialog into at most one request parameter, trying the group
 * first, then a single branch, then a list.
 */
#include "ledger/ui/reports/TGLBranchCriteria.h"

#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"
#include "platform/dataset/Params.h"

void TGLBranchCriteria::SetParams(TParams &Params, TVKComboCheckList &Branches, TQLXComboNumCDS &Group)
{
    // An empty suffix leaves the parameter names unchanged.
    SetParams(Params, Branches, Group, QString());
}

void TGLBranchCriteria::SetParams(TParams &Params, TVKComboCheckList &Branches, TQLXComboNumCDS &Group,
                                  const QString &Suffix)
{
    const qint64 group = Group.Value();
    // A group value of 0 or less counts as no group and lets the ticked branches decide.
    if (group > 0) {
        Params.ParamByName(QStringLiteral("BranchGroup") + Suffix).SetValue(group);
        return;
    }
    if (!Branches.SomethingChecked() || Branches.AllChecked())
        return;
    // The ticked branches go as numbers; the server binds each one.
    const QStringList ticked = Branches.CheckedValueList().split(QLatin1Char(','), Qt::SkipEmptyParts);
    // With the suffix 1, ticking only branch 3 sets BranchNo1 to 3, and ticking 3 and 7 sets
    // BranchList1 to "3,7".
    if (ticked.size() == 1)
        Params.ParamByName(QStringLiteral("BranchNo") + Suffix).SetValue(ticked.first().toLongLong());
    else if (!ticked.isEmpty())
        Params.ParamByName(QStringLiteral("BranchList") + Suffix).SetAsString(ticked.join(QLatin1Char(',')));
}
