/*
 * Binds a combo to the session's branch groups and clears its choice.
 */
#include "setup/ui/BranchGroupCombo.h"

#include "controls/TQLXComboNumCDS.h"
#include "setup/client/TdmLocalGlobal.h"

namespace BranchGroupCombo
{
void Reset(TQLXComboNumCDS &Combo)
{
    // Rebound only when the dataset differs; without a session, an existing binding stays.
    if (TdmLocalGlobal *global = TdmLocalGlobal::Instance())
        if (Combo.Dataset() != &global->BranchGroupCDS()) {
            Combo.clear();
            Combo.SetDataset(&global->BranchGroupCDS());
        }
    if (Combo.Dataset())
        Combo.SetValue(-1);
}
} // namespace BranchGroupCombo
