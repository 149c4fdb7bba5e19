/*
 * Gives balance modules their common parts: the as-of date parameter, the branch filter and two
 * ways of adding up a query's rows. SumOfRows runs on MainQuery and sets its parameters itself,
 * while SumsByKey leaves that to RunCancellableQuery. Both close their query on success and on
 * error.
 */
#include "statements/server/TdmServerBaseBalances.h"

#include "framework/server/ListParamWhere.h"
#include "platform/dataset/Field.h"

const QString TdmServerBaseBalances::AsOfNextParam = QStringLiteral("ASOFNEXT");

// Stores midnight after the date, so 31 March gives 1 April 00:00 and a strict less-than takes in
// the whole day.
void TdmServerBaseBalances::SetAsOfNext(const QDate &AsOfDate)
{
    GeneratedParams[AsOfNextParam] = QDateTime(AsOfDate.addDays(1), QTime(0, 0));
}

// A branch group takes precedence; the branch list is then ignored.
void TdmServerBaseBalances::AddBranchWhere()
{
    if (!IsParamNull(QStringLiteral("BranchGroup")))
        AddWhere(QStringLiteral("I.Branch_LinkNo In (Select BG.Branch_LinkNo from BranchGroups BG where "
                                "BG.Groups_LinkNo=:BranchGroup and BG.Agency_LinkNo=:AgencyNo)"));
    else
        ListParamWhere::Add(*this, QStringLiteral("I.Branch_LinkNo"), QStringLiteral("BranchList"),
                            QStringLiteral("BranchListCompare"), true);
}

bool TdmServerBaseBalances::BranchRestricted()
{
    return !IsParamNull(QStringLiteral("BranchGroup")) ||
           !GetParamAsString(QStringLiteral("BranchList")).trimmed().isEmpty();
}

qint64 TdmServerBaseBalances::SumOfRows(const QString &SQL, const QDate &AsOfDate)
{
    MainQuery.SetSQL(ExpandMacros(SQL));
    MainQuery.ClearParams();
    // Each date is set only if the SQL names it.
    if (MainQuery.HasParam(QStringLiteral("AsOfDate")))
        MainQuery.SetParam(QStringLiteral("AsOfDate"), AsOfDate);
    if (MainQuery.HasParam(AsOfNextParam))
        MainQuery.SetParam(AsOfNextParam, QDateTime(AsOfDate.addDays(1), QTime(0, 0)));
    SetAgencyParam(MainQuery);
    LogQueryStart(MainQuery);
    qint64 sum = 0;
    try {
        OpenQuery(MainQuery, false);
        for (TQueryResultDataSet &rows = *MainQuery.Rows(); !rows.Eof(); rows.Next())
            if (!rows.Fields(0)->IsNull())
                sum += rows.Fields(0)->AsLargeInt();
    } catch (...) {
        MainQuery.Close();
        throw;
    }
    MainQuery.Close();
    return sum;
}

// Rows with the same key are added together; keys without rows are absent from the result.
QHash<qint64, qint64> TdmServerBaseBalances::SumsByKey(const QString &SQL, const QString &KeyField,
                                                        const QString &SumField)
{
    QHash<qint64, qint64> sums;
    TModuleQuery &q = RunCancellableQuery(ExpandMacros(SQL));
    try {
        for (TQueryResultDataSet &rows = *q.Rows(); !rows.Eof(); rows.Next())
            sums[rows.FieldByName(KeyField)->AsLargeInt()] += rows.FieldByName(SumField)->AsLargeInt();
    } catch (...) {
        q.Close();
        throw;
    }
    q.Close();
    return sums;
}
