#include "ledger/ui/reports/TGLBranchCriteria.h"

#include "controls/TQLXComboNumCDS.h"
#include "controls/TVKComboCheckList.h"
#include "platform/dataset/Params.h"

void TGLBranchCriteria::SetParams(TParams &Params, TVKComboCheckList &Branches, TQLXComboNumCDS &Group)
{
    const qint64 group = Group.Value();
    if (group > 0) {
        Params.ParamByName(QStringLiteral("BranchGroup")).SetValue(group);
        return;
    }
    if (!Branches.SomethingChecked() || Branches.AllChecked())
        return;
    // The ticked branches go as numbers; the server binds each one.
    const QStringList ticked = Branches.CheckedValueList().split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (ticked.size() == 1)
        Params.ParamByName(QStringLiteral("BranchNo")).SetValue(ticked.first().toLongLong());
    else if (!ticked.isEmpty())
        Params.ParamByName(QStringLiteral("BranchList")).SetAsString(ticked.join(QLatin1Char(',')));
}
