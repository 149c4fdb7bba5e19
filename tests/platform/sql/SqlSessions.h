#pragma once

// The server session behind a transaction, and ending it from outside as an
// administrator would: PostgreSQL terminates the backend, Firebird deletes
// the attachment from its monitoring table.
#include "platform/sql/TSqlConnection.h"
#include "platform/sql/TSqlTransaction.h"
#include "support/TestDatabases.h"

namespace SqlSessions {

inline qint64 Id(TSqlTransaction &t)
{
    return t.SelectValue(t.Connection().Engine() == TSqlEngine::PostgreSQL
                             ? QStringLiteral("select pg_backend_pid()")
                             : QStringLiteral("select current_connection from rdb$database"))
        .toLongLong();
}

inline void Kill(const TTestDatabase &db, qint64 id)
{
    auto c = db.Connect();
    auto t = c->StartTransaction();
    if (db.Engine() == TSqlEngine::PostgreSQL)
        t->SelectValue(QStringLiteral("select pg_terminate_backend(:ID)"), {{QStringLiteral("ID"), id}});
    else
        t->Execute(QStringLiteral("delete from mon$attachments where mon$attachment_id = :ID"), {{QStringLiteral("ID"), id}});
    t->Commit();
}

}
