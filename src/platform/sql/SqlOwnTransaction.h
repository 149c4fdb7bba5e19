#pragma once

#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"

#include <memory>

namespace SqlOwnTransaction {

// Runs Work in a short transaction of its own on Connection: committed when
// Work returns, rolled back when it raises.
template <class F> auto Run(TSqlConnection &Connection, bool ReadOnly, F Work)
{
    std::unique_ptr<TSqlTransaction> t = Connection.StartTransaction(
        ReadOnly ? TSqlTransactionOptions::ReadOnlyCommitted() : TSqlTransactionOptions::ReadWrite());
    try {
        auto result = Work(*t);
        t->Commit();
        return result;
    } catch (...) {
        try {
            if (t->IsActive())
                t->Rollback();
        } catch (...) {
        }
        throw;
    }
}

} // namespace SqlOwnTransaction
