#pragma once

#include <QString>

class TParams;
class TQLXComboNumCDS;
class TVKComboCheckList;

// The G/L branch criteria of the statements' dialogs as request
// parameters: a chosen group wins, one ticked branch goes as BranchNo,
// several as the list BranchList of their numbers; all or none ticked send
// nothing.
class TGLBranchCriteria
{
public:
    static void SetParams(TParams &Params, TVKComboCheckList &Branches, TQLXComboNumCDS &Group);
    // The same for parameters named with Suffix (BranchNo1, ...).
    static void SetParams(TParams &Params, TVKComboCheckList &Branches, TQLXComboNumCDS &Group, const QString &Suffix);
};
