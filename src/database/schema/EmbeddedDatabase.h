#pragma once

#include "platform/Exception.h"

#include <QString>
#include <functional>

class TSqlConnection;
struct TSqlConnectParams;

VESKO_EXCEPTION(EFirstRunException, Exception);

// The embedded Firebird database of the default set-up: a file in the
// user's data folder, created with the schema, one agency and an
// administrator account on the first run. Nothing ships with a password:
// the administrator's is asked for when the database is made.
namespace EmbeddedDatabase {

// <AppDataLocation>/vesko.fdb
QString DefaultPath();

// Asked once, on the first run only; an empty answer gives up.
using TPasswordPrompt = std::function<QString()>;

// Told what is being done while a database is made or upgraded.
using TProgress = std::function<void(const QString &Step)>;

// Makes sure a database exists at Path and is of the program's schema
// version (upgrading an older one). When none exists: asks for the
// administrator's password, builds the database beside Path and moves it
// into place only once it is complete, so a cancelled first run leaves
// nothing behind. Returns true when it created the database.
bool Ensure(const QString &path, const TPasswordPrompt &askAdminPassword, const TProgress &progress = {});

// Makes a new database (either engine) with the schema and its first agency.
void Create(const TSqlConnectParams &params, const QString &agencyName, const QString &adminPassword,
            const TProgress &progress = {});

// Gives an existing, empty database (either engine) the schema and its first
// agency; refuses one that already holds an agency.
void Populate(TSqlConnection &connection, const QString &agencyName, const QString &adminPassword,
              const TProgress &progress = {});

// Whether the database holds an agency (an empty one has no Agency table yet).
bool HasAgency(TSqlConnection &connection);

// The login name of a new agency's first user, its administrator.
QString FirstUserName();

// The first agency, its card-data key settings, the administrator "ADMIN"
// with the given password (stored as an enciphered scrypt hash) and full
// rights, and the agency's starter rows.
void CreateFirstAgency(TSqlConnection &connection, const QString &agencyName, const QString &adminPassword);

}
