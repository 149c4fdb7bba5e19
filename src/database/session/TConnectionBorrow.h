#pragma once

#include "database/session/BaseDatabaseDM.h"

// Holds a borrow of a session's connection for a scope; the borrow goes back
// however the scope is left.
class TConnectionBorrow
{
public:
    TConnectionBorrow(TBaseDatabaseDataModule &DM, const QString &Action) : m_dm(DM)
    {
        m_dm.GrabDatabaseConnection(Action);
    }
    ~TConnectionBorrow() { m_dm.ReleaseDatabaseConnection(); }
    TConnectionBorrow(const TConnectionBorrow &) = delete;
    TConnectionBorrow &operator=(const TConnectionBorrow &) = delete;

private:
    TBaseDatabaseDataModule &m_dm;
};
