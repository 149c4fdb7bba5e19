#pragma once

#include "framework/server/TdmServerBaseDataset.h"

// What a vendor statement prints: one row per vendor with its address and
// branch details, a row per booking it supplied (fare, commission, tax and
// the amount to remit), its vouchers for the open-item kinds, or the
// payments made to it in the period for the summary kinds.
class TdmServerVendorStatement : public TdmServerBaseDataset
{
public:
    // ReportType values; the wide kinds differ only in the page.
    enum TStatementKind { skStatement = 0, skSummary = 1, skStatementWide = 2, skSummaryWide = 3 };

    QString ClassName() const override { return QStringLiteral("TdmServerVendorStatement"); }
    void CreateVeskoFieldDefs(TVeskoFieldDefs &FieldDefs) override;
    void AddParamDefs(TVeskoParamDefs &Params, bool NoChildDefs) override;
    void RunQuery() override;

private:
    bool DateGiven(const QString &Name);
    // The conditions bookings and vouchers share, joined by "and".
    QString ModuleConditions(bool OpenItems);
    QString VendorCondition(const QString &Column);
    void DropBelowMinimum(bool AllowCancel);
};
