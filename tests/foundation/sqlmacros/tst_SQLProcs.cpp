// SQL macro expansion and condition builders, for Firebird (0) and the
// PostgreSQL stand-in (1); type-1 texts are run on a real server when one is given.
#include <QtTest>
#include <libpq-fe.h>

#include "foundation/sql/SQLParamSource.h"
#include "foundation/sql/SQLProcs.h"

using namespace SQLProcs;

// Checks the SQL text that the SQLProcs functions build, largely from tables: a function ending in
// _data supplies rows, and its partner compares one row at a time with the exact expected string,
// blanks included. The last pair instead sends expansions to a PostgreSQL server and counts the
// rows returned. A change in the wording of the SQL therefore fails here even when its meaning
// stays the same.
class TestSQLProcs : public QObject
{
    Q_OBJECT
private slots:
    void expandMacros_data();
    void expandMacros();
    void macroErrors_data();
    void macroErrors();
    void macrosInsideLiteralsStay();
    void nestedTimestampParam();
    void replaceSQLMacro();
    void literals();
    void dateRangeWhere_data();
    void dateRangeWhere();
    void intRangeWhere_data();
    void intRangeWhere();
    void numRangeWhere_data();
    void numRangeWhere();
    void stringCompareWhere_data();
    void stringCompareWhere();
    void listCompareWhere_data();
    void listCompareWhere();
    void listCompareWhereRejectsOtherCodes();
    void sets_data();
    void sets();
    void listToSQLSetRejectsText();
    void clauses();
    void postgresAcceptsExpansions_data();
    void postgresAcceptsExpansions();
};

void TestSQLProcs::expandMacros_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("dbType");
    QTest::addColumn<QString>("expected");
    QTest::newRow("isblank ib") << "%IsBlank(B.Remarks)%" << 0 << "(B.Remarks is NULL or B.Remarks='')";
    QTest::newRow("isblank pg tests '' too") << "%IsBlank(B.Remarks)%" << 1 << "(B.Remarks is NULL or B.Remarks='')";
    QTest::newRow("isblankblob ib") << "%isblankblob(R)%" << 0 << "(R is NULL or Upper(R)='')";
    QTest::newRow("isblankblob pg") << "%IsBlankBlob(R)%" << 1 << "(R is NULL or length(R)=0)";
    QTest::newRow("isnotblank ib") << "%IsNotBlank(x)%" << 0 << "(x is not NULL and x<>'')";
    QTest::newRow("isnotblankblob ib") << "%IsNotBlankBlob(x)%" << 0 << "(x is not NULL and Upper(x)<>'')";
    QTest::newRow("isnotblankblob pg") << "%IsNotBlankBlob(x)%" << 1 << "(x is not NULL and length(x)<>0)";
    // The second argument keeps its leading blank and the template adds another after the comma,
    // hence two blanks. Without a third argument the length is 1024.
    QTest::newRow("substr keeps argument blanks ib") << "%SubStr(X, 5)%" << 0 << "f_mid(X,  5, 1024)";
    // PostgreSQL counts positions from 1, and a start of 0 would use up one character of the
    // length: substr('Abc', 0, 2) gives 'A'. greatest(0, 1) moves the start to 1, so the result is
    // 'Ab'.
    QTest::newRow("substr pg start below one") << "%SubStr(X, 5)%" << 1 << "substr(CAST(X AS TEXT), greatest( 5, 1))";
    QTest::newRow("substr three args ib") << "%SubStr(X,0,2)%" << 0 << "f_mid(X, 0, 2)";
    QTest::newRow("substr three args pg") << "%SubStr(X,0,2)%" << 1 << "substr(CAST(X AS TEXT), greatest(0, 1), 2)";
    // The quoted comma does not split the arguments and the inner parenthesis does not end them,
    // so the macro gets exactly two.
    QTest::newRow("quoted comma and nested parens") << "%CoalesceStrings(Upper(a), ',')%" << 0
                                                    << "Case Upper(a) when '' then  ',' else Coalesce(Upper(a),  ',') end";
    // A Firebird timestamp minus a number subtracts days, so minutes are divided by 60*24 = 1440:
    // 90 minutes become 0.0625 day. Without the cast to double precision, integer division would
    // turn 90/1440 into 0.
    QTest::newRow("minusminutes fb day fractions") << "%MinusMinutes(AD.ActDateTime,AD.AlarmMinOffset)%" << 0
                                                   << "(AD.ActDateTime-(CAST(AD.AlarmMinOffset AS DOUBLE PRECISION)/(60*24)))";
    QTest::newRow("minusminutes pg interval") << "%MinusMinutes(AD.ActDateTime,AD.AlarmMinOffset)%" << 1
                                              << "(AD.ActDateTime-(AD.AlarmMinOffset)*interval '1 minute')";
    // NullIf turns '' into NULL, so Coalesce goes on to b for an empty string as well as for NULL.
    QTest::newRow("coalescestrings pg treats '' as missing") << "%CoalesceStrings(a,b)%" << 1 << "Coalesce(NullIf(a, ''), b)";
    QTest::newRow("coalescesumzero ib") << "%CoalesceSumZero(Amt)%" << 0 << "Coalesce(Sum(Amt), '0')";
    QTest::newRow("coalescesumzero pg") << "%CoalesceSumZero(Amt)%" << 1 << "Coalesce(Sum(Amt), 0)";
    QTest::newRow("distinctvarcharcast ib") << "%DistinctVarCharCast(R)%" << 0 << "CAST(R as varchar(1024))";
    QTest::newRow("distinctvarcharcast pg no nvarchar2") << "%DistinctVarCharCast(R)%" << 1
                                                          << "CAST(SUBSTR(CAST(R AS TEXT), 1, 1024) AS VARCHAR(1024))";
    QTest::newRow("distinctvarcharcast type 2 is ib") << "%DistinctVarCharCast(R)%" << 2 << "CAST(R as varchar(1024))";
    QTest::newRow("cctypeno ib") << "%CCTypeNo(C)%" << 0 << "cast(f_mid(f_fixccno(C)||'00', 0, 2) as integer)";
    // The result is the first two digits as a number: '4111111111111111' gives 41, and a lone '5'
    // is padded to '500' and gives 50. NullIf maps '' to NULL first, because casting '' to numeric
    // is an error in PostgreSQL.
    QTest::newRow("cctypeno pg cast not to_number")
        << "%CCTypeNo(C)%" << 1 << "cast(substr(cast(cast(NullIf(trim(CAST(C AS TEXT)), '') as numeric) as text)||'00', 1, 2) as integer)";
    QTest::newRow("startingwith ib") << "%StartingWith(N,:p)%" << 0 << "N starting with :p";
    // Upper is applied to the search value but not to the field, so the caller has to pass a field
    // that is already in upper case, or wrap it in Upper, to match letters.
    QTest::newRow("startingwith pg literal") << "%StartingWith(N,:p)%" << 1 << "starts_with(N, Upper(:p))";
    QTest::newRow("notstartingwith pg") << "%NotStartingWith(N,:p)%" << 1 << "not starts_with(N, Upper(:p))";
    QTest::newRow("containing ib") << "%Containing(N,:p)%" << 0 << "N containing :p";
    // strpos returns a position counted from 1, or 0 when nothing is found, so > 0 means
    // containing and = 0 means not containing. Unlike LIKE it gives % and _ no special meaning.
    QTest::newRow("containing pg") << "%Containing(N,:p)%" << 1 << "strpos(Upper(N), Upper(:p)) > 0";
    QTest::newRow("notcontaining pg") << "%NotContaining(N,:p)%" << 1 << "strpos(Upper(N), Upper(:p)) = 0";
    QTest::newRow("notcontaining ib") << "%NotContaining(N,:p)%" << 0 << "N not containing :p";
    QTest::newRow("hash ib") << "%Hash(:cc)%" << 0 << "F_HashCCNo(:cc)";
    QTest::newRow("hash pg") << "%Hash(:cc)%" << 1 << ":cc";
    QTest::newRow("bare macros ib any case") << "select %currenttimestamp%, %CurrentDate% from %GenericTableName%" << 0
                                             << "select 'now', 'today' from RDB$DATABASE";
    QTest::newRow("bare macros pg") << "select %CURRENTTIMESTAMP%, %CURRENTDATE% from %GENERICTABLENAME%" << 1
                                    << "select current_timestamp, current_date from DUAL";
    // The second argument of ProfilePassengerComm is the contact type: 1 for fax, 2 for phone and
    // 3 for email. The Comm macros take it as their last argument.
    QTest::newRow("phone subselect") << "%PrimaryPhoneSubSelect(P, Profileno)%" << 0
                                     << "(Select CommValue From ProfilePassengerComm(P.Profileno, 2) Where Agency_LinkNo=P.Agency_LinkNo)";
    QTest::newRow("phone subselect pg without Table()") << "%PrimaryPhoneSubSelect(P, Profileno)%" << 1
                                                        << "(Select CommValue From ProfilePassengerComm(P.Profileno, 2) Where Agency_LinkNo=P.Agency_LinkNo)";
    // Blanks and the carriage return around these arguments are removed, because alias and field
    // are joined into P.ProfileNo.
    QTest::newRow("comm subselect third arg sets type") << "%PrimaryCommSubSelect( P ,\r ProfileNo , 3)%" << 0
                                                        << "(Select CommValue From ProfilePassengerComm(P.ProfileNo, 3) Where Agency_LinkNo=P.Agency_LinkNo)";
    QTest::newRow("fax subselect") << "%PrimaryFaxSubSelect(P,ProfileNo)%" << 0
                                   << "(Select CommValue From ProfilePassengerComm(P.ProfileNo, 1) Where Agency_LinkNo=P.Agency_LinkNo)";
    QTest::newRow("phone join with table") << "left Join %PrimaryPhoneJoin(Profile, ProfileNo, P, PC)%" << 1
                                           << "left Join ProfilePassengerComm(P.ProfileNo, 2) PC On PC.Agency_LinkNo=P.Agency_LinkNo";
    QTest::newRow("email join three args") << "%PrimaryEmailJoin(P, ProfileNo, E)%" << 0
                                           << "ProfilePassengerComm(P.ProfileNo, 3) E On E.Agency_LinkNo=P.Agency_LinkNo";
    // Four arguments here are alias, field, join alias and type, while four arguments to
    // PrimaryPhoneJoin begin with a table name, which does not appear in the result. The argument
    // count therefore has to be read together with the macro name.
    QTest::newRow("comm join four args") << "%PrimaryCommJoin(P, ProfileNo, C, 1)%" << 0
                                         << "ProfilePassengerComm(P.ProfileNo, 1) C On C.Agency_LinkNo=P.Agency_LinkNo";
    QTest::newRow("comm join five args") << "%PrimaryCommJoin(Profile, ProfileNo, P, C, 4)%" << 0
                                         << "ProfilePassengerComm(P.ProfileNo, 4) C On C.Agency_LinkNo=P.Agency_LinkNo";
    // IsBlank writes its argument twice, so the nested SubStr must turn up expanded in both
    // places.
    QTest::newRow("expansion seen by later steps") << "%IsBlank(%SubStr(X, 1, 2)%)%" << 0 << "(f_mid(X,  1,  2) is NULL or f_mid(X,  1,  2)='')";
    QTest::newRow("several occurrences") << "%IsBlank(a)% and %IsBlank(b)%" << 1 << "(a is NULL or a='') and (b is NULL or b='')";
    // IsBlank is a prefix of IsBlankBlob, so a match on the bare name would pick the wrong macro.
    QTest::newRow("isblank does not take isblankblob") << "%IsBlankBlob(a)%" << 0 << "(a is NULL or Upper(a)='')";
}

void TestSQLProcs::expandMacros()
{
    QFETCH(QString, sql);
    QFETCH(int, dbType);
    QFETCH(QString, expected);
    QCOMPARE(ExpandSQLMacros(sql, dbType), expected);
}

// Expected texts are compared as beginnings, as the parser's messages go on after the comma. Some
// rows fail in the parser, others in the macro's own check of count or type.
void TestSQLProcs::macroErrors_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("messageStart");
    QTest::newRow("text ends inside arguments") << "select %IsBlank(x" << "ParseMacroParams Error: Missing closing )%, ";
    QTest::newRow("no percent after parenthesis") << "where %IsBlank(x) or y=1" << "ParseMacroParams Error: Missing closing %, ";
    // With two arguments no type is given and it counts as 0, so the failure is reported as an
    // invalid type rather than as a wrong count.
    QTest::newRow("comm subselect without type") << "%PrimaryCommSubSelect(P, ProfileNo)%" << "Invalid Comm Type for ExpandPrimaryCommSubselect Macro: 0";
    QTest::newRow("comm subselect type 5") << "%PrimaryCommSubSelect(P, ProfileNo, 5)%" << "Invalid Comm Type for ExpandPrimaryCommSubselect Macro: 5";
    QTest::newRow("subselect one arg") << "%PrimaryPhoneSubSelect(P)%" << "Invalid Number of fields for ExpandPrimaryCommSubselect Macro";
    QTest::newRow("comm join type 0") << "%PrimaryCommJoin(P, ProfileNo, C, 0)%" << "Invalid Comm Type for ExpandPrimaryCommJoin Macro: 0";
    QTest::newRow("comm join two args") << "%PrimaryCommJoin(P, ProfileNo)%" << "Invalid Number of fields for ExpandPrimaryCommJoin Macro";
    QTest::newRow("phone join two args") << "%PrimaryPhoneJoin(P, ProfileNo)%" << "Invalid Number of fields for ExpandPrimaryCommJoin Macro";
    QTest::newRow("isblank two args") << "%IsBlank(a, b)%" << "Invalid Number of fields for IsBlank Macro";
    QTest::newRow("substr one arg") << "%SubStr(a)%" << "Invalid Number of fields for SubStr Macro";
    QTest::newRow("coalescestrings one arg") << "%CoalesceStrings(a)%" << "Invalid Number of fields for CoalesceStrings Macro";
    QTest::newRow("six arguments") << "%PrimaryCommJoin(a,b,c,d,e,f)%" << "ParseMacroParams Error: More than 5 arguments, ";
}

void TestSQLProcs::macroErrors()
{
    QFETCH(QString, sql);
    QFETCH(QString, messageStart);
    try {
        ExpandSQLMacros(sql, 0);
        QFAIL("no exception");
    } catch (const Exception &e) {
        QVERIFY2(e.Message().startsWith(messageStart), qPrintable(e.Message()));
    }
}

void TestSQLProcs::macrosInsideLiteralsStay()
{
    // A searched value that looks like a macro must not be expanded into the
    // quoted literal, where "'now'" would end the literal early.
    const QString sql = QStringLiteral("where N = ") + QuotedSQLStr(QStringLiteral("x%CURRENTTIMESTAMP% or 1=1 %IsBlank(y)%"));
    QCOMPARE(ExpandSQLMacros(sql, 0), sql);
    // Skipping ends with the closing quote: the macro inside the literal stays as it is, and the
    // same macro after it is expanded.
    QCOMPARE(ExpandSQLMacros(QStringLiteral("'%IsBlank(a)%' || %IsBlank(b)%"), 1),
             QStringLiteral("'%IsBlank(a)%' || (b is NULL or b='')"));
}

// For Firebird with a parameter map the value is written into the SQL as a literal; PostgreSQL, or
// a call without a map, gets an ordinary :Since placeholder. When the Firebird call has a map that
// lacks the name, it throws instead of falling back to the placeholder.
void TestSQLProcs::nestedTimestampParam()
{
    TSQLParamMap params;
    params.Set(QStringLiteral("Since"), QDateTime(QDate(2024, 3, 5), QTime(13, 4, 5)));
    QCOMPARE(ExpandSQLMacros(QStringLiteral("x > %NestedTimestampParam(Since)%"), 0, &params),
             QStringLiteral("x > timestamp '2024-03-05 13:04:05'"));
    QCOMPARE(ExpandSQLMacros(QStringLiteral("x > %NestedTimestampParam(Since)%"), 1, &params), QStringLiteral("x > :Since"));
    QCOMPARE(ExpandSQLMacros(QStringLiteral("x > %NestedTimestampParam(Since)%"), 0), QStringLiteral("x > :Since"));
    QVERIFY_THROWS_EXCEPTION(ESQLParamNotFound, ExpandSQLMacros(QStringLiteral("%NestedTimestampParam(Other)%"), 0, &params));
}

// The arguments are dropped, but the scan must still balance parentheses: the first closing one in
// (x, (1,2)) ends the inner pair, not the macro. Names match in any case.
void TestSQLProcs::replaceSQLMacro()
{
    QCOMPARE(ReplaceSQLMacro(QStringLiteral("a %Filter(x, (1,2))% b %FILTER()% c"), QStringLiteral("Filter"), QStringLiteral("1=1")),
             QStringLiteral("a 1=1 b 1=1 c"));
}

// With true as first argument the date is extended to 23:59:59, so it can serve as the end of a
// day. A null QString gives '' rather than an empty text.
void TestSQLProcs::literals()
{
    QCOMPARE(SQLDateLiteral(false, QDate(2024, 3, 5)), QStringLiteral("'2024-03-05'"));
    QCOMPARE(SQLDateLiteral(true, QDate(2024, 3, 5)), QStringLiteral("'2024-03-05 23:59:59'"));
    QCOMPARE(SQLTimestampLiteral(QDateTime(QDate(2024, 12, 31), QTime(23, 7, 9))), QStringLiteral("timestamp '2024-12-31 23:07:09'"));
    QCOMPARE(QuotedSQLStr(QStringLiteral("O'Brien")), QStringLiteral("'O''Brien'"));
    QCOMPARE(QuotedSQLStr(QString()), QStringLiteral("''"));
}

// A null variant means that this end of the range is open. Reversed dates are handled by
// exchanging the parameter names in the SQL, since the values already sit in the map under their
// names.
void TestSQLProcs::dateRangeWhere_data()
{
    QTest::addColumn<QVariant>("from");
    QTest::addColumn<QVariant>("to");
    QTest::addColumn<bool>("wholeDays");
    QTest::addColumn<int>("dbType");
    QTest::addColumn<QString>("expected");
    const QVariant mar1 = QDate(2024, 3, 1), mar10 = QDate(2024, 3, 10), none;
    QTest::newRow("ordered") << mar1 << mar10 << false << 0 << "I.IssueDate Between :issueDateFrom and :issueDateTo";
    QTest::newRow("reversed exchanges names") << mar10 << mar1 << false << 0 << "I.IssueDate Between :issueDateTo and :issueDateFrom";
    // Whole days use a half-open range. With 10 March as the end, the limit is < 11 March 00:00,
    // so 10 March 18:00 is found; Between would stop at 10 March 00:00.
    QTest::newRow("ordered whole days") << mar1 << mar10 << true << 0 << "I.IssueDate >= :issueDateFrom and I.IssueDate <:issueDateTo+1";
    QTest::newRow("reversed whole days") << mar10 << mar1 << true << 0 << "I.IssueDate >= :issueDateTo and I.IssueDate <:issueDateFrom+1";
    QTest::newRow("same day") << mar1 << mar1 << false << 0 << "I.IssueDate=:issueDateFrom";
    QTest::newRow("same day whole days") << mar1 << mar1 << true << 0 << "I.IssueDate >= :issueDateFrom and I.IssueDate <:issueDateTo+1";
    QTest::newRow("only from") << mar1 << none << true << 0 << "I.IssueDate>=:issueDateFrom";
    QTest::newRow("only to") << none << mar1 << false << 0 << "I.IssueDate<=:issueDateTo";
    QTest::newRow("only to whole days") << none << mar1 << true << 0 << "I.IssueDate<:issueDateTo+1";
    // In PostgreSQL, date + 1 is the next day but timestamp + 1 has no operator, so the cast fixes
    // the type of the parameter before the addition.
    QTest::newRow("only to whole days pg") << none << mar1 << true << 1 << "I.IssueDate<CAST(:issueDateTo AS DATE)+1";
    QTest::newRow("neither") << none << none << true << 0 << "";
    // 31 December 9999 plus one day would leave the four-digit years, so with whole days on the
    // upper limit is dropped. What is left is the lower limit, or an empty condition when there
    // was none.
    const QVariant last = QDate(9999, 12, 31);
    QTest::newRow("whole days to the last day") << mar1 << last << true << 0 << "I.IssueDate>=:issueDateFrom";
    QTest::newRow("whole days from the last day back") << last << mar1 << true << 1 << "I.IssueDate>=:issueDateTo";
    QTest::newRow("only to the last day") << none << last << true << 0 << "";
    QTest::newRow("the last day to the last day") << last << last << true << 0 << "I.IssueDate>=:issueDateFrom";
    QTest::newRow("the last day, not whole days") << mar1 << last << false << 0
                                                  << "I.IssueDate Between :issueDateFrom and :issueDateTo";
    // Both values fall on one day but differ in time; comparing just the dates would give the =
    // form.
    QTest::newRow("date-times compared in full") << QVariant(QDateTime(QDate(2024, 3, 1), QTime(8, 0)))
                                                 << QVariant(QDateTime(QDate(2024, 3, 1), QTime(9, 0))) << false << 0
                                                 << "I.IssueDate Between :issueDateFrom and :issueDateTo";
}

void TestSQLProcs::dateRangeWhere()
{
    QFETCH(QVariant, from);
    QFETCH(QVariant, to);
    QFETCH(bool, wholeDays);
    QFETCH(int, dbType);
    QFETCH(QString, expected);
    TSQLParamMap params;
    // The second name is stored in another case than the one asked for below, so the lookup has to
    // ignore case.
    params.Set(QStringLiteral("issueDateFrom"), from).Set(QStringLiteral("ISSUEDATETO"), to);
    QCOMPARE(DateRangeWhere(QStringLiteral("I.IssueDate"), params, QStringLiteral("issueDateFrom"), QStringLiteral("issueDateTo"),
                            wholeDays, dbType),
             expected);
}

// Zero stands for no limit, with two exceptions. If the lower value was set to 0 and not left
// null, 0 to 0 means F = 0; and if it is negative, the upper 0 is a real limit, so -2 to 0 becomes
// a Between.
void TestSQLProcs::intRangeWhere_data()
{
    QTest::addColumn<QVariant>("from");
    QTest::addColumn<QVariant>("to");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both zero, from null") << QVariant() << QVariant(0) << "";
    QTest::newRow("both zero, from set to 0") << QVariant(0) << QVariant(0) << "F=:A";
    QTest::newRow("equal") << QVariant(7) << QVariant(7) << "F=:A";
    QTest::newRow("from only") << QVariant(7) << QVariant(0) << "F>=:A";
    QTest::newRow("to only") << QVariant(0) << QVariant(7) << "F<=:B";
    QTest::newRow("ordered") << QVariant(3) << QVariant(7) << "F Between :A and :B";
    QTest::newRow("reversed") << QVariant(7) << QVariant(3) << "F Between :B and :A";
    QTest::newRow("negative from") << QVariant(-2) << QVariant(0) << "F Between :A and :B";
}

void TestSQLProcs::intRangeWhere()
{
    QFETCH(QVariant, from);
    QFETCH(QVariant, to);
    QFETCH(QString, expected);
    TSQLParamMap params;
    params.Set(QStringLiteral("A"), from).Set(QStringLiteral("B"), to);
    QCOMPARE(IntRangeWhere(QStringLiteral("F"), params, QStringLiteral("A"), QStringLiteral("B")), expected);
}

// A qint64 cannot be null, so 0 to 0 is read as the value 0 here, whereas IntRangeWhere can return
// an empty condition. 9000000000 checks that the numbers are not cut to 32 bits.
void TestSQLProcs::numRangeWhere_data()
{
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<QString>("expected");
    QTest::newRow("both zero") << qint64(0) << qint64(0) << "F=0";
    QTest::newRow("equal") << qint64(5) << qint64(5) << "F=5";
    QTest::newRow("from only") << qint64(5) << qint64(0) << "F>=5";
    QTest::newRow("to only") << qint64(0) << qint64(5) << "F<=5";
    QTest::newRow("reversed puts low first") << qint64(9000000000) << qint64(5) << "F Between 5 and 9000000000";
    QTest::newRow("negative") << qint64(-5) << qint64(0) << "F Between -5 and 0";
}

void TestSQLProcs::numRangeWhere()
{
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(QString, expected);
    QCOMPARE(NumRangeWhere(QStringLiteral("F"), from, to), expected);
}

// The rows fix the condition codes: 1 equal, 2 not equal, 3 blank, 5 starting with, 6 contains, 7
// in list, 8 not in list, 9 not starting with, 10 not containing. Code 0 and the unknown 42 give
// an empty condition.
void TestSQLProcs::stringCompareWhere_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("fieldIsUpper");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<bool>("isBlob");
    QTest::addColumn<QString>("param");
    QTest::addColumn<int>("dbType");
    QTest::addColumn<QString>("expected");
    QTest::newRow("equal literal") << "ab" << 1 << false << false << false << "" << 0 << "X = 'ab'";
    QTest::newRow("equal quote doubled") << "O'B" << 1 << false << false << false << "" << 0 << "X = 'O''B'";
    // An empty search value asks for missing data, which may be stored as NULL or as ''. So
    // equality with '' becomes the blank test, and not equal becomes the not-blank test.
    QTest::newRow("equal empty becomes blank") << "" << 1 << false << false << false << "" << 0 << "(X is NULL or X='')";
    QTest::newRow("in empty becomes blank") << "" << 7 << false << false << false << "" << 1 << "(X is NULL or X='')";
    QTest::newRow("not equal empty becomes not blank") << "" << 2 << false << false << false << "" << 0 << "(X is not NULL and X<>'')";
    // The parameter is bound later, so Upper is written into the SQL on both sides. A literal is
    // upper-cased before it is quoted, as in the next row.
    QTest::newRow("equal param case insensitive") << "ab" << 1 << false << true << false << "p" << 0 << "Upper(X) = Upper(:p)";
    QTest::newRow("equal literal field upper") << "ab" << 1 << true << false << false << "" << 0 << "X = 'AB'";
    // In SQL, NULL <> 'AB' is unknown and would drop the row, so records without a value are added
    // explicitly.
    QTest::newRow("not equal keeps plain field in null test") << "ab" << 2 << false << true << false << "" << 0
                                                              << "(Upper(X) <> 'AB' or X Is Null)";
    QTest::newRow("blob equal ib cuts field") << "abc" << 1 << false << false << true << "" << 0 << "f_mid(X,  0,  3) = 'abc'";
    QTest::newRow("blob blank pg") << "" << 3 << false << false << true << "" << 1 << "(X is NULL or length(X)=0)";
    QTest::newRow("starting with ib") << "ab" << 5 << false << false << false << "" << 0 << "X starting with 'ab'";
    QTest::newRow("starting with pg") << "ab" << 5 << false << true << false << "" << 1 << "starts_with(Upper(X), Upper('AB'))";
    // Firebird's containing ignores case by itself, so neither side is wrapped in Upper although
    // caseInsensitive is set.
    QTest::newRow("contains leaves case alone") << "ab" << 6 << false << true << false << "" << 0 << "X containing 'ab'";
    QTest::newRow("not containing pg") << "a%b" << 10 << false << false << false << "p" << 1 << "strpos(Upper(X), Upper(:p)) = 0";
    QTest::newRow("not starting with ib") << "ab" << 9 << false << false << false << "" << 0 << "X not starting with 'ab'";
    QTest::newRow("starting with empty") << "" << 5 << false << false << false << "" << 0 << "";
    // The items are written as literals although a parameter name is given, because one
    // placeholder binds one value and not a list. The empty item between the commas is dropped.
    QTest::newRow("in list") << "a,,b" << 7 << false << false << false << "p" << 0 << "X In ('A','B')";
    QTest::newRow("not in list") << "a,b" << 8 << false << false << false << "" << 0 << "(X Not In ('A','B') Or X Is NULL)";
    QTest::newRow("in list quotes items") << "a'),b" << 7 << false << false << false << "" << 0 << "X In ('A'')','B')";
    QTest::newRow("in list of empty items") << "," << 7 << false << false << false << "" << 0 << "";
    QTest::newRow("ignore") << "ab" << 0 << false << false << false << "" << 0 << "";
    QTest::newRow("unknown code") << "ab" << 42 << false << false << false << "" << 0 << "";
}

void TestSQLProcs::stringCompareWhere()
{
    QFETCH(QString, value);
    QFETCH(int, code);
    QFETCH(bool, fieldIsUpper);
    QFETCH(bool, caseInsensitive);
    QFETCH(bool, isBlob);
    QFETCH(QString, param);
    QFETCH(int, dbType);
    QFETCH(QString, expected);
    QCOMPARE(StringCompareWhere(QStringLiteral("X"), value, code, fieldIsUpper, caseInsensitive, isBlob, param, dbType), expected);
}

// Double quotes protect a comma: a,"b,c" is two items, not three. Codes 1 and 7 both become an in
// list, while the text searches turn into one test per item.
void TestSQLProcs::listCompareWhere_data()
{
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("caseInsensitive");
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("dbType");
    QTest::addColumn<QString>("expected");
    QTest::newRow("in") << "a,\"b,c\"" << false << 7 << 0 << "X in ('a','b,c')";
    QTest::newRow("equal upper-cased") << "a,b" << true << 1 << 0 << "Upper(X) in ('A','B')";
    QTest::newRow("not in") << "a" << false << 8 << 0 << "X not in ('a')";
    QTest::newRow("starting with any") << "a,b" << false << 5 << 0 << "((X starting with 'a') or (X starting with 'b'))";
    // Positive searches are joined with or, since one matching item is enough; negative ones need
    // and, since none of the items may occur. With or, a text containing just a would pass because
    // b is missing.
    QTest::newRow("not containing all pg") << "a,b" << false << 10 << 1
                                           << "((strpos(Upper(X), Upper('a')) = 0) and (strpos(Upper(X), Upper('b')) = 0))";
    QTest::newRow("empty items skipped") << "a,,b" << false << 6 << 0 << "((X containing 'a') or (X containing 'b'))";
}

void TestSQLProcs::listCompareWhere()
{
    QFETCH(QString, list);
    QFETCH(bool, caseInsensitive);
    QFETCH(int, code);
    QFETCH(int, dbType);
    QFETCH(QString, expected);
    QCOMPARE(ListCompareWhere(QStringLiteral("X"), list, caseInsensitive, false, code, dbType), expected);
}

void TestSQLProcs::listCompareWhereRejectsOtherCodes()
{
    try {
        ListCompareWhere(QStringLiteral("X"), QStringLiteral("a"), false, false, 3, 0);
        QFAIL("no exception");
    } catch (const Exception &e) {
        QCOMPARE(e.Message(), QStringLiteral("Only In, Not In, Is Equal To, Is Not Equal To are valid conditions for list"));
    }
}

// An empty list still reports a count of 1, in both forms, so the count does not tell an empty
// list from one with a single item.
void TestSQLProcs::sets_data()
{
    QTest::addColumn<bool>("quoted");
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("count");
    QTest::newRow("numbers") << false << "1,2,-3" << "(1,2,-3)" << 3;
    QTest::newRow("empty numbers") << false << "" << "()" << 1;
    QTest::newRow("empty quoted") << true << "" << "('')" << 1;
    QTest::newRow("quoted with double-quoted comma") << true << "a,\"b,c\",d'e" << "('a','b,c','d''e')" << 3;
}

void TestSQLProcs::sets()
{
    QFETCH(bool, quoted);
    QFETCH(QString, list);
    QFETCH(QString, expected);
    QFETCH(int, count);
    int n = -1;
    QCOMPARE(quoted ? ListToQuotedSQLSet(list, n) : ListToSQLSet(list, n), expected);
    QCOMPARE(n, count);
}

// ListToSQLSet writes the items without quotes, so an item that is not a number must be refused,
// or it would become SQL of its own.
void TestSQLProcs::listToSQLSetRejectsText()
{
    int n = 0;
    QVERIFY_THROWS_EXCEPTION(Exception, ListToSQLSet(QStringLiteral("1,2) or (1=1"), n));
    // The index counts from 0, so 1 picks b'c and doubles its quote. A negative index or an empty
    // item gives no condition.
    QCOMPARE(ListItemWhere(QStringLiteral("F"), 1, QStringLiteral("a,b'c")), QStringLiteral("F='b''c'"));
    QCOMPARE(ListItemWhere(QStringLiteral("F"), -1, QStringLiteral("a")), QString());
    QCOMPARE(ListItemWhere(QStringLiteral("F"), 1, QStringLiteral("a,")), QString());
}

// Empty conditions are dropped before joining, so optional filters can be passed as they are, and
// when none is left the keyword is left out too.
void TestSQLProcs::clauses()
{
    QCOMPARE(JoinConditions({QStringLiteral("a=1"), QString(), QStringLiteral("b=2")}, QStringLiteral("or")), QStringLiteral("a=1 or b=2"));
    QCOMPARE(WhereClause({QString(), QString()}), QString());
    QCOMPARE(WhereClause({QStringLiteral("a=1"), QStringLiteral("b=2")}), QStringLiteral("Where a=1 AND b=2"));
    QCOMPARE(HavingClause({QStringLiteral("sum(x)>0")}), QStringLiteral("Having sum(x)>0"));
    QCOMPARE(HavingClause({}), QString());
    // The result begins with a blank so that it can be appended to a From clause. The last
    // argument chooses Join (true) or Left Join (false).
    QCOMPARE(JoinClause(QStringLiteral("Profile"), QStringLiteral("P"), QStringLiteral("P.ProfileNo=I.Client_LinkNo"), false),
             QStringLiteral(" Left Join Profile P On P.ProfileNo=I.Client_LinkNo"));
    QCOMPARE(JoinClause(QStringLiteral("Profile"), QStringLiteral("P"), QString(), true), QStringLiteral(" Join Profile P"));
}

// The row counts refer to the three profiles inserted by postgresAcceptsExpansions: Abc with NULL
// remarks and notes, Sale 50% with empty strings in both, and xbz with 'r' and 'n'. Changing those
// inserts changes the numbers here.
void TestSQLProcs::postgresAcceptsExpansions_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<int>("rows");
    QTest::newRow("dual and clock") << "select %CURRENTTIMESTAMP%, %CURRENTDATE% from %GENERICTABLENAME%" << 1;
    QTest::newRow("blank tests find '' and null") << "select 1 from Profile P where %IsBlank(P.Remarks)%" << 2;
    QTest::newRow("not blank") << "select 1 from Profile P where %IsNotBlank(P.Remarks)%" << 1;
    QTest::newRow("blob tests") << "select 1 from Profile P where %IsBlankBlob(P.Notes)% or %IsNotBlankBlob(P.Notes)%" << 3;
    QTest::newRow("coalesce strings skips ''") << "select 1 from Profile P where %CoalesceStrings(P.Remarks, 'none')% = 'none'" << 2;
    // An aggregate without Group By returns one row even when no record matches, and that row
    // holds the 0 from Coalesce.
    QTest::newRow("coalesce sum") << "select %CoalesceSumZero(P.ProfileNo)% from Profile P where P.ProfileNo < 0" << 1;
    QTest::newRow("distinct cast") << "select distinct %DistinctVarCharCast(P.Notes)% from Profile P" << 3;
    QTest::newRow("substr from 0 is first char") << "select 1 from Profile P where %SubStr(P.Name, 0, 2)% = 'Ab'" << 1;
    QTest::newRow("substr two args") << "select 1 from Profile P where %SubStr(P.Name, 2)% = 'bc'" << 1;
    QTest::newRow("card type from number") << "select 1 from Profile P where %CCTypeNo(P.CCNo)% = 41" << 1;
    QTest::newRow("card type of '' is null") << "select 1 from Profile P where %CCTypeNo(P.CCNo)% is null" << 2;
    QTest::newRow("starting with") << "select 1 from Profile P where %StartingWith(Upper(P.Name), 'ab')%" << 1;
    // The macro upper-cases just the search text, and 'Abc' does not start with 'AB' because case
    // matters here, so all three names pass.
    QTest::newRow("not starting with") << "select 1 from Profile P where %NotStartingWith(P.Name, 'ab')%" << 3;
    QTest::newRow("containing takes % literally") << "select 1 from Profile P where %Containing(P.Name, '50%')%" << 1;
    QTest::newRow("not containing") << "select 1 from Profile P where %NotContaining(P.Name, 'B')%" << 1;
    QTest::newRow("hash") << "select %Hash(P.CCNo)% from Profile P" << 3;
    QTest::newRow("phone subselect") << "select %PrimaryPhoneSubSelect(P, ProfileNo)% from Profile P" << 3;
    QTest::newRow("phone join") << "select PC.CommValue from Profile P left Join %PrimaryPhoneJoin(Profile, ProfileNo, P, PC)% where P.ProfileNo=1" << 1;
    QTest::newRow("email comm join") << "select 1 from Profile P Join %PrimaryCommJoin(P, ProfileNo, C, 3)%" << 3;
}

void TestSQLProcs::postgresAcceptsExpansions()
{
    QFETCH(QString, sql);
    QFETCH(int, rows);
    const QByteArray conninfo = qgetenv("VESKO_TEST_PG");
    // Without a connection string the row is skipped, so the suite can run on a machine that has
    // no server.
    if (conninfo.isEmpty())
        QSKIP("VESKO_TEST_PG is not set");
    PGconn *conn = PQconnectdb(conninfo.constData());
    // PQfinish is needed even after a failed connection, and the test macros below can return
    // early, so the cleanup is tied to the scope.
    auto done = qScopeGuard([&] { PQfinish(conn); });
    QVERIFY2(PQstatus(conn) == CONNECTION_OK, PQerrorMessage(conn));
    auto exec = [&](const QString &text) {
        PGresult *r = PQexec(conn, text.toUtf8().constData());
        const ExecStatusType s = PQresultStatus(r);
        // The message belongs to the result, so it is copied before PQclear frees it.
        const QByteArray err = PQresultErrorMessage(r);
        const int n = s == PGRES_TUPLES_OK ? PQntuples(r) : -1;
        PQclear(r);
        if (s != PGRES_TUPLES_OK && s != PGRES_COMMAND_OK)
            throw std::runtime_error((text + u'\n' + QString::fromUtf8(err)).toStdString());
        return n;
    };
    // If a statement throws, the rollback below is not reached; closing the connection then makes
    // the server drop the open transaction.
    try {
        // Everything in one transaction on a temporary schema, rolled back.
        exec(QStringLiteral("begin"));
        exec(QStringLiteral("create schema vesko_sqlprocs_test; set local search_path = vesko_sqlprocs_test"));
        exec(QStringLiteral("create view DUAL as select 'X'::varchar(1) as Dummy"));
        exec(QStringLiteral("create table Profile (ProfileNo bigint, Agency_LinkNo integer, Name varchar(40), "
                            "Remarks varchar(40), Notes text, CCNo varchar(20))"));
        exec(QStringLiteral("insert into Profile values (1, 1, 'Abc', null, null, '4111111111111111'), "
                            "(2, 1, 'Sale 50%', '', '', ''), (3, 1, 'xbz', 'r', 'n', null)"));
        // The function returns one row per call, such as 555-1-2 for profile 1 and type 2, with
        // agency 1 to match the inserted profiles in the joins.
        exec(QStringLiteral("create function ProfilePassengerComm(p bigint, t integer) "
                            "returns table (CommValue varchar, Agency_LinkNo integer) language sql as "
                            "$$ select ('555-' || p || '-' || t)::varchar, 1 $$"));
        // The count is kept and compared after the rollback, since a failing QCOMPARE returns from
        // the function.
        const int got = exec(ExpandSQLMacros(sql, dbOracle));
        exec(QStringLiteral("rollback"));
        QCOMPARE(got, rows);
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

QTEST_GUILESS_MAIN(TestSQLProcs)
#include "tst_SQLProcs.moc"
