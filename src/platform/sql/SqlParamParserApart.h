#pragma once

#include "platform/sql/SqlParamParser.h"

namespace SqlParamParser {

// As Parse for PostgreSQL, but every occurrence of a name gets a placeholder
// of its own ("$1 ... $2" for ":A ... :A"), as Firebird's "?" always are.
TParsedSql ParseApart(const QString &sql);

}
