#pragma once

#include <QString>

class TSqlTransaction;

// A savepoint for the length of a scope: Release() keeps the work done since
// it was set; leaving the scope otherwise (an exception) rolls back to it and
// leaves the transaction usable.
class TSqlSavepoint
{
public:
    TSqlSavepoint(TSqlTransaction &transaction, const QString &name);
    ~TSqlSavepoint();
    TSqlSavepoint(const TSqlSavepoint &) = delete;
    TSqlSavepoint &operator=(const TSqlSavepoint &) = delete;

    void Release();
    void Rollback();

private:
    TSqlTransaction &m_transaction;
    QString m_name;
    bool m_open = true;
};
