/*
 * Builds SQL text for two engines, Firebird when dbType is dbInterBase and mostly PostgreSQL
 * otherwise. ExpandSQLMacros rewrites %name% and %name(...)% macros in a statement, using one
 * scanner that skips quoted text and a fixed sequence of macro names. The condition builders turn
 * a field and a search value into a piece of a Where clause, and mostly return an empty string
 * when there is nothing to restrict. JoinConditions drops such empty pieces, so callers can
 * collect results unchecked and pass them to WhereClause or HavingClause.
 */
#include "foundation/sql/SQLProcs.h"

#include "foundation/text/Misc.h"
#include "foundation/text/MiscNumbers.h"
#include "foundation/sql/SQLParamSource.h"
#include "platform/Exception.h"

#include <QRegularExpression>

#include <functional>

namespace
{
using Args = QStringList;
using Expander = std::function<QString(const Args &)>;

// The longest form in use is PrimaryCommJoin with five arguments.
constexpr int kMaxMacroArgs = 5;

bool matchesAt(const QString &text, qsizetype at, QStringView needle)
{
    return QStringView(text).mid(at, needle.size()).compare(needle, Qt::CaseInsensitive) == 0;
}

// First position of needle (which starts with '%') outside quoted literals.
qsizetype findMacro(const QString &sql, QStringView needle)
{
    bool inQuote = false;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // A doubled quote inside a literal flips the flag twice, so the scan is still inside the
        // literal after it.
        if (c == u'\'')
            inQuote = !inQuote;
        else if (!inQuote && c == u'%' && i + needle.size() <= n && matchesAt(sql, i, needle))
            return i;
    }
    return -1;
}

// Quotes at most 50 characters of the SQL from around the failing argument, so the message shows
// the place without the whole statement.
[[noreturn]] void parseError(const QString &what, const QString &sql, qsizetype argStart)
{
    throw Exception(QStringLiteral("ParseMacroParams Error: ") + what + sql.mid(argStart + 1, 50));
}

// Reads the arguments after the "(" at openParen; returns the index of the
// closing "%".
qsizetype parseMacroParams(const QString &sql, qsizetype openParen, Args &args)
{
    args.clear();
    // The opening parenthesis of the macro counts as depth 1. Only commas at that depth separate
    // arguments: "%SubStr(f(a,b), 2)%" gives "f(a,b)" and " 2". Blanks around an argument are
    // kept.
    int depth = 1;
    bool inQuote = false;
    qsizetype argStart = openParen + 1;
    for (qsizetype i = openParen + 1; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'\'') {
            inQuote = !inQuote;
            continue;
        }
        if (inQuote)
            continue;
        if (c == u'(') {
            ++depth;
        } else if (c == u',' && depth == 1) {
            // With four arguments stored, the fifth is being read, so one more comma would start a
            // sixth.
            if (args.size() == kMaxMacroArgs - 1)
                parseError(QStringLiteral("More than %1 arguments, ").arg(kMaxMacroArgs), sql, argStart);
            args << sql.mid(argStart, i - argStart);
            argStart = i + 1;
        } else if (c == u')' && --depth == 0) {
            // The last argument has no comma after it and is stored here. An empty pair of
            // parentheses therefore gives one empty argument, not none.
            args << sql.mid(argStart, i - argStart);
            // The "%" must follow the closing parenthesis directly, with no blank between them.
            if (i + 1 >= sql.size() || sql[i + 1] != u'%')
                parseError(QStringLiteral("Missing closing %, "), sql, argStart);
            return i + 1;
        }
    }
    parseError(QStringLiteral("Missing closing )%, "), sql, argStart);
}

// Replaces every "%name(...)%" by expand(args), one occurrence at a time.
QString expandMacro(QString sql, const QString &name, const Expander &expand)
{
    // The parenthesis is part of the search text, so "%IsBlank(" does not hit "%IsBlankBlob(".
    const QString needle = u'%' + name + u'(';
    for (;;) {
        // Each round searches from the start again, so a macro nested in the argument of another
        // of the same name is found after the outer one is replaced. For the same reason expand
        // must not produce its own macro, or the loop would not end.
        const qsizetype at = findMacro(sql, needle);
        if (at < 0)
            return sql;
        Args args;
        // The needle ends in "(", so its last character is the open parenthesis the parser
        // expects. The replaced range runs from the first "%" to the closing one, both included.
        const qsizetype close = parseMacroParams(sql, at + needle.size() - 1, args);
        sql.replace(at, close - at + 1, expand(args));
    }
}

QString replaceBare(QString sql, const QString &name, const QString &replacement)
{
    const QString needle = u'%' + name + u'%';
    // As in expandMacro, the search starts over after each replacement, so the replacement must
    // not contain the macro itself.
    for (;;) {
        const qsizetype at = findMacro(sql, needle);
        if (at < 0)
            return sql;
        sql.replace(at, needle.size(), replacement);
    }
}

void checkCount(const Args &a, int count, const QString &macro)
{
    if (a.size() != count)
        throw Exception(QStringLiteral("Invalid Number of fields for %1 Macro").arg(macro));
}

QString commSource(const QString &alias, const QString &column, int commType)
{
    // A set-returning function in FROM may name earlier FROM items in
    // PostgreSQL too, so both engines take the same text.
    return QStringLiteral("ProfilePassengerComm(%1.%2, %3)").arg(alias, column).arg(commType);
}

// Builds a scalar subselect from the arguments alias, column and an optional type. "P, LinkNo"
// with type 2 gives "(Select CommValue From ProfilePassengerComm(P.LinkNo, 2) Where
// Agency_LinkNo=P.Agency_LinkNo)".
QString expandCommSubSelect(const Args &a, int ownType)
{
    if (a.size() != 2 && a.size() != 3)
        throw Exception(QStringLiteral("Invalid Number of fields for ExpandPrimaryCommSubselect Macro"));
    // A third argument overrides the macro's own type. PrimaryCommSubSelect passes 0 as its own
    // type, so there the third argument is required: without it the range check below raises.
    const int type = a.size() == 3 ? Misc::StrToInt32(a[2]) : ownType;
    if (type < 1 || type > 4)
        throw Exception(QStringLiteral("Invalid Comm Type for ExpandPrimaryCommSubselect Macro: %1").arg(type));
    const QString alias = Misc::TrimBlanks(a[0]);
    return QStringLiteral("(Select CommValue From %1 Where Agency_LinkNo=%2.Agency_LinkNo)")
        .arg(commSource(alias, Misc::TrimBlanks(a[1]), type), alias);
}

// Gives the part after the word Join, which the statement itself has to supply. Alias P, column
// LinkNo, join alias E and type 3 give "ProfilePassengerComm(P.LinkNo, 3) E On
// E.Agency_LinkNo=P.Agency_LinkNo".
QString commJoin(const QString &alias, const QString &column, const QString &joinAlias, int type)
{
    if (type < 1 || type > 4)
        throw Exception(QStringLiteral("Invalid Comm Type for ExpandPrimaryCommJoin Macro: %1").arg(type));
    const QString a = Misc::TrimBlanks(alias), j = Misc::TrimBlanks(joinAlias);
    return QStringLiteral("%1 %2 On %2.Agency_LinkNo=%3.Agency_LinkNo")
        .arg(commSource(a, Misc::TrimBlanks(column), type), j, a);
}

QString expandCommJoin(const Args &a)
{
    // The number of arguments selects the layout. Four are alias, column, join alias and type;
    // with five, the alias is the third argument and the first is not used.
    if (a.size() == 4)
        return commJoin(a[0], a[1], a[2], Misc::StrToInt32(a[3]));
    if (a.size() == 5)
        return commJoin(a[2], a[1], a[3], Misc::StrToInt32(a[4]));
    throw Exception(QStringLiteral("Invalid Number of fields for ExpandPrimaryCommJoin Macro"));
}

QString expandTypedCommJoin(const Args &a, int type)
{
    // The same two layouts as expandCommJoin without the type at the end, which the macro name has
    // already fixed.
    if (a.size() == 3)
        return commJoin(a[0], a[1], a[2], type);
    if (a.size() == 4)
        return commJoin(a[2], a[1], a[3], type);
    throw Exception(QStringLiteral("Invalid Number of fields for ExpandPrimaryCommJoin Macro"));
}

// The expansions of step five, by engine.
// PostgreSQL keeps '' apart from NULL, so both engines test for both.
QString isBlank(const QString &a, bool)
{
    // The argument appears twice in the result, so an expression passed in is written out twice.
    // isNotBlank is the exact opposite, with "and" for "or"; the two must change together.
    return QStringLiteral("(%1 is NULL or %1='')").arg(a);
}
QString isBlankBlob(const QString &a, bool ib)
{
    // Tests a blob for emptiness through Upper() on Firebird and by its length on PostgreSQL.
    // isNotBlankBlob mirrors this and must stay its opposite.
    return ib ? QStringLiteral("(%1 is NULL or Upper(%1)='')").arg(a)
              : QStringLiteral("(%1 is NULL or length(%1)=0)").arg(a);
}
QString isNotBlank(const QString &a, bool)
{
    return QStringLiteral("(%1 is not NULL and %1<>'')").arg(a);
}
QString isNotBlankBlob(const QString &a, bool ib)
{
    return ib ? QStringLiteral("(%1 is not NULL and Upper(%1)<>'')").arg(a)
              : QStringLiteral("(%1 is not NULL and length(%1)<>0)").arg(a);
}
QString subStr(const Args &a, bool ib)
{
    if (a.size() != 2 && a.size() != 3)
        throw Exception(QStringLiteral("Invalid Number of fields for SubStr Macro"));
    // Without a length, Firebird's f_mid still needs a third argument and gets 1024; PostgreSQL's
    // substr simply runs to the end of the text.
    if (ib)
        return QStringLiteral("f_mid(%1, %2, %3)").arg(a[0], a[1], a.size() == 3 ? a[2] : QStringLiteral("1024"));
    // A start of 0 or less means the first character there, as in the other engine's substr.
    const QString head = QStringLiteral("substr(CAST(%1 AS TEXT), greatest(%2, 1)").arg(a[0], a[1]);
    return a.size() == 3 ? head + QStringLiteral(", ") + a[2] + u')' : head + u')';
}
// The Firebird text uses the value as it stands. The PostgreSQL text upper-cases the value but not
// the field, so there f must already yield upper-case text.
QString startingWith(const QString &f, const QString &v, bool ib, bool negate)
{
    if (ib)
        return f + (negate ? QStringLiteral(" not starting with ") : QStringLiteral(" starting with ")) + v;
    // starts_with/strpos take the value literally, as Firebird does; LIKE would
    // treat "%" and "_" in a searched value as wildcards.
    return (negate ? QStringLiteral("not ") : QString()) + QStringLiteral("starts_with(%1, Upper(%2))").arg(f, v);
}
QString containing(const QString &f, const QString &v, bool ib, bool negate)
{
    if (ib)
        return f + (negate ? QStringLiteral(" not containing ") : QStringLiteral(" containing ")) + v;
    // Firebird's CONTAINING ignores case, so both sides are upper-cased here to match it. strpos
    // gives 0 when the value is not found, hence "> 0" for containing and "= 0" for the negated
    // form.
    return QStringLiteral("strpos(Upper(%1), Upper(%2)) %3 0").arg(f, v, negate ? QStringLiteral("=") : QStringLiteral(">"));
}

// Expands the macros whose text differs by engine, one name after another over the whole
// statement. The helpers one and two change the local sql in place, and each checks the argument
// count before it calls the expansion.
QString expandStep5(QString sql, int dbType, const TSQLParamSource *params)
{
    const bool ib = dbType == SQLProcs::dbInterBase;
    auto one = [&](const QString &name, const std::function<QString(const QString &)> &f) {
        sql = expandMacro(sql, name, [&](const Args &a) {
            checkCount(a, 1, name);
            return f(a[0]);
        });
    };
    auto two = [&](const QString &name, const std::function<QString(const QString &, const QString &)> &f) {
        sql = expandMacro(sql, name, [&](const Args &a) {
            checkCount(a, 2, name);
            return f(a[0], a[1]);
        });
    };
    one(QStringLiteral("CoalesceSumZero"), [&](const QString &a) {
        return ib ? QStringLiteral("Coalesce(Sum(%1), '0')").arg(a) : QStringLiteral("Coalesce(Sum(%1), 0)").arg(a);
    });
    // The other engine stores '' as NULL; here '' must fall through too.
    two(QStringLiteral("CoalesceStrings"), [&](const QString &a, const QString &b) {
        // A NULL first value does not equal '' and so reaches the else branch, where Coalesce
        // takes the second value; an empty string takes it directly.
        return ib ? QStringLiteral("Case %1 when '' then %2 else Coalesce(%1, %2) end").arg(a, b)
                  : QStringLiteral("Coalesce(NullIf(%1, ''), %2)").arg(a, b);
    });
    // A timestamp moved back by a number of minutes: day fractions on
    // Firebird, interval arithmetic on PostgreSQL.
    two(QStringLiteral("MinusMinutes"), [&](const QString &a, const QString &b) {
        // A day has 60*24 = 1440 minutes, so 90 minutes is 0.0625 of a day. The cast to double
        // keeps the division from being done in whole numbers, which would give 0.
        return ib ? QStringLiteral("(%1-(CAST(%2 AS DOUBLE PRECISION)/(60*24)))").arg(a, b)
                  : QStringLiteral("(%1-(%2)*interval '1 minute')").arg(a, b);
    });
    // For dbOracle the text is cut to 1024 characters before the cast; other types are cast
    // directly.
    one(QStringLiteral("DistinctVarCharCast"), [&](const QString &a) {
        return dbType == SQLProcs::dbOracle ? QStringLiteral("CAST(SUBSTR(CAST(%1 AS TEXT), 1, 1024) AS VARCHAR(1024))").arg(a)
                                            : QStringLiteral("CAST(%1 as varchar(1024))").arg(a);
    });
    sql = expandMacro(sql, QStringLiteral("SubStr"), [&](const Args &a) { return subStr(a, ib); });
    one(QStringLiteral("CCTypeNo"), [&](const QString &a) {
        // Takes the first two digits as a number. The appended "00" makes sure there are two: "4"
        // becomes "400" and gives 40. On PostgreSQL a blank value is turned into NULL first,
        // because casting an empty string to numeric would fail.
        return ib ? QStringLiteral("cast(f_mid(f_fixccno(%1)||'00', 0, 2) as integer)").arg(a)
                  : QStringLiteral("cast(substr(cast(cast(NullIf(trim(CAST(%1 AS TEXT)), '') as numeric) as text)||'00', 1, 2) as integer)").arg(a);
    });
    two(QStringLiteral("StartingWith"), [&](const QString &a, const QString &b) { return startingWith(a, b, ib, false); });
    two(QStringLiteral("NotStartingWith"), [&](const QString &a, const QString &b) { return startingWith(a, b, ib, true); });
    two(QStringLiteral("Containing"), [&](const QString &a, const QString &b) { return containing(a, b, ib, false); });
    two(QStringLiteral("NotContaining"), [&](const QString &a, const QString &b) { return containing(a, b, ib, true); });
    one(QStringLiteral("Hash"), [&](const QString &a) { return ib ? QStringLiteral("F_HashCCNo(%1)").arg(a) : a; });
    sql = replaceBare(sql, QStringLiteral("CURRENTTIMESTAMP"), ib ? QStringLiteral("'now'") : QStringLiteral("current_timestamp"));
    sql = replaceBare(sql, QStringLiteral("CURRENTDATE"), ib ? QStringLiteral("'today'") : QStringLiteral("current_date"));
    one(QStringLiteral("IsBlank"), [&](const QString &a) { return isBlank(a, ib); });
    one(QStringLiteral("IsBlankBlob"), [&](const QString &a) { return isBlankBlob(a, ib); });
    one(QStringLiteral("IsNotBlank"), [&](const QString &a) { return isNotBlank(a, ib); });
    one(QStringLiteral("IsNotBlankBlob"), [&](const QString &a) { return isNotBlankBlob(a, ib); });
    one(QStringLiteral("NestedTimestampParam"), [&](const QString &a) {
        const QString name = Misc::TrimBlanks(a);
        // On Firebird with params given, the value itself is written into the SQL as a literal, so
        // the statement depends on the parameter's value at the time of expansion. Otherwise the
        // macro becomes an ordinary ":name" placeholder to be bound later.
        if (ib && params)
            return SQLProcs::SQLTimestampLiteral(params->ParamByName(name).toDateTime());
        return u':' + name;
    });
    return sql;
}

// A parameter's date-time; invalid when missing or null.
QDateTime paramDateTime(const TSQLParamSource &params, const QString &name)
{
    // An unknown name does not give an invalid date: ParamByName raises ESQLParamNotFound. Only a
    // null value does.
    const QVariant v = params.ParamByName(name);
    if (v.isNull())
        return {};
    // A date without a time counts from the first moment of its day, so it can be compared with a
    // date-time at the other end of a range.
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().startOfDay();
    return v.toDateTime();
}

qint64 paramInt(const QVariant &v)
{
    // Null and 0 become the same here; IntRangeWhere looks at the original QVariant where the
    // difference matters.
    return v.isNull() ? 0 : v.toLongLong();
}

QStringList splitList(const QString &list, bool doubleQuoted)
{
    Misc::ParseStr p;
    // Only with doubleQuoted is the double quote passed on as the quote character; otherwise the
    // list is split with none.
    p.Parse(list, QStringLiteral(","), doubleQuoted ? QStringLiteral("\"") : QString());
    QStringList items;
    for (const QString &s : p)
        items << s;
    return items;
}
} // namespace

namespace SQLProcs
{
// The contact macros are expanded before those of expandStep5, so
// "%IsBlank(%PrimaryPhoneSubSelect(P, LinkNo)%)%" sees a finished subselect. That subselect is
// wrapped in parentheses, so the comma inside it does not split the IsBlank argument. A null
// params is allowed and only affects NestedTimestampParam.
QString ExpandSQLMacros(const QString &sqlIn, int dbType, const TSQLParamSource *params)
{
    const bool ib = dbType == dbInterBase;
    QString sql = replaceBare(sqlIn, QStringLiteral("GENERICTABLENAME"),
                              ib ? QStringLiteral("RDB$DATABASE") : QStringLiteral("DUAL"));
    sql = expandMacro(sql, QStringLiteral("PrimaryCommSubSelect"), [](const Args &a) { return expandCommSubSelect(a, 0); });
    sql = expandMacro(sql, QStringLiteral("PrimaryPhoneSubSelect"), [](const Args &a) { return expandCommSubSelect(a, 2); });
    sql = expandMacro(sql, QStringLiteral("PrimaryFaxSubSelect"), [](const Args &a) { return expandCommSubSelect(a, 1); });
    sql = expandMacro(sql, QStringLiteral("PrimaryEmailSubSelect"), [](const Args &a) { return expandCommSubSelect(a, 3); });
    sql = expandMacro(sql, QStringLiteral("PrimaryCommJoin"), expandCommJoin);
    sql = expandMacro(sql, QStringLiteral("PrimaryPhoneJoin"), [](const Args &a) { return expandTypedCommJoin(a, 2); });
    sql = expandMacro(sql, QStringLiteral("PrimaryFaxJoin"), [](const Args &a) { return expandTypedCommJoin(a, 1); });
    sql = expandMacro(sql, QStringLiteral("PrimaryEmailJoin"), [](const Args &a) { return expandTypedCommJoin(a, 3); });
    return expandStep5(sql, dbType, params);
}

// Replaces both forms, "%name(...)%" and "%name%", by the same text. Arguments are parsed and then
// ignored, but a malformed list still raises. The replacement must not contain the macro, since
// the search repeats until none is left.
QString ReplaceSQLMacro(const QString &sql, const QString &macroName, const QString &replacement)
{
    const QString r = expandMacro(sql, macroName, [&](const Args &) { return replacement; });
    return replaceBare(r, macroName, replacement);
}

QString SQLDateLiteral(bool endOfDay, const QDate &date)
{
    return u'\'' + date.toString(QStringLiteral("yyyy-MM-dd")) + (endOfDay ? QStringLiteral(" 23:59:59") : QString()) + u'\'';
}

QString SQLTimestampLiteral(const QDateTime &dateTime)
{
    // Written to the whole second; milliseconds are dropped.
    return QStringLiteral("timestamp '") + dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + u'\'';
}

QString QuotedSQLStr(const QString &text)
{
    QString s = text;
    // Doubling each quote keeps it inside the literal: it's becomes 'it''s'.
    s.replace(u'\'', QStringLiteral("''"));
    return u'\'' + s + u'\'';
}

// The result names the parameters as placeholders; their values are read only to choose the form
// of the condition. Two nulls give an empty string, one null gives an open range, and ends in the
// wrong order are swapped.
QString DateRangeWhere(const QString &f, const TSQLParamSource &params, const QString &from, const QString &to,
                       bool wholeDays, int dbType)
{
    const QDateTime a = paramDateTime(params, from);
    const QDateTime b = paramDateTime(params, to);
    // "up to the end of the last day"; PostgreSQL adds days to dates only.
    auto nextDay = [&](const QString &p) {
        return dbType == dbInterBase ? u':' + p + QStringLiteral("+1") : QStringLiteral("CAST(:%1 AS DATE)+1").arg(p);
    };
    auto range = [&](const QString &lo, const QString &hi) {
        // For whole days the upper bound is "before the day after". A range from the 3rd to the
        // 5th becomes f >= :from and f < the 5th + 1, which includes every time on the 5th.
        // Without wholeDays, Between compares the exact date-times.
        return wholeDays ? f + QStringLiteral(" >= :") + lo + QStringLiteral(" and ") + f + QStringLiteral(" <") + nextDay(hi)
                         : f + QStringLiteral(" Between :") + lo + QStringLiteral(" and :") + hi;
    };
    // The calendar's last day has no day after it (the engines cannot hold
    // one): a whole-day range up to it has no upper bound.
    auto lastDay = [](const QDateTime &d) { return d.date() >= QDate(9999, 12, 31); };
    if (a.isValid() && b.isValid()) {
        // The name of the earlier parameter. The last-day test looks at the later one, whichever
        // way round the two were given.
        const QString &lo = b < a ? to : from;
        if (wholeDays && lastDay(b < a ? a : b))
            return f + QStringLiteral(">=:") + lo;
        if (b > a)
            return range(from, to);
        if (b < a)
            return range(to, from);
        // Both ends are equal here. For whole days this still has to be a range, since "=" would
        // match one single moment only.
        return wholeDays ? range(from, to) : f + QStringLiteral("=:") + from;
    }
    if (a.isValid())
        return f + QStringLiteral(">=:") + from;
    if (b.isValid()) {
        // An upper bound on the last day restricts nothing, and with no lower bound there is no
        // condition left.
        if (wholeDays && lastDay(b))
            return {};
        return wholeDays ? f + u'<' + nextDay(to) : f + QStringLiteral("<=:") + to;
    }
    return {};
}

// Null and 0 both mean an open end: from 5 with no end gives "f>=:from", and from 0 to 5 gives
// "f<=:to". From 7 to 3 is turned round into "Between :to and :from". Both parameters must exist,
// or ParamByName raises.
QString IntRangeWhere(const QString &f, const TSQLParamSource &params, const QString &from, const QString &to)
{
    const QVariant fromValue = params.ParamByName(from);
    const qint64 a = paramInt(fromValue);
    const qint64 b = paramInt(params.ParamByName(to));
    // Both ends are 0 or null. A null start means nothing was asked for; a start of real 0
    // searches for the value 0.
    if (a == 0 && b == 0)
        return fromValue.isNull() ? QString() : f + QStringLiteral("=:") + from;
    if (a == b)
        return f + QStringLiteral("=:") + from;
    if (a > 0 && b == 0)
        return f + QStringLiteral(">=:") + from;
    if (a == 0 && b > 0)
        return f + QStringLiteral("<=:") + to;
    return a < b ? f + QStringLiteral(" Between :") + from + QStringLiteral(" and :") + to
                 : f + QStringLiteral(" Between :") + to + QStringLiteral(" and :") + from;
}

// The same rules as IntRangeWhere, but with the numbers written into the SQL: 9 and 4 give "f
// Between 4 and 9". A plain integer cannot be null, so 0 and 0 give "f=0" and not an empty
// condition.
QString NumRangeWhere(const QString &f, qint64 fromValue, qint64 toValue)
{
    if (fromValue == toValue)
        return f + u'=' + QString::number(fromValue);
    if (fromValue > 0 && toValue == 0)
        return f + QStringLiteral(">=") + QString::number(fromValue);
    if (fromValue == 0 && toValue > 0)
        return f + QStringLiteral("<=") + QString::number(toValue);
    return f + QStringLiteral(" Between ") + QString::number(qMin(fromValue, toValue)) + QStringLiteral(" and ") +
           QString::number(qMax(fromValue, toValue));
}

QString ListItemWhere(const QString &f, int index, const QString &commaList)
{
    // A negative index means that nothing is selected. The index counts from 0, while Field is
    // asked for index + 1.
    if (index < 0)
        return {};
    Misc::ParseStr p;
    p.Parse(commaList, QStringLiteral(","));
    const QString item = p.Field(index + 1);
    return item.isEmpty() ? QString() : f + u'=' + QuotedSQLStr(item);
}

// Builds one comparison for a text field. An empty paramName puts the value into the SQL as a
// literal; otherwise a placeholder is written, and the value still decides how the condition is
// built.
QString StringCompareWhere(const QString &field, const QString &value, int code, bool fieldIsUpper,
                           bool caseInsensitive, bool isBlob, const QString &paramName, int dbType)
{
    const bool ib = dbType == dbInterBase;
    // Comparing with an empty value means asking for blank fields. This has to come before the
    // blob handling below, which goes by the code and the value's length.
    if (value.isEmpty()) {
        if (code == scEqual || code == scIn)
            code = scBlank;
        else if (code == scNotEqual || code == scNotIn)
            code = scNotBlank;
    }
    // From here on f may be wrapped in functions, while field keeps the plain column for the Is
    // Null tests.
    QString f = field;
    if (isBlob && ib && (code == scEqual || code == scNotEqual || code == scStartingWith))
        f = subStr({field, QStringLiteral(" 0"), u' ' + QString::number(value.size())}, true);
    const bool isParam = !paramName.isEmpty();
    QString v = isParam ? u':' + paramName : QuotedSQLStr(value);
    // The two containing tests ignore case on either engine, so they need no Upper here.
    if (code != scContains && code != scNotContaining) {
        // Upper is put only where it is needed. For the value smith, ignoring case gives
        // "Upper(Name) = 'SMITH'", but "Name = 'SMITH'" when the column is already in upper case.
        if (caseInsensitive || fieldIsUpper)
            v = isParam ? QStringLiteral("Upper(%1)").arg(v) : v.toUpper();
        if (caseInsensitive && !fieldIsUpper)
            f = QStringLiteral("Upper(%1)").arg(f);
    }
    switch (code) {
    case scEqual:
        return f + QStringLiteral(" = ") + v;
    case scNotEqual:
        // In SQL a NULL field is neither equal nor unequal to a value, so without the second test
        // rows with no value would be missing from a "not equal" search. Not In below does the
        // same.
        return u'(' + f + QStringLiteral(" <> ") + v + QStringLiteral(" or ") + field + QStringLiteral(" Is Null)");
    case scBlank:
        return isBlob ? isBlankBlob(f, ib) : isBlank(f, ib);
    case scNotBlank:
        return isBlob ? isNotBlankBlob(f, ib) : isNotBlank(f, ib);
    case scStartingWith:
        // An empty search text puts no limit on the rows, so no condition is returned; the other
        // three text searches follow the same rule.
        return value.isEmpty() ? QString() : startingWith(f, v, ib, false);
    case scContains:
        return value.isEmpty() ? QString() : containing(f, v, ib, false);
    case scNotStartingWith:
        return value.isEmpty() ? QString() : startingWith(f, v, ib, true);
    case scNotContaining:
        return value.isEmpty() ? QString() : containing(f, v, ib, true);
    case scIn:
    case scNotIn: {
        // The items always go in as quoted literals, even when a parameter name is given. Empty
        // items are left out, and if none remain there is no condition.
        QStringList items;
        for (const QString &item : splitList(value, false))
            if (!item.isEmpty())
                items << QuotedSQLStr(item.toUpper());
        if (items.isEmpty())
            return {};
        const QString set = items.join(u',');
        return code == scIn ? f + QStringLiteral(" In (") + set + u')'
                            : u'(' + f + QStringLiteral(" Not In (") + set + QStringLiteral(") Or ") + field + QStringLiteral(" Is NULL)");
    }
    default:
        return {};
    }
}

// Compares a field with a list of values. The equality codes become one In or Not In set, the text
// searches become one condition per item, and any other code raises.
QString ListCompareWhere(const QString &field, const QString &valueList, bool caseInsensitive, bool fieldIsUpper,
                         int code, int dbType)
{
    const QString f = caseInsensitive && !fieldIsUpper ? QStringLiteral("Upper(%1)").arg(field) : field;
    int count = 0;
    switch (code) {
    case scEqual:
    case scIn:
    case scNotEqual:
    case scNotIn: {
        QString set = ListToQuotedSQLSet(valueList, count);
        // Upper-casing the finished set is enough, because the quotes and commas in it are not
        // affected.
        if (caseInsensitive)
            set = set.toUpper();
        return f + (code == scEqual || code == scIn ? QStringLiteral(" in ") : QStringLiteral(" not in ")) + set;
    }
    case scStartingWith:
    case scContains:
    case scNotStartingWith:
    case scNotContaining: {
        QStringList conditions;
        // The plain field is passed on, not f, because StringCompareWhere adds Upper itself.
        for (const QString &item : splitList(valueList, true))
            if (!item.isEmpty()) // an empty item would give "()"
                conditions << u'(' + StringCompareWhere(field, item, code, fieldIsUpper, caseInsensitive, false, {}, dbType) + u')';
        if (conditions.isEmpty())
            return {};
        // A row must match one of the items for the positive searches but none of them for the
        // negative ones. "Not containing A, B" therefore joins its conditions with "and"; "or"
        // would let through a row that contains just one of the two.
        const QString op = code == scStartingWith || code == scContains ? QStringLiteral(" or ") : QStringLiteral(" and ");
        return u'(' + conditions.join(op) + u')';
    }
    default:
        throw Exception(QStringLiteral("Only In, Not In, Is Equal To, Is Not Equal To are valid conditions for list"));
    }
}

// Makes an unquoted set: "1, 2.5" becomes "(1,2.5)", and count receives the number of items.
QString ListToSQLSet(const QString &commaList, int &count)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?[0-9]+(\\.[0-9]+)?$"));
    const QStringList items = splitList(commaList, false);
    QStringList out;
    for (const QString &item : items) {
        const QString t = item.trimmed();
        // The items stand in the SQL without quotes, so other text must not get through. Accepted
        // are an optional sign, digits and an optional fraction; "1e5" and ".5" raise.
        if (!t.isEmpty() && !number.match(t).hasMatch())
            throw Exception(QStringLiteral("ListToSQLSet Error: Not a number: ") + item);
        out << t;
    }
    count = int(items.size());
    return u'(' + out.join(u',') + u')';
}

// Every item is quoted and none is checked or trimmed, so this also suits text; a list of a and b
// gives "('a','b')" and a count of 2.
QString ListToQuotedSQLSet(const QString &commaList, int &count)
{
    QStringList out;
    for (const QString &item : splitList(commaList, true))
        out << QuotedSQLStr(item);
    count = int(out.size());
    return u'(' + out.join(u',') + u')';
}

// Empty strings are skipped, so a builder with nothing to restrict leaves no stray operator
// behind. The parts are not put in parentheses: one that contains its own "or" must bring them
// along, as the "not equal" condition does.
QString JoinConditions(const QStringList &list, const QString &op)
{
    QStringList parts;
    for (const QString &s : list)
        if (!s.isEmpty())
            parts << s;
    return parts.join(u' ' + op + u' ');
}

// With no conditions left, the word Where is omitted too, so the result can be appended to a
// statement as it is.
QString WhereClause(const QStringList &list, const QString &op)
{
    const QString c = JoinConditions(list, op);
    return c.isEmpty() ? QString() : QStringLiteral("Where ") + c;
}

QString HavingClause(const QStringList &list)
{
    const QString c = JoinConditions(list, QStringLiteral("AND"));
    return c.isEmpty() ? QString() : QStringLiteral("Having ") + c;
}

// The result starts with a blank so that it can follow the From part directly: table T, alias A
// and condition C give " Left Join T A On C", or " Join T A On C" when inner is set.
QString JoinClause(const QString &table, const QString &alias, const QString &onCondition, bool inner)
{
    // Built directly rather than through the TAB-separated formatter, so a
    // condition holding a TAB or a non-ANSI literal survives.
    const QString head = (inner ? QString() : QStringLiteral(" Left")) + QStringLiteral(" Join ") + table + u' ' + alias;
    return onCondition.isEmpty() ? head : head + QStringLiteral(" On ") + onCondition;
}
} // namespace SQLProcs
