#pragma once

#include "database/schema/EmbeddedDatabase.h"

#include <QString>

// The server administrator's way to a new database: the one an alias of this
// server names, made (or, when it exists empty, filled) with the schema, its
// first agency and that agency's administrator, as the desktop program's
// first start does for the embedded database. On PostgreSQL the alias's
// administrator (AdminUsername) first makes what is missing: the role the
// alias logs in as (Username, with its Password), the database owned by that
// role; the schema is then made as that role. The agency's card-data key is
// sealed under the database's key-encryption key, which is made when missing.
// Nothing that exists is changed: a database that already holds an agency
// is refused with "... already has an agency; nothing was changed.".
namespace AliasDatabaseCreation {

VESKO_EXCEPTION(EAliasDatabaseException, Exception);

// AskAdminPassword gives the new administrator's (ADMIN) password; it is
// asked only once the database is known to need one.
void Create(const QString &AliasName, const EmbeddedDatabase::TPasswordPrompt &AskAdminPassword,
            const EmbeddedDatabase::TProgress &Progress = {});

} // namespace AliasDatabaseCreation
