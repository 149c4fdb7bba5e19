#pragma once

#include <QString>

// Matches the database type of the connection modules: 0 InterBase (here
// Firebird), 1 Oracle (here PostgreSQL).
enum class TSqlEngine { Firebird = 0, PostgreSQL = 1 };

enum class TSqlIsolation {
    ReadCommitted,  // sees what others committed, statement by statement
    Snapshot,       // one picture of the database for the whole transaction
    Serializable,   // Firebird: table-stability; PostgreSQL: SERIALIZABLE
};

struct TSqlTransactionOptions
{
    bool ReadOnly = false;
    TSqlIsolation Isolation = TSqlIsolation::ReadCommitted;
    // Seconds to wait for a row lock held by another transaction; -1 waits
    // as long as it takes, 0 fails at once.
    int LockTimeout = -1;
    // A read-committed transaction a session keeps for its reads: after a
    // failed statement (which PostgreSQL lets spoil the whole transaction) it
    // begins anew before its next one. Read-only ones always do.
    bool BeginsAnewAfterFailure = false;

    static TSqlTransactionOptions ReadWrite() { return {}; }
    static TSqlTransactionOptions ReadOnlyCommitted() { return {true, TSqlIsolation::ReadCommitted, -1}; }
};

// Where and as whom to connect.
//  Firebird: Database is a file path (embedded, no server), or "host:path" /
//  "host/port:path" for a Firebird server; Host and Port, when set, are put in
//  front of a plain path.
//  PostgreSQL: Database is the database name; Host, Port, User, Password as
//  libpq takes them; Options is any further libpq conninfo text.
struct TSqlConnectParams
{
    TSqlEngine Engine = TSqlEngine::Firebird;
    QString Database;
    QString Host;
    int Port = 0;
    QString User;
    QString Password;
    QString Role;
    QString Options;
    // Firebird databases created by CreateDatabase: write pages through to disk
    // at once. Off only for throw-away test databases.
    bool ForcedWrites = true;
    // Prepared statements kept per server session for reuse by later Prepare
    // calls of the same text, least recently used freed first; 0 keeps none.
    int StatementCacheSize = 256;

    // Fills the PostgreSQL fields from a libpq conninfo string such as
    // "host=127.0.0.1 port=5432 user=postgres dbname=postgres".
    static TSqlConnectParams FromPgConnInfo(const QString &conninfo);
    static TSqlConnectParams EmbeddedFirebird(const QString &path);

    // Text for logs: never the password.
    QString Describe() const;
};
