#pragma once
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>

// SQL fragments that the server modules build from request values. Nothing
// the request sends reaches the text as it is: sort columns are looked up in
// the module's own column list, values become bound parameters, row
// numbers are integers the module computed.
namespace ServerSQL
{
// The rows a window keeps: 1-based first row, last row (0 = open) and a cap
// (0 = none), combined into the first row and a count (-1 = all).
struct TRowWindow
{
    qint64 First = 1;
    qint64 Count = -1;
    bool IsEmpty() const { return First <= 1 && Count < 0; }
};
TRowWindow MakeWindow(qint64 FirstRow, qint64 LastRow, qint64 TopRows);

// The clause that makes the engine skip and cut rows itself, to append after
// the ORDER BY: "ROWS f TO l" / "OFFSET n ROWS" on Firebird (type 0),
// "LIMIT c OFFSET n" on PostgreSQL (type 1). Empty for an empty window.
QString WindowClause(int DBType, const TRowWindow &Window);

// Resolves a column name of a request to the SQL that sorts by it; empty
// when the module does not know the name.
using TColumnResolver = std::function<QString(const QString &Name)>;

// "Order By ..." (with a leading CR LF) from a comma list of column names,
// each optionally followed by ASC or DESC. Every name must resolve, else
// Exception "Invalid Sort Column: <name>". The key columns (already resolved
// SQL) are appended when not yet sorted on, so that equal sort values keep
// one order from page to page. Empty when there is nothing to sort by.
QString OrderByClause(const QString &SortBy, const TColumnResolver &Resolve, const QStringList &KeyColumns = {});

// Values of one IN list at most; longer lists are split into several
// lists (Firebird takes at most 1,500 items and 64 KB of statement text).
constexpr int MaxInListValues = 500;
// The most values a set that the caller puts after "in" may hold.
constexpr int MaxSetValues = 1500;

// One bound condition over the values of a list: "Column=:P" for one value,
// "Column in (:P_1,:P_2,...)" for several, and for more than MaxInListValues
// "(Column in (...) or Column in (...))". With Negate "Column not in (...)",
// the lists joined with "and". The values go into Params under the generated
// names (ParamName, or ParamName_1...). Empty for an empty list.
QString BoundInList(const QString &Column, const QString &ParamName, const QVariantList &Values, bool Negate,
                    QVariantMap &Params);
inline QString BoundValueList(const QString &Column, const QString &ParamName, const QVariantList &Values,
                              QVariantMap &Params)
{
    return BoundInList(Column, ParamName, Values, false, Params);
}
// "(:P_1,:P_2,...)" for a caller's "in"; more than MaxSetValues raises.
QString BoundValueSet(const QString &ParamName, const QVariantList &Values, QVariantMap &Params);

// Refuses a select list that the request's column lists left empty, before
// it becomes "select  from ...": Exception "Include Columns name no column
// that can be selected: <list>", or "Exclude Columns leave no column to
// select: <list>".
void CheckSelectList(const QString &Columns, const QStringList &IncludeCols, const QStringList &ExcludeCols);

// The first creation ("Create", Created) or last update ("Update") of a
// row in the change log within the range of two request parameters, as a
// subselect: Table is the upper-case table name, Alias.Key the row's key.
QString ChangeLogTimeSQL(bool Created, const QString &Table, const QString &Alias, const QString &Key,
                         const QString &FromParam, const QString &ToParam);

// Splits a comma list, trimming each entry and dropping empty ones.
QStringList SplitList(const QString &CommaList);
}
