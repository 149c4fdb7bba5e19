#pragma once

#include "database/schema/EmbeddedDatabase.h"

#include <QString>

// The server administrator's way to a new database: the one an alias of this
// server names, made (or, when it exists empty, filled) with the schema, its
// first agency and that agency's administrator, as the desktop program's
// first start does for the embedded database. On PostgreSQL the agency's
// card-data key is sealed under the database's key-encryption key, which is
// made when missing.
namespace AliasDatabaseCreation {

VESKO_EXCEPTION(EAliasDatabaseException, Exception);

void Create(const QString &AliasName, const QString &AdminPassword, const EmbeddedDatabase::TProgress &Progress = {});

} // namespace AliasDatabaseCreation
