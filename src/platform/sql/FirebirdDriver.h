#pragma once

#include "platform/sql/SqlTypes.h"

#include <memory>

class TSqlConnection;

// The connection over libfbclient's object API: embedded on a plain file
// path, or a Firebird server for "host:path".
namespace FirebirdDriver {
std::unique_ptr<TSqlConnection> Open(const TSqlConnectParams &params);
void CreateDatabase(const TSqlConnectParams &params);
void DropDatabase(const TSqlConnectParams &params);
bool DatabaseExists(const TSqlConnectParams &params);
}
