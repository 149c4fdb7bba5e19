#pragma once

#include "reconciliation/client/TDMLocalBaseReconciliation.h"

#include <QDateTime>

class TParams;

// G/L account reconciliation on the client: the criteria as request
// values, cleared marks ("Y" cleared; "N" or empty not) and the cleared
// debit and credit totals that must agree before a save.
class TDMLocalGLAcctRec : public TDMLocalBaseReconciliation
{
    VESKO_CLIENT_DM("TDMLocalGLAcctRec", "TdmServerGLAcctRec")
public:
    using TDMLocalBaseReconciliation::TDMLocalBaseReconciliation;

    // An account (GLNo > 0) wins over a group (not -1), a branch (not -1)
    // over a branch group; Posted 1 unposted, 2 posted; Cleared 1 cleared,
    // 2 the others; 0 and invalid dates leave a criterion out.
    static void SetParams(TParams &Params, int GLNo, int GLGroup, int GLBranchNo, int GLBranchGroup, int Posted,
                          int Cleared, const QDateTime &JEDateFrom, const QDateTime &JEDateTo);
    bool IsCleared() override;
    void InvertRecord() override;
    void UpdateFromRefresh() override;
    // Over the cleared lines; the current row stays current.
    void CalculateTotals(qint64 &ClearedDebits, qint64 &ClearedCredits);
    // Refuses a save while the cleared debits and credits differ.
    void CheckBalanced();
    // Re-reads the listed lines for the criteria: lines still selected are
    // updated, the others dropped; marks stay.
    void RefreshAllGLAcctRec(int GLNo, int GLGroup, int GLBranchNo, int GLBranchGroup, int Posted, int Cleared,
                             const QDateTime &JEDateFrom, const QDateTime &JEDateTo);
};
