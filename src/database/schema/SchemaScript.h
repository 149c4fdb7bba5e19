#pragma once

#include "platform/sql/SqlTypes.h"

#include <QStringList>

// The statements of one schema step file for one engine.
//
// A step file is SQL with three kinds of section, switched by a line of its own:
//   --@ both       (the default) statements for both engines
//   --@ firebird   statements for Firebird only (PSQL)
//   --@ postgres   statements for PostgreSQL only (PL/pgSQL)
// Statements end with ";" at the end of a line; "SET TERM ^ ;" changes that
// mark for procedure bodies, as isql does. In "both" sections PostgreSQL gets
// "blob sub_type text" as text, "blob sub_type binary" as bytea, and
// "create sequence X" as a 64-bit sequence whose current value starts at 0.
namespace SchemaScript {

QStringList Statements(const QString &text, TSqlEngine engine);

}
