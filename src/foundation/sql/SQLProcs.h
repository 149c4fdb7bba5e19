#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

class TSQLParamSource;

// One SQL text serves both engines: percent-delimited macros are expanded
// for the session's database type just before execution, and criteria
// queries build their WHERE, HAVING and JOIN fragments here. Pure functions.
//
// Database type 0 is Firebird; 1 is the PostgreSQL server that stands in for
// the "Oracle" type, so every type-1 text is PostgreSQL. Its schema provides a
// one-row view DUAL and the set-returning function ProfilePassengerComm.
//
// Values from outside never enter the text: they are bound as parameters.
// QuotedSQLStr and the literal-writing routines are for the program's own values.
namespace SQLProcs
{
constexpr int dbInterBase = 0;
constexpr int dbOracle = 1;

// String compare codes of query criteria.
enum TStringCompare {
    scIgnore = 0, scEqual = 1, scNotEqual = 2, scBlank = 3, scNotBlank = 4, scStartingWith = 5,
    scContains = 6, scIn = 7, scNotIn = 8, scNotStartingWith = 9, scNotContaining = 10
};

// Expands every macro. Macros inside quoted literals are left alone.
// params may be null; only NestedTimestampParam reads it.
// Malformed macros raise Exception with the text the caller sees.
QString ExpandSQLMacros(const QString &sql, int dbType, const TSQLParamSource *params = nullptr);
// Every occurrence of the macro, whatever its arguments, becomes replacement.
QString ReplaceSQLMacro(const QString &sql, const QString &macroName, const QString &replacement);

QString SQLDateLiteral(bool endOfDay, const QDate &date);      // '2024-03-05[ 23:59:59]'
QString SQLTimestampLiteral(const QDateTime &dateTime);        // timestamp '2024-03-05 13:04:05'
QString QuotedSQLStr(const QString &text);

// Conditions on two parameters; a missing or null value is "not given".
// With dbType 1 the "+1 day" of whole-day ranges is written for PostgreSQL.
QString DateRangeWhere(const QString &field, const TSQLParamSource &params, const QString &fromParam,
                       const QString &toParam, bool wholeDays, int dbType = dbInterBase);
QString IntRangeWhere(const QString &field, const TSQLParamSource &params, const QString &fromParam,
                      const QString &toParam);
QString NumRangeWhere(const QString &field, qint64 fromValue, qint64 toValue);
// Text only, for values the program itself wrote: the routines below paste
// values into the SQL text as quoted literals (StringCompareWhere does unless
// given a parameter name). Request values go through the server modules' list
// builders, which bind them.
QString ListItemWhere(const QString &field, int index, const QString &commaList);
QString StringCompareWhere(const QString &field, const QString &value, int compareType, bool fieldIsUpper,
                           bool caseInsensitive, bool isBlob, const QString &paramName, int dbType);
QString ListCompareWhere(const QString &field, const QString &valueList, bool caseInsensitive,
                         bool fieldIsUpper, int compareType, int dbType);
// Text only. Numeric items only: anything but a number raises, so no text
// reaches SQL unquoted.
QString ListToSQLSet(const QString &commaList, int &count);
QString ListToQuotedSQLSet(const QString &commaList, int &count);
QString JoinConditions(const QStringList &list, const QString &op);
QString WhereClause(const QStringList &list, const QString &op = QStringLiteral("AND"));
QString HavingClause(const QStringList &list);
QString JoinClause(const QString &table, const QString &alias, const QString &onCondition, bool inner);
} // namespace SQLProcs
