#pragma once

class TQLXComboNumCDS;

namespace BranchGroupCombo
{
// Lists the agency's branch groups in Combo (bound once to the session's
// list) and chooses none.
void Reset(TQLXComboNumCDS &Combo);
} // namespace BranchGroupCombo
