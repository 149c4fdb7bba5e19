#pragma once

#include "framework/server/TdmServerBaseDataset.h"

#include <QDate>

class TClientDataSet;

// What is still owed to the settlement plan: the bookings submitted for
// settlement that are open, today or as of a past day, from the first
// settlement payment of the agency on.
class TdmServerARCBSPBalances : public TdmServerBaseDataset
{
public:
    QString ClassName() const override { return QStringLiteral("TdmServerARCBSPBalances"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    void RunQuery() override;

    // Adds each branch's open settlement amount (as of the date; today's
    // when it is not valid) into the BranchBalance of that branch's row of
    // the dataset, appending the rows it lacks.
    void GetARCBSPBalanceTotalsByBranch(const QDateTime &AsOfDate, TClientDataSet &ARCBalCDS);

private:
    // The day of the agency's first settlement payment; an invalid date when
    // it has none and AllowNone is set, else "No ... Settlements Found".
    QDate FirstSettlementDate(bool AllowNone);
};
