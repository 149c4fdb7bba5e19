#pragma once

#include "platform/sql/SqlTypes.h"

#include <memory>

class TSqlConnection;

// The connection over libpq. Each transaction object of a connection has a
// backend of its own, opened when first needed and kept for reuse.
namespace PostgresDriver {
std::unique_ptr<TSqlConnection> Open(const TSqlConnectParams &params);
void CreateDatabase(const TSqlConnectParams &params);
void DropDatabase(const TSqlConnectParams &params);
bool DatabaseExists(const TSqlConnectParams &params);
}
