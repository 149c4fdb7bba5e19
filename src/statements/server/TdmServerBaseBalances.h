#pragma once

#include "framework/server/TdmServerBaseDataset.h"

#include <QDate>
#include <QHash>

// The base of the balance modules: the branch selection of a run, the
// first moment after the as-of day, and the sums their totals add up.
class TdmServerBaseBalances : public TdmServerBaseDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerBaseBalances"); }

protected:
    // The parameter of the first moment after the as-of day (payments dated
    // after it, whatever their time of day).
    static const QString AsOfNextParam;
    void SetAsOfNext(const QDate &AsOfDate);
    // Adds the branch part to WhereSQL: a branch group wins over the branch
    // check list, whose values are bound as numbers.
    void AddBranchWhere();
    bool BranchRestricted();
    // The first column summed over every row; AsOfDate and AsOfNext bound
    // from the day.
    qint64 SumOfRows(const QString &SQL, const QDate &AsOfDate);
    // The second column of every row summed by the first (a key).
    QHash<qint64, qint64> SumsByKey(const QString &SQL, const QString &KeyField, const QString &SumField);
};
