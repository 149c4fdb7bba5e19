#pragma once

#include "platform/sql/SqlTypes.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

// Turns ":NAME" parameters into the engine's placeholders: "?" for Firebird,
// "$n" for PostgreSQL. Names are matched ignoring case; one name may occur
// several times. Quoted text, quoted identifiers, comments, PostgreSQL "::"
// casts and dollar-quoted bodies are left alone.
namespace SqlParamParser {

struct TParsedSql
{
    QByteArray Text;          // UTF-8, placeholders in place of names
    QStringList Names;        // distinct names, upper-cased, in order of first use
    QList<int> Placeholders;  // per placeholder in the text: index into Names
    bool ChangesSchema = false; // see TSqlStatementCache::ChangesSchema
};

TParsedSql Parse(const QString &sql, TSqlEngine engine);

// Parse through a bounded, thread-safe cache: a server prepares the same few
// statements for every request.
TParsedSql ParseCached(const QString &sql, TSqlEngine engine);

}
