#pragma once

#include "framework/server/TdmServerBaseDataset.h"

#include <memory>

class TClientDataSet;

// The agency at a glance for a date range, in one row: sales, fares and
// commission by travel type (by issue date, and as an income statement
// counting commission bookings by their vendor payments) with the preferred
// vendors' share, then the balances as of the end date: clients, vendors,
// settlement by branch, operating payables and banks.
class TdmServerMgmtSummary : public TdmServerBaseDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerMgmtSummary"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    void RunQuery() override;

private:
    // A balance module made by name on this module's connection, its
    // progress and cancel going through this module's status channel.
    std::unique_ptr<TdmBaseDataSnap> Module(const QString &ClassName);
    QDateTime DateParam(const QString &Name);
    // " <date condition> And " over Column, or nothing without dates.
    QString DateCondition(const QString &Column);
    // Adds the rows of Sql (travel type, name, preferred flag and the sums)
    // into the nested dataset of that name.
    void FoldActivity(const QString &Sql, const QString &Nested);
    qint64 OperatingPayables();
    void BankBalances(TClientDataSet &Banks);
    qint64 SumOf(const QString &Sql);
};
