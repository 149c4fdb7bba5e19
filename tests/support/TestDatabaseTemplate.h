#pragma once

#include "database/schema/SchemaUpdater.h"
#include "platform/sql/SqlTypes.h"

#include <QList>
#include <QString>

// The database with the program's schema that test databases are copied from.
//
// Applying every schema step takes about a second of CPU per database, and
// most test programs make one or more per engine. The first program of a run
// that needs the template makes it (under a lock, with a temporary name that
// becomes the template's when it is complete); every later database is a copy:
//  Firebird: a file in the scratch folder, copied while nothing is attached;
//  PostgreSQL: a database of the VESKO_TEST_PG server that nobody may connect
//  to, copied with CREATE DATABASE ... TEMPLATE.
// The template's name holds the fingerprint of the schema steps the program
// was built with, so a changed schema gets a template of its own.
// VESKO_TEST_SCHEMA_TEMPLATE=0 makes every database step by step instead.
namespace TestDatabaseTemplate {

// Whether test databases with the schema are copied from the template.
bool Enabled();
// Changes whenever a step is added, removed, renamed or its text changes;
// VESKO_TEST_TEMPLATE_KEY, when set, is part of it too (tests of the template
// itself get templates of their own with it).
QString Fingerprint(const QList<SchemaUpdater::TStep> &steps);
// The template of the engine (and server), made when missing.
TSqlConnectParams Template(TSqlEngine engine);
// Makes the database Target (not yet existing) as a copy of the template.
void CopyTo(const TSqlConnectParams &Target);

}
