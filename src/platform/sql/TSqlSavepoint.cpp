/*
 * Ties a savepoint to a scope: the constructor sets it, and the destructor rolls back to it unless
 * Release() or Rollback() ran first.
 */
#include "platform/sql/TSqlSavepoint.h"

#include "platform/sql/TSqlTransaction.h"

TSqlSavepoint::TSqlSavepoint(TSqlTransaction &transaction, const QString &name)
    : m_transaction(transaction), m_name(name)
{
    m_transaction.Savepoint(m_name);
}

TSqlSavepoint::~TSqlSavepoint()
{
    if (!m_open)
        return;
    try {
        if (m_transaction.IsActive())
            m_transaction.RollbackToSavepoint(m_name);
    } catch (const std::exception &) {
        // Unwinding already; the caller's own error is the one that matters.
    }
}

void TSqlSavepoint::Release()
{
    if (!m_open)
        return;
    // Cleared before the call, so a release that raises is not followed by a rollback in the
    // destructor.
    m_open = false;
    m_transaction.ReleaseSavepoint(m_name);
}

void TSqlSavepoint::Rollback()
{
    if (!m_open)
        return;
    m_open = false;
    m_transaction.RollbackToSavepoint(m_name);
}
