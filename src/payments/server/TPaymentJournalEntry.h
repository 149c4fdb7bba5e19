#pragma once

#include "platform/dataset/ClientDataSet.h"

#include <memory>

class TBaseDatabaseDataModule;
class TdmServerNewJE;

// The journal entry a payment carries in its own record ("JEQuery", its
// lines "JEDtlQuery"), written row by row in the payment's transaction under
// the ledger's rules: keys from the generators, the payment linked to a new
// entry, a posted entry left as it is. The entries written are checked for
// balance before the payment's save commits.
class TPaymentJournalEntry
{
public:
    TPaymentJournalEntry();
    ~TPaymentJournalEntry();

    void SetDatabaseDM(TBaseDatabaseDataModule *Value);
    // A new save: nothing left over from one that failed.
    void Start();
    // One row of an entry, or of its lines. Deleting an entry's row deletes
    // the entry and its lines (the database clears the payment's link).
    void Write(TClientDataSet &Delta, TUpdateKind Kind, bool Line);
    // Raises when an entry written since Start does not balance.
    void Finish();

private:
    TdmServerNewJE &Rules();
    std::unique_ptr<TdmServerNewJE> m_rules;
    TBaseDatabaseDataModule *m_dm = nullptr;
    bool m_written = false;
};
