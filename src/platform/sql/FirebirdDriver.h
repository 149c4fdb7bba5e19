#pragma once

#include "platform/sql/SqlTypes.h"

#include <functional>
#include <memory>

class TSqlConnection;

// The connection over libfbclient's object API: embedded on a plain file
// path, or a Firebird server for "host:path".
namespace FirebirdDriver {
std::unique_ptr<TSqlConnection> Open(const TSqlConnectParams &params);
void CreateDatabase(const TSqlConnectParams &params);
void DropDatabase(const TSqlConnectParams &params);
bool DatabaseExists(const TSqlConnectParams &params);
// Stores the database's forced-writes setting (by attaching with it).
void SetForcedWrites(const TSqlConnectParams &params, bool on);
// Runs closeConnections (which should close every connection the program
// keeps), then shuts the client library and the embedded engine down, which
// the library would otherwise do from a destructor at exit. Both run on a
// thread of their own; the caller waits at most timeoutMs. False when they
// did not finish in time: the process should then end without running its
// destructors. No connection can be opened afterwards.
bool ShutdownEngine(int timeoutMs, const std::function<void()> &closeConnections = {});
}
